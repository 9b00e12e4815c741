// Tests of the file runner with a stand-in for the analysis that writes a known text for each
// file: the texts come out in order, and the workers are as many as allowed.
#include "driver/file_runner.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "stream/output.h"
#include "tests/run_binary.h"

namespace {

// `count` empty regular files in `folder`, which the workers may read ahead.
std::vector<std::string> empty_files(const ScratchFolder& folder, int count) {
  std::vector<std::string> files;
  for (int i = 0; i < count; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "f%03d", i);
    files.push_back(folder.write(name, "").string());
  }
  return files;
}

// The number in a name from empty_files.
std::size_t index_of(const std::string& file) {
  return std::stoul(file.substr(file.size() - 3));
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
    const std::vector<std::string> files = empty_files(folder, test.files);
    std::string expected;
    for (std::size_t i = 0; i < files.size(); ++i) expected += text_of(i, 8);
    begin_output();
    testing::internal::CaptureStdout();
    const RunFigures figures = run_files(
        files,
        [&](const std::string& file) { report_printf("%s", text_of(index_of(file), 8).c_str()); },
        test.threads);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), expected);
    EXPECT_EQ(figures.workers, test.workers);
  }
}

}  // namespace
