// Segments read and searched by several threads, the calling one among them, handed back in file
// order, and the accounting of their codes as the one-thread scan would meet them.
#include "stream/parallel_scan.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <thread>

#include "platform/platform.h"
#include "stream/code_values.h"
#include "stream/header_facts.h"
#include "stream/output.h"
#include "stream/picture_stats.h"
#include "stream/prefix_scan.h"

int scan_threads = 1;

int default_scan_threads() {
  // Beyond eight, threads wait on memory rather than on each other.
  return std::clamp(available_processors(), 1, 8);
}

void find_scan_codes(const unsigned char* bytes, long long first, long long from, long long to,
                     long long end, std::vector<ScanCode>& codes) {
  const long long stop = std::min(to, end);
  if (stop <= from) return;
  // The search runs from `first` with no zeros carried: a prefix ending at `from` or later is
  // then found exactly, since the two bytes before it are in the buffer or before the start.
  const unsigned char* at = bytes;
  const unsigned char* const limit = bytes + (stop - first);
  int zeros = 0;
  while (at < limit) {
    const unsigned char* after = find_scan_prefix(at, limit, zeros);
    if (after == nullptr) return;
    const long long one = first + (after - 1 - bytes);
    // The search restarts after the value byte; a prefix cannot use the 0x01 before it as a zero.
    at = after;
    zeros = 0;
    if (one < from) continue;
    ScanCode code;
    code.at = one;
    const long long value_at = one + 1;
    if (value_at < end) {
      code.value = bytes[value_at - first];
      // A prefix at the end of the searched range is reported whatever its value.
      if (!is_scan_code(code.value)) continue;
      const long long kept = std::min<long long>(peek_capacity, end - value_at - 1);
      code.have = static_cast<int>(std::max(kept, 0LL));
      if (code.have > 0) std::memcpy(code.after, bytes + (value_at + 1 - first), code.have);
    }
    codes.push_back(code);
  }
}

namespace {

// One segment in flight: read and searched by one of the threads, then taken by the accounting.
struct Segment {
  long long offset = 0;  // stream position of its first byte
  std::vector<ScanCode> codes;
  long long end = 0;  // where the stream's bytes in it end
  bool last = false;  // the stream ended, or a read failed, in it
  std::string error;
  bool ready = false;
};

// The bytes read past a piece's end, for the value byte and the bytes after a code whose
// prefix ends in it.
constexpr std::size_t tail_bytes = 2 + peek_capacity;

struct Pipeline {
  const ScanPlan& plan;
  ReadAt read_at;
  void* source;
  long long start;
  std::vector<Segment> ring;
  std::mutex mutex;
  std::condition_variable changed;
  long long next_to_read = 0;  // the index of the next segment a worker takes
  long long next_to_take = 0;  // the index of the next segment the accounting takes
  bool stopping = false;

