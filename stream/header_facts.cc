// Reading the facts of the first sequence header and its extensions, and the counts of headers
// and GOPs, from the bytes after their codes.
#include "stream/header_facts.h"

#include <algorithm>
#include <numeric>

#include "scan/code_values.h"
#include "stream/header_fields.h"

namespace {


// frame_rate_code 1 to 8 as fractions; 0 and 9 to 15 are reserved.
constexpr int last_frame_rate_code = 8;
// Both tables are indexed by the code itself, so entry 0 only keeps the positions aligned; code 4
// gives 30000 here and 1001 below, about 29.97 pictures a second.
constexpr long long rate_numerators[9] = {0, 24000, 24, 25, 30000, 30, 50, 60000, 60};
constexpr long long rate_denominators[9] = {1, 1001, 1, 1, 1001, 1, 1, 1001, 1};

// MPEG-1's pel_aspect_ratio codes 1 to 14 in ten-thousandths: a pel's height over its width.
constexpr int last_pel_aspect_code = 14;
// Entry 0 must not be used: the ratio becomes part of a divisor, and display_aspect_thousandths
// turns away codes below 1 before it looks here.
constexpr long long pel_aspect_ratios[15] = {0,     10000, 6735, 7031,  7615,  8055,  8437, 8935,
                                             9157, 9815,  10255, 10695, 10950, 11575, 12015};

// MPEG-2's aspect_ratio_information: 1 square samples, 2 to 4 display aspect ratios.
constexpr int square_samples = 1;
constexpr int last_aspect_code = 4;
constexpr long long display_ratios[5] = {0, 0, 1333, 1778, 2210};  // thousandths

// The local fields start at -1 and are filled only as far as the bytes go. With 5 bytes, the
// aspect and frame rate codes are copied as read while bit rate and buffer size stay -1.
void take_sequence_header(HeaderFacts& facts, const HeaderBytes& header) {
  SequenceHeaderFields fields;
  read_sequence_header(header.bytes, header.have, fields);
  facts.aspect_ratio_code = fields.aspect_ratio_code;
  facts.frame_rate_code = fields.frame_rate_code;
  facts.bit_rate_value = fields.bit_rate_value;
  facts.vbv_buffer_size_value = fields.vbv_buffer_size_value;
}

// Handles the extensions of the first sequence in whatever order they come. Once
// taken_past_sequence is set nothing more is accepted, so a later sequence cannot overwrite these
// facts.
void take_extension(HeaderFacts& facts, const HeaderBytes& header) {
  if (header.have < 1 || facts.taken_past_sequence) return;
  const int id = extension_id(header.bytes[0]);
  // A negative width means no display size has been read yet, so the first complete display
  // extension wins; one cut short leaves the width at -1.
  if (id == sequence_display_extension_id && facts.display_width < 0) {
    read_display_extension(header.bytes, header.have, facts.display_width, facts.display_height);
  }
  if (id != sequence_extension_id || facts.mpeg == 2) return;
  // Set before the fields are read, so even a cut extension marks the stream as MPEG-2.
  // extension_cut then tells the getters that the zeros left in the extension fields are defaults,
  // not values read.
  facts.mpeg = 2;
  SequenceExtensionFields fields;
  if (!read_sequence_extension(header.bytes, header.have, fields)) {
    facts.extension_cut = true;
    return;
  }
  facts.profile_and_level = fields.profile_and_level;
  facts.progressive_sequence = fields.progressive_sequence;
  facts.chroma_format = fields.chroma_format;
  facts.width_extension = fields.width_extension;
  facts.height_extension = fields.height_extension;
  facts.bit_rate_extension = fields.bit_rate_extension;
  facts.vbv_buffer_size_extension = fields.vbv_buffer_size_extension;
  facts.frame_rate_extension_n = fields.frame_rate_extension_n;
  facts.frame_rate_extension_d = fields.frame_rate_extension_d;
}

void take_gop_header(HeaderFacts& facts, const HeaderBytes& header) {
  GopHeaderFields fields;
  if (!read_gop_header(header.bytes, header.have, fields)) return;
  if (fields.closed) ++facts.closed_gops;
  if (fields.broken_link) ++facts.broken_links;
}

}  // namespace

