// End-to-end tests on hostile input: files that cannot be read as they should, odd names, a file
// past 4 GiB and a folder of 10,000 files. Each bad input gets its message and the run goes on.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/expected_reports.h"
#include "tests/run_binary.h"
#include "tests/stream_builder.h"

namespace {

TEST(pictally_hostile, inputs_that_are_not_plain_files) {
  ScratchFolder folder;
  folder.write("gops.m1v", gops_stream());
  folder.write("empty.m1v", "");
  std::filesystem::create_directory(folder.path() / "folder.m1v");
  std::filesystem::create_symlink(folder.path() / "missing.m1v", folder.path() / "dangling.m1v");
  ASSERT_EQ(::mkfifo((folder.path() / "fifo.m1v").c_str(), 0600), 0);
  // The FIFO is written by a command started ahead of pictally; standard input comes from a pipe.
  expect_run(
      run_pictally_binary(folder.path(), "-2 dangling.m1v folder.m1v empty.m1v fifo.m1v /dev/stdin",
                          false, "(cat gops.m1v > fifo.m1v &); cat gops.m1v | "),
      gops_level2("FIFO.M1V") + gops_level2("STDIN") + summary_header +
          summary_row("FIFO.M1V", "1148", "(176x144)", "22", "IPB", "1457") +
          summary_row("STDIN", "1148", "(176x144)", "22", "IPB", "1457") +
          summary_totals("2296", "3345408", "1457"),
      "Error: Cannot open file dangling.m1v.\n"
      "Error: Cannot open file folder.m1v.\n"
      "Error: empty.m1v is not a valid MPEG video stream.\n",
      1);
}

TEST(pictally_hostile, odd_names) {
  ScratchFolder folder;
  const std::string names[] = {"my clip.m1v", "caf\xC3\xA9.m1v", "\xFF\xFE.m1v", "-clip.m1v"};
  for (const std::string& name : names) folder.write(name, no_pictures_stream());
  // A path of 4,000 characters: twenty folders of 195 characters and a file name.
  std::string long_path;
  for (int i = 0; i < 20; ++i) long_path += std::string(194, static_cast<char>('a' + i)) + "/";
  long_path += std::string(4000 - long_path.size() - 4, 'z') + ".m1v";
  ASSERT_EQ(long_path.size(), 4000u);
  folder.write(long_path, no_pictures_stream());
  const std::string long_name = std::string(4000 - 20 * 195 - 4, 'Z') + ".M1V";

  std::string arguments = "-3";
  for (const std::string& name : names) arguments += " '" + name + "'";
  arguments += " " + long_path;
  const auto row = [](const std::string& name) {
    return summary_row(name, "16", "(720x576)", "0", "", "0");
  };
  expect_run(
      run_pictally_binary(folder.path(), arguments),
      no_pictures_report("MY CLIP.M1V", 3, "16") + no_pictures_report("CAF\xC3\xA9.M1V", 3, "16") +
          no_pictures_report("\xFF\xFE.M1V", 3, "16") + no_pictures_report("-CLIP.M1V", 3, "16") +
          no_pictures_report(long_name, 3, "16") + summary_header + row("MY CLIP.M1V") +
          row("CAF\xC3\xA9.M1V") + row("\xFF\xFE.M1V") + row("-CLIP.M1V") +
          row(long_name) +  // a name longer than its column: one space follows it
          summary_totals("80", "0", "0"),
      "", 0);
}

// True when the folder's file system stores a hole without allocating it.
bool makes_sparse_files(const std::filesystem::path& folder) {
  const std::filesystem::path probe = folder / "probe";
  {
    std::ofstream out(probe, std::ios::binary);
    out.seekp(64 << 20);
    out.put('x');
  }
  struct stat status {};
  const bool sparse = ::stat(probe.c_str(), &status) == 0 && status.st_blocks * 512 < (1 << 20);
  std::filesystem::remove(probe);
  return sparse;
}

// Writes each piece of a stream and then a hole of zeros of its size, which a sparse file
// stores without allocating it.
void write_with_holes(const std::filesystem::path& path,
                      const std::vector<std::pair<Bytes, std::streamoff>>& pieces) {
  std::ofstream out(path, std::ios::binary);
  for (const auto& [bytes, hole] : pieces) {
    out << as_string(bytes);
    out.seekp(hole, std::ios::cur);
  }
}

TEST(pictally_hostile, file_past_4_gib) {
  ScratchFolder folder;
  if (!makes_sparse_files(folder.path())) {
    GTEST_SKIP() << "the file system of " << folder.path() << " cannot make sparse files";
  }
  // 4095x4095: an I picture of 100 bytes, a hole of 4 GiB of zeros, 200 P pictures of 100 bytes,
  // a sequence-end code: 12 + 100 + 4294967296 + 20000 + 4 = 4294987412 bytes.
  Bytes head;
  add_sequence_header(head, 4095, 4095);
  add_picture(head, 1, 100);
  Bytes tail;
  for (int i = 0; i < 200; ++i) add_picture(tail, 2, 100);
  add_sequence_end(tail);
  write_with_holes(folder.path() / "big.m1v", {{head, std::streamoff{1} << 32}, {tail, 0}});
  ASSERT_EQ(std::filesystem::file_size(folder.path() / "big.m1v"), 4294987412u);
  // One picture is 4095 x 4095 x 3 = 50307075 raw bytes. The I picture runs on through the hole
  // to just after the first P picture's code: 96 + 4294967296 + 4 bytes. The P pictures have 100
  // each, the last 96 and the end code.
  const std::string letters = "I" + std::string(63, 'P') + "\n" + std::string(64, 'P') + "\n" +
                              std::string(64, 'P') + "\n" + std::string(9, 'P');
  expect_run(run_pictally_binary(folder.path(), "big.m1v"),
             report_header("BIG.M1V", "(4095x4095)") + letters +
                 "\n\nRecursive frame type sequence : None found.\n\n"
                 "# of I Frames : 1\n"
                 "Average Size  : 4294967396 Bytes\n"
                 "Compression   : 50307075:4294967396  or\n"
                 "                0 to 1\n\n"
                 "# of P Frames : 200\n"
                 "Average Size  : 100 Bytes\n"
                 "Compression   : 10061415000:20000  or\n"
                 "                503070 to 1\n\n"
                 "Total Frames        : 201\n"
                 "Overall Avg Size    : 21368096 Bytes\n"
                 "Overall Compression : 10111722075:4294987412  or\n"
                 "                      2 to 1\n\n",
             "", 0);
}

TEST(pictally_hostile, pictures_past_512_mib_keep_their_sizes_in_the_chart) {
  ScratchFolder folder;
  if (!makes_sparse_files(folder.path())) {
    GTEST_SKIP() << "the file system of " << folder.path() << " cannot make sparse files";
  }
  // An I picture of 100 bytes and a hole that make it 2^29 - 1 = 536870911 bytes, a picture of
  // coding type 7 of 100 bytes and a hole of 2^29 (536871012 bytes), a B picture of 100 bytes and
  // a sequence-end code.
  Bytes first;
  add_sequence_header(first, 352, 288);
  add_picture(first, 1, 100);
  Bytes second;
  add_picture(second, 7, 100);
  Bytes last;
  add_picture(last, 3, 100);
  add_sequence_end(last);
  write_with_holes(
      folder.path() / "holes.m1v",
      {{first, (std::streamoff{1} << 29) - 1 - 100}, {second, std::streamoff{1} << 29}, {last, 0}});
  ASSERT_EQ(std::filesystem::file_size(folder.path() / "holes.m1v"),
            12u + 536870911 + 536871012 + 100 + 4);
  const RunResult chart = run_pictally_binary(folder.path(), "--svg holes.m1v");
  EXPECT_EQ(chart.err, "");
  EXPECT_EQ(chart.status, 0);
  std::string bars;
  for (std::size_t at = chart.out.find("<rect class=\"picture\""); at != std::string::npos;
       at = chart.out.find("<rect class=\"picture\"", at + 1)) {
    bars += chart.out.substr(at, chart.out.find(" x=", at) - at) + "\n";
  }
  EXPECT_EQ(bars,
            "<rect class=\"picture\" data-type=\"I\" data-bytes=\"536870911\"\n"
            "<rect class=\"picture\" data-type=\"?\" data-bytes=\"536871012\"\n"
            "<rect class=\"picture\" data-type=\"B\" data-bytes=\"100\"\n");
  EXPECT_NE(chart.out.find(">D and ?: 1 pictures, average 536871012 bytes</text>"),
            std::string::npos);
}

TEST(pictally_hostile, folder_of_ten_thousand_files) {
  ScratchFolder folder;
  // File i holds 1 + i % 7 I pictures of 100 bytes at 64x64 and an end code: 16 + 100 n bytes and
  // 12288 n raw bytes, so the ratios differ and the table has something to order.
  long long expected_bytes = 0;
  long long expected_raw = 0;
  std::map<std::string, long long> expected_sizes;
  for (int i = 0; i < 10000; ++i) {
    const int pictures = 1 + i % 7;
    Bytes stream = pictures_stream(64, 64, std::string(static_cast<std::size_t>(pictures), 'I'));
    add_sequence_end(stream);
    char name[32];
    std::snprintf(name, sizeof name, "C%05d.M1V", i);
    folder.write(std::string("many/") + name, as_string(stream));
    expected_sizes[name] = 16 + 100 * pictures;
    expected_bytes += 16 + 100 * pictures;
    expected_raw += 12288LL * pictures;
  }
  const RunResult result = run_pictally_binary(folder.path(), "-2 'many/*.m1v'");
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.status, 0);

