// Tests of the header facts: frame rate, bit rate, aspect ratio, MPEG-2 and GOP flags, read from
// hand-built headers through the scan, with the headers across block boundaries and cut short.
#include "stream/header_facts.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "stream/analyze_file.h"
#include "stream/start_codes.h"
#include "tests/stream_builder.h"

namespace {

// An observer told of nothing.
FileObserver unwatched;

// A sequence header of 352x240 with the given fields.
void add_header(Bytes& stream, unsigned aspect, unsigned rate_code, unsigned bit_rate_value) {
  add_start_code(stream, 0xB3);
  const Bytes fields = pack_bits({{12, 352},
                                  {12, 240},
                                  {4, aspect},
                                  {4, rate_code},
                                  {18, bit_rate_value},
                                  {1, 1},
                                  {10, 20},
                                  {1, 0},
                                  {1, 0},
                                  {1, 0}});
  stream.insert(stream.end(), fields.begin(), fields.end());
}

// A sequence extension: profile and level 0x48, progressive, 4:2:0, with the given bit rate and
// frame rate extensions; or, with another `id`, an extension of that id.
void add_extension(Bytes& stream, unsigned id, unsigned bit_rate_extension, unsigned rate_n,
                   unsigned rate_d) {
  add_start_code(stream, 0xB5);
  const Bytes fields = pack_bits({{4, id},
                                  {8, 0x48},
                                  {1, 1},
                                  {2, 1},
                                  {2, 0},
                                  {2, 0},
                                  {12, bit_rate_extension},
                                  {1, 1},
                                  {8, 0},
                                  {1, 0},
                                  {2, rate_n},
                                  {5, rate_d}});
  stream.insert(stream.end(), fields.begin(), fields.end());
}

// A GOP header with time code 0 and the two flags.
void add_gop(Bytes& stream, bool closed, bool broken) {
  add_start_code(stream, 0xB8);
  const Bytes fields = pack_bits({{25, 0x800}, {1, closed}, {1, broken}, {5, 0}});
  stream.insert(stream.end(), fields.begin(), fields.end());
}

// The facts of a stream scanned at level 2, handed out in blocks of `block` bytes.
HeaderFacts facts_of(const Bytes& input, std::size_t block) {
  ByteStream stream = memory_byte_stream(input.data(), input.size(), block);
  skip_to_prefix(stream);
  EXPECT_EQ(read_byte(stream), 0xB3);
  FileResult result;
  result.level = 2;
  analyze_file(result, stream, unwatched);
  return result.facts;
}

std::string describe(const HeaderFacts& facts) {
  return "mpeg " + std::to_string(facts.mpeg) + ", rate " + frame_rate_text(facts) + ", bits " +
         std::to_string(bit_rate(facts)) + ", aspect " + std::to_string(facts.aspect_ratio_code) +
         ", headers " + std::to_string(facts.sequence_headers) + ", gops " +
         std::to_string(facts.gops) + " closed " + std::to_string(facts.closed_gops) + " broken " +
         std::to_string(facts.broken_links);
}

TEST(header_facts, read_from_headers_wherever_blocks_cut_them) {
  struct Case {
    const char* name;
    Bytes stream;
    const char* expected;
  };
  std::vector<Case> cases;
  {
    Bytes s;  // MPEG-1 at 25 pictures a second and 2500 x 400 bit/s, two GOPs, a second header
    add_header(s, 1, 3, 2500);
    add_gop(s, true, false);
    add_picture(s, 1, 20);
    add_header(s, 1, 3, 2500);
    add_gop(s, false, true);
    add_picture(s, 2, 20);
    add_sequence_end(s);
    cases.push_back({"MPEG-1", s,
                     "mpeg 1, rate 25/1, bits 1000000, aspect 1, headers 2, gops 2 "
                     "closed 1 broken 1"});
  }
  {
    Bytes s;  // 0x3FFFF marks a variable rate; frame_rate_code 1 is 24000/1001
    add_header(s, 3, 1, 0x3FFFF);
    add_gop(s, true, true);
    add_picture(s, 1, 20);
    cases.push_back({"variable rate", s,
                     "mpeg 1, rate 24000/1001, bits -1, aspect 3, headers "
                     "1, gops 1 closed 1 broken 1"});
  }
  {
    Bytes s;  // MPEG-2: a display extension, then the sequence extension: 25 x 2/1, and the bit
              // rate (1 << 18 | 100) x 400
    add_header(s, 2, 3, 100);
    add_extension(s, 2, 0, 0, 0);
    add_extension(s, 1, 1, 1, 0);
    add_gop(s, false, false);
    add_picture(s, 1, 20);
    cases.push_back({"MPEG-2", s,
                     "mpeg 2, rate 50/1, bits 104897600, aspect 2, headers 1, "
                     "gops 1 closed 0 broken 0"});
  }
  {
    Bytes s;  // 30000/1001 x 2/2 reduces to 30000/1001
    add_header(s, 2, 4, 100);
    add_extension(s, 1, 0, 1, 1);
    add_picture(s, 1, 20);
    cases.push_back({"reduced fraction", s,
                     "mpeg 2, rate 30000/1001, bits 40000, aspect 2, "
                     "headers 1, gops 0 closed 0 broken 0"});
  }
  {
    Bytes s;  // an extension after the first GOP is not the sequence's; code 9 is reserved
    add_header(s, 1, 9, 100);
    add_gop(s, true, false);
    add_extension(s, 1, 0, 0, 0);
    add_picture(s, 1, 20);
    cases.push_back({"late extension", s,
                     "mpeg 1, rate , bits 40000, aspect 1, headers 1, gops 1 "
                     "closed 1 broken 0"});
  }
  {
    Bytes s;  // cut inside the bit rate: the rate is known, the bit rate not
    add_header(s, 1, 3, 100);
    s.resize(4 + 5);
    cases.push_back({"cut in the bit rate", s,
                     "mpeg 1, rate 25/1, bits -1, aspect 1, headers 1, "
                     "gops 0 closed 0 broken 0"});
  }
  {
    Bytes s;  // cut before the rate byte
    add_header(s, 1, 3, 100);
    s.resize(4 + 3);
    cases.push_back({"cut before the rate", s,
                     "mpeg 1, rate , bits -1, aspect -1, headers 1, gops "
                     "0 closed 0 broken 0"});
  }
  {
    Bytes s;  // a GOP header cut short counts, its flags unknown; an extension cut short makes the
              // rate unknown
    add_header(s, 1, 3, 100);
    add_extension(s, 1, 0, 1, 0);
    add_gop(s, true, true);
    s.resize(s.size() - 2);
    cases.push_back({"cut GOP", s,
                     "mpeg 2, rate 50/1, bits 40000, aspect 1, headers 1, gops 1 "
                     "closed 0 broken 0"});
    Bytes t;
    add_header(t, 1, 3, 100);
    add_extension(t, 1, 0, 1, 0);
    t.resize(t.size() - 1);
    cases.push_back({"cut extension", t,
                     "mpeg 2, rate , bits -1, aspect 1, headers 1, gops 0 "
                     "closed 0 broken 0"});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (std::size_t block = 1; block <= 13; ++block) {
      SCOPED_TRACE("block " + std::to_string(block));
      EXPECT_EQ(describe(facts_of(c.stream, block)), c.expected);
    }
    EXPECT_EQ(describe(facts_of(c.stream, c.stream.size() + 1)), c.expected);
  }
}

TEST(header_facts, looking_at_header_bytes_consumes_none) {
  // A GOP header whose bytes hold a picture start code: the scan still finds the picture, and a
  // sequence header right before the end code has the end code among its bytes.
  Bytes s;
  add_header(s, 1, 3, 100);
  add_start_code(s, 0xB8);
  add_picture(s, 1, 20);
  add_sequence_end(s);
  for (std::size_t block = 1; block <= 9; ++block) {
    SCOPED_TRACE("block " + std::to_string(block));
    ByteStream stream = memory_byte_stream(s.data(), s.size(), block);
    skip_to_prefix(stream);
    read_byte(stream);
    FileResult result;
    result.level = 2;
    analyze_file(result, stream, unwatched);
    EXPECT_EQ(result.stream_stats.total_pictures, 1);
    EXPECT_EQ(result.end, FileEnd::end_code);
    EXPECT_EQ(result.file_bytes, static_cast<long long>(s.size()));
    EXPECT_EQ(result.facts.gops, 1);
  }
}

}  // namespace

