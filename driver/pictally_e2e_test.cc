// End-to-end tests: the built binary on hand-built streams, compared byte for byte with reports
// worked out by hand.
#include <gtest/gtest.h>

#if defined(_WIN32)
#include <windows.h>
#endif

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/expected_reports.h"
#include "tests/run_binary.h"
#include "tests/stream_builder.h"

namespace {

// Runs the built program on small streams written into a scratch folder and compares what it
// prints and its exit status with text worked out beforehand. A test first writes its files, then
// hands run_pictally_binary one string of arguments, and expect_run takes the result with the
// expected standard output, error output and status. The statuses expected here are 0 for a clean
// run, 1 when a file could not be analysed or ended early, and 2 together with the usage text.
// Each test makes its own ScratchFolder, so none depends on files left by another. The Windows
// test at the end looks at the console's code page instead of the output.
TEST(pictally_e2e, usage_and_switches) {
  ScratchFolder folder;
  folder.write("nopics.m1v", no_pictures_stream());
  // Only the arguments and the status are stored, because every case expects empty output and the
  // usage text as its error output.
  struct Case {
    const char* arguments;
    int status;
  };
  // The quotes pass a pattern on unexpanded. '*.none' matches nothing here and then counts like no
  // argument at all. The cases with nopics.m1v name a readable file, so it is the switch that is
  // refused.
  for (const Case& c : {Case{"", 2}, Case{"-", 2}, Case{"-4 nopics.m1v", 2},
                        Case{"-x nopics.m1v", 2}, Case{"'*.none'", 2}, Case{"'*.none' '-*'", 2}}) {
    SCOPED_TRACE(c.arguments);
    expect_run(run_pictally_binary(folder.path(), c.arguments), "", usage_text, c.status);
  }
  // A switch alone prints nothing at all.
  expect_run(run_pictally_binary(folder.path(), "-2"), "", "", 0);
}

TEST(pictally_e2e, level_3_is_the_default) {
  ScratchFolder folder;
  folder.write("gops.m1v", gops_stream());
  // Reports show the name in upper case, so a file written as gops.m1v is expected as GOPS.M1V.
  expect_run(run_pictally_binary(folder.path(), "gops.m1v"), gops_level3("GOPS.M1V"), "", 0);
  expect_run(run_pictally_binary(folder.path(), "-3 gops.m1v"), gops_level3("GOPS.M1V"), "", 0);
  // Only the character after "-" counts.
  expect_run(run_pictally_binary(folder.path(), "-2x gops.m1v"), gops_level2("GOPS.M1V"), "", 0);
}

TEST(pictally_e2e, premature_end_follows_the_report) {
  ScratchFolder folder;
  // The file lies in a subfolder so that the expected TWELVE.M1V also proves that the report and
  // the error line drop the folder part.
  folder.write("videos/twelve.m1v", twelve_stream());
  const std::string error = "Error: Premature EOF in TWELVE.M1V.\n";
  expect_run(run_pictally_binary(folder.path(), "-2 videos/twelve.m1v"),
             twelve_level2("TWELVE.M1V"), error, 1);
  expect_run(run_pictally_binary(folder.path(), "-3 videos/twelve.m1v"),
             twelve_level3("TWELVE.M1V"), error, 1);
  // Both streams into one file: the error line stands after the whole report.
  expect_run(run_pictally_binary(folder.path(), "-2 videos/twelve.m1v", true),
             twelve_level2("TWELVE.M1V") + error, "", 1);
}

// A stream with a header but no pictures is valid input: a report, no error and status 0. The "16"
// is the file's size in bytes.
TEST(pictally_e2e, stream_without_pictures) {
  ScratchFolder folder;
  folder.write("nopics.m1v", no_pictures_stream());
  expect_run(run_pictally_binary(folder.path(), "-2 nopics.m1v"),
             no_pictures_report("NOPICS.M1V", 2, "16"), "", 0);
  expect_run(run_pictally_binary(folder.path(), "-3 nopics.m1v"),
             no_pictures_report("NOPICS.M1V", 3, "16"), "", 0);
}

TEST(pictally_e2e, odd_coding_types_print_their_letters) {
  ScratchFolder folder;
  // I, then types 0, 4 and 5, then a picture cut off one byte after its code (type 7):
  // 12 + 4 x 100 + 5 = 417 bytes; raw 84480 x 5 x 3 = 1267200.
  Bytes stream = pictures_stream(352, 240, "I045");
  // These are the picture start code 00 00 01 00 and one byte of the picture's header. The cut-off
  // picture still counts, which makes the total 5 frames and not 4.
  stream.insert(stream.end(), {0x00, 0x00, 0x01, 0x00, 0x10});
  folder.write("odd.m1v", as_string(stream));
  // The length is passed because the text holds a NUL, the letter printed for type 4. Without it
  // the string would end after "I ".
  const std::string letters = std::string("I \0??", 5);
  // The ratio is cut, not rounded: 1267200 / 417 is about 3038.8 and prints as 3038.
  expect_run(run_pictally_binary(folder.path(), "-2 odd.m1v"),
             report_header("ODD.M1V", "(352x240)") + letters +
                 "\n\nRecursive frame type sequence : None found.\n\n"
                 "# of I Frames : 1\n"
                 "Total Frames  : 5\n"
                 "Overall Compression : 1267200:417  or\n"
                 "                      3038 to 1\n\n",
             "Error: Premature EOF in ODD.M1V.\n", 1);
}

TEST(pictally_e2e, sixty_four_letters_fill_a_line) {
  ScratchFolder folder;
  // 16x16, 64 I pictures and a sequence-end code: 12 + 6400 + 4 = 6416 bytes, raw 16 x 16 x 64 x 3.
  Bytes stream = pictures_stream(16, 16, std::string(64, 'I'));
  // The end code is what keeps the error output empty. Without it the run would be expected to
  // report a premature end.
  add_sequence_end(stream);
  folder.write("sixtyfour.m1v", as_string(stream));
  // The 64th letter ends its line by itself, so three line ends follow the letters where shorter
  // sequences have two. The ratio 49152 / 6416 is about 7.7 and prints as 7.
  expect_run(run_pictally_binary(folder.path(), "-2 sixtyfour.m1v"),
             report_header("SIXTYFOUR.M1V", "(16x16)") + std::string(64, 'I') +
                 "\n\n\nRecursive frame type sequence : I\n"
                 "                       Length : 1\n\n"
                 "# of I Frames : 64\n"
                 "Total Frames  : 64\n"
                 "Overall Compression : 49152:6416  or\n"
                 "                      7 to 1\n\n",
             "", 0);
}

TEST(pictally_e2e, level_1_table_stops_early) {
  ScratchFolder folder;
  // Stops at the third I although junk and no end code follow: no premature end.
  Bytes ippp = pictures_stream(352, 288, "IPPPPPIPPPIPP");
  ippp.insert(ippp.end(), {0x12, 0x00, 0x00});
  folder.write("ippp.m1v", as_string(ippp));
  folder.write("intra.m1v", as_string(pictures_stream(176, 144, "IIII")));
  folder.write("nopics.m1v", no_pictures_stream());
  folder.write("twelve.m1v", twelve_stream());  // stops at the first P, after two B
  folder.write("short.m1v", as_string(pictures_stream(352, 240, "IP")));
  // Names are padded to 29 characters and resolutions to 26: IPPP.M1V has 8 characters and 21
  // spaces, (352x288) has 9 and 17. Each type is shown once, in the order I, P, B.
  const std::string out = level1_header + "IPPP.M1V" + spaces(21) + "(352x288)" + spaces(17) +
                          "IP\n" + "INTRA.M1V" + spaces(20) + "(176x144)" + spaces(17) + "I\n" +
                          "NOPICS.M1V" + spaces(19) + "(720x576)" + spaces(17) + "\n" +
                          "TWELVE.M1V" + spaces(19) + "(352x240)" + spaces(17) + "IPB\n" +
                          "SHORT.M1V" + spaces(20) + "(352x240)" + spaces(17) + "IP\n";
  expect_run(
      run_pictally_binary(folder.path(), "-1 ippp.m1v intra.m1v nopics.m1v twelve.m1v short.m1v"),
      out, "Error: Premature EOF in SHORT.M1V.\n", 1);
}

TEST(pictally_e2e, several_files_end_with_the_ordered_table) {
  ScratchFolder folder;
  folder.write("gops.m1v", gops_stream());
  folder.write("twelve.m1v", twelve_stream());
  // Reports follow the order of the arguments, but the table puts the higher ratio first, so
  // TWELVE.M1V moves ahead of GOPS.M1V. A premature end does not keep a file out of the table.
  expect_run(run_pictally_binary(folder.path(), "gops.m1v twelve.m1v"),
             gops_level3("GOPS.M1V") + twelve_level3("TWELVE.M1V") +
                 twelve_and_gops_summary("TWELVE.M1V", "GOPS.M1V"),
             "Error: Premature EOF in TWELVE.M1V.\n", 1);
  // One file alone gets no table.
  expect_run(run_pictally_binary(folder.path(), "-2 gops.m1v"), gops_level2("GOPS.M1V"), "", 0);
}

TEST(pictally_e2e, files_that_cannot_be_analysed) {
  ScratchFolder folder;
  folder.write("empty.m1v", "");
  // The first start code decides: 00 00 01 BA opens a system stream, and the sequence header code
  // 00 00 01 B3 after it does not make the file acceptable. The length 9 is needed because the
  // data begins with NUL bytes.
  folder.write("system.mpg", std::string("\x00\x00\x01\xBA\x44\x00\x00\x01\xB3", 9));
  folder.write("no_code.bin", "\x12\x34\x00\x00");
  std::filesystem::create_directory(folder.path() / "folder");
  // Junk ahead of the first code is passed over.
  folder.write("junk.m1v", "\x12\x34" + no_pictures_stream());
  // Only the first argument is taken as the switch, so the later -1 is a file name. These error
  // lines keep names as typed. Just one of the seven names yields a report, so no table follows;
  // its size is 2 bytes of junk + 16 = 18.
  expect_run(
      run_pictally_binary(folder.path(),
                          "-2 missing.m1v folder empty.m1v system.mpg no_code.bin -1 junk.m1v"),
      no_pictures_report("JUNK.M1V", 2, "18"),
      "Error: Cannot open file missing.m1v.\n"
      "Error: Cannot open file folder.\n"
      "Error: empty.m1v is not a valid MPEG video stream.\n"
      "Error: system.mpg is not a valid MPEG video stream.\n"
      "Error: no_code.bin is not a valid MPEG video stream.\n"
      "Error: Cannot open file -1.\n",
      1);
}

TEST(pictally_e2e, wildcards_expand_in_name_order) {
  ScratchFolder folder;
  folder.write("clips/b.m1v", gops_stream());
  folder.write("clips/A.M1V", twelve_stream());
  // Neither this file nor the hidden one may be picked up: their text is no stream and would add
  // error lines to the run.
  folder.write("clips/notes.txt", "not a stream");
  folder.write("clips/.hidden.m1v", "not a stream");
  // The pattern is in lower case and still finds A.M1V, so matching ignores the case of ASCII
  // letters.
  expect_run(
      run_pictally_binary(folder.path(), "-2 'clips/*.m1v'"),
      twelve_level2("A.M1V") + gops_level2("B.M1V") + twelve_and_gops_summary("A.M1V", "B.M1V"),
      "Error: Premature EOF in A.M1V.\n", 1);
  // "?" alone does not expand.
  expect_run(run_pictally_binary(folder.path(), "-2 'clips/?.m1v'"), "",
             "Error: Cannot open file clips/?.m1v.\n", 1);
}

}  // namespace

