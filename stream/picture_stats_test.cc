// Tests of picture accounting: counts, bytes by type and the recurring I-to-I run.
#include "stream/picture_stats.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "stream/start_codes.h"
#include "tests/result_text.h"
#include "tests/stream_builder.h"

namespace {

FileObserver no_writer;

// Counts the picture whose start code the stream stands just after, reading its two header
// bytes as a scan that consumes them does.
void count_next_picture(FileResult& result, ByteStream& stream, FileObserver& writer) {
  const long long here = position(stream);
  const int b0 = read_byte(stream);
  const int c = read_byte(stream);
  count_picture(result, 1, here, b0, c, writer);
}

// Runs the accounting over a stream the way a full scan at `level` does, and returns its result.
FileResult account_at(const Bytes& input, int level) {
  FileResult result;
  result.level = level;
  reset_stream_stats(result);
  ByteStream stream = memory_byte_stream(input.data(), input.size(), 5);
  for (int code = next_start_code(stream); code != -1; code = next_start_code(stream)) {
    if (code == picture_start_code) count_next_picture(result, stream, no_writer);
  }
  if (level != 1) count_picture(result, 0, position(stream), -1, -1, no_writer);
  return result;
}

StreamStats account(const Bytes& input) {
  return account_at(input, 2).stream_stats;
}

StreamStats account_types(const std::string& types) {
  return account(pictures_stream(352, 240, types));
}

std::string repeat(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

TEST(picture_stats, follows_the_recurring_run) {
  struct Case {
    std::string name;
    std::string types;
    int pattern_recurs;
    long long pattern_index;
  };
  const std::vector<Case> cases = {
      {"matching runs", repeat("IBBPBBP", 3) + "I", 1, 7},
      {"longer third run meets the closing 0",
       "IPP"
       "IPP"
       "IPPP"
       "I",
       0, 4},
      {"shorter third run matches the beginning",
       "IPPP"
       "IPPP"
       "IPP"
       "I",
       1, 3},
      {"type 0 matches the closing 0",
       "IP"
       "IP"
       "IP0"
       "I",
       1, 3},
      {"past the closing 0 every entry is 0",
       "IP"
       "IP"
       "IP00"
       "I",
       1, 4},
      {"a type past the closing 0 is a mismatch",
       "IP"
       "IP"
       "IP0P"
       "I",
       0, 4},
      {"third run differs",
       "IBP"
       "IBP"
       "IPB"
       "I",
       0, 3},
      {"runs after the fourth I change nothing",
       "IP"
       "IP"
       "IP"
       "IPPPPB"
       "I",
       1, 2},
      {"second run longer than a thousand pictures",
       "IP" + repeat("I" + std::string(1499, 'B'), 2) + "I", 1, 1500},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const StreamStats stats = account_types(c.types);
    EXPECT_GE(stats.type_stats[0].pictures, 4);
    EXPECT_EQ(stats.pattern_recurs, c.pattern_recurs);
    EXPECT_EQ(stats.pattern_index, c.pattern_index);
  }
}

TEST(picture_stats, pattern_of_a_file_ignores_the_file_before) {
  // The first file records a long second run; the second records IP and then compares a picture
  // past its closing 0, which must not meet an entry the first file left behind.
  account_types(
      "I"
      "IPPPPP"
      "IPPPPP"
      "I");
  const StreamStats stats = account_types(
      "IP"
      "IP"
      "IP0P"
      "I");
  EXPECT_EQ(stats.pattern_recurs, 0);
  TypeRunsCursor cursor;
  std::vector<int> recorded;
  for (int e = 0; e < 4; ++e) recorded.push_back(next_type(stats.gop_pattern, cursor));
  EXPECT_EQ(recorded, (std::vector<int>{1, 2, 0, 0}));

  // Entries past the recorded run are 0 after a longer run too: I P ␠ ␠ recurs.
  const StreamStats spaces = account_types(
      "IP"
      "IP"
      "IP00"
      "I");
  EXPECT_EQ(spaces.pattern_recurs, 1);
  EXPECT_EQ(spaces.pattern_index, 4);
}

TEST(picture_stats, level_1_records_no_pattern) {
  const FileResult result =
      account_at(pictures_stream(352, 240, "I" + std::string(5000, 'B') + "IPPI"), 1);
  EXPECT_EQ(result.stream_stats.total_pictures, 5005);
  EXPECT_EQ(stored_bytes(result.stream_stats.gop_pattern), 0u);
}

TEST(picture_stats, counts_pictures_and_their_bytes_by_type) {
  struct Case {
    std::string name;
    std::string types;
    long long pictures[3];
    long long bytes[3];
    long long total;
  };
  // Every picture is 100 bytes; a picture's bytes run to just after the next picture start code,
  // so the last one ends 4 bytes short, and the first code's 4 bytes belong to no type.
  const std::vector<Case> cases = {
      {"first picture alone", "I", {1, 0, 0}, {96, 0, 0}, 1},
      {"three types", "IPB", {1, 1, 1}, {100, 100, 96}, 3},
      {"types 0, 4 and 7 count only in the total", "I047P", {1, 1, 0}, {100, 96, 0}, 5},
      {"types 5 and 6", "5I6", {1, 0, 0}, {100, 0, 0}, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const StreamStats stats = account_types(c.types);
    for (int t = 0; t < 3; ++t) {
      EXPECT_EQ(stats.type_stats[t].pictures, c.pictures[t]) << "type " << t;
      EXPECT_EQ(stats.type_stats[t].bytes, c.bytes[t]) << "type " << t;
    }
    EXPECT_EQ(stats.total_pictures, c.total);
  }
}

TEST(picture_stats, headers_before_a_picture_belong_to_the_previous_one) {
  Bytes input;
  add_sequence_header(input, 176, 144);
  add_gop_header(input);
  add_picture(input, 1, 50);
  add_gop_header(input);
  add_picture(input, 2, 40);
  add_sequence_end(input);
  const StreamStats stats = account(input);
  // I: its 46 bytes after the code, the GOP header and the P picture's code; P: 36 bytes, the end
  // code.
  EXPECT_EQ(stats.type_stats[0].bytes, 46 + 8 + 4);
  EXPECT_EQ(stats.type_stats[1].bytes, 36 + 4);
}

TEST(picture_stats, picture_cut_short_after_its_code_has_type_7) {
  for (std::size_t extra = 0; extra < 2; ++extra) {
    SCOPED_TRACE("bytes after the code: " + std::to_string(extra));
    Bytes input = pictures_stream(352, 240, "I");
    add_picture(input, 2, 6);
    input.resize(input.size() - 2 + extra);
    const StreamStats stats = account(input);
    EXPECT_EQ(stats.prev_type, 7);
    EXPECT_EQ(stats.total_pictures, 2);
    EXPECT_EQ(stats.type_stats[1].pictures, 0);
    EXPECT_EQ(stats.type_stats[0].bytes, 100);
  }
}

TEST(picture_stats, tells_the_writer_of_every_picture_and_its_bytes) {
  FileObserver& writer = recorder;
  told.clear();
  // Pictures of 100 bytes after a 12-byte sequence header; each header's bytes are 0x10 and
  // type << 3 | 4, so temporal_reference is 0x10 << 2 = 64 and the type's bits add nothing to it.
  // The last picture ends 4 bytes short, where the stream ends.
  FileResult result;
  result.level = 2;
  reset_stream_stats(result);
  const Bytes input = pictures_stream(352, 240, "I047P");
  ByteStream stream = memory_byte_stream(input.data(), input.size(), 7);
  for (int code = next_start_code(stream); code != -1; code = next_start_code(stream)) {
    if (code == picture_start_code) count_next_picture(result, stream, writer);
  }
  count_picture(result, 0, position(stream), -1, -1, writer);
  // Counted alone, without the accounting's facts: a frame, no GOP, no time.
  const std::string unknown = " structure 3 flags 001 gop -1 display -1 start -1";
  EXPECT_EQ(told,
            (std::vector<std::string>{"picture 0 at 12 type 1 reference 64", "bytes 0: 100" + unknown,
                                      "picture 1 at 112 type 0 reference 64", "bytes 1: 100" + unknown,
                                      "picture 2 at 212 type 4 reference 64", "bytes 2: 100" + unknown,
                                      "picture 3 at 312 type 7 reference 64", "bytes 3: 100" + unknown,
                                      "picture 4 at 412 type 2 reference 64", "bytes 4: 96" + unknown}));
  EXPECT_EQ(result.d_pictures, 1);
  EXPECT_EQ(result.other_pictures, 2);

  // A header cut after its first byte has no temporal reference.
  told.clear();
  Bytes cut = pictures_stream(352, 240, "");
  add_start_code(cut, 0x00);
  cut.push_back(0x10);
  stream = memory_byte_stream(cut.data(), cut.size(), 3);
  reset_stream_stats(result);
  next_start_code(stream);
  next_start_code(stream);
  count_next_picture(result, stream, writer);
  EXPECT_EQ(told, std::vector<std::string>{"picture 0 at 12 type 7 reference -1"});
}

}  // namespace
