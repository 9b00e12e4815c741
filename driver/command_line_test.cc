// Tests of reading a run's command line: where long options may stand, the switch's place, and
// which file arguments are standard input.
#include "driver/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/argument_list.h"

namespace {

// A file argument as a case writes it: "<stdin>" for standard input, else the name to open.
std::vector<std::string> files_of(const CommandLine& line) {
  std::vector<std::string> files;
  for (const FileArgument& file : line.files) {
    EXPECT_TRUE(!file.standard_input || file.name == "-");
    files.push_back(file.standard_input ? "<stdin>" : file.name);
  }
  return files;
}

TEST(command_line, long_options_before_or_after_the_switch_and_the_files_after_them) {
  struct Case {
    std::vector<std::string> arguments;  // after the program name
    int level;
    bool demux;
    int threads;
    OutputFormat format;
    std::vector<std::string> files;
  };
  const Case cases[] = {
      {{"-3", "--demux", "dvd.vob"}, 3, true, 0, OutputFormat::text, {"dvd.vob"}},
      {{"-2", "--threads=2", "x.m2v"}, 2, false, 2, OutputFormat::text, {"x.m2v"}},
      {{"--threads", "2", "x.m2v"}, 3, false, 2, OutputFormat::text, {"x.m2v"}},
      {{"-1", "--threads", "4", "--json", "a", "b"}, 1, false, 4, OutputFormat::json, {"a", "b"}},
      {{"--json", "-2", "--demux", "a"}, 2, true, 0, OutputFormat::json, {"a"}},
      {{"--csv", "-2", "--csv", "a"}, 2, false, 0, OutputFormat::csv, {"a"}},
      // Only before the first file: after it, a name.
      {{"x.m2v", "--demux"}, 3, false, 0, OutputFormat::text, {"x.m2v", "--demux"}},
      {{"-2", "x.m2v", "--demux"}, 2, false, 0, OutputFormat::text, {"x.m2v", "--demux"}},
      {{"-2", "./--demux"}, 2, false, 0, OutputFormat::text, {"./--demux"}},
      // "--" ends them, wherever it stands, and nothing after it is an option.
      {{"-2", "--", "--demux"}, 2, false, 0, OutputFormat::text, {"--demux"}},
      {{"-2", "--demux", "--", "--"}, 2, true, 0, OutputFormat::text, {"--"}},
      {{"--", "-2", "--demux", "x"}, 2, false, 0, OutputFormat::text, {"--demux", "x"}},
      {{"--demux", "--", "-1", "--", "x"}, 1, true, 0, OutputFormat::text, {"--", "x"}},
      // "-" as a file argument is standard input; "./-" is the file of that name.
      {{"-2", "-"}, 2, false, 0, OutputFormat::text, {"<stdin>"}},
      {{"-2", "--demux", "-", "a", "-", "./-"},
       2,
       true,
       0,
       OutputFormat::text,
       {"<stdin>", "a", "<stdin>", "./-"}},
      {{"a", "-"}, 3, false, 0, OutputFormat::text, {"a", "<stdin>"}},
      {{"--json", "-1", "-"}, 1, false, 0, OutputFormat::json, {"<stdin>"}},
      // A switch alone: no file, and no usage text.
      {{"-2"}, 2, false, 0, OutputFormat::text, {}},
      {{"-3", "--demux"}, 3, true, 0, OutputFormat::text, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(joined(c.arguments));
    const CommandLine line = read_command_line(with_program_name(c.arguments));
    EXPECT_EQ(line.error, "");
    EXPECT_FALSE(line.usage);
    EXPECT_FALSE(line.options.help);
    EXPECT_EQ(line.report_level, c.level);
    EXPECT_EQ(line.options.demux, c.demux);
    EXPECT_EQ(line.options.threads, c.threads);
    EXPECT_EQ(line.options.format, c.format);
    EXPECT_EQ(files_of(line), c.files);
  }
}

TEST(command_line, a_bad_switch_a_bad_option_or_no_argument_gives_the_usage_text) {
  struct Case {
    std::vector<std::string> arguments;
    bool usage;         // the usage text alone
    const char* error;  // or an error line before it
  };
  const Case cases[] = {
      {{}, true, ""},
      {{"--json"}, true, ""},
      // The first argument is the switch's place, "-" and "--" included.
      {{"-"}, true, ""},
      {{"-", "a.m2v"}, true, ""},
      {{"--json", "-", "a.m2v"}, true, ""},
      {{"-4", "--demux", "a"}, true, ""},
      {{"-x"}, true, ""},
      // Options after the switch are read as those before it.
      {{"-2", "--x", "a"}, false, "Error: unknown option --x.\n"},
      {{"-2", "--threads", "a"}, false, "Error: --threads needs a whole number from 1 up.\n"},
      {{"-2", "--threads"}, false, "Error: --threads needs a whole number from 1 up.\n"},
      {{"--json", "-2", "--csv", "a"}, false, "Error: --json and --csv cannot be combined.\n"},
      {{"--threads", "x", "a"}, false, "Error: --threads needs a whole number from 1 up.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(joined(c.arguments));
    const CommandLine line = read_command_line(with_program_name(c.arguments));
    EXPECT_EQ(line.usage, c.usage);
    EXPECT_EQ(line.error, c.error);
    EXPECT_TRUE(line.files.empty());
  }
}

TEST(command_line, help_and_version_after_the_switch_as_before_it) {
  struct Case {
    std::vector<std::string> arguments;
    bool help;  // else version: the first of the two counts
  };
  const Case cases[] = {
      {{"-2", "--help", "a"}, true},
      {{"--help", "-x"}, true},
      {{"--json", "-1", "--version", "--help"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(joined(c.arguments));
    const CommandLine line = read_command_line(with_program_name(c.arguments));
    EXPECT_EQ(line.error, "");
    EXPECT_FALSE(line.usage);
    EXPECT_EQ(line.options.help, c.help);
    EXPECT_EQ(line.options.version, !c.help);
    EXPECT_TRUE(line.files.empty());
  }
}

}  // namespace