namespace {

TEST(pictally_e2e, names_beyond_ascii) {
  ScratchFolder folder;
  folder.write("caf\xC3\xA9 \xE2\x82\xAC.m1v", no_pictures_stream());
  // No case folding beyond ASCII: the UTF-8 bytes come out as they went in.
  expect_run(run_pictally_binary(folder.path(), "-2 'caf\xC3\xA9 \xE2\x82\xAC.m1v'"),
             no_pictures_report("CAF\xC3\xA9 \xE2\x82\xAC.M1V", 2, "16"), "", 0);
  // Next to a "*" the "?" does act as a wildcard. The "*" takes whatever is left, so this does not
  // settle whether "?" stands for the whole accented letter or one byte of it.
  expect_run(run_pictally_binary(folder.path(), "-2 'CAF?*'"),
             no_pictures_report("CAF\xC3\xA9 \xE2\x82\xAC.M1V", 2, "16"), "", 0);
}

TEST(pictally_e2e, figures_past_32_bits_print_whole) {
  ScratchFolder folder;
  // 4095x4095, 50 I pictures, a sequence-end code: 12 + 5000 + 4 = 5016 bytes. One picture is
  // 4095 x 4095 x 3 = 50307075 raw bytes, 50 of them 2515353750; 2515353750 / 5016 = 501466.
  Bytes stream = pictures_stream(4095, 4095, std::string(50, 'I'));
  add_sequence_end(stream);
  folder.write("wide.m1v", as_string(stream));
  // One file's 2515353750 raw bytes pass the signed 32-bit limit but not the unsigned one,
  // 4294967295. The sum for two files, 5030707500, passes both.
  folder.write("wide2.m1v", as_string(stream));
  const auto report = [](const std::string& name) {
    return report_header(name, "(4095x4095)") + std::string(50, 'I') +
           "\n\nRecursive frame type sequence : I\n"
           "                       Length : 1\n\n"
           "# of I Frames : 50\n"
           "Total Frames  : 50\n"
           "Overall Compression : 2515353750:5016  or\n"
           "                      501466 to 1\n\n";
  };
  expect_run(run_pictally_binary(folder.path(), "-2 wide.m1v wide2.m1v"),
             report("WIDE.M1V") + report("WIDE2.M1V") + summary_header +
                 summary_row("WIDE.M1V", "5016", "(4095x4095)", "50", "I", "501466") +
                 summary_row("WIDE2.M1V", "5016", "(4095x4095)", "50", "I", "501466") +
                 summary_totals("10032", "5030707500", "501466"),
             "", 0);
}

TEST(pictally_e2e, odd_types_print_in_the_pattern_too) {
  ScratchFolder folder;
  // 16x16, runs I 5 three times and a fourth I, an end code: 12 + 700 + 4 = 716 bytes,
  // raw 16 x 16 x 3 x 7 = 5376.
  Bytes stream = pictures_stream(16, 16, "I5I5I5I");
  add_sequence_end(stream);
  folder.write("odd.m1v", as_string(stream));
  expect_run(run_pictally_binary(folder.path(), "-2 odd.m1v"),
             report_header("ODD.M1V", "(16x16)") +
                 "I?I?I?I"
                 "\n\nRecursive frame type sequence : I?\n"
                 "                       Length : 2\n\n"
                 "# of I Frames : 4\n"
                 "Total Frames  : 7\n"
                 "Overall Compression : 5376:716  or\n"
                 "                      7 to 1\n\n",
             "", 0);
}

TEST(pictally_e2e, every_file_joins_the_table_whatever_its_name) {
  ScratchFolder folder;
  // 201 streams without pictures, 16 bytes each; all ratios are 0, so no row moves.
  const std::string long_name = "a_rather_long_file_name_of_more_than_forty_characters.m1v";
  // The long name comes first because "a" sorts before "f", and the expected text must follow the
  // order in which the wildcard expands.
  std::vector<std::string> names = {long_name};
  for (int i = 0; i < 200; ++i) {
    char name[16];
    // The zero padding makes name order equal to number order. Without it f10 would sort before f2
    // and the expected reports would be out of step.
    std::snprintf(name, sizeof name, "f%03d.m1v", i);
    names.push_back(name);
  }
  std::string reports;
  std::string rows;
  for (const std::string& name : names) {
    folder.write("many/" + name, no_pictures_stream());
    std::string shown = name;
    // The cast to unsigned char matters because toupper is undefined for negative values other
    // than EOF.
    for (char& c : shown) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    reports += no_pictures_report(shown, 2, "16");
    rows += summary_row(shown, "16", "(720x576)", "0", "", "0");
  }
  // The total is 201 x 16 = 3216 bytes.
  expect_run(run_pictally_binary(folder.path(), "-2 'many/*'"),
             reports + summary_header + rows + summary_totals("3216", "0", "0"), "", 0);
}

#if defined(_WIN32)
TEST(pictally_e2e, the_console_code_page_is_given_back) {
  // The program runs on the test's console, which it switches to UTF-8 while it writes.
  if (GetConsoleOutputCP() == 0 && !AllocConsole()) GTEST_SKIP() << "no console to run on";
  // The starting page must differ from UTF-8, or the check would pass even if nothing were
  // restored.
  ASSERT_TRUE(SetConsoleOutputCP(437));
  ScratchFolder folder;
  folder.write("nopics.m1v", no_pictures_stream());
  // A normal run, a refused switch and a file that cannot be opened end the program in different
  // ways, and the code page has to come back after each.
  for (const char* arguments : {"-1 nopics.m1v", "-4", "missing.m1v"}) {
    SCOPED_TRACE(arguments);
    run_pictally_binary(folder.path(), arguments);
    // The code page belongs to the console and not to the process, so a change left behind would
    // still be visible here after the program has ended.
    EXPECT_EQ(GetConsoleOutputCP(), 437u);
  }
}
#endif

}  // namespace
