// Tests of the file runner with a stand-in for the analysis that writes a known text for each
// file: the texts come out in order, the workers are as many as allowed, and what the files ahead
// hold back stays under its cap.
#include "driver/file_runner.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "report/output.h"
#include "tests/run_binary.h"

namespace {

constexpr std::size_t mib = std::size_t{1} << 20;

// `count` empty regular files in `folder`, which the workers may read ahead.
std::vector<FileArgument> empty_files(const ScratchFolder& folder, int count) {
  std::vector<FileArgument> files;
  for (int i = 0; i < count; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "f%03d", i);
    files.push_back(FileArgument{folder.write(name, "").string()});
  }
  return files;
}

// The number in a name from empty_files.
std::size_t index_of(const FileArgument& file) {
  return std::stoul(file.name.substr(file.name.size() - 3));
}

// The text the stand-in writes for file `index`: its number on a line, padded with dots to
// `bytes`.
std::string text_of(std::size_t index, std::size_t bytes) {
  std::string text = std::to_string(index) + "\n";
  text.resize(bytes, '.');
  return text;
}

TEST(file_runner, workers_are_capped_by_the_files_and_the_limit) {
  struct Case {
    const char* name;
    int threads;
    int files;
    std::size_t workers;  // one thread fewer than asked, one file fewer, at most 64
  };
  const Case cases[] = {
      {"more threads than files", 99999, 3, 2},
      {"more threads than the limit", 99999, 200, 64},
      {"fewer threads than files", 4, 10, 3},
      {"one thread", 1, 5, 0},
      {"one file", 8, 1, 0},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    ScratchFolder folder;
    const std::vector<FileArgument> files = empty_files(folder, test.files);
    std::string expected;
    for (std::size_t i = 0; i < files.size(); ++i) expected += text_of(i, 8);
    Output output;
    testing::internal::CaptureStdout();
    const RunFigures figures = run_files(
        files,
        [&](const FileArgument& file, Capture* capture) {
          Sink sink{output, capture};
          report_printf(sink, "%s", text_of(index_of(file), 8).c_str());
        },
        output, test.threads);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), expected);
    EXPECT_EQ(figures.workers, test.workers);
  }
}

TEST(file_runner, files_ahead_hold_back_at_most_16_mib) {
  struct Case {
    const char* name;
    std::vector<std::size_t> bytes;  // what each file after the first writes
    int captures;                    // how many the first file waits for the workers to make
    std::size_t least_peak;          // what they then hold at least
  };
  const Case cases[] = {
      // Room for exactly 16 files of 1 MiB: the workers stop there, and the first one that
      // comes without a reservation (the first of each worker) may be dropped.
      {"files of 1 MiB each", std::vector<std::size_t>(20, mib), 16, 15 * mib},
      // The file of 17 MiB never fits: it is analysed again and written in its turn.
      {"a file larger than the cap among them", {mib, 17 * mib, mib, 100, mib}, 5, 3 * mib + 100},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    ScratchFolder folder;
    const std::vector<FileArgument> files =
        empty_files(folder, static_cast<int>(test.bytes.size()) + 1);
    const auto bytes_of = [&](std::size_t index) {
      return index == 0 ? std::size_t{10} : test.bytes[index - 1];
    };
    std::string expected;
    for (std::size_t i = 0; i < files.size(); ++i) expected += text_of(i, bytes_of(i));
    // The first file, on this thread, waits until the workers have run as far ahead as they
    // may (or for ten seconds, if they never do).
    std::atomic<int> captured{0};
    Output output;
    testing::internal::CaptureStdout();
    const RunFigures figures = run_files(
        files,
        [&](const FileArgument& file, Capture* capture) {
          const std::size_t index = index_of(file);
          if (index == 0) {
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (captured < test.captures && std::chrono::steady_clock::now() < until) {
              std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
          }
          Sink sink{output, capture};
          report_printf(sink, "%s", text_of(index, bytes_of(index)).c_str());
          if (capture != nullptr) ++captured;
        },
        output, 8);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), expected);
    EXPECT_LE(figures.peak_held, 16 * mib);
    EXPECT_GE(figures.peak_held, test.least_peak);
  }
}

TEST(file_runner, standard_input_is_read_in_its_turn_never_ahead) {
  ScratchFolder folder;
  // Every name is a regular file that a worker could read ahead; those marked as standard input
  // it must leave to this thread.
  std::vector<FileArgument> files = empty_files(folder, 9);
  for (std::size_t i = 1; i < files.size(); i += 2) files[i].standard_input = true;
  std::string expected;
  for (std::size_t i = 0; i < files.size(); ++i) expected += text_of(i, 8);
  std::atomic<int> captured{0};
  std::atomic<int> standard_input_ahead{0};
  Output output;
  testing::internal::CaptureStdout();
  run_files(
      files,
      [&](const FileArgument& file, Capture* capture) {
        const std::size_t index = index_of(file);
        // The first file waits until the workers have taken the other four ahead (or for ten
        // seconds, if they never do).
        if (index == 0) {
          const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
          while (captured < 4 && std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
          }
        }
        Sink sink{output, capture};
        report_printf(sink, "%s", text_of(index, 8).c_str());
        if (capture != nullptr) ++(file.standard_input ? standard_input_ahead : captured);
      },
      output, 8);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), expected);
  EXPECT_EQ(captured, 4);
  EXPECT_EQ(standard_input_ahead, 0);
}

}  // namespace
