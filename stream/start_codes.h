// Finding MPEG-1 start codes in the byte stream and reading the picture size of a sequence header.
#pragma once

#include "scan/code_values.h"
#include "source/byte_stream.h"
#include "stream/code_event.h"

// Consumes bytes up to and including the 0x01 of the next start-code prefix (two or more 0x00
// bytes, then 0x01), or up to the end of the stream. The search starts at the current position.
void skip_to_prefix(ByteStream& stream);

// Finds the next start code and returns its value (0 to 255), leaving the stream just after it;
// returns -1 when the stream ended first.
int next_start_code(ByteStream& stream);

// Reads the picture size from the bytes after a sequence-header code (horizontal_size and
// vertical_size, 12 bits each). A byte missing at the end of the stream enters as -1, which
// makes the affected value negative.
void read_picture_size(const CodeEvent& event, int& width, int& height);
