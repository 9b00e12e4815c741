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

namespace {

// An observer told of nothing.
FileObserver unwatched;

long long read_bytes(void* source, unsigned char* buffer, std::size_t size, long long offset,
                     std::string&) {
  const Bytes& bytes = *static_cast<const Bytes*>(source);
  if (offset >= static_cast<long long>(bytes.size())) return 0;
  const std::size_t got = std::min(size, bytes.size() - static_cast<std::size_t>(offset));
  std::memcpy(buffer, bytes.data() + offset, got);
  return static_cast<long long>(got);
}

// The pictures of each type (I, P, B, then all) that a level-2 scan counts, on one thread in
// blocks of `block` bytes, or over four threads in segments of `block` bytes.
std::vector<long long> counted(const Bytes& input, std::size_t block, bool threads) {
  ByteStream stream = memory_byte_stream(input.data(), input.size(), block);
  skip_to_prefix(stream);
  EXPECT_EQ(read_byte(stream), sequence_header_code);
  ScanPlan plan;
  if (threads) {
    plan.threads = 4;
    plan.segment_bytes = block;
    plan.piece_bytes = block;
    plan.read_at = read_bytes;
    plan.source = const_cast<Bytes*>(&input);
  }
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
