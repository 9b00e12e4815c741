// Reading the facts of sequence headers, sequence extensions and GOP headers (ISO/IEC 11172-2 and
// 13818-2) from the bytes after their codes.
#include "stream/header_facts.h"

#include <numeric>

#include "scan/code_values.h"

namespace {

// Bytes after each code that the facts need.
constexpr int extension_bytes = 6;   // the 48 bits of a sequence extension
constexpr int gop_header_bytes = 4;  // time_code (25 bits), closed_gop, broken_link
static_assert(event_header_bytes(sequence_header_code) >= 7 &&
                  event_header_bytes(extension_start_code) >= extension_bytes &&
                  event_header_bytes(group_start_code) >= gop_header_bytes,
              "events carry the bytes the facts look at");

constexpr long long variable_bit_rate = 0x3FFFF;  // MPEG-1's bit_rate_value for a variable rate

// frame_rate_code 1 to 8 as fractions; 0 and 9 to 15 are reserved.
constexpr long long rate_numerators[9] = {0, 24000, 24, 25, 30000, 30, 50, 60000, 60};
constexpr long long rate_denominators[9] = {1, 1001, 1, 1, 1001, 1, 1, 1001, 1};

void take_sequence_header(HeaderFacts& facts, const HeaderBytes& header) {
  // sequence_header: horizontal_size (12), vertical_size (12), aspect_ratio_information (4),
  // frame_rate_code (4), bit_rate_value (18), ...
  if (header.have >= 4) {
    facts.aspect_ratio_code = header.bytes[3] >> 4;
    facts.frame_rate_code = header.bytes[3] & 0x0F;
  }
  if (header.have >= 7) {
    facts.bit_rate_value =
        static_cast<long long>(header.bytes[4]) << 10 | header.bytes[5] << 2 | header.bytes[6] >> 6;
  }
}

void take_extension(HeaderFacts& facts, const HeaderBytes& header) {
  // sequence_extension: extension_start_code_identifier (4), profile_and_level_indication (8),
  // progressive_sequence (1), chroma_format (2), horizontal and vertical size extensions (2 + 2),
  // bit_rate_extension (12), marker (1), vbv_buffer_size_extension (8), low_delay (1),
  // frame_rate_extension_n (2), frame_rate_extension_d (5).
  if (header.have < 1 || header.bytes[0] >> 4 != sequence_extension_id || facts.mpeg == 2) return;
  facts.mpeg = 2;
  if (header.have < extension_bytes) {
    facts.extension_cut = true;
    return;
  }
  unsigned long long bits = 0;
  for (int i = 0; i < extension_bytes; ++i) bits = bits << 8 | header.bytes[i];
  facts.bit_rate_extension = static_cast<int>(bits >> 17 & 0xFFF);
  facts.frame_rate_extension_n = static_cast<int>(bits >> 5 & 0x3);
  facts.frame_rate_extension_d = static_cast<int>(bits & 0x1F);
}

void take_gop_header(HeaderFacts& facts, const HeaderBytes& header) {
  // group_of_pictures_header: time_code (25), closed_gop (1), broken_link (1).
  if (header.have < gop_header_bytes) return;
  const unsigned long bits = static_cast<unsigned long>(header.bytes[0]) << 24 |
                             static_cast<unsigned long>(header.bytes[1]) << 16 |
                             static_cast<unsigned long>(header.bytes[2]) << 8 | header.bytes[3];
  if (bits >> 6 & 1) ++facts.closed_gops;
  if (bits >> 5 & 1) ++facts.broken_links;
}

}  // namespace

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

void take_header(HeaderFacts& facts, const HeaderBytes& header) {
  if (header.code == sequence_header_code) take_sequence_header(facts, header);
  if (header.code == extension_start_code) take_extension(facts, header);
  if (header.code == group_start_code) take_gop_header(facts, header);
}

void take_header_before(HeaderFacts& facts, HeaderBytes header, long long end) {
  // Bytes past where the scan stops were never the stream's to look at.
  if (header.start + header.have > end) {
    header.have = static_cast<int>(end > header.start ? end - header.start : 0);
  }
  take_header(facts, header);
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
