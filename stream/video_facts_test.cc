// Tests of the whole file's facts: frames and fields, displayed time, bit rates, field order,
// GOPs and sequence changes, from hand-built streams on one thread and over threads.
#include "stream/video_facts.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "stream/analyze_file.h"
#include "stream/display_time.h"
#include "stream/start_codes.h"
#include "tests/stream_builder.h"
#include "tests/threaded_plan.h"

namespace {

// The GOPs a writer is told of, one line each.
struct GopRecorder : FileObserver {
  std::vector<std::string> lines;
  void gop(const FileResult&, const GopEvent& gop) override {
    lines.push_back(std::to_string(gop.index) + " at " + std::to_string(gop.offset) + ": " +
                    std::to_string(gop.frames) + " frames " + std::to_string(gop.pictures) +
                    " pictures " + std::to_string(gop.type_pictures[0]) + "/" +
                    std::to_string(gop.type_pictures[1]) + "/" +
                    std::to_string(gop.type_pictures[2]) + " " + std::to_string(gop.bytes) +
                    " bytes closed " + std::to_string(gop.header.closed) + " time " +
                    std::to_string(gop.header.seconds) + ":" + std::to_string(gop.header.pictures));
  }
};

// The result of a level-3 scan on one thread in blocks of `block` bytes, or over three threads
// in segments of `block` bytes.
FileResult scanned(const Bytes& input, std::size_t block, bool threads, FileObserver& writer) {
  ByteStream stream = memory_byte_stream(input.data(), input.size(), block);
  skip_to_prefix(stream);
  EXPECT_EQ(read_byte(stream), sequence_header_code);
  const ScanPlan plan = threads ? threaded_plan(input, block, 3) : ScanPlan{};
  FileResult result;
  result.level = 3;
  analyze_file(result, stream, writer, plan);
  return result;
}

// The block sizes each stream is scanned in: every cut of a header, and the whole stream.
std::vector<std::size_t> blocks_for(const Bytes& input) {
  return {1, 2, 3, 5, 7, 11, 13, 64, input.size() + 1};
}

// A picture of the field-picture tables: its type, temporal_reference and coding extension.
struct Picture {
  int type;
  int reference;
  Coding coding;
};

constexpr int top = 1;
constexpr int bottom = 2;
constexpr int frame = 3;

// A field of 1/50 s at 25 frames a second, in ticks.
constexpr long long field_at_25 = ticks_per_second / 50;

TEST(video_facts, frames_fields_and_time_of_field_and_frame_pictures) {
  struct Case {
    const char* name;
    bool progressive_sequence;
    std::vector<Picture> pictures;
    long long frames;
    long long field_pictures;
    long long progressive_frames;
    long long repeated_fields;
    const char* field_order;
    long long fields_shown;  // worked out picture by picture
  };
  const std::vector<Case> cases = {
      // Two pairs of opposite parity (an I and a P field make one), an unpaired top field, and a
      // frame with repeat_first_field that shows three fields: 1+1+1+1+1+3 fields.
      {"top fields first",
       false,
       {{1, 0, {top, false, false, false}},
        {2, 0, {bottom, false, false, false}},
        {2, 1, {top, false, false, false}},
        {2, 1, {bottom, false, false, false}},
        {3, 2, {top, false, false, false}},
        {2, 3, {frame, true, true, false}}},
       4, 5, 0, 1, "tt", 8},
      // A bottom-first pair and a bottom-first frame: 1+1+2 fields.
      {"bottom fields first",
       false,
       {{1, 0, {bottom, false, false, false}},
        {2, 0, {top, false, false, false}},
        {3, 1, {frame, false, false, false}}},
       2, 2, 0, 0, "bb", 4},
      // Two top fields in a row pair with nothing: each is a frame of its own.
      {"fields of one parity",
       false,
       {{1, 0, {top, false, false, false}}, {2, 1, {top, false, false, false}}},
       2, 2, 0, 0, "tt", 2},
      // Interlaced frames of both orders, and a progressive frame that has none.
      {"mixed",
       false,
       {{1, 0, {frame, true, false, false}},
        {2, 1, {frame, false, false, false}},
        {2, 2, {frame, false, false, true}}},
       3, 0, 1, 0, "mixed", 6},
      // progressive_frame on every frame picture: progressive, though top_field_first is set.
      {"progressive frames",
       false,
       {{1, 0, {frame, true, false, true}}, {2, 1, {frame, false, true, true}}},
       2, 0, 2, 1, "progressive", 5},
      // A progressive sequence shows one frame period, two with repeat_first_field, three with
      // top_field_first too: 2 + 4 + 6 fields.
      {"progressive sequence",
       true,
       {{1, 0, {frame, false, false, true}},
        {2, 1, {frame, false, true, true}},
        {2, 2, {frame, true, true, true}}},
       3, 0, 3, 2, "progressive", 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes input;
    add_mpeg2_sequence(input, 176, 144, 2, 3, c.progressive_sequence);
    add_timed_gop(input, false, 0, 0, 0, 0, true, false);
    for (const Picture& p : c.pictures) add_coded_picture(input, p.type, p.reference, p.coding, 40);
    add_sequence_end(input);
    for (const bool threads : {false, true}) {
      for (const std::size_t block : blocks_for(input)) {
        SCOPED_TRACE((threads ? "threads, block " : "block ") + std::to_string(block));
        FileObserver unwatched;
        const FileResult result = scanned(input, block, threads, unwatched);
        const VideoFacts& video = result.video;
        EXPECT_EQ(video.frames, c.frames);
        EXPECT_EQ(video.field_pictures, c.field_pictures);
        EXPECT_EQ(video.progressive_frames, c.progressive_frames);
        EXPECT_EQ(video.repeated_fields, c.repeated_fields);
        EXPECT_STREQ(field_order_name(video.field_order), c.field_order);
        EXPECT_EQ(video.duration_ticks, c.fields_shown * field_at_25);
      }
    }
  }
}

TEST(video_facts, bit_rates_over_the_exact_duration_and_the_busiest_second) {
  // MPEG-1 at 30000/1001 (frame_rate_code 4): 40 pictures of 100 bytes but the sixth, of 1,000,
  // after a 12-byte sequence header, and the end code, 4,916 bytes in all. Each picture lasts
  // 1001/30000 s, so a window of a second holds the starts of 30 pictures (29 x 1001/30000 <
  // 1 <= 30 x 1001/30000): at most 29 x 100 + 1000 bytes, 31,200 bit/s. The duration is
  // 40 x 1001/30000 = 1.334666... s, and 4,916 x 8 bits over it 29,466.53 bit/s.
  Bytes input;
  add_sequence_header(input, 352, 240);
  for (int i = 0; i < 40; ++i) add_picture(input, i % 3 == 0 ? 1 : 2, i == 5 ? 1000 : 100);
  add_sequence_end(input);
  ASSERT_EQ(input.size(), 4916u);
  for (const bool threads : {false, true}) {
    for (const std::size_t block : blocks_for(input)) {
      SCOPED_TRACE((threads ? "threads, block " : "block ") + std::to_string(block));
      FileObserver unwatched;
      const FileResult result = scanned(input, block, threads, unwatched);
      const VideoFacts& video = result.video;
      EXPECT_EQ(video.duration_ticks, 40 * ticks_per_second * 1001 / 30000);
      EXPECT_EQ(rounded_milliseconds(video.duration_ticks), 1335);
      EXPECT_EQ(video.average_bit_rate, 29467);
      EXPECT_EQ(video.peak_bit_rate, 31200);
      EXPECT_STREQ(field_order_name(video.field_order), "progressive");
      EXPECT_EQ(result.video.gops.count, 0);
    }
  }
  // Under a second, there is no window of a second to measure.
  Bytes short_input;
  add_sequence_header(short_input, 352, 240);
  for (int i = 0; i < 29; ++i) add_picture(short_input, 1, 100);
  FileObserver unwatched;
  const FileResult result = scanned(short_input, 7, false, unwatched);
  EXPECT_EQ(result.video.duration_ticks, 29 * ticks_per_second * 1001 / 30000);
  EXPECT_EQ(result.video.peak_bit_rate, -1);
  EXPECT_GT(result.video.average_bit_rate, 0);
}

TEST(video_facts, gops_their_lengths_anchor_distances_and_leading_b_pictures) {
  // An open first GOP (I2 B0 B1 P5 B3 B4: 6 frames, its B0 and B1 shown before its I), two of 9
  // frames (I2 B0 B1 P5 B3 B4 P8 B6 B7) and a last of 3 (I2 B0 B1). Anchors in display order,
  // frames before their GOP plus temporal_reference: 2 5 | 8 11 14 | 17 20 23 | 26, 3 apart.
  const std::vector<std::vector<Picture>> gops = {
      {{1, 2, {}}, {3, 0, {}}, {3, 1, {}}, {2, 5, {}}, {3, 3, {}}, {3, 4, {}}},
      {{1, 2, {}}, {3, 0, {}}, {3, 1, {}}, {2, 5, {}}, {3, 3, {}}, {3, 4, {}}, {2, 8, {}},
       {3, 6, {}}, {3, 7, {}}},
      {{1, 2, {}}, {3, 0, {}}, {3, 1, {}}, {2, 5, {}}, {3, 3, {}}, {3, 4, {}}, {2, 8, {}},
       {3, 6, {}}, {3, 7, {}}},
      {{1, 2, {}}, {3, 0, {}}, {3, 1, {}}},
  };
  const int time_pictures[] = {0, 6, 15, 24};
  Bytes input;
  add_mpeg2_sequence(input, 176, 144, 2, 3, false);
  std::vector<std::size_t> offsets;
  for (std::size_t g = 0; g < gops.size(); ++g) {
    offsets.push_back(input.size());
    add_timed_gop(input, false, 0, 0, 0, time_pictures[g], false, false);
    for (const Picture& p : gops[g]) add_coded_picture(input, p.type, p.reference, p.coding, 50);
  }
  add_sequence_end(input);
  offsets.push_back(input.size());
  // Each GOP: its header of 8 bytes and 50 bytes a picture, to the next header or the end.
  std::vector<std::string> expected;
  const char* const counts[] = {"6 frames 6 pictures 1/1/4", "9 frames 9 pictures 1/2/6",
                                "9 frames 9 pictures 1/2/6", "3 frames 3 pictures 1/0/2"};
  for (std::size_t g = 0; g < gops.size(); ++g) {
    expected.push_back(std::to_string(g) + " at " + std::to_string(offsets[g]) + ": " + counts[g] +
                       " " + std::to_string(offsets[g + 1] - offsets[g]) + " bytes closed 0 time 0:" +
                       std::to_string(time_pictures[g]));
  }
  for (const bool threads : {false, true}) {
    for (const std::size_t block : blocks_for(input)) {
      SCOPED_TRACE((threads ? "threads, block " : "block ") + std::to_string(block));
      GopRecorder recorder;
      const FileResult result = scanned(input, block, threads, recorder);
      const GopFacts& facts = result.video.gops;
      EXPECT_EQ(recorder.lines, expected);
      EXPECT_EQ(facts.count, 4);
      EXPECT_EQ(facts.min_frames, 3);
      EXPECT_EQ(facts.max_frames, 9);
      EXPECT_EQ(facts.n, 9);
      EXPECT_EQ(facts.m, 3);
      EXPECT_FALSE(facts.first_closed);
      EXPECT_EQ(facts.leading_b, 2);
      EXPECT_EQ(result.video.frames, 27);
    }
  }
}

TEST(video_facts, what_no_length_or_distance_has_in_common_is_unknown) {
  struct Case {
    const char* name;
    std::vector<std::string> gops;  // the types of each GOP, temporal_reference in order
    long long n;
    long long m;
  };
  const std::vector<Case> cases = {
      // Fewer than three GOPs: the first's length.
      {"two GOPs", {"IPPP", "IP"}, 4, 1},
      // Middle lengths 3, 3, 4, 3: 75% are 3, under 90%.
      {"lengths apart", {"IP", "IPP", "IPP", "IPPP", "IPP", "I"}, -1, 1},
      // Anchors 3 apart within each GOP (I0 P3), 1 across (P3, then the next I): 60% are 3.
      {"distances apart", {"IBBP", "IBBP", "IBBP"}, 4, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes input;
    add_mpeg2_sequence(input, 176, 144, 2, 3, true);
    for (const std::string& gop : c.gops) {
      add_timed_gop(input, false, 0, 0, 0, 0, true, false);
      for (std::size_t i = 0; i < gop.size(); ++i) {
        add_coded_picture(input, coding_type_of(gop[i]), static_cast<int>(i),
                          {frame, false, false, true}, 40);
      }
    }
    FileObserver unwatched;
    const FileResult result = scanned(input, 5, false, unwatched);
    EXPECT_EQ(result.video.gops.n, c.n);
    EXPECT_EQ(result.video.gops.m, c.m);
  }
}

TEST(video_facts, sequence_headers_that_change_the_size_are_counted) {
  // 352x240, again the same, then 176x144 twice: one change.
  Bytes input;
  for (const int width : {352, 352, 176, 176}) {
    add_sequence_header(input, width, width == 352 ? 240 : 144);
    add_picture(input, 1, 30);
  }
  FileObserver unwatched;
  for (const std::size_t block : blocks_for(input)) {
    SCOPED_TRACE("block " + std::to_string(block));
    EXPECT_EQ(scanned(input, block, false, unwatched).video.sequence_changes, 1);
  }
}

TEST(video_facts, pulldown_is_repeat_first_field_alternating_in_display_order) {
  // Film at 30000/1001 in an interlaced sequence: I0 B1... in bitstream order I P B B, shown
  // I B B P, repeat_first_field 0 1 0 1 in display order; in bitstream order it does not
  // alternate (0 1 1 0).
  Bytes input;
  add_mpeg2_sequence(input, 176, 144, 2, 4, false);
  for (int g = 0; g < 6; ++g) {
    add_timed_gop(input, false, 0, 0, 0, 0, true, false);
    add_coded_picture(input, 1, 0, {frame, g % 2 == 0, false, true}, 40);
    add_coded_picture(input, 2, 3, {frame, false, true, true}, 40);
    add_coded_picture(input, 3, 1, {frame, true, true, true}, 40);
    add_coded_picture(input, 3, 2, {frame, false, false, true}, 40);
  }
  FileObserver unwatched;
  const FileResult result = scanned(input, 64, false, unwatched);
  EXPECT_TRUE(result.video.pulldown);
  EXPECT_STREQ(field_order_name(result.video.field_order), "progressive");
  // 24 frames, 12 of them with a third field: 60 fields of 1001/60000 s, 1.001 s.
  EXPECT_EQ(rounded_milliseconds(result.video.duration_ticks), 1001);
}

}  // namespace

namespace {

TEST(video_facts, pulldown_of_a_progressive_sequence_is_repeat_first_field_on_nine_in_ten) {
  struct Case {
    const char* name;
    int rate_code;
    int repeated_of_ten;  // frames of each ten with repeat_first_field
    bool pulldown;
  };
  const Case cases[] = {
      // 24 frames/s film shown at 60000/1001 (code 7): two and three frame periods by turns.
      {"every frame at 59.94", 7, 10, true},
      {"nine in ten at 29.97", 4, 9, true},
      {"eight in ten", 7, 8, false},
      {"none", 7, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes input;
    add_mpeg2_sequence(input, 176, 144, 2, c.rate_code, true);
    add_timed_gop(input, false, 0, 0, 0, 0, true, false);
    for (int i = 0; i < 20; ++i) {
      const bool repeat = i % 10 < c.repeated_of_ten;
      add_coded_picture(input, i == 0 ? 1 : 2, i, {frame, repeat && i % 2 == 0, repeat, true}, 40);
    }
    FileObserver unwatched;
    const FileResult result = scanned(input, 64, false, unwatched);
    EXPECT_EQ(result.video.pulldown, c.pulldown);
    EXPECT_STREQ(field_order_name(result.video.field_order), "progressive");
  }
}

}  // namespace
