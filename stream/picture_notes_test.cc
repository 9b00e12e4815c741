// Tests of the notes of temporal references, fields, sequences and GOP flags, on hand-built
// streams scanned on one thread and over threads, each note worked out by hand from the layout.
#include "stream/picture_notes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/result_text.h"
#include "tests/stream_builder.h"
#include "tests/threaded_plan.h"

namespace {

// The notes of a level-3 scan on one thread in blocks of `block` bytes, or over three threads.
std::string notes_of(const Bytes& input, std::size_t block, bool threads) {
  return notes_of_scan(input, block, threads ? threaded_plan(input, block, 3) : ScanPlan{});
}

// A picture of a GOP: its type letter, temporal_reference and structure.
struct Picture {
  char type;
  int reference;
  int structure = 3;
};

// A GOP header of 8 bytes (closed, or open with broken_link as given) and pictures of 40 bytes.
void add_gop(Bytes& s, bool closed, bool broken_link, const std::vector<Picture>& pictures) {
  add_timed_gop(s, false, 0, 0, 0, 0, closed, broken_link);
  for (const Picture& p : pictures) {
    Coding coding;
    coding.structure = p.structure;
    add_coded_picture(s, coding_type_of(p.type), p.reference, coding, 40);
  }
}

// A 16x16 MPEG-2 sequence of 22 bytes, progressive (one row of macroblocks, which a picture's one
// slice fills) or interlaced.
Bytes sequence(bool progressive = true) {
  Bytes s;
  add_mpeg2_sequence(s, 16, 16, 1, 3, progressive);
  return s;
}

TEST(picture_notes, notes_of_hand_built_streams) {
  struct Case {
    const char* name;
    Bytes stream;
    std::string notes;
  };
  std::vector<Case> cases;
  // The GOP at 22 of pictures I2 B0 B1 P5 B3, its B4 cut out, 40 bytes each from 30; a GOP at
  // 230 of one I.
  const std::vector<Picture> lacking = {{'I', 2}, {'B', 0}, {'B', 1}, {'P', 5}, {'B', 3}};
  {
    Bytes s = sequence();
    add_gop(s, true, false, lacking);
    add_gop(s, true, false, {{'I', 0}});
    add_sequence_end(s);
    cases.push_back({"a picture cut out", s,
                     "\nnote temporal_reference error 0 at 22: temporal references 0-5 lack 4"});
    // The extension's sixth byte, stream byte 21, with low_delay, its top bit, set.
    Bytes delay = s;
    delay[21] |= 0x80;
    cases.push_back({"the same where low_delay allows gaps", delay, ""});
  }
  {
    // I0 P1 P1 P3, the P1 doubled and 2 lost, judged at the end code.
    Bytes s = sequence();
    add_gop(s, true, false, {{'I', 0}, {'P', 1}, {'P', 1}, {'P', 3}});
    add_sequence_end(s);
    cases.push_back({"a picture doubled and one lost", s,
                     "\nnote temporal_reference error 0 at 22: temporal references 0-3 lack 2, "
                     "repeat 1"});
  }
  {
    // The first case's GOP ending the stream without an end code: it may be whole, and the end
    // is noted, not the GOP; its last picture, at 190, ends at 230.
    Bytes s = sequence();
    add_gop(s, true, false, lacking);
    cases.push_back({"a last GOP without an end code", s,
                     "\nnote no_end_code warning 4 at 230: no sequence-end code after the last "
                     "picture"});
  }
  {
    // Fields at 30 (top I0) and 70 (bottom P0) pair; the top field P1 at 110 is followed by a
    // frame P2 at 150, and the bottom field B3 at 190 by the end code: two unpaired fields, one
    // frame each, so the references 0 to 3 are whole.
    Bytes s = sequence(false);
    add_gop(s, true, false, {{'I', 0, 1}, {'P', 0, 2}, {'P', 1, 1}, {'P', 2}, {'B', 3, 2}});
    add_sequence_end(s);
    cases.push_back({"unpaired fields", s,
                     "\nnote unpaired_field error 2 at 110: top field without its second field"
                     "\nnote unpaired_field error 4 at 190: bottom field without its second "
                     "field"});
  }
  {
    // An open first GOP at 22 of I2 B0 B1 P5 B3 B4: two B pictures before its I; the second GOP,
    // at 270 with picture 6, sets broken_link.
    Bytes s = sequence();
    add_gop(s, false, false, {{'I', 2}, {'B', 0}, {'B', 1}, {'P', 5}, {'B', 3}, {'B', 4}});
    add_gop(s, false, true, {{'I', 2}, {'B', 0}, {'B', 1}});
    add_sequence_end(s);
    cases.push_back(
        {"an open first GOP and a broken link", s,
         "\nnote leading_b warning 0 at 22: 2 B pictures of the open first GOP before its first I "
         "picture: no decoder can show them"
         "\nnote broken_link warning 6 at 270: GOP 1 sets broken_link: its leading B pictures "
         "cannot be shown"});
  }
  {
    // MPEG-1 without GOP headers, references unchecked: 352x240 at 0, a picture at 12, the same
    // header at 42 and a picture at 54; 352x288 at 84, a picture at 96; 176x144 at 126 and the
    // end code at 138, no picture after it.
    Bytes s;
    add_sequence_header(s, 352, 240);
    add_picture(s, 1, 30);
    add_sequence_header(s, 352, 240);
    add_picture(s, 1, 30);
    add_sequence_header(s, 352, 288);
    add_picture(s, 2, 30);
    add_sequence_header(s, 176, 144);
    add_sequence_end(s);
    cases.push_back({"sequences that change", s,
                     "\nnote sequence_change warning 2 at 84: the sequence changes size 352x240 "
                     "to 352x288"
                     "\nnote sequence_change warning -1 at 126: the sequence changes size "
                     "352x288 to 176x144"});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const std::size_t block : {1, 5, 13, 64, 4096}) {
      SCOPED_TRACE("block " + std::to_string(block));
      EXPECT_EQ(notes_of(c.stream, block, false), c.notes);
      EXPECT_EQ(notes_of(c.stream, block, true), c.notes);
    }
  }
}

TEST(picture_notes, a_gop_of_more_frames_than_references_wrap_is_not_judged) {
  // 1,025 frames of temporal references 0 to 1,023 and 0 again after a GOP header, then the end
  // code: past 1,024 frames the references wrap, so the repeated 0 is no fault.
  Bytes s = sequence();
  std::vector<Picture> pictures;
  for (int i = 0; i <= 1024; ++i) pictures.push_back({'P', i % 1024});
  add_gop(s, true, false, pictures);
  add_sequence_end(s);
  EXPECT_EQ(notes_of(s, 4096, false), "");
  // 1,024 frames with the last, 1,023, doubled: judged.
  Bytes judged = sequence();
  pictures.resize(1024);
  pictures.back().reference = 1022;
  add_gop(judged, true, false, pictures);
  add_sequence_end(judged);
  EXPECT_EQ(notes_of(judged, 4096, false),
            "\nnote temporal_reference error 0 at 22: temporal references 0-1022 repeat 1022");
}

}  // namespace
