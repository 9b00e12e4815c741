// Replays the fuzzer's seeds and every input kept from its findings through its entry point, in the
// ordinary test build: what once failed under the sanitizers stays a test.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/run_binary.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

std::vector<std::filesystem::path> inputs_in(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.is_regular_file() && entry.path().filename() != "README.md") {
      files.push_back(entry.path());
    }
  }
  return files;
}

TEST(fuzz_regressions, every_seed_and_kept_finding_runs_clean) {
  std::vector<std::filesystem::path> files = inputs_in(PICTALLY_FUZZ "/seeds");
  const std::vector<std::filesystem::path> kept = inputs_in(PICTALLY_FUZZ "/regressions");
  files.insert(files.end(), kept.begin(), kept.end());
  ASSERT_FALSE(kept.empty());
  for (const std::filesystem::path& file : files) {
    SCOPED_TRACE(file.string());
    const std::string bytes = read_file(file);
    ASSERT_FALSE(bytes.empty());
    // The reports are not what is checked: the sanitizers of the asan build are.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_EQ(
        LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()),
        0);
    testing::internal::GetCapturedStderr();
    testing::internal::GetCapturedStdout();
  }
}

}  // namespace