  Segment& slot(long long index) { return ring[static_cast<std::size_t>(index) % ring.size()]; }
};

// Reads [offset, offset + size) into buffer, reading on until a read returns nothing; returns
// the bytes read. Only a read that fails sets `error`.
std::size_t read_fully(Pipeline& pipeline, unsigned char* buffer, std::size_t size,
                       long long offset, std::string& error) {
  std::size_t got = 0;
  while (got < size) {
    const long long n = pipeline.read_at(pipeline.source, buffer + got, size - got,
                                         offset + static_cast<long long>(got), error);
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  return got;
}

// Reads and searches a segment piece by piece in `buffer`, each piece with the two bytes before
// it (which decide a prefix at its start) and the tail after it. After each piece but the last,
// `between` (when given) is called; when it returns false the segment is left unfinished.
void fill_segment(Pipeline& pipeline, Segment& segment, long long index,
                  std::vector<unsigned char>& buffer, const std::function<bool()>* between) {
  const long long segment_bytes = static_cast<long long>(pipeline.plan.segment_bytes);
  const long long piece_bytes =
      std::clamp(static_cast<long long>(pipeline.plan.piece_bytes), 1LL, segment_bytes);
  const long long offset = pipeline.start + index * segment_bytes;
  segment.offset = offset;
  segment.codes.clear();
  segment.last = false;
  for (long long piece = offset; piece < offset + segment_bytes; piece += piece_bytes) {
    const long long size = std::min(piece_bytes, offset + segment_bytes - piece);
    // Where the scan starts no zeros are carried: the search starts there.
    const long long before = piece == pipeline.start ? 0 : 2;
    const long long first = piece - before;
    const std::size_t wanted = static_cast<std::size_t>(before + size) + tail_bytes;
    buffer.resize(std::max(buffer.size(), wanted));
    segment.error.clear();
    const std::size_t got = read_fully(pipeline, buffer.data(), wanted, first, segment.error);
    segment.end = first + static_cast<long long>(got);
    find_scan_codes(buffer.data(), first, piece, piece + size, segment.end, segment.codes);
    // The stream ends in this segment when a piece's own bytes are not all there; bytes missing
    // only from the tail are the next piece's to find missing.
    if (segment.end < piece + size) {
      segment.last = true;
      break;
    }
    if (between != nullptr && piece + size < offset + segment_bytes && !(*between)()) break;
  }
}

// True when a slot of the ring is free for the next segment to read.
bool room_to_read(const Pipeline& pipeline) {
  return pipeline.next_to_read <
         pipeline.next_to_take + static_cast<long long>(pipeline.ring.size());
}

// Reads and searches the segment `index` and marks it ready for the accounting.
void read_segment(Pipeline& pipeline, long long index, std::vector<unsigned char>& buffer,
                  const std::function<bool()>* between = nullptr) {
  Segment& segment = pipeline.slot(index);
  fill_segment(pipeline, segment, index, buffer, between);
  {
    std::lock_guard<std::mutex> lock(pipeline.mutex);
    segment.ready = true;
  }
  pipeline.changed.notify_all();
}

void work(Pipeline& pipeline) {
  std::vector<unsigned char> buffer;
  for (;;) {
    long long index;
    {
      std::unique_lock<std::mutex> lock(pipeline.mutex);
      // A bounded number of segments in flight: one a slot of the ring.
      pipeline.changed.wait(lock, [&] { return pipeline.stopping || room_to_read(pipeline); });
      if (pipeline.stopping) return;
      index = pipeline.next_to_read++;
    }
    read_segment(pipeline, index, buffer);
  }
}

// The accounting of the codes, in file order: the one-thread scan's take_code and count_picture
// over codes found ahead of it.
struct Accounting {
  FileResult& result;
  const ReportWriter& writer;
  long long restart;          // where the one-thread scan's search would go on
  std::vector<Peek> headers;  // header bytes to take once the scan has passed them
  bool done = false;
  long long end = 0;

  // Takes the header bytes that lie wholly before `before`, which the scan has reached.
  void take_headers(long long before, bool ended) {
    std::size_t kept = 0;
    for (const Peek& peek : headers) {
      if (!ended && peek.start + peek.wanted > before) {
        headers[kept++] = peek;
      } else {
        take_header_before(result.facts, peek, before);
      }
    }
    headers.resize(kept);
  }

  void take(const ScanCode& code) {
    // The search does not look back before where it goes on: a prefix needs its two zero bytes
    // after the bytes the scan consumed.
    if (done || code.at - 2 < restart || code.value < 0) return;
    const long long here = code.at + 2;  // just after the value byte
    take_headers(code.at - 2, false);
    if (code.value == sequence_end_code) {
      result.end_code = true;
      done = true;
      end = here;
      return;
    }
    const int wanted = header_bytes_wanted(result.facts, code.value);
    if (wanted != 0) {
      Peek peek;
      peek.code = code.value;
      peek.start = here;
      peek.wanted = wanted;
      peek.have = std::min(wanted, code.have);
      std::memcpy(peek.bytes, code.after, static_cast<std::size_t>(peek.have));
      headers.push_back(peek);
    }
    restart = here;
    if (code.value == picture_start_code) {
      const int b0 = code.have >= 1 ? code.after[0] : -1;
      const int c = code.have >= 2 ? code.after[1] : -1;
      count_picture_at(result, 1, here, b0, c, writer);
      restart += std::min(2, code.have);
    }
    if (output_failed) {
      done = true;
      end = restart;
    }
  }
};

}  // namespace

long long scan_in_parallel(FileResult& result, const ReportWriter& writer, long long start,
                           const ScanPlan& plan, ReadAt read_at, void* source,
                           const std::vector<Peek>& headers) {
  Pipeline pipeline{plan, read_at, source, start, {}, {}, {}, 0, 0, false};
  const int threads = std::max(1, plan.threads);
  // Four segments in flight a thread: the ring moves on only when this thread accounts, so
  // while it reads a segment of its own the others must find room to go on (twice as many left
  // them waiting a tenth of the time).
  pipeline.ring.resize(static_cast<std::size_t>(4 * threads));
  // This thread reads too, between its turns at the accounting: as many threads as processors,
  // none of them woken for every segment.
  std::vector<std::thread> workers;
  for (int i = 1; i < threads; ++i) workers.emplace_back(work, std::ref(pipeline));
  std::vector<unsigned char> buffer;

  Accounting accounting{result, writer, start, headers, false, 0};
  // Takes every segment that is ready, in order; true once the scan is done.
  const auto take_ready = [&] {
    while (!accounting.done) {
      Segment& segment = pipeline.slot(pipeline.next_to_take);
      {
        std::lock_guard<std::mutex> lock(pipeline.mutex);
        if (!segment.ready) return false;
      }
      for (const ScanCode& code : segment.codes) accounting.take(code);
      if (!accounting.done && segment.last) {
        // The stream ends in this segment, or a read failed there: the scan ends with its bytes.
        accounting.done = true;
        accounting.end = std::max(segment.end, accounting.restart);
        result.eof_error = true;
        result.read_error = segment.error;
      }
      {
        std::lock_guard<std::mutex> lock(pipeline.mutex);
        segment.ready = false;
        ++pipeline.next_to_take;
        if (accounting.done) pipeline.stopping = true;
      }
      pipeline.changed.notify_all();
    }
    return true;
  };
  // Between the pieces of a segment of its own, this thread takes what the others made ready,
  // so that the ring moves on while it reads.
  const std::function<bool()> between = [&] { return !take_ready(); };
  while (!take_ready()) {
    // Letters already counted are shown before this thread reads or waits, as before any read
    // of the one-thread scan.
    progress_before_read(false);
    std::unique_lock<std::mutex> lock(pipeline.mutex);
    Segment& segment = pipeline.slot(pipeline.next_to_take);
    if (segment.ready) continue;
    if (room_to_read(pipeline)) {
      // The next segment is still being read: read one more meanwhile.
      const long long index = pipeline.next_to_read++;
      lock.unlock();
      read_segment(pipeline, index, buffer, &between);
      continue;
    }
    pipeline.changed.wait(lock, [&] { return segment.ready; });
  }
  for (std::thread& worker : workers) worker.join();
  accounting.take_headers(accounting.end, true);
  return accounting.end;
}
