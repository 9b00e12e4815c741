// Tests of the notes found as the codes pass and at the end of a stream, on hand-built streams in
// memory (whose last picture is kept as it passes), each note worked out by hand from the layout.
#include "stream/note_watch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/result_text.h"
#include "tests/stream_builder.h"

namespace {

// The notes of a level-3 scan in blocks of `block` bytes, with slice codes or without.
std::string notes_of(const Bytes& input, std::size_t block, bool slices) {
  ScanPlan plan;
  plan.filter.slices = slices;
  return notes_of_scan(input, block, plan);
}

// An MPEG-2 sequence header and extension: 22 bytes.
Bytes mpeg2_start(int width, int height, bool progressive) {
  Bytes s;
  add_sequence_header(s, width, height);
  add_sequence_extension(s, progressive);
  return s;
}

// An MPEG-2 picture of 17 bytes with its coding extension, then a slice of `size` bytes for each
// row (from 1).
void add_mpeg2_picture(Bytes& s, int structure, const std::vector<int>& rows, int size = 20) {
  add_picture(s, 1, 8);
  add_picture_coding_extension(s, structure);
  for (const int row : rows) add_slice(s, row, size);
}

TEST(note_watch, notes_of_hand_built_streams) {
  struct Case {
    const char* name;
    Bytes stream;
    std::string with_slices;     // --check's notes
    std::string without_slices;  // the notes that are always on
  };
  std::vector<Case> cases;
  {
    // 320x64 progressive, 4 rows: picture 0 at 22 whole, then 0xBA at 159; picture 1 at 163
    // lacks row 3, then 0xB4 at 270; picture 2 at 274 is cut at 345, in its slice of row 2.
    Bytes s = mpeg2_start(320, 64, true);
    add_mpeg2_picture(s, 3, {1, 2, 3, 4}, 30);
    add_start_code(s, 0xBA);
    add_mpeg2_picture(s, 3, {1, 2, 4}, 30);
    add_start_code(s, 0xB4);
    add_mpeg2_picture(s, 3, {1, 2}, 30);
    s.resize(345);
    const std::string codes =
        "\nnote unexpected_code warning 0 at 159: system start code 0xBA in the video"
        "\nnote sequence_error error 1 at 270: sequence error code";
    const std::string cut = "\nnote cut_picture error 2 at 345: the stream ends in slice row 2 of 4";
    cases.push_back({"MPEG-2 rows, codes and a cut", s,
                     codes + "\nnote missing_slices error 1 at 163: slice rows 1-4 lack 3" + cut,
                     codes + cut});
  }
  {
    // 320x64 interlaced: fields of 2 rows. Picture 1, a bottom field at 79, lacks row 2.
    Bytes s = mpeg2_start(320, 64, false);
    add_mpeg2_picture(s, 1, {1, 2});
    add_mpeg2_picture(s, 2, {1});
    add_sequence_end(s);
    cases.push_back(
        {"field pictures", s, "\nnote missing_slices error 1 at 79: slice rows 1-2 lack 2", ""});
  }
  {
    // 320x72 interlaced: a frame of 2 x ceil(72 / 32) = 6 rows, where progressive would be 5.
    Bytes s = mpeg2_start(320, 72, false);
    add_mpeg2_picture(s, 3, {1, 2, 3, 4, 5});
    add_sequence_end(s);
    cases.push_back(
        {"an interlaced frame", s, "\nnote missing_slices error 0 at 22: slice rows 1-6 lack 6", ""});
  }
  {
    // 720x2880 progressive: 180 rows, rows from 128 on with slice_vertical_position_extension 1;
    // row 151 (extension 1, code 23) left out.
    Bytes s = mpeg2_start(720, 2880, true);
    add_picture(s, 1, 8);
    add_picture_coding_extension(s, 3);
    for (int row = 0; row < 180; ++row) {
      if (row != 150) add_slice(s, (row & 127) + 1, 5, row >> 7);
    }
    add_sequence_end(s);
    cases.push_back({"a picture over 2,800 lines", s,
                     "\nnote missing_slices error 0 at 22: slice rows 1-180 lack 151", ""});
  }
  {
    // MPEG-1 352x240: the first picture's slices reach row 10; the second, at 220, stops at row
    // 6 where the stream ends, at 348; or has all 10 and ends at 428.
    Bytes s;
    add_sequence_header(s, 352, 240);
    add_picture(s, 1, 8);
    for (int row = 1; row <= 10; ++row) add_slice(s, row, 20);
    add_picture(s, 2, 8);
    Bytes whole = s;
    for (int row = 1; row <= 6; ++row) add_slice(s, row, 20);
    const std::string cut = "\nnote cut_picture error 1 at 348: the stream ends in slice row 6 of 10";
    cases.push_back({"MPEG-1 cut short of the first picture's rows", s, cut, cut});
    for (int row = 1; row <= 10; ++row) add_slice(whole, row, 20);
    const std::string end =
        "\nnote no_end_code warning 1 at 428: no sequence-end code after the last picture";
    cases.push_back({"MPEG-1 whole", whole, end, end});
  }
  {
    // 0xBA right after the sequence header, at 12: before any picture.
    Bytes s;
    add_sequence_header(s, 352, 240);
    add_start_code(s, 0xBA);
    add_picture(s, 1, 8);
    add_sequence_end(s);
    const std::string note =
        "\nnote unexpected_code warning -1 at 12: system start code 0xBA in the video";
    cases.push_back({"a code before the first picture", s, note, note});
  }
  {
    // A picture at 12 and 150 sequence error codes from 20 on, 4 bytes each: 100 notes, and one
    // that counts the 50 after them, the last at 616.
    Bytes s;
    add_sequence_header(s, 352, 240);
    add_picture(s, 1, 8);
    for (int i = 0; i < 150; ++i) add_start_code(s, 0xB4);
    add_sequence_end(s);
    std::string notes;
    for (int i = 0; i < 100; ++i) {
      notes += "\nnote sequence_error error 0 at " + std::to_string(20 + 4 * i) +
               ": sequence error code";
    }
    notes += "\nnote sequence_error error -1 at 616: 50 more like these, the last here";
    cases.push_back({"at most 100 notes of a kind", s, notes, notes});
  }
  {
    // No picture, no end code: the stream ends at 12.
    Bytes s;
    add_sequence_header(s, 352, 240);
    const std::string note = "\nnote no_end_code warning -1 at 12: no sequence-end code, and no picture";
    cases.push_back({"no picture and no end code", s, note, note});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const std::size_t block : {1, 7, 64, 4096}) {
      SCOPED_TRACE("block " + std::to_string(block));
      EXPECT_EQ(notes_of(c.stream, block, true), c.with_slices);
      EXPECT_EQ(notes_of(c.stream, block, false), c.without_slices);
    }
  }
}

TEST(note_watch, a_picture_longer_than_is_kept_is_not_judged) {
  // MPEG-1: the second picture, at 112, has 4 MiB of filler after its first slice and no end
  // code: too long to look at, kept or read again.
  Bytes s;
  add_sequence_header(s, 352, 240);
  add_picture(s, 1, 8);
  for (int row = 1; row <= 15; ++row) add_slice(s, row, 6);
  add_picture(s, 2, 8);
  add_slice(s, 1, static_cast<int>(most_picture_bytes));
  const long long end = static_cast<long long>(s.size());
  EXPECT_EQ(notes_of(s, 65536, false),
            "\nnote no_end_code warning 1 at " + std::to_string(end) +
                ": no sequence-end code; the last picture is too long to tell whether it is whole");
}

}  // namespace