// Counting happens here, when the code is found, and not in take_header, so a GOP whose header is
// cut short still adds to gops although its flags are never read.
int header_bytes_wanted(HeaderFacts& facts, int code, bool every_header) {
  if (code == picture_start_code) {
    facts.past_first_gop_or_picture = true;
  } else if (code == sequence_header_code) {
    ++facts.sequence_headers;
    if (every_header) return sequence_header_bytes;
  } else if (code == group_start_code) {
    ++facts.gops;
    facts.past_first_gop_or_picture = true;
    return gop_header_bytes;
  } else if (code == extension_start_code && (every_header || !facts.past_first_gop_or_picture)) {
    return extension_bytes;
  }
  return 0;
}

long long header_fields_end(const HeaderBytes& header) {
  // Without a first byte the extension's id is unknown, so the full wanted length stands. A first
  // byte of 0x14 has id 1, whose fields take 6 bytes, so the end is start + 6 rather than start +
  // 8.
  if (header.code != extension_start_code || header.have < 1) return header.start + header.wanted;
  return header.start + std::min(header.wanted, extension_fields_bytes(header.bytes[0]));
}

HeaderBytes header_before(HeaderBytes header, long long end) {
  // Bytes past where the scan stops were never the stream's to look at.
  if (header.start + header.have > end) {
    // With start 100 and 8 bytes held, an end of 105 leaves 5; an end at or before 100 leaves 0,
    // never a negative count.
    header.have = static_cast<int>(end > header.start ? end - header.start : 0);
  }
  return header;
}

// Expects headers in stream order, since first_header_taken and taken_past_sequence decide which
// sequence a header's bytes belong to.
void take_header(HeaderFacts& facts, const HeaderBytes& header) {
  if (header.code == sequence_header_code) {
    // The first sequence header's bytes come first; any later one ends its sequence's headers.
    if (facts.first_header_taken) {
      facts.taken_past_sequence = true;
    } else {
      facts.first_header_taken = true;
      take_sequence_header(facts, header);
    }
    return;
  }
  if (header.code == extension_start_code) {
    take_extension(facts, header);
    // header_bytes_wanted asks for no bytes after a picture code, so a picture coding extension is
    // what shows here that a picture has begun and the sequence's own extensions are over.
    if (header.have >= 1 && extension_id(header.bytes[0]) == picture_coding_extension_id) {
      facts.taken_past_sequence = true;
    }
  }
  if (header.code == group_start_code) {
    take_gop_header(facts, header);
    facts.taken_past_sequence = true;
  }
}

// Leaves both outputs untouched when it returns false. Code 4 with both extensions 1 gives
// 60000/2002, whose common divisor 2 brings it back to 30000/1001.
bool frame_rate_of(int code, int extension_n, int extension_d, long long& numerator,
                   long long& denominator) {
  if (code < 1 || code > last_frame_rate_code) return false;
  // frame_rate = frame_rate_value * (frame_rate_extension_n + 1) / (frame_rate_extension_d + 1)
  numerator = rate_numerators[code] * (extension_n + 1);
  denominator = rate_denominators[code] * (extension_d + 1);
  const long long common = std::gcd(numerator, denominator);
  numerator /= common;
  denominator /= common;
  return true;
}

bool frame_rate(const HeaderFacts& facts, long long& numerator, long long& denominator) {
  // A cut extension leaves n and d at 0, which would pass off the unextended rate as the real one.
  if (facts.mpeg == 2 && facts.extension_cut) return false;
  return frame_rate_of(facts.frame_rate_code, facts.frame_rate_extension_n,
                       facts.frame_rate_extension_d, numerator, denominator);
}

std::string frame_rate_text(const HeaderFacts& facts) {
  long long numerator = 0;
  long long denominator = 0;
  if (!frame_rate(facts, numerator, denominator)) return std::string();
  return std::to_string(numerator) + "/" + std::to_string(denominator);
}

long long bit_rate(const HeaderFacts& facts) {
  if (facts.bit_rate_value < 0) return -1;
  // Only MPEG-1 treats 0x3FFFF as a variable rate; in MPEG-2 the value is just the low 18 bits of
  // a longer number.
  if (facts.mpeg == 1)
    return facts.bit_rate_value == variable_bit_rate ? -1 : facts.bit_rate_value * bit_rate_unit;
  if (facts.extension_cut) return -1;
  // The shift binds tighter than the OR: extension 1 and value 100 make 262144 + 100 = 262244
  // units, or 104,897,600 bit/s.
  return (static_cast<long long>(facts.bit_rate_extension) << 18 | facts.bit_rate_value) *
         bit_rate_unit;
}

