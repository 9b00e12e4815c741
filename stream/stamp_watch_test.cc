// Tests of joining a container's time stamps to pictures and of timestamp_gap.
#include "stream/stamp_watch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A result of 25 pictures a second (frame_rate_code 3): 3600 ticks of 90 kHz a picture, 115,200
// of the displayed time.
FileResult at_25_a_second() {
  FileResult result;
  result.facts.frame_rate_code = 3;
  return result;
}

// A picture at video byte `offset`, and the stamps handed over before it.
struct Step {
  long long offset;
  std::vector<TimeStamp> stamps;
};

// Runs the pictures (index k the k-th) through the watch; the notes as "picture@file offset:
// text" lines.
std::string notes_of(const std::vector<Step>& steps) {
  FileResult result = at_25_a_second();
  NoteWatch notes;
  StampWatch watch;
  for (std::size_t k = 0; k < steps.size(); ++k) {
    const Step& step = steps[k];
    watch.pending.insert(watch.pending.end(), step.stamps.begin(), step.stamps.end());
    // The k pictures before this one displayed, as the facts count them when it starts.
    result.video.elapsed_ticks = static_cast<long long>(k) * 115200;
    watch_picture_stamp(result, notes, watch, static_cast<long long>(k), step.offset);
  }
  std::string lines;
  for (const Note& note : result.notes) {
    EXPECT_EQ(note.kind, "timestamp_gap");
    lines +=
        std::to_string(note.picture) + "@" + std::to_string(note.offset) + ": " + note.text + "\n";
  }
  return lines;
}

// A stamp whose PES payload begins at video byte `at`, its packet at file byte `at` + 1000.
TimeStamp dts(long long at, long long value, bool reset = false) {
  return TimeStamp{at, value + 3600, value, at + 1000, reset};
}
TimeStamp pts(long long at, long long value) {
  return TimeStamp{at, value, -1, at + 1000, false};
}

TEST(stamp_watch, a_stamp_belongs_to_the_first_picture_in_its_payload) {
  struct Case {
    const char* name;
    std::vector<Step> steps;
    std::string notes;
  };
  const long long wrap = 1LL << 33;
  const Case cases[] = {
      {"a stamp a picture, 3600 apart",
       {{10, {dts(0, 0)}}, {110, {pts(100, 3600)}}, {210, {dts(200, 7200)}}},
       ""},
      {"a DTS that goes back",
       {{10, {dts(0, 7200)}}, {110, {dts(100, 3600)}}},
       "1@1100: DTS 3600 after 7200: back 0.040 s\n"},
      {"a PTS a second and a picture on: just within",
       {{10, {pts(0, 0)}}, {110, {pts(100, 93600)}}},
       ""},
      {"one tick more",
       {{10, {pts(0, 0)}}, {110, {pts(100, 93601)}}},
       "1@1100: PTS 93601 after 0: 1.040 s on, where the pictures between take 0.040 s\n"},
      {"pictures without stamps between count: three pictures take 0.120 s",
       {{10, {pts(0, 0)}}, {110, {}}, {210, {}}, {310, {pts(300, 10800 + 90000)}}},
       ""},
      {"a stamp whose payload holds no picture belongs to none: the next one is taken",
       {{10, {pts(0, 0)}}, {310, {pts(100, 500000), pts(300, 3600)}}},
       ""},
      {"two pictures in one payload: the second takes no stamp",
       {{10, {pts(0, 0)}}, {20, {}}, {110, {pts(100, 7200)}}},
       ""},
      {"across the 33-bit wrap", {{10, {pts(0, wrap - 1800)}}, {110, {pts(100, 1800)}}}, ""},
      {"a reset: the check starts again",
       {{10, {pts(0, 0)}}, {110, {dts(100, 900000, true)}}, {210, {dts(200, 903600)}}},
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(notes_of(c.steps), c.notes);
  }
}

TEST(stamp_watch, stamps_no_picture_can_take_are_dropped_as_the_blocks_pass) {
  StampWatch watch;
  // Stamps every 100 bytes of blocks of 1000, without a picture: once the third block is read,
  // those of the first but its last (at 900, with the reset of the one at 300) are dropped.
  for (long long block = 0; block < 3; ++block) {
    drop_passed_stamps(watch, block * 1000);
    for (long long at = block * 1000; at < block * 1000 + 1000; at += 100) {
      watch.pending.push_back(TimeStamp{at, at, -1, at, at == 300});
    }
  }
  ASSERT_EQ(watch.pending.size(), 21u);
  EXPECT_EQ(watch.pending[0].offset, 900);
  EXPECT_TRUE(watch.pending[0].reset);
  EXPECT_EQ(watch.pending[1].offset, 1000);
  EXPECT_FALSE(watch.pending[1].reset);
  // A picture at 1050 takes the stamp at 1000, the last before it, and passes the reset.
  FileResult result = at_25_a_second();
  NoteWatch notes;
  watch_picture_stamp(result, notes, watch, 0, 1050);
  EXPECT_TRUE(watch.has_reference);
  EXPECT_EQ(watch.reference, 1000);
}

}  // namespace
