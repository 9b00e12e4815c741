// The facts of a stream's first sequence header, with its sequence extension and sequence
// display extension, and the counts of sequence headers and of GOPs, closed and broken.
#pragma once

#include <string>

#include "stream/code_event.h"

// What the headers of one stream said, from its first sequence header to where the scan ended.
// A field that a header cut short by the end of the stream could not hold stays unknown (-1).
struct HeaderFacts {
  int aspect_ratio_code = -1;        // of the first sequence header
  int frame_rate_code = -1;          // of the first sequence header
  long long bit_rate_value = -1;     // of the first sequence header, 18 bits
  int vbv_buffer_size_value = -1;    // of the first sequence header, 10 bits
  int mpeg = 1;                      // 2 once the first sequence header has a sequence extension
  bool extension_cut = false;        // that extension was cut short
  int profile_and_level = -1;        // of that extension; -1 for MPEG-1
  int progressive_sequence = 1;      // MPEG-1 is progressive
  int chroma_format = 1;             // 4:2:0, as MPEG-1's
  int width_extension = 0;           // the two bits above the 12 of the header's size
  int height_extension = 0;
  int frame_rate_extension_n = 0;
  int frame_rate_extension_d = 0;
  int bit_rate_extension = 0;
  int vbv_buffer_size_extension = 0;
  int display_width = -1;            // of the sequence display extension; -1 without one
  int display_height = -1;
  long long sequence_headers = 0;  // the first one included
  long long gops = 0;
  long long closed_gops = 0;
  long long broken_links = 0;
  bool past_first_gop_or_picture = false;  // an extension from here on is not the sequence's
  bool first_header_taken = false;   // the first sequence header's bytes have been taken
  bool taken_past_sequence = false;  // a header after the first sequence's has been taken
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
// the facts look at, or 0: GOP headers, and the extensions that follow the first sequence
// header; with `every_header`, every sequence header and extension as well.
int header_bytes_wanted(HeaderFacts& facts, int code, bool every_header);

// Where the bytes that a header's fields take end, as far as its bytes tell: an extension's first
// byte tells how many its fields take, which may be fewer than wanted.
long long header_fields_end(const HeaderBytes& header);

// The bytes of a header that lie before stream position `end`, where the scan stops: a header's
// bytes count up to there and no further.
HeaderBytes header_before(HeaderBytes header, long long end);

// Takes in the bytes after a code that header_bytes_wanted asked for, as far as they go.
void take_header(HeaderFacts& facts, const HeaderBytes& header);

// The frame rate as a reduced fraction, "30000/1001" or "25/1"; empty where it is unknown or its
// code is reserved.
std::string frame_rate_text(const HeaderFacts& facts);

// The bit rate in bit/s (400 bit/s units); -1 where it is unknown, or MPEG-1's variable rate.
long long bit_rate(const HeaderFacts& facts);

// The frame rate as numerator and denominator; false where it is unknown.
bool frame_rate(const HeaderFacts& facts, long long& numerator, long long& denominator);

// The frame rate of a frame_rate_code and MPEG-2's extension of it, reduced; false for a
// reserved code.
bool frame_rate_of(int code, int extension_n, int extension_d, long long& numerator,
                   long long& denominator);

// vbv_buffer_size in bits (16,384-bit units, with MPEG-2's extension); -1 where it is unknown.
long long vbv_buffer_size(const HeaderFacts& facts);

// "Main@Main", "4:2:2@High", ...; empty for MPEG-1 and reserved values.
std::string profile_level_text(const HeaderFacts& facts);

// "4:2:0", "4:2:2" or "4:4:4"; empty for the reserved value.
std::string chroma_format_text(const HeaderFacts& facts);

// The coded size: the header's with MPEG-2's size extensions.
int coded_width(int width, const HeaderFacts& facts);
int coded_height(int height, const HeaderFacts& facts);

// The display aspect ratio in thousandths, rounded (1333, 1778, 2210); -1 for a forbidden or
// reserved code, or a size of 0.
long long display_aspect_thousandths(int width, int height, const HeaderFacts& facts);
