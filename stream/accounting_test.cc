// Tests of the accounting of code events: which prefixes a scan that consumes what the analysis
// reads would meet, whichever scan found them.
#include "stream/accounting.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "stream/analyze_file.h"
#include "stream/start_codes.h"
#include "tests/stream_builder.h"
#include "tests/threaded_plan.h"

namespace {

// An observer told of nothing.
FileObserver unwatched;

// The pictures of each type (I, P, B, then all) that a level-2 scan counts, on one thread in
// blocks of `block` bytes, or over four threads in segments of `block` bytes.
std::vector<long long> counted(const Bytes& input, std::size_t block, bool threads) {
  ByteStream stream = memory_byte_stream(input.data(), input.size(), block);
  skip_to_prefix(stream);
  EXPECT_EQ(read_byte(stream), sequence_header_code);
  const ScanPlan plan = threads ? threaded_plan(input, block, 4) : ScanPlan{};
  FileResult result;
  result.level = 2;
  analyze_file(result, stream, unwatched, plan);
  const StreamStats& stats = result.stream_stats;
  return {stats.type_stats[0].pictures, stats.type_stats[1].pictures, stats.type_stats[2].pictures,
          stats.total_pictures};
}

TEST(accounting, a_prefix_whose_zeros_the_scan_consumed_is_never_met) {
  struct Case {
    const char* name;
    Bytes after_picture;  // the bytes after a picture start code
    std::vector<long long> expected;
  };
  // Each stream: a sequence header, an I picture of 100 bytes, a picture start code and the
  // bytes of the case, 20 filler bytes, a P picture of 30 bytes.
  const std::vector<Case> cases = {
      // The two header bytes 00 00 and then 01 B7: the end code's zeros were consumed, so the
      // scan reads on to the P picture. The second picture's type is 0.
      {"header bytes 00 00, then 01", {0x00, 0x00, 0x01, 0xB7}, {1, 1, 0, 3}},
      // Header bytes 10 00, then 00 01 00 10 08: a picture code of type I whose first zero is
      // the header's last byte, never met.
      {"header bytes 10 00, then 00 01", {0x10, 0x00, 0x00, 0x01, 0x00, 0x10, 0x08}, {1, 1, 0, 3}},
      // The same a byte later: 10 00 55 00 00 01 00 10 08 holds a picture code of type I that
      // the scan meets.
      {"a whole prefix after the header",
       {0x10, 0x00, 0x55, 0x00, 0x00, 0x01, 0x00, 0x10, 0x08},
       {2, 1, 0, 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes s = pictures_stream(176, 144, "I");
    add_start_code(s, 0x00);
    s.insert(s.end(), c.after_picture.begin(), c.after_picture.end());
    s.insert(s.end(), 20, 0x55);
    add_picture(s, 2, 30);
    for (const std::size_t block : {1, 2, 3, 5, 7, 64, 1000}) {
      SCOPED_TRACE("block " + std::to_string(block));
      EXPECT_EQ(counted(s, block, false), c.expected);
      EXPECT_EQ(counted(s, block, true), c.expected);
    }
  }
}

}  // namespace

namespace {

// The result of a scan at `level` of a stream in memory in blocks of `block` bytes, whose read
// fails at `fails_at` (-1: never); `read_error` tells whether the scan made that read.
FileResult scanned_at(const Bytes& input, int level, std::size_t block, long long fails_at,
                      std::string* read_error = nullptr) {
  ByteStream stream = memory_byte_stream(input.data(), input.size(), block, fails_at);
  skip_to_prefix(stream);
  EXPECT_EQ(read_byte(stream), sequence_header_code);
  FileResult result;
  result.level = level;
  FileObserver quiet;
  analyze_file(result, stream, quiet);
  if (read_error != nullptr) *read_error = stream.read_error;
  return result;
}

TEST(accounting, header_bytes_cut_by_a_block_are_taken_from_the_next) {
  // A sequence header whose size bytes hold 00 00 01 and whose aspect and rate byte is B7: the
  // end code's zeros were consumed, so the scan meets no end there and the facts read on. Rate
  // code 7 is 60000/1001; bit_rate_value 0x13 << 10 | 0xFF << 2 | 0xFF >> 6 = 20479, so
  // 8,191,600 bit/s. Then a picture, and an end code.
  const Bytes input = {0x00, 0x00, 0x01, 0xB3, 0x00, 0x00, 0x01, 0xB7, 0x13, 0xFF, 0xFF, 0xE0,
                       0x00, 0x00, 0x01, 0x00, 0x00, 0x08, 0x55, 0x55, 0x00, 0x00, 0x01, 0xB7};
  for (std::size_t block = 1; block <= input.size(); ++block) {
    SCOPED_TRACE("block " + std::to_string(block));
    const FileResult result = scanned_at(input, 2, block, -1);
    EXPECT_EQ(bit_rate(result.facts), 8191600);
    EXPECT_EQ(frame_rate_text(result.facts), "60000/1001");
    EXPECT_EQ(result.stream_stats.total_pictures, 1);
    EXPECT_EQ(result.end, FileEnd::end_code);
  }
}

TEST(accounting, level_1_reads_no_further_than_the_codes_it_takes) {
  // Three I pictures, the third right after a second sequence header, and nothing after it: a
  // read past the bytes fails, and level 1, which knows all it reports at the third I picture,
  // never makes it, however the blocks fall.
  Bytes input = {0x00, 0x00, 0x01, 0xB3, 0x16, 0x00, 0xF0, 0x13, 0xFF, 0xFF, 0xE0, 0x18};
  const Bytes picture = {0x00, 0x00, 0x01, 0x00, 0x00, 0x08};
  input.insert(input.end(), picture.begin(), picture.end());
  input.insert(input.end(), 10, 0x55);
  input.insert(input.end(), picture.begin(), picture.end());
  input.insert(input.end(), 10, 0x55);
  add_start_code(input, sequence_header_code);
  input.insert(input.end(), picture.begin(), picture.end());
  for (std::size_t block = 1; block <= input.size(); ++block) {
    SCOPED_TRACE("block " + std::to_string(block));
    std::string read_error;
    const FileResult result =
        scanned_at(input, 1, block, static_cast<long long>(input.size()), &read_error);
    EXPECT_EQ(read_error, "");
    EXPECT_EQ(result.end, FileEnd::stopped);
    EXPECT_EQ(result.stream_stats.type_stats[0].pictures, 3);
  }
}

}  // namespace
