// Tests of the notes found as the codes pass and at the end of a stream, on hand-built streams in
// memory (whose last slice codes are followed as the blocks pass), each note worked out by hand
// from the layout.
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
    const std::string cut =
        "\nnote cut_picture error 2 at 345: the stream ends in slice row 2 of 4";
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
    cases.push_back({"an interlaced frame", s,
                     "\nnote missing_slices error 0 at 22: slice rows 1-6 lack 6", ""});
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
    const std::string cut =
        "\nnote cut_picture error 1 at 348: the stream ends in slice row 6 of 10";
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
    const std::string note =
        "\nnote no_end_code warning -1 at 12: no sequence-end code, and no picture";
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

TEST(note_watch, a_picture_longer_than_is_read_again_is_judged_as_it_passes) {
  // MPEG-1: the first picture's slices reach row 15; the second, at 110, has 4 MiB of filler
  // after its first slice, at 118, and no end code: more than a regular file's last picture is
  // read again for, but its last slice code was followed as the blocks passed.
  Bytes s;
  add_sequence_header(s, 352, 240);
  add_picture(s, 1, 8);
  for (int row = 1; row <= 15; ++row) add_slice(s, row, 6);
  add_picture(s, 2, 8);
  add_slice(s, 1, static_cast<int>(most_picture_bytes));
  const long long end = static_cast<long long>(s.size());
  EXPECT_EQ(notes_of(s, 65536, false), "\nnote cut_picture error 1 at " + std::to_string(end) +
                                           ": the stream ends in slice row 1 of 15");
}

