// Tests of UTF-8 repair and of the quoting of JSON strings, CSV fields and XML text.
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

TEST(escape, xml_text_holds_only_characters_xml_allows) {
  struct Case {
    const char* name;
    std::string text;
    std::string expected;
  };
  // XML 1.0 allows #x9, #xA, #xD, #x20 to #xD7FF, #xE000 to #xFFFD and #x10000 to #x10FFFF.
  const Case cases[] = {
      {"markup and quotes", "a<b>&\"'", "a&lt;b&gt;&amp;&quot;&apos;"},
      // Tab, LF and CR too: an attribute would read them back as spaces.
      {"control characters", std::string("\x00\x01\t\n\r\x1F\x7F", 7),
       fffd + fffd + fffd + fffd + fffd + fffd + fffd},
      {"U+FFFE and U+FFFF",
       "a\xEF\xBF\xBE"
       "b\xEF\xBF\xBF"
       "c",
       "a" + fffd + "b" + fffd + "c"},
      {"U+FFFF at the end", "z\xEF\xBF\xBF", "z" + fffd},
      {"the allowed characters next to them",
       "\xEF\xBF\xBD \xEF\xBF\xAF \xEE\x80\x80 \xED\x9F\xBF \xC2\x80 \x20 \x7E",
       "\xEF\xBF\xBD \xEF\xBF\xAF \xEE\x80\x80 \xED\x9F\xBF \xC2\x80 \x20 \x7E"},
      {"past U+FFFF, the noncharacters too", "\xF0\x90\x80\x80 \xF0\x9F\xBF\xBF \xF4\x8F\xBF\xBF",
       "\xF0\x90\x80\x80 \xF0\x9F\xBF\xBF \xF4\x8F\xBF\xBF"},
      {"ill-formed UTF-8 and a cut U+FFFF", "\xFF\xEF\xBF", fffd + fffd},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(xml_text(c.text), c.expected);
  }
}

}  // namespace
