// Decoding the fields of sequence headers, extensions and GOP headers, bit by bit.
#include "stream/header_fields.h"

namespace {

// The first `count` bytes as one number, the first byte most significant.
unsigned long long bits_of(const unsigned char* bytes, int count) {
  unsigned long long bits = 0;
  for (int i = 0; i < count; ++i) bits = bits << 8 | bytes[i];
  return bits;
}

// The field of `width` bits that starts `offset` bits into `count` bytes read as one number.
int field(unsigned long long bits, int count, int offset, int width) {
  return static_cast<int>(bits >> (8 * count - offset - width) & ((1ULL << width) - 1));
}

// The extension fields' sizes in bits, up to their last field that is read.
constexpr int sequence_extension_bits = 48;
constexpr int display_extension_bits = 37;  // without the 24 bits of a colour description
constexpr int colour_description_bits = 24;
constexpr int picture_coding_bits = 33;  // up to progressive_frame

constexpr int whole_bytes(int bits) {
  return (bits + 7) / 8;
}

}  // namespace

int extension_fields_bytes(int first_byte) {
  switch (extension_id(first_byte)) {
    case sequence_extension_id:
      return whole_bytes(sequence_extension_bits);
    case sequence_display_extension_id:
      // extension id (4), video_format (3), colour_description (1): the flag is the last bit.
      return whole_bytes(display_extension_bits + (first_byte & 1) * colour_description_bits);
    case picture_coding_extension_id:
      return whole_bytes(picture_coding_bits);
    default:
      return 0;
  }
}

void read_sequence_header(const unsigned char* bytes, int have, SequenceHeaderFields& fields) {
  // horizontal_size (12), vertical_size (12), aspect_ratio_information (4), frame_rate_code (4),
  // bit_rate_value (18), marker (1), vbv_buffer_size_value (10).
  if (have >= 3) {
    fields.width = horizontal_size_of(bytes);
    fields.height = vertical_size_of(bytes);
  }
  if (have >= 4) {
    fields.aspect_ratio_code = bytes[3] >> 4;
    fields.frame_rate_code = bytes[3] & 0x0F;
  }
  if (have >= 7) {
    fields.bit_rate_value = field(bits_of(bytes, 7), 7, 32, 18);
  }
  if (have >= sequence_header_bytes) {
    fields.vbv_buffer_size_value = field(bits_of(bytes, sequence_header_bytes),
                                         sequence_header_bytes, 51, 10);
  }
}

bool read_sequence_extension(const unsigned char* bytes, int have, SequenceExtensionFields& fields) {
  // extension id (4), profile_and_level_indication (8), progressive_sequence (1),
  // chroma_format (2), horizontal and vertical size extensions (2 + 2), bit_rate_extension (12),
  // marker (1), vbv_buffer_size_extension (8), low_delay (1), frame_rate_extension_n (2),
  // frame_rate_extension_d (5).
  constexpr int count = whole_bytes(sequence_extension_bits);
  if (have < count) return false;
  const unsigned long long bits = bits_of(bytes, count);
  fields.profile_and_level = field(bits, count, 4, 8);
  fields.progressive_sequence = field(bits, count, 12, 1);
  fields.chroma_format = field(bits, count, 13, 2);
  fields.width_extension = field(bits, count, 15, 2);
  fields.height_extension = field(bits, count, 17, 2);
  fields.bit_rate_extension = field(bits, count, 19, 12);
  fields.vbv_buffer_size_extension = field(bits, count, 32, 8);
  fields.low_delay = field(bits, count, 40, 1);
  fields.frame_rate_extension_n = field(bits, count, 41, 2);
  fields.frame_rate_extension_d = field(bits, count, 43, 5);
  return true;
}

bool read_display_extension(const unsigned char* bytes, int have, int& width, int& height) {
  // extension id (4), video_format (3), colour_description (1), with it colour_primaries,
  // transfer_characteristics and matrix_coefficients (8 each), display_horizontal_size (14),
  // marker (1), display_vertical_size (14).
  if (have < 1) return false;
  const int count = extension_fields_bytes(bytes[0]);
  if (have < count) return false;
  const unsigned long long bits = bits_of(bytes, count);
  const int at = 8 + (bytes[0] & 1) * colour_description_bits;
  width = field(bits, count, at, 14);
  height = field(bits, count, at + 15, 14);
  return true;
}

bool read_picture_coding(const unsigned char* bytes, int have, PictureCodingFields& fields) {
  // extension id (4), f_code (4 x 4), intra_dc_precision (2), picture_structure (2),
  // top_field_first (1), frame_pred_frame_dct, concealment_motion_vectors, q_scale_type,
  // intra_vlc_format, alternate_scan (1 each), repeat_first_field (1), chroma_420_type (1),
  // progressive_frame (1).
  constexpr int count = whole_bytes(picture_coding_bits);
  if (have < count) return false;
  const unsigned long long bits = bits_of(bytes, count);
  fields.structure = field(bits, count, 22, 2);
  fields.top_field_first = field(bits, count, 24, 1);
  fields.repeat_first_field = field(bits, count, 30, 1);
  fields.progressive_frame = field(bits, count, 32, 1);
  return true;
}

bool read_gop_header(const unsigned char* bytes, int have, GopHeaderFields& fields) {
  // time_code: drop_frame_flag (1), hours (5), minutes (6), marker (1), seconds (6),
  // pictures (6); then closed_gop (1), broken_link (1).
  if (have < gop_header_bytes) return false;
  const unsigned long long bits = bits_of(bytes, gop_header_bytes);
  fields.drop_frame = field(bits, gop_header_bytes, 0, 1) != 0;
  fields.hours = field(bits, gop_header_bytes, 1, 5);
  fields.minutes = field(bits, gop_header_bytes, 6, 6);
  fields.seconds = field(bits, gop_header_bytes, 13, 6);
  fields.pictures = field(bits, gop_header_bytes, 19, 6);
  fields.closed = field(bits, gop_header_bytes, 25, 1) != 0;
  fields.broken_link = field(bits, gop_header_bytes, 26, 1) != 0;
  return true;
}
