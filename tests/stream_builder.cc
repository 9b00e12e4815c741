// Building the hand-made streams of the tests.
#include "tests/stream_builder.h"

// Builds small MPEG video streams in memory, piece by piece. The add functions append to the
// stream they are given and check no order, so the caller decides what follows what. Simple pieces
// are written as ready bytes; those with many settings go through pack_bits, which packs fields
// from the highest bit down and fills the last byte with zeros: {4, 1} and {8, 0x48} give 0x14
// 0x80. random_mpeg_stream mixes such pieces with junk.
Bytes pack_bits(std::initializer_list<std::pair<int, unsigned>> fields) {
  Bytes bytes;
  unsigned long long bits = 0;
  int count = 0;
  for (const auto& [width, value] : fields) {
    // Bits of `value` above `width` are dropped, and a width must stay below 32 for the mask's
    // shift. Bits already written remain in the upper part of `bits`, but the cast to a byte cuts
    // them off.
    bits = bits << width | (value & ((1u << width) - 1));
    count += width;
    while (count >= 8) {
      bytes.push_back(static_cast<unsigned char>(bits >> (count - 8)));
      count -= 8;
    }
  }
  if (count > 0) bytes.push_back(static_cast<unsigned char>(bits << (8 - count)));
  return bytes;
}

namespace {

void append(Bytes& stream, const Bytes& bytes) {
  stream.insert(stream.end(), bytes.begin(), bytes.end());
}

}  // namespace

void add_start_code(Bytes& stream, unsigned char value) {
  stream.insert(stream.end(), {0x00, 0x00, 0x01, value});
}

// Both sizes must fit 12 bits, at most 4095, since they share the middle byte: 352 by 240 gives
// 0x16 0x00 0xF0. The whole header takes 12 bytes.
void add_sequence_header(Bytes& stream, int width, int height) {
  add_start_code(stream, 0xB3);
  stream.push_back(static_cast<unsigned char>(width >> 4));
  stream.push_back(static_cast<unsigned char>(((width & 0x0F) << 4) | (height >> 8)));
  stream.push_back(static_cast<unsigned char>(height & 0xFF));
  // aspect ratio and picture rate, bit rate, marker, buffer size, flags: no zero bytes
  stream.insert(stream.end(), {0x14, 0xFF, 0xFF, 0xE0, 0xA0});
}

// In the layout that add_timed_gop spells out, these bytes say drop frame, time zero, closed, and
// no broken link.
void add_gop_header(Bytes& stream) {
  add_start_code(stream, 0xB8);
  stream.insert(stream.end(), {0x80, 0x08, 0x00, 0x40});
}

// `size` counts the whole picture, with its start code and two header bytes, so it must be at
// least 6; less would wrap to a huge count. The filler 0x5A is not zero, so no start code can
// arise inside it.
void add_picture(Bytes& stream, int coding_type, int size, int temporal_reference) {
  add_start_code(stream, 0x00);
  // temporal_reference (10 bits), picture_coding_type (3), the first bits of vbv_delay.
  stream.push_back(static_cast<unsigned char>(temporal_reference >> 2));
  // Type 2 with reference 5 gives 0x01, then 0x40 | 0x10 | 0x04 = 0x54. A type above 7 would spill
  // into the reference's bits.
  stream.push_back(static_cast<unsigned char>((temporal_reference & 3) << 6 | coding_type << 3 | 0x04));
  stream.insert(stream.end(), static_cast<std::size_t>(size - 6), 0x5A);
}

void add_sequence_extension(Bytes& stream, bool progressive) {
  add_start_code(stream, 0xB5);
  // extension id 1 and profile_and_level 0x48; progressive_sequence in bit 3 of the second byte,
  // chroma_format 1; size extensions 0, bit_rate_extension 0, marker, and the rest.
  stream.insert(stream.end(), {0x14, static_cast<unsigned char>(progressive ? 0x8A : 0x82), 0x00,
                               0x01, 0x00, 0x80});
}

// The structure fills the low two bits of the third byte: 3, a frame, gives 0xF3, while 1 and 2
// are single fields.
void add_picture_coding_extension(Bytes& stream, int structure) {
  add_start_code(stream, 0xB5);
  // extension id 8, the f_codes 15, intra_dc_precision 0 and picture_structure, then flags.
  stream.insert(stream.end(), {0x8F, 0xFF, static_cast<unsigned char>(0xF0 | structure), 0x80,
                               0x80});
}

// The row is the start code's value, so it has to lie from 1 to 0xAF to be read as a slice.
// `extension` goes into the top three bits of the next byte: 1 gives 0x3A. `size` includes these 5
// bytes and must not be less.
void add_slice(Bytes& stream, int row, int size, int extension) {
  add_start_code(stream, static_cast<unsigned char>(row));
  stream.push_back(static_cast<unsigned char>(extension << 5 | 0x1A));
  stream.insert(stream.end(), static_cast<std::size_t>(size - 5), 0x5A);
}

// The fields add up to 64 bits for the header and 48 for the extension, whole bytes both times, so
// pack_bits adds no padding. A changed width has to be made up for elsewhere, or the fields after
// it move.
void add_mpeg2_sequence(Bytes& stream, int width, int height, int aspect, int rate_code,
                        bool progressive_sequence) {
  add_start_code(stream, 0xB3);
  append(stream, pack_bits({{12, static_cast<unsigned>(width)},
                            {12, static_cast<unsigned>(height)},
                            {4, static_cast<unsigned>(aspect)},
                            {4, static_cast<unsigned>(rate_code)},
                            {18, 0x3FFFF},
                            {1, 1},
                            {10, 112},
                            {1, 0},
                            {1, 0},
                            {1, 0}}));
  add_start_code(stream, 0xB5);
  append(stream, pack_bits({{4, 1},
                            {8, 0x48},
                            {1, progressive_sequence},
                            {2, 1},
                            {2, 0},
                            {2, 0},
                            {12, 0},
                            {1, 1},
                            {8, 0},
                            {1, 0},
                            {2, 0},
                            {5, 0}}));
}

