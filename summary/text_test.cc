// Tests of the report's text helpers.
#include "summary/text.h"

#include <gtest/gtest.h>

namespace {

// Pins the edges of both text helpers, with empty input included.
TEST(text, control_characters_print_as_question_marks) {
  EXPECT_EQ(printable_name("missing\nError: fake.m1v"), "missing?Error: fake.m1v");
  // Space and ~ border the replaced ranges and must survive, as must the bytes from 0x80 up.
  EXPECT_EQ(printable_name("\x01\x1B[2J\x1F\x7F \x80\xC3\xA9~"), "??[2J?? \x80\xC3\xA9~");
  EXPECT_EQ(printable_name(""), "");
}

TEST(text, a_field_that_fills_its_column_is_followed_by_a_space) {
  EXPECT_EQ(pad_column("", 3), "   ");
  EXPECT_EQ(pad_column("ab", 3), "ab ");
  EXPECT_EQ(pad_column("abc", 3), "abc ");
  EXPECT_EQ(pad_column("abcdef", 3), "abcdef ");
}

}  // namespace