  // The table: every file once, with its size, ordered by ratio; the totals are the sums.
  const std::size_t table = result.out.find("--------        --------");
  ASSERT_NE(table, std::string::npos);
  std::istringstream lines(result.out.substr(table));
  std::string line;
  std::getline(lines, line);
  std::map<std::string, long long> sizes;
  long long previous_ratio = 1LL << 62;
  long long sum = 0;
  while (std::getline(lines, line) && line[0] != '-') {
    std::istringstream fields(line);
    std::string name, resolution, types;
    long long size = 0, frames = 0, ratio = 0;
    fields >> name >> size >> resolution >> frames >> types >> ratio;
    EXPECT_TRUE(sizes.emplace(name, size).second) << name;
    EXPECT_LE(ratio, previous_ratio);
    previous_ratio = ratio;
    sum += size;
  }
  EXPECT_EQ(sizes, expected_sizes);
  EXPECT_EQ(sum, expected_bytes);
  std::getline(lines, line);
  EXPECT_EQ(line, "Total Filesizes: " + std::to_string(expected_bytes) + "   Total Compression: " +
                      std::to_string(expected_raw) + ":" + std::to_string(expected_bytes) + "  or");
}

TEST(pictally_hostile, threads_the_system_will_not_start_are_done_without) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the sanitizers reserve more address space than the limit leaves";
#endif
  ScratchFolder folder;
  for (int i = 0; i < 70; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "f%02d.m1v", i);
    folder.write(name, i % 3 == 0 ? gops_stream() : twelve_stream());
  }
  const RunResult one = run_pictally_binary(folder.path(), "--threads=1 -2 'f*.m1v'");
  ASSERT_NE(one.out, "");
  // 100,000 KiB of address space holds the program and about ten thread stacks of 8 MiB, not 63.
  expect_run(run_pictally_binary(folder.path(), "--threads=64 -2 'f*.m1v'", false,
                                 "ulimit -s 8192; ulimit -v 100000; "),
             one.out, one.err, one.status);
}

