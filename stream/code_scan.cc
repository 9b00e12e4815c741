// Code events from a byte stream's blocks and from a segment's buffer, found alike.
#include "stream/code_scan.h"

#include <algorithm>
#include <cstring>

#include "scan/prefix_scan.h"

namespace {

// The search of a block for the next prefix the filter may want: a pointer just after its 0x01,
// or null. The filtered search passes over slice codes inside the block; a prefix at the very
// end of the block is returned whatever its value.
const unsigned char* find_next(const CodeFilter& filter, const unsigned char* from,
                               const unsigned char* end, int& zeros) {
  return filter.slices ? find_prefix(from, end, zeros) : find_scan_prefix(from, end, zeros);
}

// The search of a block whose events the source found already, as find_next searches it: the
// first two bytes looked at one by one where zeros are carried into them, and from the third
// byte on the events taken in order, each that the filter's search passes over passed over.
// `listed` is the event found where it carries all its header bytes, else null (they are then
// read from the block); `value` its value byte, taken from the event where it lists one: the
// block's bytes were written on another processor, and reading one at each event would wait for
// its cache.
const unsigned char* find_listed(const CodeFilter& filter, ByteStream& stream,
                                 const unsigned char* from, int& zeros, const CodeEvent*& listed,
                                 int& value) {
  listed = nullptr;
  const unsigned char* const end = stream.limit;
  // A prefix begun in the block before may end in the first two bytes, which no event lists.
  const unsigned char* p = from + 2;
  if (zeros != 0 || end - from < 2) {
    const unsigned char* found = filter.slices ? search_head<false>(from, end, zeros, p)
                                               : search_head<true>(from, end, zeros, p);
    if (found != nullptr) {
      value = found < end ? *found : -1;
      return found;
    }
    if (p == end) return nullptr;
  }
  const long long first = stream.block_start + (p - stream.block);
  while (stream.events != stream.events_end && stream.events->at < first) ++stream.events;
  for (; stream.events != stream.events_end; ++stream.events) {
    const CodeEvent& found = *stream.events;
    const unsigned char* const one = stream.block + (found.at - stream.block_start);
    // A prefix at the very end of the block is the search's whatever its value.
    if (one + 1 == end) {
      value = -1;
      return end;
    }
    // A prefix whose value byte the segment that listed it lacked has it in the block.
    value = found.value >= 0 ? found.value : one[1];
    if (!filter.slices && !is_scan_code(value)) continue;
    if (found.value >= 0 && found.have == event_header_bytes(found.value)) listed = &found;
    return one + 1;
  }
  zeros = end[-1] != 0x00 ? 0 : end[-2] != 0x00 ? 1 : 2;
  return nullptr;
}

// The event of a listed prefix with what the block holds of its header bytes, `room` - 1 of
// them at most, as code_event_at would read them there.
CodeEvent listed_event(const CodeEvent& found, long long room) {
  CodeEvent event = found;
  if (event.have >= room) {
    event.have = static_cast<unsigned char>(room - 1);
    std::memset(event.after + event.have, 0, sizeof event.after - event.have);
  }
  return event;
}

// True when waiting event i has all it waits for.
bool complete(const CodeScanner& scanner, int i) {
  const CodeEvent& event = scanner.waiting[i];
  return scanner.ended || (event.value >= 0 && event.have >= scanner.needed[i]);
}

// Drops waiting event i, keeping the order of the others.
void drop_waiting(CodeScanner& scanner, int i) {
  for (int k = i + 1; k < scanner.count; ++k) {
    scanner.waiting[k - 1] = scanner.waiting[k];
    scanner.needed[k - 1] = scanner.needed[k];
  }
  --scanner.count;
}

// Gives waiting event i the bytes in [from, end), which follow those it holds. Returns false,
// with the event dropped, when its value byte arrives and the filter does not want it.
bool feed_one(CodeScanner& scanner, int i, const unsigned char* from, const unsigned char* end) {
  CodeEvent& event = scanner.waiting[i];
  if (event.value < 0) {
    if (from == end) return true;
    event.value = *from++;
    if (!yields_code(scanner.filter, event.value)) {
      drop_waiting(scanner, i);
      return false;
    }
    scanner.needed[i] = waited_bytes(event.value, false, scanner.filter.delays);
  }
  const long long taken =
      std::min<long long>(event_header_bytes(event.value) - event.have, end - from);
  if (taken > 0) {
    std::memcpy(event.after + event.have, from, static_cast<std::size_t>(taken));
    event.have += static_cast<int>(taken);
  }
  return true;
}

// Queues the event whose prefix's 0x01 is at stream position `at`, its value byte and header
// bytes from `from` in the current block on.
void queue_event(CodeScanner& scanner, long long at, const unsigned char* from,
                 const unsigned char* end) {
  const int i = scanner.count++;
  scanner.waiting[i] = CodeEvent{};
  scanner.waiting[i].at = at;
  scanner.needed[i] = 0;
  feed_one(scanner, i, from, end);
}

// Queues the event whose prefix's 0x01 is at stream position `at`, its value byte at `after`
// in the block, behind those waiting. Returns true, with the oldest in `event`, where it goes
// out at once: the queue was full, which cannot happen (see max_waiting_events).
bool queue_found(CodeScanner& scanner, long long at, const unsigned char* after,
                 const unsigned char* limit, CodeEvent& event) {
  if (scanner.count == max_waiting_events) {
    event = scanner.waiting[0];
    drop_waiting(scanner, 0);
    queue_event(scanner, at, after, limit);
    return true;
  }
  queue_event(scanner, at, after, limit);
  return false;
}

// Hands out the prefix whose value byte, `value`, is at `after` in the block (its end, and -1,
// where the block ends first), found by the search or listed by the source with its header
// bytes (`listed`), the search going on from the value byte with no zeros carried: at once where
// none waits before it and the block holds what it waits for, a slice code to the scanner's
// slice feed if any; else queued. Returns true with the event that goes out.
[[gnu::always_inline]] inline bool hand_out(CodeScanner& scanner, ByteStream& stream,
                                            const unsigned char* after, int value,
                                            const CodeEvent* listed, CodeEvent& event) {
  stream.cursor = after;
  scanner.zeros = 0;
  if (after < stream.limit && !yields_code(scanner.filter, value)) return false;
  const long long at = stream.block_start + (after - 1 - stream.block);
  if (scanner.count == 0 && after < stream.limit &&
      stream.limit - (after + 1) >= waited_bytes(value, false, scanner.filter.delays)) {
    // Most events have what they wait for in the block and none before them waiting: they go
    // out as they are found, with what the block holds of their header bytes.
    event = listed != nullptr ? listed_event(*listed, stream.limit - after)
                              : code_event_at(at, after, stream.limit - after);
    if (scanner.slices.take == nullptr || !is_slice_code(event.value)) return true;
    scanner.slices.take(scanner.slices.context, event);
    return false;
  }
  return queue_found(scanner, at, after, stream.limit, event);
}

// One step of next_code_event's search in a block whose events the source found already: they
// are looked up, not searched for, and read with the header bytes they carry. Returns true with
// the event that goes out, else false with the stream moved on. Kept out of next_code_event,
// whose loop over a searched block it would otherwise make longer.
[[gnu::noinline]] bool take_listed(CodeScanner& scanner, ByteStream& stream, CodeEvent& event) {
  const CodeEvent* listed = nullptr;
  int value = -1;
  const unsigned char* after =
      find_listed(scanner.filter, stream, stream.cursor, scanner.zeros, listed, value);
  if (after == nullptr) {
    stream.cursor = stream.limit;
    return false;
  }
  return hand_out(scanner, stream, after, value, listed, event);
}

}  // namespace

