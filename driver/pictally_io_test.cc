// End-to-end tests of what lies outside the streams: a report that cannot be written, a read that
// the system fails, and a writer that sends a stream slowly through a pipe.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/expected_reports.h"
#include "tests/run_binary.h"
#include "tests/stream_builder.h"

extern char** environ;

namespace {

const std::filesystem::path testdata = PICTALLY_TESTDATA;

// Runs a shell command in `folder` in which $P names the binary; its standard error is read from
// the file "err", and its exit status is the command's.
RunResult run_shell(const ScratchFolder& folder, const std::string& command) {
  const std::string line = "cd '" + folder.path().string() + "' && P='" PICTALLY_BINARY "' && (" +
                           command + ") 2>err </dev/null";
  const int status = std::system(line.c_str());
  RunResult result;
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.err = read_file(folder.path() / "err");
  return result;
}

TEST(pictally_io, a_report_that_cannot_be_written_fails_at_once) {
  ScratchFolder folder;
  folder.write("gops.m1v", gops_stream());
  folder.write("twelve.m1v", twelve_stream());
  struct Case {
    const char* command;
    const char* message;
  };
  // Letters fail at the first flush, a level-1 table at the end of its file; the second file is
  // never analysed, so its premature end is never reported.
  for (const Case& c : {
           Case{"$P -3 gops.m1v twelve.m1v >/dev/full", "No space left on device"},
           Case{"$P -1 gops.m1v twelve.m1v >/dev/full", "No space left on device"},
           Case{"$P -2 gops.m1v twelve.m1v >&-", "Bad file descriptor"},
           // The formats for scripts fail when their file's lines are flushed before its
           // premature end is said, which is then not said.
           Case{"$P --json -3 gops.m1v twelve.m1v >/dev/full", "No space left on device"},
           Case{"$P --csv -3 gops.m1v twelve.m1v >/dev/full", "No space left on device"},
           Case{"$P --pictures gops.m1v twelve.m1v >/dev/full", "No space left on device"},
       }) {
    SCOPED_TRACE(c.command);
    const RunResult result = run_shell(folder, c.command);
    EXPECT_EQ(result.err, std::string("Error: Cannot write the report: ") + c.message + ".\n");
    EXPECT_EQ(result.status, 1);
  }
}

TEST(pictally_io, a_closed_pipe_ends_the_run_quietly) {
  ScratchFolder folder;
  // 100,000 letters: more than a pipe holds, so pictally is still writing when head has gone.
  Bytes stream;
  add_sequence_header(stream, 64, 64);
  for (int i = 0; i < 100000; ++i) add_picture(stream, 1 + i % 3, 6);
  folder.write("many.m1v", as_string(stream));
  const RunResult result = run_shell(folder, "{ $P -2 many.m1v; echo $? >status; } | head -c 1");
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(read_file(folder.path() / "status"), "141\n");  // 128 + SIGPIPE
}

TEST(pictally_io, a_dash_without_standard_input_cannot_be_opened_whatever_else_is_open) {
  // With descriptor 0 closed, the files that the workers open ahead take that number in turn:
  // "-" must not read one of them. Each run has its chances of meeting one open; twenty runs
  // meet one all but surely.
  ScratchFolder folder;
  // The level-1 row of a GOP stream named G000.M1V to G099.M1V.
  const auto row = [](int i) {
    char name[16];
    std::snprintf(name, sizeof name, "G%03d.M1V", i);
    return name + spaces(21) + "(176x144)" + spaces(17) + "IPB\n";
  };
  std::string expected = level1_header + row(0);
  for (int i = 0; i < 100; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "g%03d.m1v", i);
    folder.write(name, gops_stream());
    expected += row(i);
  }
  for (int run = 0; run < 20; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    const RunResult result = run_shell(folder, "$P --threads=8 -1 g000.m1v - 'g*.m1v' <&- >out");
    EXPECT_EQ(read_file(folder.path() / "out"), expected);
    EXPECT_EQ(result.err, "Error: Cannot open file -.\n");
    EXPECT_EQ(result.status, 1);
  }
}

#if defined(__linux__)
TEST(pictally_io, a_failed_read_is_reported_as_such) {
  ScratchFolder folder;
  // Offset 0 of a process's own memory is never mapped: its first read fails with EIO.
  const RunResult result = run_shell(folder, "$P -2 /proc/self/mem >out");
  EXPECT_EQ(read_file(folder.path() / "out"), "");
  EXPECT_EQ(result.err, "Error: Cannot read /proc/self/mem: Input/output error.\n");
  EXPECT_EQ(result.status, 1);
}