TEST(pictally_hostile, a_name_that_a_wildcard_found_is_never_the_switch) {
  ScratchFolder folder;
  for (const char* name : {"-1.m1v", "-x.m1v", "ok.m1v"}) folder.write(name, no_pictures_stream());
  const auto rows = [](std::vector<std::string> names) {
    std::string text = summary_header;
    for (const std::string& name : names)
      text += summary_row(name, "16", "(720x576)", "0", "", "0");
    const std::string bytes = std::to_string(16 * names.size());
    return text + summary_totals(bytes, "0", "0");
  };
  expect_run(run_pictally_binary(folder.path(), "'*.m1v'"),
             no_pictures_report("-1.M1V", 3, "16") + no_pictures_report("-X.M1V", 3, "16") +
                 no_pictures_report("OK.M1V", 3, "16") + rows({"-1.M1V", "-X.M1V", "OK.M1V"}),
             "", 0);
  // A typed switch stays the switch when a pattern before it matched nothing.
  expect_run(run_pictally_binary(folder.path(), "'none*' -2 ok.m1v"),
             no_pictures_report("OK.M1V", 2, "16"), "", 0);
}

TEST(pictally_hostile, control_characters_in_names_print_as_question_marks) {
  ScratchFolder folder;
  folder.write("a\x1B[2Jb.m1v", no_pictures_stream());
  folder.write("twelve.m1v", twelve_stream());
  const std::string escape_name = "\"$(printf 'a\\033[2Jb.m1v')\"";
  // A name cannot forge a second error line, nor clear the screen.
  expect_run(run_pictally_binary(folder.path(),
                                 "-1 \"$(printf 'missing\\nError: fake.m1v')\" " + escape_name),
             level1_header + "A?[2JB.M1V" + spaces(19) + "(720x576)" + spaces(17) + "\n",
             "Error: Cannot open file missing?Error: fake.m1v.\n", 1);
  expect_run(run_pictally_binary(folder.path(), "-2 " + escape_name + " \"$(printf '\\177')\""),
             no_pictures_report("A?[2JB.M1V", 2, "16"), "Error: Cannot open file ?.\n", 1);
  expect_run(run_pictally_binary(folder.path(), "-2 " + escape_name + " twelve.m1v"),
             no_pictures_report("A?[2JB.M1V", 2, "16") + twelve_level2("TWELVE.M1V") +
                 summary_header +
                 summary_row("TWELVE.M1V", "1212", "(352x240)", "12", "IPB", "2509") +
                 summary_row("A?[2JB.M1V", "16", "(720x576)", "0", "", "0") +
                 summary_totals("1228", "3041280", "2476"),
             "Error: Premature EOF in TWELVE.M1V.\n", 1);
}

