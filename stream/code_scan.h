// The scan that turns bytes into code events: over a byte stream block by block, carrying its
// state across blocks, or over one buffer of a segment.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "source/byte_stream.h"
#include "stream/code_event.h"

// Which codes a scan yields: those the analysis acts on (is_scan_code), and with
// `slices` the slice codes too; with `delays` a picture's event waits for its vbv_delay.
struct CodeFilter {
  bool slices = false;
  bool delays = false;
};

// True when a scan with the filter yields a code of this value.
constexpr bool yields_code(const CodeFilter& filter, int value) {
  return is_scan_code(value) || (filter.slices && is_slice_code(value));
}

// The most events that can wait at once: an event waits only for its value byte or for the
// bytes it waits for after it (3 after the first sequence header, 4 after a picture code), so
// only those whose prefix ends in the last 5 bytes read wait, with the ones after them; a prefix
// takes 3 bytes.
constexpr int max_waiting_events = 8;

// Told of each block a scan reads after the first: where it starts in the stream and its bytes,
// so that the header bytes of events already handed out, which the block before cut short, can
// be completed by whoever took them.
struct BlockFeed {
  void (*take)(void* context, long long start, const unsigned char* bytes,
               std::size_t size) = nullptr;
  void* context = nullptr;
};

// Takes the slice codes a scan finds with nothing waiting before them, in place of handing them
// out as events: where the slices come, they are the most of the codes.
struct SliceFeed {
  void (*take)(void* context, const CodeEvent& event) = nullptr;
  void* context = nullptr;
};

// The state a scan of a byte stream carries from block to block: the run of zero bytes before
// the cursor, and the events found that wait for their value byte or for the bytes the analysis
// consumes after them.
struct CodeScanner {
  CodeFilter filter;
  BlockFeed feed;
  SliceFeed slices;
  int zeros = 0;
  CodeEvent waiting[max_waiting_events];
  int needed[max_waiting_events] = {};  // header bytes each waiting event waits for
  int count = 0;
  bool ended = false;  // the stream has ended: no event waits for more
};

// Starts a scan of a stream that stands just after the value byte of its first code, `value`,
// which becomes the first event.
void begin_code_scan(CodeScanner& scanner, ByteStream& stream, int value);

// Finds the next event in file order: a prefix whose value the filter yields, with its header
// bytes (event_header_bytes of its value, as far as the blocks read so far hold them; the rest
// go to the scanner's feed with the blocks that hold them), or a prefix whose value byte the
// stream ends before (value -1). An event is handed out once the bytes the analysis consumes
// after it are there (or the stream has ended), so the stream is read no further than a scan
// that consumes them reads it. Returns false at the end of the stream. The search goes on from
// each value byte with no zeros carried. With a slice feed, the slice codes that would go out as
// they are found go to it instead, in their place among the events.
bool next_code_event(CodeScanner& scanner, ByteStream& stream, CodeEvent& event);

// Finds the events whose 0x01 lies in [from, to) in a buffer, in order, as next_code_event
// would yield them: bytes[0] is at stream position `first`, which is `from` where the scan
// starts and at least 2 bytes before it elsewhere; the bytes up to `end` are the stream's (the
// end of the stream, where it comes first). Prefixes are told by the bytes alone: which of them
// a scan would meet, given what the analysis consumes, is for the accounting to tell. Stops once
// `events` holds `most`: returns -1 when the range was searched to its end, else the stream
// position where the search goes on (the value byte of the last event).
long long find_code_events(const unsigned char* bytes, long long first, long long from,
                           long long to, long long end, const CodeFilter& filter,
                           std::vector<CodeEvent>& events, std::size_t most = SIZE_MAX);
