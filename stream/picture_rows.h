// The rows of macroblocks of a picture, the bits of the MPEG-2 extensions that decide them, and
// the slice rows found in a picture's bytes.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "scan/code_values.h"

// The most rows a slice code can name: slice_vertical_position_extension (3 bits) above the
// slice code's 7 bits.
constexpr int most_slice_rows = (7 << 7) + last_slice_code;

// progressive_sequence of a sequence extension, from the `have` bytes after its start code:
// 1 or 0, or -1 where they are cut short or are not a sequence extension.
int progressive_sequence_of(const unsigned char* bytes, int have);

// picture_structure of a picture coding extension, from the `have` bytes after its start code:
// top_field, bottom_field or frame_picture, or -1 where they are cut short or are not a picture
// coding extension.
int picture_structure_of(const unsigned char* bytes, int have);

// The rows of macroblocks of a picture: ceil(vertical_size / 16) in MPEG-1 and in a progressive
// MPEG-2 sequence, else 2 x ceil(vertical_size / 32), half that for a field picture (a
// progressive_sequence or picture_structure of -1 reads as 0 or a frame).
int picture_rows(int mpeg, int vertical_size, int progressive_sequence, int picture_structure);

// The row, from 0, that a slice starts: its code's value less 1, with, in a picture over 2,800
// lines, slice_vertical_position_extension (the top 3 bits of the byte after the code, -1 where
// the stream ends first) above it.
int slice_row(int value, int next_byte, bool tall);

// The row of the last slice of a picture whose bytes, from its picture start code on, are
// `bytes`: the slices up to the next sequence header, GOP or sequence-end code. -1 when no slice
// starts in them.
int last_slice_row(const unsigned char* bytes, std::size_t size, bool tall);

// Rows, from 0, as people count them, from `first`, in runs: "7-9, 12".
std::string row_list(const std::vector<int>& rows, int first = 1);
