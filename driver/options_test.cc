// Tests of the long options: which arguments they take, and their errors.
#include "driver/options.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "tests/argument_list.h"

namespace {

// What reading the long options from the first argument after the program name gives.
struct Reading {
  // What read_long_options returned. When it is false, `error` holds the line and `next` may stand
  // on the refused option or on its value.
  bool read = false;
  Options options;
  // Starts past the program name, since read_long_options reads from the index it is handed and
  // would stop at once on a name without dashes.
  std::size_t next = 1;  // index of the first argument left, the program name being 0
  std::string error;
};

// Reads the long options of `arguments`, which follow the program name; from_pattern, if given,
// holds an entry for the program name too.
Reading read_options(const std::vector<std::string>& arguments,
                     const std::vector<bool>& from_pattern = {}) {
  Reading reading;
  // `next`, `options` and `error` go in by reference and are filled in place, so a case sees the
  // defaults of Options wherever the arguments set nothing.
  reading.read = read_long_options(with_program_name(arguments), from_pattern, reading.next,
                                   reading.options, reading.error);
  return reading;
}

TEST(options, read_only_from_the_first_argument_up_to_the_first_other_one_or_dashes) {
  struct Case {
    std::vector<std::string> arguments;  // after the program name
    OutputFormat format;
    std::size_t next;  // index of the first argument left, the program name being 0
    bool help;
    bool version;
  };
  // The run ends on two dashes missing, not on one present: in {"--json", "-2", "a.m1v"} reading
  // starts at 1, takes --json, and stops at index 2 because "-2" has a single dash. "--" is itself
  // consumed, so {"--pictures", "--", "--json"} leaves 3. --help does not stop the reading, and
  // after --version a later --help changes nothing.
  const Case cases[] = {
      {{"-2", "a.m1v"}, OutputFormat::text, 1, false, false},
      {{"a.m1v", "--json"}, OutputFormat::text, 1, false, false},  // not first: a file name
      {{"--json", "-2", "a.m1v"}, OutputFormat::json, 2, false, false},
      {{"--csv", "a.m1v", "--json"}, OutputFormat::csv, 2, false, false},
      {{"--pictures", "--", "--json"}, OutputFormat::pictures, 3, false, false},
      {{"--", "-2", "a.m1v"}, OutputFormat::text, 2, false, false},
      {{"--json", "--json", "a.m1v"}, OutputFormat::json, 3, false, false},
      {{"--json"}, OutputFormat::json, 2, false, false},
      {{"--help", "--json"}, OutputFormat::json, 3, true, false},
      {{"--version", "--help"}, OutputFormat::text, 3, false, true},
      {{"--threads=3", "--json", "--demux", "a.m1v"}, OutputFormat::json, 4, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(joined(c.arguments));
    const Reading reading = read_options(c.arguments);
    // A failed ASSERT leaves the whole test, so the rows after it are not tried; the EXPECT lines
    // below let the loop go on.
    ASSERT_TRUE(reading.read);
    EXPECT_EQ(reading.options.format, c.format);
    EXPECT_EQ(reading.next, c.next);
    EXPECT_EQ(reading.options.help, c.help);
    EXPECT_EQ(reading.options.version, c.version);
    EXPECT_EQ(reading.error, "");
    // The table has no column for threads or demux, so this row is found by its first argument:
    // changing that argument there means changing it here, or these two checks no longer run.
    if (c.arguments[0] == "--threads=3") {
      EXPECT_EQ(reading.options.threads, 3);
      EXPECT_TRUE(reading.options.demux);
    }
  }
}

TEST(options, threads_take_any_run_of_digits_from_1_up_and_hold_a_large_one_as_the_largest_int) {
  struct Case {
    std::string option;
    int threads;
  };
  // The value is held at INT_MAX after every digit, not once at the end, so forty nines never
  // overflow the long long: 214748364 * 10 + 8 gives 2147483648, cut to 2147483647, and each later
  // digit is cut the same way. Leading zeros keep the value at 0, so their number does not matter.
  const Case cases[] = {
      {"--threads=1", 1},
      {"--threads=007", 7},
      {"--threads=65", 65},  // the option holds what was asked; the driver caps the scan
      {"--threads=999999999", 999999999},
      {"--threads=1000000000", 1000000000},
      {"--threads=2147483647", INT_MAX},
      {"--threads=2147483648", INT_MAX},
      {"--threads=99999999999", INT_MAX},
      {"--threads=" + std::string(40, '9'), INT_MAX},
      {"--threads=" + std::string(40, '0') + "12", 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.option);
    const Reading reading = read_options({c.option, "a.m1v"});
    ASSERT_TRUE(reading.read);
    EXPECT_EQ(reading.options.threads, c.threads);
    EXPECT_EQ(reading.next, 2u);
    EXPECT_EQ(reading.error, "");
  }
}

TEST(options, a_program_is_a_number_from_0_to_65535_and_asks_for_the_containers_to_be_read) {
  struct Case {
    std::string option;
    int program;  // -1 for the error
  };
  // Reading holds the number at 65536, one above the largest allowed, so thirty nines end there
  // and are still told from 65535. "--program=" has an equals sign, so its value is empty and the
  // next argument is not tried in its place.
  const Case cases[] = {
      {"--program=1", 1},       {"--program=0", 0},        {"--program=0065535", 65535},
      {"--program=65536", -1},  {"--program=" + std::string(30, '9'), -1},
      {"--program=", -1},       {"--program=-1", -1},      {"--program=2x", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.option);
    const Reading reading = read_options({c.option, "a.ts"});
    EXPECT_EQ(reading.read, c.program >= 0);
    // Holds for refused values too: set_program returns before it writes anything, so program
    // keeps its default of -1 and demux stays false.
    EXPECT_EQ(reading.options.program, c.program);
    EXPECT_EQ(reading.options.demux, c.program >= 0);
    EXPECT_EQ(reading.error,
              c.program >= 0 ? "" : "Error: --program needs a whole number from 0 to 65535.\n");
  }
}

TEST(options, unknown_options_and_two_formats_are_errors) {
  struct Case {
    std::vector<std::string> arguments;
    const char* error;
  };
  // Two formats are named in the order they came. An option without a value is refused for the
  // equals sign alone, even with nothing after it, as in "--help=". An option that needs a value
  // takes the next argument whatever it begins with, so "--threads" swallows "--json" and fails on
  // it as a number.
  const Case cases[] = {
      {{"--x"}, "Error: unknown option --x.\n"},
      {{"--json", "--JSON"}, "Error: unknown option --JSON.\n"},
      {{"--json=1"}, "Error: unknown option --json=1.\n"},
      {{"--json", "--csv", "a.m1v"}, "Error: --json and --csv cannot be combined.\n"},
      {{"--pictures", "--json"}, "Error: --pictures and --json cannot be combined.\n"},
      {{"---"}, "Error: unknown option ---.\n"},
      {{"--threads=0"}, "Error: --threads needs a whole number from 1 up.\n"},
      {{"--threads="}, "Error: --threads needs a whole number from 1 up.\n"},
      {{"--threads=-2"}, "Error: --threads needs a whole number from 1 up.\n"},
      {{"--threads=2x"}, "Error: --threads needs a whole number from 1 up.\n"},
      {{"--threads=1.5"}, "Error: --threads needs a whole number from 1 up.\n"},
      {{"--threads=000"}, "Error: --threads needs a whole number from 1 up.\n"},
      {{"--threads=" + std::string(30, '0')}, "Error: --threads needs a whole number from 1 up.\n"},
      {{"--threads=99999999999x"}, "Error: --threads needs a whole number from 1 up.\n"},
      {{"--threads=" + std::string(30, '-')}, "Error: --threads needs a whole number from 1 up.\n"},
      // A value missing, or one that is another option, is a bad value.
      {{"--threads"}, "Error: --threads needs a whole number from 1 up.\n"},
      {{"--threads", "--json"}, "Error: --threads needs a whole number from 1 up.\n"},
      {{"--threads", "-2", "a.m1v"}, "Error: --threads needs a whole number from 1 up.\n"},
      {{"--demux=1"}, "Error: unknown option --demux=1.\n"},
      {{"--help=", "a.m1v"}, "Error: unknown option --help=.\n"},
      {{"--thread=2"}, "Error: unknown option --thread=2.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    const Reading reading = read_options(c.arguments);
    EXPECT_FALSE(reading.read);
    EXPECT_EQ(reading.error, c.error);
  }
  // A name that a wildcard found is never a value.
  const Reading reading = read_options({"--threads", "4"}, {false, false, true});
  // Entry 2 of from_pattern belongs to "4", as entry 0 is the program name's. The value therefore
  // stays empty and gives the same error as a missing one.
  EXPECT_FALSE(reading.read);
  EXPECT_EQ(reading.error, "Error: --threads needs a whole number from 1 up.\n");
}

TEST(options, a_value_follows_an_equals_sign_or_comes_as_the_next_argument) {
  struct Case {
    std::vector<std::string> arguments;  // after the program name
    std::vector<bool> from_pattern;      // empty: every argument as typed
    int threads;
    bool demux;
    std::size_t next;
    bool ended;
  };
  // An argument taken as a value moves the index twice: with --demux at 1, --threads at 2, its 5
  // at 3 and "--" at 4, reading leaves 5, where --json stays unread.
  const Case cases[] = {
      {{"--threads", "2", "a.m1v"}, {}, 2, false, 3, false},
      {{"--threads=2", "a.m1v"}, {}, 2, false, 2, false},
      {{"--threads", "007", "--demux", "-3"}, {}, 7, true, 4, false},
      {{"--demux", "--threads", "5", "--", "--json"}, {}, 5, true, 5, true},
      // The last of two counts, as with "=".
      {{"--threads", "5", "--threads=6"}, {}, 6, false, 4, false},
      // A name that a wildcard found is a file: it ends the options.
      {{"--demux", "--threads=3"}, {false, false, true}, 0, true, 2, false},
      // Nothing is read once "--" has ended the options.
      {{"--", "--demux"}, {}, 0, false, 2, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(joined(c.arguments));
    // Not const, because the second reading below carries on from the same index and options.
    Reading reading = read_options(c.arguments, c.from_pattern);
    ASSERT_TRUE(reading.read);
    EXPECT_EQ(reading.options.threads, c.threads);
    EXPECT_EQ(reading.options.demux, c.demux);
    EXPECT_EQ(reading.next, c.next);
    EXPECT_EQ(reading.options.ended, c.ended);
    // Reading on after "--" reads nothing more.
    if (c.ended) {
      // A copy, since the second call writes into reading.options itself.
      const Options before = reading.options;
      // Only options.ended stops this call: in the last row the index is 2, where --demux would
      // otherwise be read as an option.
      EXPECT_TRUE(read_long_options(with_program_name(c.arguments), c.from_pattern, reading.next,
                                    reading.options, reading.error));
      EXPECT_EQ(reading.next, c.next);
      EXPECT_TRUE(reading.options == before);
    }
  }
}

// Walks the table itself, so an option with a value added to long_options is covered without a
// change here. Both spellings must agree on success, error text and every field of Options.
TEST(options, every_option_with_a_value_takes_it_after_a_space_as_after_an_equals_sign) {
  // Set once an option with a value is met; without it the test would pass with nothing compared
  // if the table held none.
  bool some = false;
  for (const LongOption& option : long_options) {
    if (option.value == nullptr) continue;
    some = true;
    // Good and bad values alike: one that an option refuses, such as x for --threads, compares the
    // two error lines. "-2" and the empty string show that the argument after the space is taken
    // as the value whatever it holds.
    for (const std::string value : {"1", "12", "x", "-2", ""}) {
      const std::string name = option.name;
      SCOPED_TRACE(name + " " + value);
      const Reading together = read_options({name + "=" + value, "a.m1v"});
      const Reading apart = read_options({name, value, "a.m1v"});
      EXPECT_EQ(apart.read, together.read);
      EXPECT_EQ(apart.error, together.error);
      EXPECT_TRUE(apart.options == together.options);
      // The indexes are fixed only on success. After a refusal the joined form leaves 1, while the
      // spaced form has already stepped onto the value and leaves 2.
      if (together.read) {
        EXPECT_EQ(together.next, 2u);
        EXPECT_EQ(apart.next, 3u);
      }
    }
  }
  EXPECT_TRUE(some);
}

}  // namespace