// The fields come to 27 bits, which pack_bits fills up to 4 bytes, the same length as
// add_gop_header writes.
void add_timed_gop(Bytes& stream, bool drop_frame, int hours, int minutes, int seconds,
                   int pictures, bool closed, bool broken_link) {
  add_start_code(stream, 0xB8);
  append(stream, pack_bits({{1, drop_frame},
                            {5, static_cast<unsigned>(hours)},
                            {6, static_cast<unsigned>(minutes)},
                            {1, 1},
                            {6, static_cast<unsigned>(seconds)},
                            {6, static_cast<unsigned>(pictures)},
                            {1, closed},
                            {1, broken_link}}));
}

// Writes a picture header, its coding extension and the start of one slice, 22 bytes together,
// then filler up to `size`.
void add_coded_picture(Bytes& stream, int coding_type, int temporal_reference,
                       const Coding& coding, int size) {
  const std::size_t start = stream.size();
  add_start_code(stream, 0x00);
  // temporal_reference, picture_coding_type, vbv_delay, then the vector codes' bits
  append(stream, pack_bits({{10, static_cast<unsigned>(temporal_reference)},
                            {3, static_cast<unsigned>(coding_type)},
                            {16, 0xFFFF},
                            {8, 0x77}}));
  add_start_code(stream, 0xB5);
  // id 8, f_codes, intra_dc_precision, structure, flags, chroma_420_type, composite_display
  append(stream, pack_bits({{4, 8},
                            {16, 0xFFFF},
                            {2, 0},
                            {2, static_cast<unsigned>(coding.structure)},
                            {1, coding.top_field_first},
                            {1, 1},
                            {4, 0},
                            {1, coding.repeat_first_field},
                            {1, 1},
                            {1, coding.progressive_frame},
                            {1, 0}}));
  add_start_code(stream, 0x01);
  // The resize counts from the picture's start code: a size of 100 adds 78 bytes of filler. A size
  // under 22 would cut off the slice or the headers instead.
  stream.resize(start + static_cast<std::size_t>(size), 0x5A);
}

void add_sequence_end(Bytes& stream) {
  add_start_code(stream, 0xB7);
}

// A digit stands for its own value, so a test can ask for types without a letter, such as '4'.
int coding_type_of(char letter) {
  return letter == 'I' ? 1 : letter == 'P' ? 2 : letter == 'B' ? 3 : letter - '0';
}

// With a header of 12 bytes and pictures of 100, picture n, counted from 0, begins at byte 12 +
// 100n; "IBP" gives 312 bytes.
Bytes pictures_stream(int width, int height, const std::string& types) {
  Bytes stream;
  add_sequence_header(stream, width, height);
  for (char letter : types) {
    add_picture(stream, coding_type_of(letter), 100);
  }
  return stream;
}

std::string as_string(const Bytes& stream) {
  return std::string(stream.begin(), stream.end());
}

// Every choice is drawn from `random`, so the generator's state decides the stream. The result may
// be empty, lack a sequence header or break off anywhere.
Bytes random_mpeg_stream(std::mt19937& random) {
  Bytes stream(random() % 4 == 0 ? random() % 40 : 0, 0x00);  // leading zeros, sometimes
  if (random() % 8 != 0) add_sequence_header(stream, random() % 4096, random() % 4096);
  const std::size_t pieces = random() % 200;
  for (std::size_t i = 0; i < pieces; ++i) {
    // Values 6 and 7 have no case of their own and fall to the default, so two pieces in nine are
    // pictures.
    switch (random() % 9) {
      case 0:
        add_sequence_header(stream, random() % 4096, random() % 4096);
        break;
      case 1:
        add_gop_header(stream);
        break;
      case 2:  // another start code: slice, user data, extension, or any value
        add_start_code(stream, static_cast<unsigned char>(random()));
        break;
      case 8:  // a picture coding or sequence extension, sound or not
        if (random() % 2 == 0) {
          add_start_code(stream, 0xB5);
          // These are the first bytes that add_picture_coding_extension and add_sequence_extension
          // write. At most 7 random bytes follow, so the extension may be too short as well as
          // wrong.
          stream.push_back(static_cast<unsigned char>(random() % 2 == 0 ? 0x8F : 0x14));
          for (std::size_t n = random() % 8; n > 0; --n) {
            stream.push_back(static_cast<unsigned char>(random()));
          }
        } else {
          add_timed_gop(stream, random() % 2, 0, 0, 1, static_cast<int>(random() % 64),
                        random() % 2, false);
        }
        break;
      case 3:  // junk
        for (std::size_t n = random() % 50; n > 0; --n) {
          stream.push_back(static_cast<unsigned char>(random()));
        }
        break;
      case 4:  // a long zero run
        stream.insert(stream.end(), random() % 300, 0x00);
        break;
      case 5:
        // An end code comes about once in 144 pieces, so that many streams run on without one.
        if (random() % 16 == 0) add_sequence_end(stream);
        break;
      default:
        // Types run from 0 to 7, beyond the usual I, P and B, and sizes from 6, the least that
        // add_picture can take, to 65.
        add_picture(stream, static_cast<int>(random() % 8), 6 + static_cast<int>(random() % 60));
    }
  }
  // One stream in four is cut at a random length, perhaps inside a start code. The + 1 allows the
  // full length and keeps the divisor from being zero for an empty stream.
  stream.resize(random() % 4 == 0 ? random() % (stream.size() + 1) : stream.size());
  return stream;
}
