// The fields of the headers the facts read (ISO/IEC 11172-2 and 13818-2), decoded from the bytes
// after their start codes.
#pragma once

#include "scan/code_values.h"
#include "stream/code_event.h"

// The bytes after each code that its fields take at most: a sequence header up to
// vbv_buffer_size_value, a sequence extension whole, a sequence display extension up to its
// display size, a GOP header up to broken_link.
constexpr int sequence_header_bytes = 8;
constexpr int extension_bytes = 8;
constexpr int gop_header_bytes = 4;
// The units of the sequence header's values, and MPEG-1's bit_rate_value for a variable rate.
constexpr long long bit_rate_unit = 400;      // bit/s
constexpr long long vbv_buffer_unit = 16384;  // bits
constexpr long long variable_bit_rate = 0x3FFFF;

// A picture header's vbv_delay: in 90 kHz periods, or 0xFFFF where the rate is variable.
constexpr long long vbv_delay_clock = 90000;  // periods a second
constexpr int variable_vbv_delay = 0xFFFF;

// The vbv_delay of a picture header from its second to fourth bytes after the code: the 3 bits
// after picture_coding_type, 8, then 5.
constexpr int vbv_delay_of(int second, int third, int fourth) {
  return (second & 7) << 13 | third << 5 | fourth >> 3;
}

static_assert(event_header_bytes(sequence_header_code) >= sequence_header_bytes &&
                  event_header_bytes(extension_start_code) >= extension_bytes &&
                  event_header_bytes(group_start_code) >= gop_header_bytes,
              "events carry the bytes the facts read");

// horizontal_size_value and vertical_size_value, 12 bits each, from the first 3 of a sequence
// header's bytes after its code.
constexpr int horizontal_size_of(const unsigned char* bytes) {
  return bytes[0] << 4 | bytes[1] >> 4;
}
constexpr int vertical_size_of(const unsigned char* bytes) {
  return (bytes[1] & 0x0F) << 8 | bytes[2];
}

// A sequence header's fields; -1 for those its bytes, cut short, do not hold.
struct SequenceHeaderFields {
  int width = -1;  // horizontal_size_value
  int height = -1;
  int aspect_ratio_code = -1;
  int frame_rate_code = -1;
  long long bit_rate_value = -1;   // 18 bits
  int vbv_buffer_size_value = -1;  // 10 bits
};

// A sequence extension's fields.
struct SequenceExtensionFields {
  int profile_and_level = 0;
  int progressive_sequence = 0;
  int chroma_format = 0;
  int width_extension = 0;  // horizontal_size_extension, the two bits above the 12 of the header
  int height_extension = 0;
  int bit_rate_extension = 0;
  int vbv_buffer_size_extension = 0;
  int low_delay = 0;
  int frame_rate_extension_n = 0;
  int frame_rate_extension_d = 0;
};

// A picture coding extension's fields that tell what the picture shows.
struct PictureCodingFields {
  int structure = frame_picture;
  int top_field_first = 0;
  int repeat_first_field = 0;
  int progressive_frame = 0;
};

// A GOP header's fields.
struct GopHeaderFields {
  bool drop_frame = false;
  int hours = 0;
  int minutes = 0;
  int seconds = 0;
  int pictures = 0;
  bool closed = false;
  bool broken_link = false;
};

// The bytes an extension's fields take, told by its first byte: 6 for a sequence extension, 5 or
// 8 for a sequence display extension (8 with a colour description), 5 for a picture coding
// extension, 0 for any other.
int extension_fields_bytes(int first_byte);

// The extension_start_code_identifier of an extension whose first byte is `first_byte`.
constexpr int extension_id(int first_byte) {
  return first_byte >> 4;
}

// Each reads its header's fields from the `have` bytes after the code; returns false, leaving
// `fields` as it was, where those bytes do not hold them all (but the sequence header, whose
// fields are read as far as its bytes go).
void read_sequence_header(const unsigned char* bytes, int have, SequenceHeaderFields& fields);
bool read_sequence_extension(const unsigned char* bytes, int have, SequenceExtensionFields& fields);
bool read_display_extension(const unsigned char* bytes, int have, int& width, int& height);
bool read_picture_coding(const unsigned char* bytes, int have, PictureCodingFields& fields);
bool read_gop_header(const unsigned char* bytes, int have, GopHeaderFields& fields);
