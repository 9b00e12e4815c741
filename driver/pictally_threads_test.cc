// End-to-end tests of the scan spread over threads: large files give, in every format, what one
// thread gives, byte for byte, standard output and standard error merged.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <random>
#include <string>

#include "tests/expected_reports.h"
#include "tests/run_binary.h"
#include "tests/stream_builder.h"

namespace {

// About 9 MiB: GOPs of 15 pictures of 1,500 to 4,500 bytes, some of all eight coding types, a
// second sequence header now and then; `end_at` pictures in, a sequence-end code, and more
// pictures after it that the scan never meets. Every temporal_reference is 64: each GOP gets a
// temporal_reference note, past the 100 a file holds.
std::string large_stream(int pictures, int end_at) {
  std::mt19937 random(2026);
  Bytes stream;
  add_sequence_header(stream, 352, 288);
  for (int i = 0; i < pictures; ++i) {
    if (i == end_at) add_sequence_end(stream);
    if (i % 15 == 0) {
      if (i % 150 == 0) add_sequence_header(stream, 352, 288);
      add_gop_header(stream);
    }
    const int type = i % 15 == 0           ? 1
                     : random() % 100 == 0 ? static_cast<int>(random() % 8)
                     : i % 3 == 0          ? 2
                                           : 3;
    add_picture(stream, type, 1500 + static_cast<int>(random() % 3000));
  }
  return as_string(stream);
}

// About 9 MiB of MPEG-2 as a DVD holds it: interlaced, top field first, GOPs of 12 (I B B P ...)
// with time codes, some of them closed; a pair of field pictures now and then, a repeated field
// now and then, and a second sequence header at every tenth GOP. No end code.
std::string large_mpeg2_stream(int pictures) {
  std::mt19937 random(1818);
  Bytes stream;
  add_mpeg2_sequence(stream, 720, 576, 3, 3, false);
  for (int i = 0; i < pictures; ++i) {
    if (i % 12 == 0) {
      if (i % 120 == 0 && i != 0) add_mpeg2_sequence(stream, 720, 576, 3, 3, false);
      add_timed_gop(stream, false, 0, i / 1500, i / 25 % 60, i % 25, random() % 4 == 0, false);
    }
    // In bitstream order I P B B P B B ...: temporal_reference 0 3 1 2 6 4 5 ...
    const int k = i % 12;
    const int type = k == 0 ? 1 : k % 3 == 1 ? 2 : 3;
    const int reference = k == 0 ? 0 : k % 3 == 1 ? k + 2 : k - 1;
    const int size = 1500 + static_cast<int>(random() % 3000);
    if (random() % 20 == 0) {
      add_coded_picture(stream, type, reference, {1, false, false, false}, size / 2);
      add_coded_picture(stream, type == 1 ? 2 : type, reference, {2, false, false, false}, size / 2);
    } else {
      add_coded_picture(stream, type, reference, {3, true, random() % 10 == 0, false}, size);
    }
  }
  return as_string(stream);
}

// Runs `options` and `files` with one thread and then with each of `threads`, standard output
// and standard error merged, and expects the same bytes and status every time.
void expect_as_one_thread(const ScratchFolder& folder, const std::string& options,
                          const std::string& files, std::initializer_list<const char*> threads) {
  SCOPED_TRACE(options);
  const RunResult one = run_pictally_binary(folder.path(), "--threads=1 " + options + files, true);
  ASSERT_NE(one.out, "");
  for (const char* count : threads) {
    SCOPED_TRACE(count);
    expect_run(run_pictally_binary(folder.path(), count + options + files, true), one.out, "",
               one.status);
  }
}

TEST(pictally_threads, large_files_read_by_threads_as_by_one) {
  ScratchFolder folder;
  folder.write("ends.m1v", large_stream(3500, 3000));
  folder.write("cut.m1v", large_stream(3000, -1));
  folder.write("small.m1v", twelve_stream());
  folder.write("dvd.m2v", large_mpeg2_stream(3000));
  for (const char* options : {"-2", "-3", "-1", "--json", "--csv", "--pictures", "--gops", "--info",
                              "--svg", "--check", "--json --check"}) {
    // Far more threads than a scan is given, or than an int holds: the scan's most.
    expect_as_one_thread(
        folder, options, " ends.m1v small.m1v missing.m1v cut.m1v dvd.m2v",
        {"--threads=2 ", "--threads=7 ", "", "--threads=999999999 ", "--threads=99999999999 "});
  }
}

TEST(pictally_threads, many_files_analysed_side_by_side_come_out_in_order) {
  ScratchFolder folder;
  // Forty small files of five kinds, in name order: reports, premature ends, streams without
  // pictures, files that are not video and empty ones, errors and reports interleaved.
  const std::string kinds[] = {gops_stream(), twelve_stream(), no_pictures_stream(), "junk", ""};
  for (int i = 0; i < 40; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "f%02d.m1v", i);
    folder.write(name, kinds[(i * 7) % 5]);
  }
  folder.write("large.m1v", large_stream(3000, -1));
  for (const char* options : {"-1", "-2", "-3", "--json", "--csv --demux", "--check"}) {
    expect_as_one_thread(folder, options, " 'f0*.m1v' large.m1v 'f[!0]*' 'f*.m1v' missing.m1v",
                         {"--threads=2 ", "--threads=5 ", "", "--threads=999999999 "});
  }
}

