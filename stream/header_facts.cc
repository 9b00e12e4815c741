// Reading the facts of sequence headers, sequence extensions and GOP headers (ISO/IEC 11172-2 and
// 13818-2) from the bytes after their codes.
#include "stream/header_facts.h"

#include <numeric>

#include "stream/start_codes.h"

namespace {

// Bytes after each code that the facts need.
constexpr int sequence_header_bytes = 7;  // size (3), aspect and rate (1), bit_rate_value (18 bits)
constexpr int extension_bytes = 6;        // the 48 bits of a sequence extension
constexpr int gop_header_bytes = 4;       // time_code (25 bits), closed_gop, broken_link

constexpr int sequence_extension_id = 1;
constexpr long long variable_bit_rate = 0x3FFFF;  // MPEG-1's bit_rate_value for a variable rate

// frame_rate_code 1 to 8 as fractions; 0 and 9 to 15 are reserved.
constexpr long long rate_numerators[9] = {0, 24000, 24, 25, 30000, 30, 50, 60000, 60};
constexpr long long rate_denominators[9] = {1, 1001, 1, 1, 1001, 1, 1, 1001, 1};

void take_sequence_header(HeaderFacts& facts, const Peek& peek) {
  // sequence_header: horizontal_size (12), vertical_size (12), aspect_ratio_information (4),
  // frame_rate_code (4), bit_rate_value (18), ...
  if (peek.have >= 4) {
    facts.aspect_ratio_code = peek.bytes[3] >> 4;
    facts.frame_rate_code = peek.bytes[3] & 0x0F;
  }
  if (peek.have >= 7) {
    facts.bit_rate_value =
        static_cast<long long>(peek.bytes[4]) << 10 | peek.bytes[5] << 2 | peek.bytes[6] >> 6;
  }
}

void take_extension(HeaderFacts& facts, const Peek& peek) {
  // sequence_extension: extension_start_code_identifier (4), profile_and_level_indication (8),
  // progressive_sequence (1), chroma_format (2), horizontal and vertical size extensions (2 + 2),
  // bit_rate_extension (12), marker (1), vbv_buffer_size_extension (8), low_delay (1),
  // frame_rate_extension_n (2), frame_rate_extension_d (5).
  if (peek.have < 1 || peek.bytes[0] >> 4 != sequence_extension_id || facts.mpeg == 2) return;
  facts.mpeg = 2;
  if (peek.have < extension_bytes) {
    facts.extension_cut = true;
    return;
  }
  unsigned long long bits = 0;
  for (int i = 0; i < extension_bytes; ++i) bits = bits << 8 | peek.bytes[i];
  facts.bit_rate_extension = static_cast<int>(bits >> 17 & 0xFFF);
  facts.frame_rate_extension_n = static_cast<int>(bits >> 5 & 0x3);
  facts.frame_rate_extension_d = static_cast<int>(bits & 0x1F);
}

void take_gop_header(HeaderFacts& facts, const Peek& peek) {
  // group_of_pictures_header: time_code (25), closed_gop (1), broken_link (1).
  if (peek.have < gop_header_bytes) return;
  const unsigned long bits = static_cast<unsigned long>(peek.bytes[0]) << 24 |
                             static_cast<unsigned long>(peek.bytes[1]) << 16 |
                             static_cast<unsigned long>(peek.bytes[2]) << 8 | peek.bytes[3];
  if (bits >> 6 & 1) ++facts.closed_gops;
  if (bits >> 5 & 1) ++facts.broken_links;
}

}  // namespace

void note_first_sequence_header(HeaderFacts& facts, ByteStream& stream) {
  facts.sequence_headers = 1;
  start_peek(stream, sequence_header_code, sequence_header_bytes);
}

int header_bytes_wanted(HeaderFacts& facts, int code) {
  if (code == picture_start_code) {
    facts.past_first_gop_or_picture = true;
  } else if (code == sequence_header_code) {
    ++facts.sequence_headers;
  } else if (code == group_start_code) {
    ++facts.gops;
    facts.past_first_gop_or_picture = true;
    return gop_header_bytes;
  } else if (code == extension_start_code && !facts.past_first_gop_or_picture && facts.mpeg == 1) {
    return extension_bytes;
  }
  return 0;
}

void take_header(HeaderFacts& facts, const Peek& peek) {
  if (peek.code == sequence_header_code) take_sequence_header(facts, peek);
  if (peek.code == extension_start_code) take_extension(facts, peek);
  if (peek.code == group_start_code) take_gop_header(facts, peek);
}

void note_scan_code(HeaderFacts& facts, ByteStream& stream, int code) {
  const int wanted = header_bytes_wanted(facts, code);
  if (wanted != 0) start_peek(stream, code, wanted);
}

void take_header_before(HeaderFacts& facts, Peek peek, long long end) {
  // Bytes past where the scan stops were never the stream's to look at.
  if (peek.start + peek.have > end) {
    peek.have = static_cast<int>(end > peek.start ? end - peek.start : 0);
  }
  take_header(facts, peek);
}

void take_header_bytes(HeaderFacts& facts, ByteStream& stream, bool ended) {
  const long long end = position(stream);
  Peek peek;
  // Before the end a peek is taken only once the stream has passed all its bytes.
  while (take_peek(stream, peek, ended)) take_header_before(facts, peek, end);
}

bool frame_rate(const HeaderFacts& facts, long long& numerator, long long& denominator) {
  if (facts.frame_rate_code < 1 || facts.frame_rate_code > 8) return false;
  if (facts.mpeg == 2 && facts.extension_cut) return false;
  numerator = rate_numerators[facts.frame_rate_code];
  denominator = rate_denominators[facts.frame_rate_code];
  if (facts.mpeg == 2) {
    // frame_rate = frame_rate_value * (frame_rate_extension_n + 1) / (frame_rate_extension_d + 1)
    numerator *= facts.frame_rate_extension_n + 1;
    denominator *= facts.frame_rate_extension_d + 1;
  }
  const long long common = std::gcd(numerator, denominator);
  numerator /= common;
  denominator /= common;
  return true;
}

std::string frame_rate_text(const HeaderFacts& facts) {
  long long numerator = 0;
  long long denominator = 0;
  if (!frame_rate(facts, numerator, denominator)) return std::string();
  return std::to_string(numerator) + "/" + std::to_string(denominator);
}

long long bit_rate(const HeaderFacts& facts) {
  if (facts.bit_rate_value < 0) return -1;
  if (facts.mpeg == 1)
    return facts.bit_rate_value == variable_bit_rate ? -1 : facts.bit_rate_value * 400;
  if (facts.extension_cut) return -1;
  return (static_cast<long long>(facts.bit_rate_extension) << 18 | facts.bit_rate_value) * 400;
}
