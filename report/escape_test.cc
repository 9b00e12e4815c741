// Tests of UTF-8 repair and of the quoting of JSON strings and CSV fields.
#include "report/escape.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const std::string fffd = "\xEF\xBF\xBD";

TEST(escape, ill_formed_utf8_gets_one_replacement_per_maximal_subpart) {
  struct Case {
    const char* name;
    std::string text;
    std::string expected;
  };
  // The cases of the Unicode Standard's table of U+FFFD substitution (chapter 3), and others.
  const Case cases[] = {
      {"ASCII and well-formed text", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8E\xA5",
       "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8E\xA5"},
      {"lone continuation bytes",
       "a\x80\xBF"
       "b",
       "a" + fffd + fffd + "b"},
      {"C0, C1 and F5 to FF are never leads", "\xC0\xAF\xC1\xF5\xFF",
       fffd + fffd + fffd + fffd + fffd},
      {"a truncated sequence is one subpart",
       "\xE2\x82"
       "x",
       fffd + "x"},
      {"a truncated four-byte sequence", "\xF0\x9F\x8E", fffd},
      {"an overlong three-byte form", "\xE0\x80\xAF", fffd + fffd + fffd},
      {"a surrogate", "\xED\xA0\x80", fffd + fffd + fffd},
      {"past U+10FFFF", "\xF4\x90\x80\x80", fffd + fffd + fffd + fffd},
      {"the standard's example", "\x61\xF1\x80\x80\xE1\x80\xC2\x62\x80\x63\x80\xBF\x64",
       "a" + fffd + fffd + fffd + "b" + fffd + "c" + fffd + fffd + "d"},
      {"cut at the end", "ok\xC3", "ok" + fffd},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(valid_utf8(c.text), c.expected);
  }
}

TEST(escape, json_strings_escape_quotes_backslashes_and_control_characters) {
  EXPECT_EQ(json_string(""), "\"\"");
  EXPECT_EQ(json_string("a \"b\" \\c/"), "\"a \\\"b\\\" \\\\c/\"");
  EXPECT_EQ(json_string("\n\r\t\x01\x1F\x7F"), "\"\\n\\r\\t\\u0001\\u001f\\u007f\"");
  EXPECT_EQ(json_string("\xFF"
                        "caf\xC3\xA9"),
            "\"" + fffd + "caf\xC3\xA9\"");
}

TEST(escape, csv_fields_are_quoted_only_when_they_must_be) {
  EXPECT_EQ(csv_field("plain name.m1v"), "plain name.m1v");
  EXPECT_EQ(csv_field("a,b"), "\"a,b\"");
  EXPECT_EQ(csv_field("say \"hi\""), "\"say \"\"hi\"\"\"");
  EXPECT_EQ(csv_field("two\nlines\r"), "\"two\nlines\r\"");
  // Other control characters stay as they are, and need no quotes.
  EXPECT_EQ(csv_field("tab\there\x1B"), "tab\there\x1B");
  EXPECT_EQ(csv_field("\xFE,x"), "\"" + fffd + ",x\"");
}

}  // namespace