void begin_code_scan(CodeScanner& scanner, ByteStream& stream, int value) {
  const CodeFilter filter = scanner.filter;
  const BlockFeed feed = scanner.feed;
  const SliceFeed slices = scanner.slices;
  scanner = CodeScanner{};
  scanner.filter = filter;
  scanner.feed = feed;
  scanner.slices = slices;
  const int i = scanner.count++;
  scanner.waiting[i].at = position(stream) - 2;
  scanner.waiting[i].value = static_cast<short>(value);
  scanner.needed[i] = waited_bytes(value, true, filter.delays);
  feed_one(scanner, i, stream.cursor, stream.limit);
}

bool next_code_event(CodeScanner& scanner, ByteStream& stream, CodeEvent& event) {
  for (;;) {
    if (scanner.count > 0 && complete(scanner, 0)) {
      event = scanner.waiting[0];
      drop_waiting(scanner, 0);
      return true;
    }
    if (scanner.ended) return false;
    if (stream.cursor < stream.limit) {
      // The rest of the block is searched before another is read: the events waiting for
      // bytes wait at most for the next block.
      if (stream.listed) {
        if (take_listed(scanner, stream, event)) return true;
        continue;
      }
      const unsigned char* after =
          find_next(scanner.filter, stream.cursor, stream.limit, scanner.zeros);
      if (after == nullptr) {
        stream.cursor = stream.limit;
        continue;
      }
      if (hand_out(scanner, stream, after, after < stream.limit ? *after : -1, nullptr, event)) {
        return true;
      }
      continue;
    }
    if (!refill(stream)) {
      scanner.ended = true;
      continue;
    }
    if (scanner.feed.take != nullptr) {
      scanner.feed.take(scanner.feed.context, stream.block_start, stream.block,
                        static_cast<std::size_t>(stream.limit - stream.block));
    }
    for (int i = 0; i < scanner.count;) {
      if (feed_one(scanner, i, stream.cursor, stream.limit)) ++i;
    }
  }
}

long long find_code_events(const unsigned char* bytes, long long first, long long from,
                           long long to, long long end, const CodeFilter& filter,
                           std::vector<CodeEvent>& events, std::size_t most) {
  const long long stop = std::min(to, end);
  if (stop <= from) return -1;
  // The search runs from `first` with no zeros carried: a prefix ending at `from` or later is
  // then found exactly, since the two bytes before it are in the buffer or before the start.
  const unsigned char* at = bytes;
  const unsigned char* const limit = bytes + (stop - first);
  int zeros = 0;
  while (at < limit) {
    const unsigned char* after = find_next(filter, at, limit, zeros);
    if (after == nullptr) return -1;
    if (events.size() >= most) return events.back().at + 1;
    const long long one = first + (after - 1 - bytes);
    // The search goes on from the value byte with no zeros carried, as next_code_event's.
    at = after;
    zeros = 0;
    if (one < from) continue;
    const long long value_at = one + 1;
    if (value_at >= end) {
      // A prefix whose value byte the stream ends before.
      CodeEvent cut;
      cut.at = one;
      events.push_back(cut);
      continue;
    }
    // A prefix at the end of the searched range is reported whatever its value.
    if (!yields_code(filter, bytes[value_at - first])) continue;
    events.push_back(code_event_at(one, bytes + (value_at - first), end - value_at));
  }
  return -1;
}