long long vbv_buffer_size(const HeaderFacts& facts) {
  if (facts.vbv_buffer_size_value < 0 || (facts.mpeg == 2 && facts.extension_cut)) return -1;
  // The extension sits above the 10 bits of the header's value. Extension 0 and value 112 give 112
  // units, 1,835,008 bits.
  return (static_cast<long long>(facts.vbv_buffer_size_extension) << 10 |
          facts.vbv_buffer_size_value) *
         vbv_buffer_unit;
}

std::string profile_level_text(const HeaderFacts& facts) {
  const int value = facts.profile_and_level;
  if (facts.mpeg != 2 || value < 0) return std::string();
  // The escape bit set: the 4:2:2 and multi-view profiles, each with its levels.
  switch (value) {
    case 0x82:
      return "4:2:2@High";
    case 0x85:
      return "4:2:2@Main";
    case 0x8A:
      return "Multi-view@High";
    case 0x8B:
      return "Multi-view@High 1440";
    case 0x8D:
      return "Multi-view@Main";
    case 0x8E:
      return "Multi-view@Low";
    default:
      break;
  }
  // Must come before the table lookup, which masks the escape bit away: 0xC8 would otherwise read
  // as "Main@Main".
  if (value & 0x80) return std::string();
  // profile_and_level_indication: escape (1), profile (3), level (4).
  static const char* const profiles[8] = {nullptr,  "High",   "Spatial", "SNR",
                                          "Main",   "Simple", nullptr,   nullptr};
  static const char* const levels[16] = {nullptr, nullptr, nullptr, nullptr, "High",  nullptr,
                                         "High 1440", nullptr, "Main", nullptr, "Low", nullptr,
                                         nullptr, nullptr, nullptr, nullptr};
  // 0x5A splits into profile 5 and level 10, "Simple@Low". The masks keep both indexes inside
  // their tables, and a null entry on either side makes the text empty.
  const char* profile = profiles[value >> 4 & 7];
  const char* level = levels[value & 15];
  if (profile == nullptr || level == nullptr) return std::string();
  return std::string(profile) + "@" + level;
}

std::string chroma_format_text(const HeaderFacts& facts) {
  static const char* const formats[4] = {"", "4:2:0", "4:2:2", "4:4:4"};
  // The mask keeps the index within the four entries; the default of 1 yields "4:2:0" for MPEG-1.
  return formats[facts.chroma_format & 3];
}

int coded_width(int width, const HeaderFacts& facts) {
  // An unknown width passes through as it is; otherwise extension 1 over 704 gives 4096 + 704 =
  // 4800.
  return width < 0 ? width : facts.width_extension << 12 | width;
}

int coded_height(int height, const HeaderFacts& facts) {
  return height < 0 ? height : facts.height_extension << 12 | height;
}

long long display_aspect_thousandths(int width, int height, const HeaderFacts& facts) {
  const int code = facts.aspect_ratio_code;
  // Covers both the unknown code, -1, and the forbidden 0.
  if (code < 1) return -1;
  const long long w = coded_width(width, facts);
  const long long h = coded_height(height, facts);
  if (facts.mpeg == 1) {
    // (width / height) / (a pel's height over its width), in thousandths, rounded.
    if (code > last_pel_aspect_code || w <= 0 || h <= 0) return -1;
    const long long scaled = w * 10000 * 1000;
    const long long divisor = h * pel_aspect_ratios[code];
    // Adding half the divisor, with both sides doubled to stay in integers, rounds to nearest. For
    // 352x240 and code 8, 3,520,000,000 / 2,197,680 is about 1601.7, giving 1602. The product
    // needs 64 bits.
    return (2 * scaled + divisor) / (2 * divisor);
  }
  if (code > last_aspect_code) return -1;
  // These codes state the display shape outright, so the result stands even where the size is
  // unknown.
  if (code != square_samples) return display_ratios[code];
  // Square samples: the display size where the sequence display extension gives one.
  const long long dw = facts.display_width > 0 ? facts.display_width : w;
  const long long dh = facts.display_height > 0 ? facts.display_height : h;
  if (dw <= 0 || dh <= 0) return -1;
  // The same rounding: 704 by 576 gives 1,408,576 / 1152, which truncates to 1222.
  return (2 * dw * 1000 + dh) / (2 * dh);
}
