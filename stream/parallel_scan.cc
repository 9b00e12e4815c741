// Segments read and searched by several threads, the calling one among them, handed back in file
// order to the accounting that every scan shares.
#include "stream/parallel_scan.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/platform.h"

int default_scan_threads() {
  // Beyond eight, threads wait on memory rather than on each other.
  return std::clamp(available_processors(), 1, 8);
}

namespace {

// Reads start where the file's offset and the buffer's address agree modulo this: the system
// copies a read that does not several times slower.
constexpr long long read_alignment = 64;

// The most bytes read before a piece: the two that decide a prefix at its start, and back from
// there to a read-aligned offset.
constexpr long long lead_bytes = 2 + read_alignment - 1;

// The bytes read past a piece's end, for the value byte and the header bytes of a code whose
// prefix ends in it.
constexpr long long tail_bytes = 1 + event_header_capacity;

// The buffer a thread reads its pieces into, aligned for the reads.
struct PieceBuffer {
  struct Free {
    void operator()(unsigned char* p) const {
      ::operator delete[](p, std::align_val_t{read_alignment});
    }
  };
  std::unique_ptr<unsigned char[], Free> data;
  std::size_t size = 0;
};

unsigned char* piece_buffer(PieceBuffer& buffer, std::size_t size) {
  if (buffer.size < size) {
    buffer.data.reset(
        static_cast<unsigned char*>(::operator new[](size, std::align_val_t{read_alignment})));
    buffer.size = size;
  }
  return buffer.data.get();
}

// One segment in flight: read and searched by one of the threads, then taken by the accounting.
struct Segment {
  long long offset = 0;  // stream position of its first byte
  std::vector<CodeEvent> events;
  long long resume = -1;  // where its search was cut short for want of room, or -1
  long long end = 0;      // where the stream's bytes read for it end
  bool last = false;      // the stream ended, or a read failed, in it
  std::string error;
  bool ready = false;
};

struct Pipeline {
  Pipeline(const ScanPlan& of, long long from) : plan(of), start(from) {}
  const ScanPlan& plan;
  long long start;
  std::size_t most_events = 0;  // events a segment holds at most
  std::vector<Segment> ring;
  std::mutex mutex;
  // Threads are woken only when one waits for what changed: a wake costs the waker a call into
  // the system, and the accounting, which frees the slots, is the one thread all others wait on.
  std::condition_variable room;   // a slot freed, or the scan stopping: the readers wait on it
  std::condition_variable ready;  // the segment the accounting waits for is ready
  int waiting_for_room = 0;       // readers waiting on `room`
  long long awaited = -1;         // the segment the accounting waits for, or -1
  std::atomic<std::size_t> code_bytes{0};  // what the events of the segments in flight hold
  long long next_to_read = 0;              // the index of the next segment a thread takes
  long long next_to_take = 0;              // the index of the next segment the accounting takes
  bool stopping = false;