TEST(note_watch, last_slices_followed_across_the_blocks) {
  struct Case {
    const char* name;
    Bytes stream;
    std::vector<std::size_t> blocks;  // the block sizes that cut the stream where it matters
    std::string with_slices;
    std::string without_slices;
  };
  std::vector<Case> cases;
  {
    // 720x2880 progressive, 180 rows: picture 0 at 22, its coding extension at 30, then slices of
    // 5 bytes from 39 for rows 1 to 150. The last, at 784, is 00 00 01 16 3A: code 22 with
    // slice_vertical_position_extension 1, row 150. Blocks of 785 to 788 cut it after each of
    // its first four bytes; 789, the stream's end, does not.
    Bytes s = mpeg2_start(720, 2880, true);
    add_picture(s, 1, 8);
    add_picture_coding_extension(s, 3);
    for (int row = 0; row < 150; ++row) add_slice(s, (row & 127) + 1, 5, row >> 7);
    const std::string whole =
        "\nnote cut_picture error 0 at 789: the stream ends in slice row 150 of 180";
    cases.push_back({"a tall picture's last slice cut at each byte",
                     s,
                     {785, 786, 787, 788, 789},
                     whole,
                     whole});
    // Cut after the value byte: no extension byte, so code 22 reads as row 22.
    s.resize(788);
    const std::string short_row =
        "\nnote cut_picture error 0 at 788: the stream ends in slice row 22 of 180";
    cases.push_back({"a tall picture cut before its last extension byte",
                     s,
                     {785, 786, 787, 788},
                     short_row,
                     short_row});
  }
  {
    // 320x64 progressive, 4 rows: picture 0 at 22, slices of rows 1 and 2 at 39 and 69, then
    // user data (0xB2) at 99 and 10 bytes of it: the stream ends at 113, in row 2. Blocks of 100
    // to 103 cut the user data's code after each of its bytes.
    Bytes s = mpeg2_start(320, 64, true);
    add_mpeg2_picture(s, 3, {1, 2}, 30);
    add_start_code(s, 0xB2);
    s.insert(s.end(), 10, 0x5A);
    const std::string note =
        "\nnote cut_picture error 0 at 113: the stream ends in slice row 2 of 4";
    cases.push_back({"user data after the last slice", s, {100, 101, 102, 103}, note, note});
  }
  {
    // 320x64 progressive: slices of rows 1 to 3 at 39, 69 and 99, then two zero bytes: the
    // stream ends at 131 in row 3; and with a 0x01 after them, a code without its value, at 132.
    Bytes s = mpeg2_start(320, 64, true);
    add_mpeg2_picture(s, 3, {1, 2, 3}, 30);
    s.insert(s.end(), 2, 0x00);
    cases.push_back({"a picture ending in zeros",
                     s,
                     {129, 130, 131},
                     "\nnote cut_picture error 0 at 131: the stream ends in slice row 3 of 4",
                     "\nnote cut_picture error 0 at 131: the stream ends in slice row 3 of 4"});
    s.push_back(0x01);
    cases.push_back({"a picture ending in a prefix",
                     s,
                     {129, 130, 131, 132},
                     "\nnote cut_picture error 0 at 132: the stream ends in slice row 3 of 4",
                     "\nnote cut_picture error 0 at 132: the stream ends in slice row 3 of 4"});
  }
  {
    // 320x64 progressive: slices of rows 1 and 2 at 39 and 69, then one of row 3 at 99, 300 bytes
    // long, where the stream ends at 399: blocks of 64 from 128 on hold no start code.
    Bytes s = mpeg2_start(320, 64, true);
    add_mpeg2_picture(s, 3, {1, 2}, 30);
    add_slice(s, 3, 300);
    const std::string note =
        "\nnote cut_picture error 0 at 399: the stream ends in slice row 3 of 4";
    cases.push_back({"blocks holding no start code", s, {64, 100}, note, note});
  }
  {
    // 320x64 progressive: slices of rows 1 and 2 at 39 and 69, a GOP header at 99, then a slice
    // of row 4 at 107 that no picture holds: the last picture's slices end at the GOP, in row 2,
    // and the stream at 137. --check finds rows 3 and 4 missing at the GOP. Blocks of 70 to 72
    // cut the code of row 2 after each of its zeros and its 0x01, with the GOP in the next block.
    Bytes s = mpeg2_start(320, 64, true);
    add_mpeg2_picture(s, 3, {1, 2}, 30);
    add_gop_header(s);
    add_slice(s, 4, 30);
    const std::string cut =
        "\nnote cut_picture error 0 at 137: the stream ends in slice row 2 of 4";
    cases.push_back({"a slice after a GOP header",
                     s,
                     {70, 71, 72, 100, 101, 102, 108, 137},
                     "\nnote missing_slices error 0 at 22: slice rows 1-4 lack 3-4" + cut,
                     cut});
  }
  {
    // MPEG-1 352x240: picture 0 at 12 with slices of rows 1 to 10 from 20, user data at 220 and
    // 16 bytes of it, picture 1 at 240 with slices of rows 1 to 6 from 248: the stream ends at
    // 368 in row 6 of the first picture's 10. Blocks of 201 to 203 cut the code of row 10, at
    // 200, with picture 1 in the next block; 221 to 223 the user data's code, 241 to 243
    // picture 1's.
    Bytes s;
    add_sequence_header(s, 352, 240);
    add_picture(s, 1, 8);
    for (int row = 1; row <= 10; ++row) add_slice(s, row, 20);
    add_start_code(s, 0xB2);
    s.insert(s.end(), 16, 0x5A);
    add_picture(s, 2, 8);
    for (int row = 1; row <= 6; ++row) add_slice(s, row, 20);
    const std::string note =
        "\nnote cut_picture error 1 at 368: the stream ends in slice row 6 of 10";
    cases.push_back({"MPEG-1's first picture then user data",
                     s,
                     {201, 202, 203, 221, 222, 223, 241, 242, 243},
                     note,
                     note});
  }
  {
    // MPEG-1 352x240: picture 0 at 12 with slices of rows 1 to 10 from 20; then a picture whose
    // value byte and next two bytes are 00 00 01 then 01: a slice code of row 1 that belongs to
    // it (its first byte is after the picture's), the picture's code handed out only once its
    // four header bytes are read; then a picture with no slice, where the stream ends. Small
    // blocks have passed that slice code by the time the code comes out.
    Bytes first;
    add_sequence_header(first, 352, 240);
    add_picture(first, 1, 8);
    for (int row = 1; row <= 10; ++row) add_slice(first, row, 20);
    const auto add_last_pictures = [](Bytes& s) {
      add_start_code(s, 0x00);
      s.insert(s.end(), {0x00, 0x01, 0x01, 0x77, 0x77, 0x5A, 0x5A, 0x5A});
      add_picture(s, 2, 8);
    };
    // Picture 1 at 220, its slice code's 0x01 at 225, read to 227; picture 2 at 232, the end at
    // 240: picture 0's last slice row, 10, is still the one the last picture is judged by.
    Bytes s = first;
    add_last_pictures(s);
    const std::string note =
        "\nnote cut_picture error 2 at 240: the stream ends before the last picture's first slice";
    cases.push_back({"a slice code in the header bytes a picture's code waits for",
                     s,
                     {224, 225, 226, 227, 228, 229},
                     note,
                     note});
    // After a sequence header of another size at 220, which ends picture 0's slices: picture 1
    // at 232 is the first of the new size, its only slice code the one in its header bytes (0x01
    // at 237, row 1), passed while the sequence header had closed picture 0; picture 2 at 244,
    // the end at 252.
    s = first;
    add_sequence_header(s, 352, 288);
    add_last_pictures(s);
    const std::string notes =
        "\nnote sequence_change warning 1 at 220: the sequence changes size 352x240 to 352x288"
        "\nnote cut_picture error 2 at 252: the stream ends before the last picture's first slice";
    cases.push_back({"a slice code in waiting header bytes after a sequence header",
                     s,
                     {236, 237, 238, 239, 240},
                     notes,
                     notes});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::size_t> blocks = c.blocks;
    blocks.insert(blocks.end(), {1, 2, 3, 5, 4096});
    for (const std::size_t block : blocks) {
      SCOPED_TRACE("block " + std::to_string(block));
      EXPECT_EQ(notes_of(c.stream, block, true), c.with_slices);
      EXPECT_EQ(notes_of(c.stream, block, false), c.without_slices);
    }
  }
}

}  // namespace
