// The facts that sequence headers, sequence extensions and GOP headers carry: frame rate, bit
// rate, aspect ratio, MPEG-2 or not, and the counts of headers and of closed and broken GOPs.
#pragma once

#include <string>

#include "stream/code_event.h"

// What the headers of one stream said, from its first sequence header to where the scan ended.
// A field that a header cut short by the end of the stream could not hold stays unknown (-1).
struct HeaderFacts {
  int aspect_ratio_code = -1;     // of the first sequence header
  int frame_rate_code = -1;       // of the first sequence header
  long long bit_rate_value = -1;  // of the first sequence header, 18 bits
  int mpeg = 1;                   // 2 once the first sequence header has a sequence extension
  bool extension_cut = false;     // that extension was cut short
  int frame_rate_extension_n = 0;
  int frame_rate_extension_d = 0;
  int bit_rate_extension = 0;
  long long sequence_headers = 0;  // the first one included
  long long gops = 0;
  long long closed_gops = 0;
  long long broken_links = 0;
  bool past_first_gop_or_picture = false;  // an extension from here on is not the sequence's
};

// Bytes after a code that the facts look at, once the scan has passed them.
struct HeaderBytes {
  int code = 0;         // the start code's value
  long long start = 0;  // the stream position of the first byte
  int wanted = 0;       // bytes the facts look at
  int have = 0;         // bytes there; fewer than wanted once the stream has ended
  unsigned char bytes[event_header_capacity] = {};
};

// Notes a code that the scan found: counts headers, and returns how many of the bytes after it
// the facts look at (GOP headers, and an extension that follows the first sequence header), or 0.
int header_bytes_wanted(HeaderFacts& facts, int code);

// Takes in the bytes after a code that header_bytes_wanted asked for, as far as they go.
void take_header(HeaderFacts& facts, const HeaderBytes& header);

// The same, counting only the bytes before stream position `end`, where the scan stops: a
// header's bytes count up to there and no further.
void take_header_before(HeaderFacts& facts, HeaderBytes header, long long end);

// The frame rate as a reduced fraction, "30000/1001" or "25/1"; empty where it is unknown or its
// code is reserved.
std::string frame_rate_text(const HeaderFacts& facts);

// The bit rate in bit/s (400 bit/s units); -1 where it is unknown, or MPEG-1's variable rate.
long long bit_rate(const HeaderFacts& facts);

// The frame rate as numerator and denominator; false where it is unknown.
bool frame_rate(const HeaderFacts& facts, long long& numerator, long long& denominator);