TEST(pictally_io, a_file_whose_size_reads_as_0_is_read_to_its_end) {
  // A process's /proc/PID/cmdline holds its arguments, each ended by a 0 byte, and its size reads
  // as 0. Split at its 0 bytes, a stream of 3,000 pictures (over 256 KiB) becomes the arguments
  // of a shell that sleeps, so its cmdline is "sh", "-c", "sleep 30", the stream and a last 0.
  Bytes stream = pictures_stream(352, 240, std::string(3000, 'I'));
  add_sequence_end(stream);
  ASSERT_GT(stream.size(), 256u << 10);
  std::vector<std::string> pieces = {"sh", "-c", "sleep 30", ""};
  for (unsigned char byte : stream) {
    if (byte == 0) {
      pieces.emplace_back();
    } else {
      pieces.back() += static_cast<char>(byte);
    }
  }
  std::vector<char*> argv;
  for (std::string& piece : pieces) argv.push_back(piece.data());
  argv.push_back(nullptr);
  // In a process group of its own, with no hold on the test's output, so that it and its sleep
  // end together at the end of the test.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  for (int fd = 0; fd <= 2; ++fd) {
    posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
  }
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attributes, 0);
  pid_t child = 0;
  const int spawned = posix_spawn(&child, "/bin/sh", &actions, &attributes, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  ASSERT_EQ(spawned, 0);

  // The same bytes in a regular file named alike give the report it must give.
  ScratchFolder folder;
  const std::string cmdline = "/proc/" + std::to_string(child) + "/cmdline";
  const std::string bytes = "sh" + std::string(1, '\0') + "-c" + std::string(1, '\0') + "sleep 30" +
                            std::string(1, '\0') + as_string(stream) + std::string(1, '\0');
  folder.write("file/cmdline", bytes);
  const RunResult from_proc = run_shell(folder, "$P -2 " + cmdline + " >out");
  const std::string proc_out = read_file(folder.path() / "out");
  const RunResult from_file = run_shell(folder, "$P -2 file/cmdline >out");
  kill(-child, SIGKILL);
  waitpid(child, nullptr, 0);
  EXPECT_EQ(proc_out, read_file(folder.path() / "out"));
  EXPECT_NE(proc_out.find("Total Frames  : 3000\n"), std::string::npos);
  EXPECT_EQ(from_proc.err, from_file.err);
  EXPECT_EQ(from_proc.status, 0);
}
#endif

// A writer sends the head of a stream and then waits until pictally's output holds `wanted`
// (at most 10 s), then sends the rest. Returns whether it saw it in time, and the whole run.
struct SlowRun {
  bool arrived = false;
  std::string out;
  RunResult result;
};
SlowRun run_with_slow_writer(const std::string& level, const Bytes& head, const Bytes& rest,
                             const std::string& wanted) {
  ScratchFolder folder;
  folder.write("head.bin", as_string(head));
  folder.write("rest.bin", as_string(rest));
  folder.write("wanted", wanted);
  SlowRun run;
  run.result =
      run_shell(folder,
                "{ cat head.bin; i=0; while [ $i -lt 1000 ] && ! grep -qF -f wanted out; do "
                "sleep 0.01; i=$((i+1)); done; grep -qF -f wanted out && echo yes >arrived; "
                "cat rest.bin 2>/dev/null; } | $P " +
                    level + " /dev/stdin >out");
  run.arrived = read_file(folder.path() / "arrived") == "yes\n";
  run.out = read_file(folder.path() / "out");
  return run;
}

TEST(pictally_io, letters_and_the_level_1_answer_do_not_wait_for_a_pipe_to_close) {
  Bytes head = pictures_stream(352, 240, "IPBBP");
  Bytes rest;
  add_picture(rest, 3, 100);
  add_sequence_end(rest);
  const SlowRun letters = run_with_slow_writer("-2", head, rest, "IPBBP");
  EXPECT_TRUE(letters.arrived);
  EXPECT_EQ(letters.result.err, "");
  EXPECT_EQ(letters.out.substr(0, report_header("STDIN", "(352x240)").size() + 6),
            report_header("STDIN", "(352x240)") + "IPBBPB");

  // Level 1 knows after the first P and B pictures, and ends without the rest.
  const SlowRun types = run_with_slow_writer("-1", pictures_stream(352, 240, "IPB"), rest, "IPB");
  EXPECT_TRUE(types.arrived);
  EXPECT_EQ(types.out, level1_header + "STDIN" + spaces(24) + "(352x240)" + spaces(17) + "IPB\n");
}

TEST(pictally_io, a_slow_pipe_of_a_container_is_read_until_its_kind_is_told) {
  // A first read of three bytes, or of fewer than five packets, and the rest half a second
  // later: the report is that on the extraction, named as standard input is.
  struct Case {
    const char* file;
    int first_read;
    const char* level;
  };
  const Case cases[] = {
      {"dvd.vob", 3, "-1"}, {"dvd.ts", 3, "-1"}, {"dvd.ts", 500, "-3"}, {"dvd.vob", 500, "-3"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " " + std::to_string(c.first_read));
    const ScratchFolder folder;
    folder.write(c.file, read_file(testdata / "containers" / c.file));
    folder.write("extracted/stdin", read_file(testdata / "containers" / "dvd.m2v"));
    const std::string head = std::to_string(c.first_read);
    const RunResult expected =
        run_pictally_binary(folder.path(), std::string(c.level) + " extracted/stdin");
    expect_run(run_pictally_binary(folder.path(), std::string("--demux ") + c.level + " /dev/stdin",
                                   false,
                                   "(head -c " + head + " " + c.file + "; sleep 0.5; tail -c +" +
                                       std::to_string(c.first_read + 1) + " " + c.file + ") | "),
               expected.out, expected.err, expected.status);
  }
}

}  // namespace
