// Finding MPEG-1 start codes in the byte stream and reading the picture size of a sequence header.
#pragma once

#include "stream/byte_stream.h"

// Start-code values (ISO/IEC 11172-2) that the analyser acts on; every other value is passed over.
constexpr int picture_start_code = 0x00;
constexpr int sequence_header_code = 0xB3;
constexpr int extension_start_code = 0xB5;
constexpr int sequence_end_code = 0xB7;
constexpr int group_start_code = 0xB8;

// Consumes bytes up to and including the 0x01 of the next start-code prefix (two or more 0x00
// bytes, then 0x01), or up to the end of the stream. The search starts at the current position.
void skip_to_prefix(ByteStream& stream);

// Finds the next start code and returns its value (0 to 255), leaving the stream just after it;
// returns -1 when the stream ended first.
int next_start_code(ByteStream& stream);

// True for the values that next_scan_code returns: the picture start code, and 0xB3 to 0xB8
// (sequence header, extension, sequence end and GOP codes, and the reserved 0xB4 and 0xB6).
inline bool is_scan_code(int code) {
  return code == picture_start_code || (code >= sequence_header_code && code <= group_start_code);
}

// Finds the next start code for which is_scan_code holds, passing over every other one (slices,
// user data), and returns its value, leaving the stream just after it; returns -1 when the stream
// ended first. The same as calling next_start_code until such a code comes, only faster.
int next_scan_code(ByteStream& stream);

// Reads the three bytes after a sequence-header code into width and height (horizontal_size and
// vertical_size). A byte missing at the end of the stream enters as -1, which makes the affected
// value negative.
void read_picture_size(ByteStream& stream, int& width, int& height);
