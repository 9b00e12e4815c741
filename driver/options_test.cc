// Tests of the long options: which arguments they take, and their errors.
#include "driver/options.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

namespace {

TEST(options, read_only_from_the_first_argument_up_to_the_first_other_one_or_dashes) {
  struct Case {
    std::vector<std::string> arguments;  // after the program name
    OutputFormat format;
    std::size_t next;  // index of the first argument left, the program name being 0
    bool help;
    bool version;
  };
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
    std::vector<std::string> arguments = {"pictally"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    std::string trace;
    for (const std::string& argument : c.arguments) trace += argument + " ";
    SCOPED_TRACE(trace);
    Options options;
    std::size_t next = 0;
    std::string error;
    ASSERT_TRUE(read_long_options(arguments, options, next, error));
    EXPECT_EQ(options.format, c.format);
    EXPECT_EQ(next, c.next);
    EXPECT_EQ(options.help, c.help);
    EXPECT_EQ(options.version, c.version);
    EXPECT_EQ(error, "");
    if (c.arguments[0] == "--threads=3") {
      EXPECT_EQ(options.threads, 3);
      EXPECT_TRUE(options.demux);
    }
  }
}

TEST(options, threads_take_any_run_of_digits_from_1_up_and_hold_a_large_one_as_the_largest_int) {
  struct Case {
    std::string option;
    int threads;
  };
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
    Options options;
    std::size_t next = 0;
    std::string error;
    ASSERT_TRUE(read_long_options({"pictally", c.option, "a.m1v"}, options, next, error));
    EXPECT_EQ(options.threads, c.threads);
    EXPECT_EQ(next, 2u);
    EXPECT_EQ(error, "");
  }
}

TEST(options, a_program_is_a_number_from_0_to_65535_and_asks_for_the_containers_to_be_read) {
  struct Case {
    std::string option;
    int program;  // -1 for the error
  };
  const Case cases[] = {
      {"--program=1", 1},       {"--program=0", 0},        {"--program=0065535", 65535},
      {"--program=65536", -1},  {"--program=" + std::string(30, '9'), -1},
      {"--program=", -1},       {"--program=-1", -1},      {"--program=2x", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.option);
    Options options;
    std::size_t next = 0;
    std::string error;
    const bool read = read_long_options({"pictally", c.option, "a.ts"}, options, next, error);
    EXPECT_EQ(read, c.program >= 0);
    EXPECT_EQ(options.program, c.program);
    EXPECT_EQ(options.demux, c.program >= 0);
    EXPECT_EQ(error, c.program >= 0 ? "" : "Error: --program needs a whole number from 0 to 65535.\n");
  }
}

TEST(options, unknown_options_and_two_formats_are_errors) {
  struct Case {
    std::vector<std::string> arguments;
    const char* error;
  };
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
      {{"--threads"}, "Error: unknown option --threads.\n"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> arguments = {"pictally"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    SCOPED_TRACE(c.error);
    Options options;
    std::size_t next = 0;
    std::string error;
    EXPECT_FALSE(read_long_options(arguments, options, next, error));
    EXPECT_EQ(error, c.error);
  }
}

}  // namespace
