// Properties of the per-file pass over seeded random streams, sound or damaged.
#include "stream/analyze_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "stream/picture_stats.h"
#include "stream/start_codes.h"
#include "stream/stream.h"
#include "tests/result_text.h"
#include "tests/stream_builder.h"

namespace {

FileObserver no_writer;

// The result of each stream analysed in turn at `level` in one run, as the file loop does them.
std::vector<FileResult> analyze_streams(const std::vector<Bytes>& streams, int level) {
  std::vector<FileResult> results;
  for (const Bytes& stream : streams) {
    ByteStream input = memory_byte_stream(stream.data(), stream.size(), 1 + stream.size() % 97);
    skip_to_prefix(input);
    if (read_byte(input) != sequence_header_code) continue;
    results.emplace_back();
    results.back().file = "clip.m1v";
    results.back().level = level;
    analyze_file(results.back(), input, no_writer);
  }
  return results;
}

// True when the stream gets a report: its first start code is a sequence header.
bool is_analysed(const Bytes& stream) {
  ByteStream input = memory_byte_stream(stream.data(), stream.size(), stream.size() + 1);
  return next_start_code(input) == 0xB3;
}

// What a full scan finds, worked out from the bytes by the definitions: start codes one byte at a
// time, three bytes read after the sequence header and two after each picture start code, each
// picture running from just after its code to just after the next one or the end of the scan.
struct Layout {
  long long head = 0;         // bytes ahead of the first picture's code, and the code
  long long by_type[8] = {};  // bytes of the pictures of each coding type
  long long pictures_of_type[8] = {};
  long long scanned = 0;  // where the scan ends
};
Layout layout_by_definition(const Bytes& input) {
  const long long size = static_cast<long long>(input.size());
  long long at = 0;
  long long zeros = 0;
  // The next start code's value, with `at` just after it, or -1 at the end.
  const auto next_code = [&]() -> int {
    for (zeros = 0; at < size; ++at) {
      const unsigned char byte = input[static_cast<std::size_t>(at)];
      if (byte == 0x01 && zeros >= 2) {
        ++at;
        return at < size ? input[static_cast<std::size_t>(at++)] : -1;
      }
      zeros = byte == 0x00 ? zeros + 1 : 0;
    }
    return -1;
  };
  Layout layout;
  next_code();  // the sequence header
  at = std::min(at + 3, size);
  long long picture_start = -1;
  int type = 0;
  for (int code = next_code(); code != -1 && code != 0xB7; code = next_code()) {
    if (code != 0x00) continue;
    if (picture_start < 0) {
      layout.head = at;
    } else {
      layout.by_type[type] += at - picture_start;
    }
    picture_start = at;
    type = at + 1 < size ? (input[static_cast<std::size_t>(at + 1)] >> 3) & 7 : 7;
    ++layout.pictures_of_type[type];
    at = std::min(at + 2, size);
  }
  layout.scanned = at;
  if (picture_start < 0)
    layout.head = at;
  else
    layout.by_type[type] += at - picture_start;
  return layout;
}

TEST(analyze_file, figures_add_up_on_random_streams) {
  std::mt19937 random(11172);
  for (int round = 0; round < 400; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const Bytes stream = random_mpeg_stream(random);
    if (!is_analysed(stream)) continue;
    const FileResult full = analyze_streams({stream}, 2).at(0);
    long long pictures = 0;
    long long bytes = 0;
    for (const TypeStats& type : full.stream_stats.type_stats) {
      EXPECT_GE(type.pictures, 0);
      EXPECT_GE(type.bytes, 0);
      pictures += type.pictures;
      bytes += type.bytes;
    }
    EXPECT_LE(pictures, full.stream_stats.total_pictures);
    EXPECT_LE(full.file_bytes, static_cast<long long>(stream.size()));

    // Exactly: the bytes of I, P and B pictures, of the pictures of other types and ahead of the
    // first picture make up the bytes scanned.
    const Layout layout = layout_by_definition(stream);
    long long other = 0;
    long long all_pictures = 0;
    for (int t = 0; t < 8; ++t) {
      if (t < 1 || t > 3) other += layout.by_type[t];
      all_pictures += layout.pictures_of_type[t];
    }
    for (int t = 1; t <= 3; ++t) {
      EXPECT_EQ(full.stream_stats.type_stats[t - 1].bytes, layout.by_type[t]) << "type " << t;
      EXPECT_EQ(full.stream_stats.type_stats[t - 1].pictures, layout.pictures_of_type[t])
          << "type " << t;
    }
    EXPECT_EQ(full.stream_stats.total_pictures, all_pictures);
    EXPECT_EQ(full.file_bytes, layout.scanned);
    EXPECT_EQ(bytes + other + layout.head, full.file_bytes);

    // Level 1 reads less, but reports the same size and no type that the whole scan lacks.
    const FileResult quick = analyze_streams({stream}, 1).at(0);
    EXPECT_EQ(quick.width, full.width);
    EXPECT_EQ(quick.height, full.height);
    for (int t = 0; t < 3; ++t) {
      if (quick.stream_stats.type_stats[t].pictures != 0) {
        EXPECT_NE(full.stream_stats.type_stats[t].pictures, 0) << "type " << t;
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
    if (!is_analysed(stream)) continue;
    for (int level = 1; level <= 3; ++level) {
      const FileResult alone = analyze_streams({stream}, level).back();
      const FileResult after = analyze_streams({earlier1, earlier2, stream}, level).back();
      EXPECT_EQ(describe_result(after), describe_result(alone)) << "level " << level;
    }
  }
}

// A source of a stream in memory that has found a note and a time stamp in it, as a container's
// reader finds them.
class FindingSource final : public ByteSource {
 public:
  explicit FindingSource(Bytes bytes) : bytes_(std::move(bytes)) {}
  std::size_t read(unsigned char* buffer, std::size_t size, long long at, std::string&) override {
    const std::size_t from = static_cast<std::size_t>(at);
    const std::size_t got = from < bytes_.size() ? std::min(size, bytes_.size() - from) : 0;
    std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(from), got, buffer);
    return got;
  }
  void take_findings(std::vector<Note>& notes, std::vector<TimeStamp>& stamps) override {
    if (handed_) return;
    handed_ = true;
    notes.push_back(Note{"scrambled", Severity::warning, -1, 376, "video packets scrambled"});
    stamps.push_back(TimeStamp{12, 3600, 0});
  }

 private:
  Bytes bytes_;
  bool handed_ = false;
};

TEST(analyze_file, what_a_source_finds_beside_the_bytes_reaches_the_result) {
  unsigned char buffer[64];
  // With its end code, so that the scan itself notes nothing.
  Bytes bytes = pictures_stream(176, 144, "IPB");
  add_sequence_end(bytes);
  ByteStream stream =
      source_byte_stream(std::make_unique<FindingSource>(bytes), buffer, sizeof buffer);
  skip_to_prefix(stream);
  ASSERT_EQ(read_byte(stream), sequence_header_code);
  FileResult result;
  result.level = 2;
  analyze_file(result, stream, no_writer);
  EXPECT_EQ(result.stream_stats.total_pictures, 3);
  ASSERT_EQ(result.notes.size(), 1u);
  EXPECT_EQ(result.notes[0].kind, "scrambled");
  EXPECT_EQ(result.notes[0].offset, 376);
  ASSERT_EQ(result.stamps.size(), 1u);
  EXPECT_EQ(result.stamps[0].pts, 3600);
}

}  // namespace
