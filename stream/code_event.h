// A start code as every scan yields it: where its prefix ends, its value and the header bytes
// after it.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "scan/code_values.h"

// The most header bytes after a code's value byte that an event carries.
constexpr int event_header_capacity = 12;

// A start code found in the stream. Every scan, on one thread or many, yields the same events
// for the same bytes.
// Kept to 24 bytes: the events of the segments in flight are many.
struct CodeEvent {
  long long at = 0;        // stream position of the prefix's 0x01
  short value = -1;        // the value byte; -1 when the stream ends first
  unsigned char have = 0;  // header bytes after the value byte, fewer at the stream's end
  unsigned char after[event_header_capacity] = {};
};
static_assert(sizeof(CodeEvent) == 24, "a code event takes 24 bytes");

// The header bytes after a code of this value that an event carries: what the analysis reads of
// each header. A scan waits only for those of waited_bytes; the others come as its
// blocks do.
constexpr int event_header_bytes(int value) {
  switch (value) {
    case picture_start_code:
      return 4;  // temporal_reference, picture_coding_type, vbv_delay
    case sequence_header_code:
      return 8;  // size, aspect ratio, frame rate, bit_rate_value, vbv_buffer_size_value
    case extension_start_code:
      return 8;  // a sequence extension whole, a display size, a picture's structure and flags
    case group_start_code:
      return 4;  // time_code, closed_gop, broken_link
    default:
      // slice_vertical_position_extension, in a slice of a picture over 2,800 lines
      return is_slice_code(value) ? 1 : 0;
  }
}

// The header bytes after a code that the analysis consumes: the size after the first sequence
// header, the two bytes after a picture start code; none after any other code.
constexpr int consumed_bytes(int value, bool first) {
  return first ? 3 : value == picture_start_code ? 2 : 0;
}

// The header bytes after a code that a scan waits for before it hands the code's event out:
// those consumed, and with `delays` (the buffer model reads them) a picture's vbv_delay too.
constexpr int waited_bytes(int value, bool first, bool delays) {
  return first                         ? consumed_bytes(value, true)
         : value != picture_start_code ? 0
         : delays                      ? event_header_bytes(value)
                                       : consumed_bytes(value, false);
}

// Byte i of an event's header bytes, or -1 where the stream ended first.
inline int event_byte(const CodeEvent& event, int i) {
  return i < event.have ? event.after[i] : -1;
}

// The event of the prefix whose 0x01 is at stream position `at` and whose value byte is at
// `value`, followed by `room` - 1 more bytes of the stream (room at least 1): it carries the
// header bytes of its value that they hold.
inline CodeEvent code_event_at(long long at, const unsigned char* value, long long room) {
  CodeEvent event;
  event.at = at;
  event.value = *value;
  const long long carried = std::min<long long>(event_header_bytes(*value), room - 1);
  event.have = static_cast<unsigned char>(carried);
  // A slice's one byte, where slices come the most of the codes, without a call to copy it.
  if (carried == 1) {
    event.after[0] = value[1];
  } else {
    std::memcpy(event.after, value + 1, static_cast<std::size_t>(carried));
  }
  return event;
}
