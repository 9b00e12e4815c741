// Finding MPEG-1 start codes in the byte stream and reading the picture size of a sequence header.
#pragma once

#include "stream/byte_stream.h"

// Start-code values (ISO/IEC 11172-2) that the analyser acts on; every other value is passed over.
constexpr int picture_start_code = 0x00;
constexpr int sequence_header_code = 0xB3;
constexpr int sequence_end_code = 0xB7;

// Picture size read from the first sequence header: horizontal_size and vertical_size.
extern int width;
extern int height;

// Consumes bytes up to and including the 0x01 of the next start-code prefix (two or more 0x00
// bytes, then 0x01), or up to the end of the stream. The search starts at the current position.
void skip_to_prefix(ByteStream& stream);

// Finds the next start code and returns its value (0 to 255), leaving the stream just after it;
// returns -1 when the stream ended first.
int next_start_code(ByteStream& stream);

// Finds the next picture start code or sequence-end code, passing over every other start code,
// and returns its value, leaving the stream just after it; returns -1 when the stream ended
// first. The same as calling next_start_code until one of the two comes, only faster.
int next_picture_or_end_code(ByteStream& stream);

// Reads the three bytes after a sequence-header code into width and height. A byte missing at
// the end of the stream enters as -1, which makes the affected value negative.
void read_picture_size(ByteStream& stream);
