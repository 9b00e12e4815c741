// End-to-end tests of --demux with threads: large transport, program and system streams, whole and
// damaged, give in every format what one thread gives, byte for byte, standard output and
// standard error merged.
#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <string>

#include "tests/expected_reports.h"
#include "tests/run_binary.h"

namespace {

// An encoder-made container file of testdata/ written `times` times back to back, over the size
// from which threads read it: each copy begins its counters, tables, clock and stamps again.
std::string repeated(const char* name, int times) {
  const std::string once =
      read_file(std::filesystem::path(PICTALLY_TESTDATA) / "containers" / name);
  std::string file;
  for (int i = 0; i < times; ++i) file += once;
  return file;
}

// The file with every sequence-end code but the last made a user-data code, so that the scan of
// copies written back to back goes on past the first.
std::string with_one_end_code(std::string file) {
  const std::string end_code("\x00\x00\x01\xB7", 4);
  const std::size_t last = file.rfind(end_code);
  for (std::size_t at = file.find(end_code); at != std::string::npos && at < last;
       at = file.find(end_code, at + 4)) {
    file[at + 3] = static_cast<char>(0xB2);
  }
  return file;
}

// Runs `options` and `files` with one thread and then with each of `threads`, and expects the
// same bytes and status every time.
void expect_as_one_thread(const ScratchFolder& folder, const std::string& options,
                          const std::string& files, std::initializer_list<const char*> threads) {
  SCOPED_TRACE(options);
  const RunResult one =
      run_pictally_binary(folder.path(), "--threads=1 --demux " + options + files, true);
  ASSERT_NE(one.out, "");
  for (const char* count : threads) {
    SCOPED_TRACE(count);
    expect_run(run_pictally_binary(folder.path(), count + ("--demux " + options) + files, true),
               one.out, "", one.status);
  }
}

TEST(pictally_demux_threads, large_transport_streams_read_by_threads_as_by_one) {
  ScratchFolder folder;
  folder.write("mpeg2.ts", repeated("mpeg2.ts", 80));
  // 192-byte packets; a packet dropped, a sync byte wrong, a payload cut short by a packet of
  // another PID put in its place and the file cut inside a packet.
  std::string damaged = repeated("bars.m2ts", 170);
  damaged.erase(3'000'000, 192);
  damaged[5'000'004] = 0x00;
  damaged.replace(6'000'000, 192, damaged.substr(0, 192));
  damaged.resize(damaged.size() - 100);
  folder.write("damaged.m2ts", damaged);
  folder.write("dvd.ts", repeated("dvd.ts", 45));
  for (const char* options : {"-2", "-3", "--json", "--csv", "--pictures", "--gops", "--info",
                              "--svg", "--check", "--json --check", "--profile=dvd"}) {
    expect_as_one_thread(folder, options, " mpeg2.ts damaged.m2ts dvd.ts",
                         {"--threads=2 ", "--threads=7 ", ""});
  }
}

TEST(pictally_demux_threads, large_program_and_system_streams_read_by_threads_as_by_one) {
  ScratchFolder folder;
  folder.write("dvd.vob", repeated("dvd.vob", 50));
  folder.write("bars.mpg", with_one_end_code(repeated("bars.mpg", 160)));
  // A program end code between two copies, stray bytes, a pack start code inside a packet's
  // payload, a length damaged and the file cut inside a pack.
  std::string damaged = repeated("pal_dvd.vob", 50) + std::string("\x00\x00\x01\xB9", 4) +
                        repeated("pal_dvd.vob", 50);
  damaged.insert(2'000'000, "\x00\x47\x00");
  damaged.replace(3'000'100, 5, std::string("\x00\x00\x01\xBA\x44", 5));
  damaged[7'000'004] = static_cast<char>(damaged[7'000'004] ^ 0x02);
  damaged.resize(damaged.size() - 1000);
  folder.write("damaged.vob", damaged);
  for (const char* options : {"-2", "-3", "--json", "--csv", "--pictures", "--gops", "--info",
                              "--svg", "--check", "--json --check", "--profile=dvd"}) {
    expect_as_one_thread(folder, options, " dvd.vob bars.mpg damaged.vob",
                         {"--threads=2 ", "--threads=7 ", ""});
  }
}

}  // namespace
