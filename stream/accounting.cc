// Code events in file order turned into counts, facts and what the writer is told.
#include "stream/accounting.h"

#include <algorithm>
#include <cstring>

#include "stream/picture_stats.h"
#include "stream/start_codes.h"
#include "stream/video_facts.h"

namespace {

// The bytes of event `event` that the facts look at, `wanted` of them.
HeaderBytes header_bytes_of(const CodeEvent& event, int wanted) {
  HeaderBytes bytes;
  bytes.code = event.value;
  bytes.start = event.at + 2;
  bytes.wanted = wanted;
  bytes.have = std::min<int>(wanted, event.have);
  std::memcpy(bytes.bytes, event.after, static_cast<std::size_t>(bytes.have));
  return bytes;
}

// Takes the header bytes that lie wholly before `before`, which the scan has reached; with
// `ended`, all of them, as far as they lie before it.
void take_headers(FileResult& result, ScanAccounting& accounting, long long before, bool ended,
                  FileObserver& writer) {
  if (accounting.headers.empty()) return;
  std::size_t kept = 0;
  for (const HeaderBytes& header : accounting.headers) {
    if (!ended && header_fields_end(header) > before) {
      accounting.headers[kept++] = header;
    } else if (accounting.facts) {
      take_header_bytes(result, accounting.watch, header, before, writer);
    } else {
      take_header(result.facts, header_before(header, before));
    }
  }
  accounting.headers.resize(kept);
}

// The first sequence header: its size read, the writer told the file begins.
void take_first_header(FileResult& result, ScanAccounting& accounting, const CodeEvent& event,
                       FileObserver& writer) {
  accounting.started = true;
  const long long here = event.at + 2;
  result.facts.sequence_headers = 1;
  accounting.headers.push_back(header_bytes_of(event, event_header_bytes(event.value)));
  read_picture_size(event, result.width, result.height);
  accounting.restart = here + std::min<int>(consumed_bytes(event.value, true), event.have);
  writer.begin_file(result);
}

}  // namespace

void take_slice_event(FileResult& result, ScanAccounting& accounting, const CodeEvent& event) {
  // A prefix whose zero bytes lie in what the analysis consumed is passed over, as any other.
  if (event.at - 2 < accounting.restart) return;
  if (accounting.watch.on) watch_slice_event(result, accounting.watch, event);
  accounting.restart = event.at + 2;
}

bool take_other_event(FileResult& result, ScanAccounting& accounting, const CodeEvent& event,
                      FileObserver& writer) {
  if (accounting.done) return true;
  if (!accounting.started) {
    take_first_header(result, accounting, event, writer);
    return false;
  }
  // The notes end a picture's slices at the first sequence header, GOP or end code in its bytes,
  // the bytes the scan consumes included, as a search of the bytes alone does.
  const bool facts = accounting.facts;
  const bool notes = accounting.watch.on;
  if (event.value >= 0 && notes) watch_any_code(accounting.watch, event);
  // The search does not look back before where it goes on: a prefix needs its two zero bytes
  // after the bytes the scan consumed.
  if (event.at - 2 < accounting.restart || event.value < 0) return false;
  const long long here = event.at + 2;  // just after the value byte
  take_headers(result, accounting, event.at - 2, false, writer);
  if (notes) {
    watch_code_event(result, accounting.watch, event);
    watch_buffer_code(accounting.buffer, event);
  }
  if (event.value == sequence_end_code) {
    result.end = FileEnd::end_code;
    accounting.done = true;
    accounting.end = here;
    return true;
  }
  const int wanted = header_bytes_wanted(result.facts, event.value, result.level != 1 && facts);
  if (wanted != 0) accounting.headers.push_back(header_bytes_of(event, wanted));
  accounting.restart = here;
  if (event.value == picture_start_code) {
    if (facts) end_picture_facts(result, accounting.watch, here, writer);
    // After the picture before is counted in the displayed time; only a container's video has
    // stamps.
    if (notes && accounting.stamps_from != nullptr) {
      watch_picture_stamp(result, accounting.watch, accounting.stamps,
                          result.stream_stats.total_pictures, event.at - 2);
    }
    count_picture(result, 1, here, event_byte(event, 0), event_byte(event, 1), writer);
    if (facts) {
      begin_picture_facts(result, accounting.watch);
      if (notes) buffer_picture(result, accounting.watch, accounting.buffer, event);
    }
    accounting.restart += std::min<int>(consumed_bytes(event.value, false), event.have);
  }
  const TypeStats* stats = result.stream_stats.type_stats;
  // Three I pictures, or a P and a B picture, tell all that level 1 reports; a report that can
  // no longer be written is not worth the rest of the scan.
  if ((result.level == 1 &&
       (stats[0].pictures == 3 || (stats[1].pictures != 0 && stats[2].pictures != 0))) ||
      (accounting.stop != nullptr && *accounting.stop)) {
    result.end = FileEnd::stopped;
    accounting.done = true;
    accounting.end = accounting.restart;
  }
  return accounting.done;
}

void take_block_bytes(ScanAccounting& accounting, long long start, const unsigned char* bytes,
                      std::size_t size) {
  for (HeaderBytes& header : accounting.headers) {
    // Only the bytes that follow those a header holds: a block starts where the last ended.
    if (header.have >= header.wanted || header.start + header.have != start) continue;
    const std::size_t taken = std::min(static_cast<std::size_t>(header.wanted - header.have), size);
    std::memcpy(header.bytes + header.have, bytes, taken);
    header.have += static_cast<int>(taken);
  }
  if (accounting.watch.on) watch_block_bytes(accounting.watch, start, bytes, size);
  // A container's stamps are taken with each block, looked at or not, so that none pile up.
  if (accounting.stamps_from != nullptr) {
    drop_passed_stamps(accounting.stamps, start);
    take_stamps(*accounting.stamps_from, accounting.stamps.pending);
  }
}

void take_end_of_stream(FileResult& result, ScanAccounting& accounting, long long end,
                        const std::string& read_error) {
  if (accounting.done) return;
  accounting.done = true;
  accounting.end = std::max(end, accounting.restart);
  result.end = read_error.empty() ? FileEnd::premature_end : FileEnd::read_error;
  result.read_error = read_error;
}

void finish_accounting(FileResult& result, ScanAccounting& accounting, FileObserver& writer) {
  take_headers(result, accounting, accounting.end, true, writer);
  if (result.level == 1 || (accounting.stop != nullptr && *accounting.stop)) return;
  if (accounting.facts) {
    finish_video_facts(result, accounting.watch, accounting.end, writer);
    if (accounting.watch.on) {
      finish_buffer(result, accounting.watch, accounting.buffer, accounting.end);
    }
  }
  count_picture(result, 0, accounting.end, -1, -1, writer);
  result.file_bytes = accounting.end;
  work_out_figures(result);
}