TEST(pictally_hostile, a_field_as_wide_as_its_column_is_followed_by_a_space) {
  ScratchFolder folder;
  const std::string name29 = "abcdefghijklmnopqrstuvwxy.m1v";  // 29 characters
  const std::string name17 = "abcdefghijklm.m1v";              // 17 characters
  folder.write(name29, no_pictures_stream());
  folder.write(name17, no_pictures_stream());
  folder.write("short.m1v", no_pictures_stream());
  expect_run(run_pictally_binary(folder.path(), "-1 " + name29 + " short.m1v"),
             level1_header + "ABCDEFGHIJKLMNOPQRSTUVWXY.M1V (720x576)" + spaces(17) + "\n" +
                 "SHORT.M1V" + spaces(20) + "(720x576)" + spaces(17) + "\n",
             "", 0);
  expect_run(run_pictally_binary(folder.path(), "-2 " + name17 + " short.m1v"),
             no_pictures_report("ABCDEFGHIJKLM.M1V", 2, "16") +
                 no_pictures_report("SHORT.M1V", 2, "16") + summary_header +
                 "ABCDEFGHIJKLM.M1V 16" + spaces(8) + "(720x576)" + spaces(5) + "0" + spaces(7) +
                 spaces(10) + "0\n" + "SHORT.M1V" + spaces(8) + "16" + spaces(8) + "(720x576)" +
                 spaces(5) + "0" + spaces(7) + spaces(10) + "0\n" + summary_totals("32", "0", "0"),
             "", 0);
}

TEST(pictally_hostile, odd_names_in_the_formats_for_scripts) {
  ScratchFolder folder;
  // A quote, a line end, a byte that is not UTF-8 and an escape character in one name.
  const std::string name = "say \"hi\"\n\xFF\x1B.m1v";
  folder.write(name, no_pictures_stream());
  const std::string argument = "\"$(printf 'say \\042hi\\042\\n\\377\\033.m1v')\"";
  const std::string fffd = "\xEF\xBF\xBD";
  expect_run(run_pictally_binary(folder.path(), "--csv " + argument),
             csv_header + "\"say \"\"hi\"\"\n" + fffd + "\x1B.m1v\",\"SAY \"\"HI\"\"\n" + fffd +
                 "\x1B.M1V\",16,720,576,30000/1001,,0,0,0,0,0,0,0,0,,false,,0,0,,,,1.25,,,,,,0,0\n",
             "", 0);
  const RunResult json = run_pictally_binary(folder.path(), "--json -1 " + argument);
  const std::string start = "{\"file\": \"say \\\"hi\\\"\\n" + fffd +
                            "\\u001b.m1v\", \"name\": \"SAY \\\"HI\\\"\\n" + fffd +
                            "\\u001b.M1V\", \"level\": 1,";
  EXPECT_EQ(json.out.substr(0, start.size()), start);
  EXPECT_EQ(json.status, 0);
}

}  // namespace
