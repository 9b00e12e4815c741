// Replays the fuzzer's seeds and every input kept from its findings through its entry point, in the
// ordinary test build: what once failed under the sanitizers stays a test.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "source/byte_stream.h"
#include "stream/analyze_file.h"
#include "stream/start_codes.h"
#include "tests/result_text.h"
#include "tests/run_binary.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

long long read_string(void* source, unsigned char* buffer, std::size_t size, long long offset,
                      std::string&) {
  const std::string& bytes = *static_cast<const std::string*>(source);
  if (offset >= static_cast<long long>(bytes.size())) return 0;
  const std::size_t got = std::min(size, bytes.size() - static_cast<std::size_t>(offset));
  bytes.copy(reinterpret_cast<char*>(buffer), got, static_cast<std::size_t>(offset));
  return static_cast<long long>(got);
}

// The result of a level-2 scan of the bytes by the plan, as text; empty when the first start code
// is not a sequence header.
std::string scanned(const std::string& bytes, std::size_t block, ScanPlan plan) {
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  ByteStream stream = memory_byte_stream(data, bytes.size(), block);
  skip_to_prefix(stream);
  if (read_byte(stream) != sequence_header_code) return "";
  if (plan.threads > 1) {
    plan.read_at = read_string;
    plan.source = const_cast<std::string*>(&bytes);
  }
  FileResult result;
  result.level = 2;
  told.clear();
  analyze_file(result, stream, recorder, plan);
  std::string text = describe_result(result);
  for (const std::string& line : told) text += "\n" + line;
  return text;
}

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
    // The whole treatment through the fuzzer's entry point, whose reports are not looked at:
    // the sanitizers of the asan build watch it. Then what it compares, here to the byte: the
    // one-thread scan in blocks of a few bytes and the scan over threads in segments of a few,
    // cut short after a few codes, count and tell the same.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    const std::string one = scanned(bytes, 7, ScanPlan{});
    for (const std::size_t segment : {5, 64, 4096}) {
      ScanPlan plan;
      plan.threads = 3;
      plan.segment_bytes = segment;
      plan.piece_bytes = segment / 2 + 1;
      plan.code_bytes = 1;
      EXPECT_EQ(scanned(bytes, bytes.size() + 1, plan), one) << "segments of " << segment;
    }
    testing::internal::GetCapturedStderr();
    testing::internal::GetCapturedStdout();
  }
}

}  // namespace