namespace {

TEST(header_facts, the_first_sequence_says_profile_chroma_buffer_and_display_aspect) {
  struct Case {
    const char* name;
    Bytes stream;
    const char* profile_level;
    const char* chroma_format;
    long long vbv_buffer_size;
    long long aspect_thousandths;
  };
  std::vector<Case> cases;
  {
    Bytes s;  // Main@Main (0x48), 4:2:0, vbv_buffer_size_value 112: 112 x 16,384 bits; 4:3
    add_mpeg2_sequence(s, 720, 576, 2, 3, false);
    add_picture(s, 1, 20);
    cases.push_back({"MPEG-2 4:3", s, "Main@Main", "4:2:0", 1835008, 1333});
  }
  {
    Bytes s;  // square samples: the display size, 704 x 576 of a display extension with a
              // colour description, rather than the coded 720 x 576
    add_mpeg2_sequence(s, 720, 576, 1, 3, false);
    add_start_code(s, 0xB5);
    const Bytes display = pack_bits({{4, 2}, {3, 1}, {1, 1}, {8, 1}, {8, 1}, {8, 1},
                                     {14, 704}, {1, 1}, {14, 576}});
    s.insert(s.end(), display.begin(), display.end());
    add_picture(s, 1, 20);
    cases.push_back({"square samples, displayed", s, "Main@Main", "4:2:0", 1835008, 1222});
  }
  {
    Bytes s;  // MPEG-1 352x240, pel_aspect_ratio code 8 (0.9157): 352/240 / 0.9157 = 1.6017
    add_header(s, 8, 3, 100);
    add_picture(s, 1, 20);
    cases.push_back({"MPEG-1 pel aspect", s, "", "4:2:0", 20 * 16384, 1602});
  }
  {
    Bytes s;  // MPEG-2 code 5 is reserved
    add_mpeg2_sequence(s, 720, 576, 5, 3, false);
    add_picture(s, 1, 20);
    cases.push_back({"reserved aspect", s, "Main@Main", "4:2:0", 1835008, -1});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const std::size_t block : {std::size_t{1}, std::size_t{3}, c.stream.size() + 1}) {
      SCOPED_TRACE("block " + std::to_string(block));
      ByteStream stream = memory_byte_stream(c.stream.data(), c.stream.size(), block);
      skip_to_prefix(stream);
      read_byte(stream);
      FileResult result;
      result.level = 1;
      analyze_file(result, stream, unwatched);
      EXPECT_EQ(profile_level_text(result.facts), c.profile_level);
      EXPECT_EQ(chroma_format_text(result.facts), c.chroma_format);
      EXPECT_EQ(vbv_buffer_size(result.facts), c.vbv_buffer_size);
      EXPECT_EQ(display_aspect_thousandths(result.width, result.height, result.facts),
                c.aspect_thousandths);
    }
  }
}

TEST(header_facts, profile_and_level_names) {
  struct Case {
    int value;
    const char* name;
  };
  const Case cases[] = {{0x48, "Main@Main"},  {0x44, "Main@High"},        {0x46, "Main@High 1440"},
                        {0x5A, "Simple@Low"}, {0x14, "High@High"},        {0x38, "SNR@Main"},
                        {0x2A, "Spatial@Low"}, {0x82, "4:2:2@High"},      {0x85, "4:2:2@Main"},
                        {0x8B, "Multi-view@High 1440"}, {0x8E, "Multi-view@Low"}, {0x49, ""},
                        {0x68, ""},           {0x81, ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    HeaderFacts facts;
    facts.mpeg = 2;
    facts.profile_and_level = c.value;
    EXPECT_EQ(profile_level_text(facts), c.name);
  }
}

}  // namespace
