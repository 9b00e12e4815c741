// Tests of the rows of macroblocks and of the slice rows found in a picture's bytes.
#include "stream/picture_rows.h"

#include <gtest/gtest.h>

#include "tests/stream_builder.h"

namespace {

TEST(picture_rows, rows_by_sequence_and_structure) {
  struct Case {
    int mpeg, height, progressive, structure, rows;
  };
  // ceil(h / 16) for MPEG-1 and progressive sequences, else 2 x ceil(h / 32), halved for a field.
  const Case cases[] = {
      {1, 240, -1, -1, 15},  {1, 120, -1, -1, 8},  {2, 1080, 1, 3, 68}, {2, 1080, 0, 3, 68},
      {2, 1080, 0, 1, 34},   {2, 576, 0, 2, 18},   {2, 72, 0, 3, 6},    {2, 72, 1, 3, 5},
      {2, 480, -1, -1, 30},  {2, 0, 1, 3, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("mpeg " + std::to_string(c.mpeg) + ", " + std::to_string(c.height) + " lines, " +
                 std::to_string(c.progressive) + "/" + std::to_string(c.structure));
    EXPECT_EQ(picture_rows(c.mpeg, c.height, c.progressive, c.structure), c.rows);
  }
}

TEST(picture_rows, the_bits_of_the_extensions) {
  Bytes s;
  add_sequence_extension(s, true);
  add_sequence_extension(s, false);
  add_picture_coding_extension(s, 2);
  EXPECT_EQ(progressive_sequence_of(&s[4], 6), 1);
  EXPECT_EQ(progressive_sequence_of(&s[14], 6), 0);
  EXPECT_EQ(progressive_sequence_of(&s[14], 1), -1);  // cut short
  EXPECT_EQ(progressive_sequence_of(&s[24], 5), -1);  // a picture coding extension
  EXPECT_EQ(picture_structure_of(&s[24], 5), 2);
  EXPECT_EQ(picture_structure_of(&s[24], 2), -1);
  EXPECT_EQ(picture_structure_of(&s[4], 6), -1);
}

TEST(picture_rows, the_last_slice_row_stops_at_the_next_headers) {
  Bytes s;
  add_picture(s, 1, 8);
  add_slice(s, 1, 10);
  add_slice(s, 3, 10, 2);  // row 3, extension 2: row (2 << 7) + 2 in a tall picture
  add_gop_header(s);
  add_slice(s, 9, 10);  // after a GOP header: not the picture's
  EXPECT_EQ(last_slice_row(s.data(), s.size(), false), 2);
  EXPECT_EQ(last_slice_row(s.data(), s.size(), true), 258);
  EXPECT_EQ(last_slice_row(s.data(), 8, false), -1);
  // Cut inside the second slice's code: the first is the last.
  EXPECT_EQ(last_slice_row(s.data(), 20, false), 0);
}

TEST(picture_rows, rows_listed_in_runs) {
  EXPECT_EQ(row_list({6}), "7");
  EXPECT_EQ(row_list({6, 7, 8, 11}), "7-9, 12");
  EXPECT_EQ(row_list({0, 2, 3}), "1, 3-4");
}

}  // namespace
