// Properties of the per-file pass over seeded random streams, sound or damaged.
#include "stream/analyze_file.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>

#include "driver/pictally.h"
#include "stream/start_codes.h"
#include "stream/stream.h"
#include "summary/summary.h"
#include "tests/stream_builder.h"

namespace {

struct Analysis {
  std::string out;
  StreamStats stats;
  int width = 0;
  int height = 0;
};

// Analyses each stream in turn at `level` in one run, as the file loop does, and returns what
// was printed and the statistics of the last one.
Analysis analyze_streams(const std::vector<Bytes>& streams, int level) {
  begin_run();
  report_level = level;
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  for (const Bytes& stream : streams) {
    ByteStream input = memory_byte_stream(stream.data(), stream.size(), 1 + stream.size() % 97);
    analyze_input("clip.m1v", input);
  }
  std::fflush(stdout);
  Analysis result;
  result.out = testing::internal::GetCapturedStdout();
  testing::internal::GetCapturedStderr();
  result.stats = stream_stats;
  result.width = width;
  result.height = height;
  report_level = 3;
  return result;
}

// True when the stream gets a report: its first start code is a sequence header.
bool is_analysed(const Bytes& stream) {
  ByteStream input = memory_byte_stream(stream.data(), stream.size(), stream.size() + 1);
  return next_start_code(input) == 0xB3;
}

TEST(analyze_file, figures_add_up_on_random_streams) {
  std::mt19937 random(11172);
  for (int round = 0; round < 400; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const Bytes stream = random_mpeg_stream(random);
    if (!is_analysed(stream)) continue;
    const Analysis full = analyze_streams({stream}, 2);
    ASSERT_EQ(record_count(), 1);
    long long pictures = 0;
    long long bytes = 0;
    for (const TypeStats& type : full.stats.type_stats) {
      EXPECT_GE(type.pictures, 0);
      EXPECT_GE(type.bytes, 0);
      pictures += type.pictures;
      bytes += type.bytes;
    }
    EXPECT_LE(pictures, full.stats.total_pictures);
    EXPECT_LE(bytes, file_records[0].file_bytes);
    EXPECT_LE(file_records[0].file_bytes, static_cast<long long>(stream.size()));

    // Level 1 reads less, but reports the same size and no type that the whole scan lacks.
    const Analysis quick = analyze_streams({stream}, 1);
    EXPECT_EQ(quick.width, full.width);
    EXPECT_EQ(quick.height, full.height);
    for (int t = 0; t < 3; ++t) {
      if (quick.stats.type_stats[t].pictures != 0) {
        EXPECT_NE(full.stats.type_stats[t].pictures, 0) << "type " << t;
      }
    }
  }
}

TEST(analyze_file, a_report_does_not_depend_on_the_files_before) {
  std::mt19937 random(1993);
  for (int round = 0; round < 150; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const Bytes earlier1 = random_mpeg_stream(random);
    const Bytes earlier2 = random_mpeg_stream(random);
    const Bytes stream = random_mpeg_stream(random);
    for (int level = 2; level <= 3; ++level) {
      const std::string alone = analyze_streams({stream}, level).out;
      const std::string after = analyze_streams({earlier1, earlier2, stream}, level).out;
      ASSERT_GE(after.size(), alone.size());
      EXPECT_EQ(after.substr(after.size() - alone.size()), alone) << "level " << level;
    }
  }
}

}  // namespace