  Segment& slot(long long index) { return ring[static_cast<std::size_t>(index) % ring.size()]; }
};

// Reads [offset, offset + size) into buffer, reading on until a read returns nothing; returns
// the bytes read. Only a read that fails sets `error`.
std::size_t read_fully(const ScanPlan& plan, unsigned char* buffer, std::size_t size,
                       long long offset, std::string& error) {
  std::size_t got = 0;
  while (got < size) {
    const long long n = plan.read_at(plan.source, buffer + got, size - got,
                                     offset + static_cast<long long>(got), error);
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  return got;
}

// How the search of a range ended.
struct RangeEnd {
  long long resume = -1;  // where it was cut short once `events` was full, or -1
  long long end = 0;      // where the stream's bytes read for it end
  bool last = false;      // the stream ended, or a read failed, in it
};

// Reads and searches [from, to) piece by piece, each piece with the bytes before it back to a
// read-aligned offset (at least two, which decide a prefix at its start) and the tail after it,
// until `events` holds `most`.
RangeEnd search_range(const Pipeline& pipeline, long long from, long long to, PieceBuffer& buffer,
                      std::vector<CodeEvent>& events, std::size_t most, std::string& error) {
  const ScanPlan& plan = pipeline.plan;
  const long long piece_bytes =
      std::clamp(static_cast<long long>(plan.piece_bytes), 1LL, std::max(1LL, to - from));
  RangeEnd range;
  range.end = from;
  for (long long piece = from; piece < to; piece += piece_bytes) {
    const long long size = std::min(piece_bytes, to - piece);
    const long long first = std::max(0LL, piece - 2) / read_alignment * read_alignment;
    const std::size_t wanted = static_cast<std::size_t>(piece - first + size + tail_bytes);
    unsigned char* bytes =
        piece_buffer(buffer, static_cast<std::size_t>(lead_bytes + piece_bytes + tail_bytes));
    error.clear();
    const std::size_t got = read_fully(plan, bytes, wanted, first, error);
    // Where the stream's bytes end: what this read got, and at least what the pieces before it
    // read, up to the two bytes before this one (a read from an aligned offset that fails at
    // once has read none of them again).
    range.end =
        std::max(first + static_cast<long long>(got), piece == pipeline.start ? piece : piece - 2);
    range.resume =
        find_code_events(bytes, first, piece, piece + size, range.end, plan.filter, events, most);
    if (range.resume >= 0) return range;
    // The stream ends in this range when a piece's own bytes are not all there; bytes missing
    // only from the tail are the next piece's to find missing.
    if (range.end < piece + size) {
      range.last = true;
      return range;
    }
  }
  return range;
}

// The slots of the ring free for segments still to read.
long long free_slots(const Pipeline& pipeline) {
  return pipeline.next_to_take + static_cast<long long>(pipeline.ring.size()) -
         pipeline.next_to_read;
}

// True when a slot of the ring is free for the next segment to read.
bool room_to_read(const Pipeline& pipeline) {
  return pipeline.next_to_read <
         pipeline.next_to_take + static_cast<long long>(pipeline.ring.size());
}

// Counts the bytes that a list of events holds, now in flight or no longer.
void count_code_bytes(Pipeline& pipeline, const std::vector<CodeEvent>& events, bool in_flight) {
  const std::size_t bytes = events.capacity() * sizeof(CodeEvent);
  if (!in_flight) {
    pipeline.code_bytes -= bytes;
    return;
  }
  const std::size_t now = pipeline.code_bytes += bytes;
  std::atomic<std::size_t>* peak = pipeline.plan.peak_code_bytes;
  if (peak == nullptr) return;
  std::size_t seen = *peak;
  while (seen < now && !peak->compare_exchange_weak(seen, now)) {
  }
}

// Reads and searches the segment `index` and marks it ready for the accounting.
void read_segment(Pipeline& pipeline, long long index, PieceBuffer& buffer) {
  Segment& segment = pipeline.slot(index);
  const long long segment_bytes = static_cast<long long>(pipeline.plan.segment_bytes);
  segment.offset = pipeline.start + index * segment_bytes;
  segment.events.clear();
  const RangeEnd range = search_range(pipeline, segment.offset, segment.offset + segment_bytes,
                                      buffer, segment.events, pipeline.most_events, segment.error);
  segment.resume = range.resume;
  segment.end = range.end;
  segment.last = range.last;
  count_code_bytes(pipeline, segment.events, true);
  bool awaited;
  {
    std::lock_guard<std::mutex> lock(pipeline.mutex);
    segment.ready = true;
    awaited = pipeline.awaited == index;
  }
  if (awaited) pipeline.ready.notify_one();
}

void work(Pipeline& pipeline) {
  PieceBuffer buffer;
  for (;;) {
    long long index;
    {
      std::unique_lock<std::mutex> lock(pipeline.mutex);
      // A bounded number of segments in flight: one a slot of the ring.
      ++pipeline.waiting_for_room;
      pipeline.room.wait(lock, [&] { return pipeline.stopping || room_to_read(pipeline); });
      --pipeline.waiting_for_room;
      if (pipeline.stopping) return;
      index = pipeline.next_to_read++;
    }
    read_segment(pipeline, index, buffer);
  }
}

// The event again, read afresh: its value or header bytes lay past where the stream ended when
// its segment was read, and a later read found the stream longer.
CodeEvent read_event_again(const Pipeline& pipeline, const CodeEvent& event) {
  unsigned char bytes[1 + event_header_capacity];
  std::string error;
  const long long got =
      static_cast<long long>(read_fully(pipeline.plan, bytes, sizeof bytes, event.at + 1, error));
  // The prefix is known: only its value and header bytes are looked at.
  if (got < 1) {
    CodeEvent cut;
    cut.at = event.at;
    return cut;
  }
  return code_event_at(event.at, bytes, got);
}

// True when an event holds less than it would have, had the stream been longer.
bool cut_by_the_read(const CodeEvent& event) {
  return event.value < 0 || event.have < event_header_bytes(event.value);
}

}  // namespace

void scan_in_parallel(FileResult& result, ScanAccounting& accounting, FileObserver& writer,
                      const ScanPlan& plan) {
  // The header bytes that the one-thread scan before it handed out short, where its block
  // ended, are read here: its blocks stop coming.
  for (const HeaderBytes& header : accounting.headers) {
    if (header.have >= header.wanted) continue;
    unsigned char bytes[event_header_capacity];
    std::string error;
    const long long start = header.start + header.have;
    const std::size_t got = read_fully(
        plan, bytes, static_cast<std::size_t>(header.wanted - header.have), start, error);
    take_block_bytes(accounting, start, bytes, got);
  }
  Pipeline pipeline(plan, accounting.restart);
  const int threads = std::clamp(plan.threads, 1, most_scan_threads);
  // Four segments in flight a thread: the ring moves on only when this thread accounts, so
  // while it reads a segment of its own the others must find room to go on.
  pipeline.ring.resize(static_cast<std::size_t>(4 * threads));
  // Each segment's events, and those of the rest of a segment cut short, have room for the
  // same number, made once: together they stay within the plan's bytes.
  pipeline.most_events =
      std::max<std::size_t>(16, plan.code_bytes / ((pipeline.ring.size() + 1) * sizeof(CodeEvent)));
  for (Segment& segment : pipeline.ring) segment.events.reserve(pipeline.most_events);
  // This thread reads too, between its turns at the accounting: as many threads as processors,
  // none of them woken for every segment. A thread that cannot start is one thread fewer.
  std::vector<std::thread> workers;
  for (int i = 1; i < threads; ++i) {
    try {
      workers.emplace_back(work, std::ref(pipeline));
    } catch (const std::system_error&) {
      break;
    }
  }
  PieceBuffer buffer;
  std::vector<CodeEvent> rest;
  rest.reserve(pipeline.most_events);

  // Takes the events of a segment, and searches what was cut short of it.
  const auto take_segment = [&](Segment& segment) {
    for (const CodeEvent& event : segment.events) {
      if (!segment.last && cut_by_the_read(event)) {
        if (take_code_event(result, accounting, read_event_again(pipeline, event), writer)) return;
      } else if (take_code_event(result, accounting, event, writer)) {
        return;
      }
    }
    count_code_bytes(pipeline, segment.events, false);
    long long resume = segment.resume;
    const long long segment_end = segment.offset + static_cast<long long>(plan.segment_bytes);
    while (resume >= 0 && !accounting.done) {
      rest.clear();
      const RangeEnd range = search_range(pipeline, resume, segment_end, buffer, rest,
                                          pipeline.most_events, segment.error);
      count_code_bytes(pipeline, rest, true);
      count_code_bytes(pipeline, rest, false);
      for (const CodeEvent& event : rest) {
        if (take_code_event(result, accounting, event, writer)) return;
      }
      resume = range.resume;
      segment.end = range.end;
      segment.last = range.last;
    }
    if (!accounting.done && segment.last) {
      // The stream ends in this segment, or a read failed there: the scan ends with its bytes.
      take_end_of_stream(result, accounting, segment.end, segment.error);
    }
  };
  // Takes every segment that is ready, in order; true once the scan is done.
  const auto take_ready = [&] {
    while (!accounting.done) {
      Segment& segment = pipeline.slot(pipeline.next_to_take);
      {
        std::lock_guard<std::mutex> lock(pipeline.mutex);
        if (!segment.ready) return false;
      }
      take_segment(segment);
      bool wake;
      {
        std::lock_guard<std::mutex> lock(pipeline.mutex);
        segment.ready = false;
        ++pipeline.next_to_take;
        if (accounting.done) pipeline.stopping = true;
        // The readers waiting are woken together once there is a slot for each: one call into
        // the system for them all, where the accounting is slower than the reading.
        wake = pipeline.waiting_for_room > 0 &&
               free_slots(pipeline) >= static_cast<long long>(pipeline.waiting_for_room);
      }
      if (accounting.done || wake) pipeline.room.notify_all();
    }
    return true;
  };
  while (!take_ready()) {
    // Letters already counted are shown before this thread reads or waits, as before any read
    // of the one-thread scan.
    tell_before_read(plan.before_read, false);
    std::unique_lock<std::mutex> lock(pipeline.mutex);
    Segment& segment = pipeline.slot(pipeline.next_to_take);
    if (segment.ready) continue;
    if (room_to_read(pipeline)) {
      // The next segment is still being read: read one more meanwhile, with any reader that
      // waits for a slot.
      const long long index = pipeline.next_to_read++;
      const bool wake = pipeline.waiting_for_room > 0 && room_to_read(pipeline);
      lock.unlock();
      if (wake) pipeline.room.notify_all();
      read_segment(pipeline, index, buffer);
      continue;
    }
    pipeline.awaited = pipeline.next_to_take;
    pipeline.ready.wait(lock, [&] { return segment.ready; });
    pipeline.awaited = -1;
  }
  {
    std::lock_guard<std::mutex> lock(pipeline.mutex);
    pipeline.stopping = true;
  }
  pipeline.room.notify_all();
  for (std::thread& worker : workers) worker.join();
}
