// Small hand-built MPEG-1 video streams for the tests: each helper appends one syntax element.
#pragma once

#include <initializer_list>
#include <random>
#include <string>
#include <utility>
#include <vector>

using Bytes = std::vector<unsigned char>;

// Bytes from fields given as (width in bits, value), most significant bit first; the last byte
// filled up with zero bits.
Bytes pack_bits(std::initializer_list<std::pair<int, unsigned>> fields);

// A start code: the prefix 00 00 01 and the value byte.
void add_start_code(Bytes& stream, unsigned char value);

// A sequence header of 12 bytes: start code, width and height, then fields the analyser skips.
void add_sequence_header(Bytes& stream, int width, int height);

// A group-of-pictures header of 8 bytes.
void add_gop_header(Bytes& stream);

// A picture of `size` bytes in all (at least 6), start code included: the start code, the
// temporal_reference (64 unless given) and coding_type in its two bytes, then filler.
void add_picture(Bytes& stream, int coding_type, int size, int temporal_reference = 64);

// An MPEG-2 sequence extension of 10 bytes: Main@Main, 4:2:0, progressive_sequence as given.
void add_sequence_extension(Bytes& stream, bool progressive);

// An MPEG-2 picture coding extension of 9 bytes with the picture_structure given (1 top field,
// 2 bottom field, 3 frame).
void add_picture_coding_extension(Bytes& stream, int structure);

// A slice of `size` bytes in all (at least 5), start code included, whose code is the slice's
// row counted from 1; `extension` goes in the top 3 bits of the byte after the code, the
// slice_vertical_position_extension of a picture over 2,800 lines.
void add_slice(Bytes& stream, int row, int size, int extension = 0);
// An MPEG-2 sequence header of the given size, aspect_ratio_information and frame_rate_code,
// bit_rate_value 0x3FFFF and vbv_buffer_size_value 112, followed by its sequence extension:
// Main@Main, 4:2:0, progressive_sequence as given, no extensions of size and rate.
void add_mpeg2_sequence(Bytes& stream, int width, int height, int aspect, int rate_code,
                        bool progressive_sequence);

// A GOP header with a time code and its two flags.
void add_timed_gop(Bytes& stream, bool drop_frame, int hours, int minutes, int seconds,
                   int pictures, bool closed, bool broken_link);

// What a picture coding extension says of its picture.
struct Coding {
  int structure = 3;  // 1 top field, 2 bottom field, 3 frame
  bool top_field_first = false;
  bool repeat_first_field = false;
  bool progressive_frame = false;
};

// An MPEG-2 picture of `size` bytes in all (at least 30): its header with temporal_reference and
// coding type, its picture coding extension, and a slice of filler.
void add_coded_picture(Bytes& stream, int coding_type, int temporal_reference,
                       const Coding& coding, int size);

// A sequence-end code of 4 bytes.
void add_sequence_end(Bytes& stream);

// The coding type of a letter: I, P, B, or a digit for a raw coding type.
int coding_type_of(char letter);

// A stream of pictures of 100 bytes each, one per letter of `types` (I, P, B, or a digit for a
// raw coding type), after a sequence header of the given size.
Bytes pictures_stream(int width, int height, const std::string& types);

// The bytes as a string, for writing to a file.
std::string as_string(const Bytes& stream);

// A seeded random stream in the shape of a real one, or of a damaged one: sequence headers of
// every size, GOP headers, pictures of all eight coding types, other start codes, junk, leading
// zeros and long zero runs, cut off at any byte.
Bytes random_mpeg_stream(std::mt19937& random);
