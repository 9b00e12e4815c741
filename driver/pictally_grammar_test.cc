// End-to-end tests of the command line as typed: long options after the switch, values after a
// space, "-" as standard input, and files named like options; each report worked out by hand
// (tests/expected_reports.h).
#include <gtest/gtest.h>

#include <string>

#include "tests/expected_reports.h"
#include "tests/run_binary.h"
#include "tests/stream_builder.h"

namespace {

// The GOP stream inside an MPEG-1 system stream: a pack header ('0010', clock reference and mux
// rate with their markers), then one video PES packet (stream 0xE0, no time stamps: 0x0F)
// holding the whole stream. --demux reads the stream back out of it.
std::string gops_in_a_system_stream() {
  const std::string video = gops_stream();
  Bytes s;
  add_start_code(s, 0xBA);
  s.insert(s.end(), {0x21, 0x00, 0x01, 0x00, 0x01, 0x80, 0x1B, 0x83});
  add_start_code(s, 0xE0);
  const std::size_t length = video.size() + 1;
  s.insert(s.end(), {static_cast<unsigned char>(length >> 8),
                     static_cast<unsigned char>(length & 0xFF), 0x0F});
  return as_string(s) + video;
}

TEST(pictally_grammar, long_options_after_the_switch_and_values_after_a_space) {
  ScratchFolder folder;
  folder.write("gops.m1v", gops_stream());
  folder.write("gops.mpg", gops_in_a_system_stream());
  folder.write("--demux", twelve_stream());
  struct Case {
    const char* arguments;
    std::string out;
    std::string err;
    int status;
  };
  const Case cases[] = {
      {"-3 --demux gops.mpg", gops_level3("GOPS.MPG"), "", 0},
      {"-2 --threads=2 gops.m1v", gops_level2("GOPS.M1V"), "", 0},
      {"--threads 2 gops.m1v", gops_level3("GOPS.M1V"), "", 0},
      {"-2 --threads 2 --demux gops.mpg", gops_level2("GOPS.MPG"), "", 0},
      // The file named like the option.
      {"-2 ./--demux", twelve_level2("--DEMUX"), "Error: Premature EOF in --DEMUX.\n", 1},
      {"-2 -- --demux", twelve_level2("--DEMUX"), "Error: Premature EOF in --DEMUX.\n", 1},
      // The option: a switch alone prints nothing.
      {"-2 --demux", "", "", 0},
      {"-2 --x gops.m1v", "", "Error: unknown option --x.\n" + usage_text, 2},
      {"-2 --threads", "", "Error: --threads needs a whole number from 1 up.\n" + usage_text, 2},
      // Not before the first file: a file name.
      {"-2 gops.m1v --threads=2", gops_level2("GOPS.M1V"), "Error: Cannot open file --threads=2.\n",
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    expect_run(run_pictally_binary(folder.path(), c.arguments), c.out, c.err, c.status);
  }
}

TEST(pictally_grammar, a_dash_reads_standard_input) {
  ScratchFolder folder;
  folder.write("gops.m1v", gops_stream());
  folder.write("gops.mpg", gops_in_a_system_stream());
  folder.write("-", twelve_stream());
  struct Case {
    const char* arguments;
    const char* input;
    std::string out;
    std::string err;
    int status;
  };
  const Case cases[] = {
      {"-2 -", "gops.m1v", gops_level2("-"), "", 0},
      {"--demux -3 -", "gops.mpg", gops_level3("-"), "", 0},
      // Read to its end the first time, standard input holds nothing the second.
      {"-2 - -", "gops.m1v", gops_level2("-"), "Error: - is not a valid MPEG video stream.\n", 1},
      // The file named "-", then standard input.
      {"-2 ./- -", "gops.m1v",
       twelve_level2("-") + gops_level2("-") + twelve_and_gops_summary("-", "-"),
       "Error: Premature EOF in -.\n", 1},
      // The first argument is the switch's place.
      {"-", "gops.m1v", "", usage_text, 2},
      {"- gops.m1v", "gops.m1v", "", usage_text, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    expect_run(run_pictally_binary_on_input(folder.path(), c.arguments, c.input), c.out, c.err,
               c.status);
  }
}

TEST(pictally_grammar, names_that_a_wildcard_found_are_files_whatever_they_look_like) {
  ScratchFolder folder;
  folder.write("-", twelve_stream());
  folder.write("--demux", gops_stream());
  // "-" sorts before "--demux"; standard input is not read (it holds nothing).
  expect_run(run_pictally_binary(folder.path(), "-2 '-*'"),
             twelve_level2("-") + gops_level2("--DEMUX") + twelve_and_gops_summary("-", "--DEMUX"),
             "Error: Premature EOF in -.\n", 1);
  // In the switch's place too.
  expect_run(run_pictally_binary(folder.path(), "'-*'"),
             twelve_level3("-") + gops_level3("--DEMUX") + twelve_and_gops_summary("-", "--DEMUX"),
             "Error: Premature EOF in -.\n", 1);
}

}  // namespace
