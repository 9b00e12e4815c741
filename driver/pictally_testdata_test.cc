// End-to-end tests on the encoder-made streams of testdata/, against what an independent decoder
// (ffprobe) reports of each: the picture types, sorted by stream position into bitstream order.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/expected_reports.h"
#include "tests/run_binary.h"

namespace {

const std::filesystem::path testdata = PICTALLY_TESTDATA;

// The picture types of a stream in bitstream order, from the decoder's "position,type" lines.
std::string decoder_types(const std::string& stream) {
  std::ifstream in(testdata / "ffprobe" / (stream + ".csv"));
  std::vector<std::pair<long long, char>> frames;
  std::string line;
  while (std::getline(in, line)) {
    const std::size_t comma = line.find(',');
    if (comma == std::string::npos || comma + 1 >= line.size()) continue;
    frames.emplace_back(std::stoll(line.substr(0, comma)), line[comma + 1]);
  }
  std::sort(frames.begin(), frames.end());
  std::string types;
  for (const auto& frame : frames) types += frame.second;
  return types;
}

// The letters as the report prints them: a new line after every 64.
std::string letter_lines(const std::string& types) {
  std::string lines;
  for (std::size_t i = 0; i < types.size(); ++i) {
    lines += types[i];
    if ((i + 1) % 64 == 0) lines += '\n';
  }
  return lines;
}

TEST(pictally_testdata, level_2_agrees_with_the_decoder) {
  struct Case {
    const char* stream;
    const char* size;
    const char* pattern;      // worked out by hand from the decoder's types
    const char* compression;  // width x height x pictures x 3 : file bytes, and the quotient
    bool ends_early;          // ffmpeg writes no sequence-end code
  };
  const Case cases[] = {
      {"bars", "(352x288)", "IBBPBBPBB\n                       Length : 9\n\n",
       "15206400:39331  or\n                      386 to 1\n\n", false},
      {"mandel", "(176x144)", "IPPPPPPPPPPPPPP\n                       Length : 15\n\n",
       "5702400:127165  or\n                      44 to 1\n\n", true},
      {"testsrc", "(352x240)", "IBBPBBPBBPBB\n                       Length : 12\n\n",
       "15206400:115064  or\n                      132 to 1\n\n", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stream);
    std::string name = c.stream;
    std::transform(name.begin(), name.end(), name.begin(), ::toupper);
    name += ".M1V";
    const std::string types = decoder_types(c.stream);
    ASSERT_FALSE(types.empty());
    std::string counts;
    for (char type : std::string("IPB")) {
      const auto count = std::count(types.begin(), types.end(), type);
      if (count != 0)
        counts += "# of " + std::string(1, type) + " Frames : " + std::to_string(count) + "\n";
    }
    const std::string expected = report_header(name, c.size) + letter_lines(types) +
                                 "\n\nRecursive frame type sequence : " + c.pattern + counts +
                                 "Total Frames  : " + std::to_string(types.size()) + "\n" +
                                 "Overall Compression : " + c.compression;
    const ScratchFolder folder;
    const RunResult result = run_pictally_binary(
        folder.path(), "-2 '" + (testdata / (std::string(c.stream) + ".m1v")).string() + "'");
    EXPECT_EQ(result.out, expected);
    EXPECT_EQ(result.err, c.ends_early ? "Error: Premature EOF in " + name + ".\n" : "");
    EXPECT_EQ(result.status, c.ends_early ? 1 : 0);
  }
}

}  // namespace