TEST(pictally_threads, an_error_note_of_a_file_ahead_of_its_turn_sets_the_status) {
  ScratchFolder folder;
  // Nine sound streams, then one whose sequence error code, at 312 after a 12-byte sequence
  // header and three pictures of 100 bytes, is an error note of picture 2: with threads, a
  // worker analyses it ahead of its turn.
  std::string expected;
  for (int i = 0; i < 9; ++i) {
    folder.write("g0" + std::to_string(i) + ".m1v", gops_stream());
    expected += "G0" + std::to_string(i) + ".M1V: sound\n";
  }
  Bytes damaged = pictures_stream(352, 240, "IPB");
  add_start_code(damaged, 0xB4);
  add_sequence_end(damaged);
  folder.write("g09.m1v", as_string(damaged));
  expected += "G09.M1V: picture 2, offset 312: sequence error code\nG09.M1V: 1 error\n";
  for (const char* threads : {"--threads=1", "--threads=4", "--threads=8"}) {
    SCOPED_TRACE(threads);
    expect_run(run_pictally_binary(folder.path(), std::string(threads) + " --check 'g*.m1v'"),
               expected, "", 1);
  }
}

TEST(pictally_threads, more_threads_than_files_run_as_one_thread_runs) {
  ScratchFolder folder;
  folder.write("mandel.m1v", read_file(std::filesystem::path(PICTALLY_TESTDATA) / "mandel.m1v"));
  folder.write("mpeg2.m2v", read_file(std::filesystem::path(PICTALLY_TESTDATA) / "mpeg2.m2v"));
  const RunResult one = run_pictally_binary(folder.path(), "--threads=1 -2 mandel.m1v mpeg2.m2v");
  ASSERT_NE(one.out, "");
  expect_run(run_pictally_binary(folder.path(), "--threads=99999 -2 mandel.m1v mpeg2.m2v"), one.out,
             one.err, one.status);
}

TEST(pictally_threads, a_bad_thread_count_is_a_usage_error) {
  ScratchFolder folder;
  for (const char* count : {"0", "", "x", "-1", "2.5"}) {
    SCOPED_TRACE(count);
    expect_run(run_pictally_binary(folder.path(), std::string("--threads=") + count + " a.m1v"), "",
               "Error: --threads needs a whole number from 1 up.\n" + usage_text, 2);
  }
}

}  // namespace
