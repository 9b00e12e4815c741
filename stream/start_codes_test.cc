// Tests of the start-code search and the sequence-header size fields.
#include "stream/start_codes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "scan/prefix_scan.h"
#include "stream/code_scan.h"
#include "tests/stream_builder.h"

namespace {

// The prefix search as defined, one byte at a time: returns the position just after the 0x01
// of the first prefix at or after `from`, or the size of the input when there is none.
std::size_t reference_skip(const Bytes& input, std::size_t from) {
  long long zeros = 0;
  for (std::size_t at = from; at < input.size(); ++at) {
    if (input[at] == 0x00) {
      ++zeros;
    } else if (input[at] == 0x01 && zeros >= 2) {
      return at + 1;
    } else {
      zeros = 0;
    }
  }
  return input.size();
}

// Every position at which successive searches stop, and the code read after each, through the
// end of the input.
std::vector<long long> scan_with_blocks(const Bytes& input, std::size_t block_size) {
  ByteStream stream = memory_byte_stream(input.data(), input.size(), block_size);
  std::vector<long long> stops;
  for (;;) {
    const int code = next_start_code(stream);
    stops.push_back(position(stream));
    stops.push_back(code);
    if (code == -1) return stops;
  }
}

std::vector<long long> scan_by_definition(const Bytes& input) {
  std::vector<long long> stops;
  std::size_t at = 0;
  for (;;) {
    at = reference_skip(input, at);
    const int code = at < input.size() ? input[at] : -1;
    if (code != -1) ++at;
    stops.push_back(static_cast<long long>(at));
    stops.push_back(code);
    if (code == -1) return stops;
  }
}

// The events a scan yields, by the definition: every 00 00 01 in the input, told by the bytes
// alone, whose value the filter yields (a picture, header or end code; and slices, when asked
// for) or lies past the input; where the 0x01 is
// followed by its value (or the input's end) and the value; then the end of the input and -1.
std::vector<long long> scan_events_by_definition(const Bytes& input, const CodeFilter& filter) {
  const long long size = static_cast<long long>(input.size());
  std::vector<long long> kept;
  for (long long p = 2; p < size; ++p) {
    if (input[p - 2] != 0x00 || input[p - 1] != 0x00 || input[p] != 0x01) continue;
    const int value = p + 1 < size ? input[p + 1] : -1;
    if (value != -1 && !yields_code(filter, value)) continue;
    kept.push_back(std::min(p + 2, size));
    kept.push_back(value);
  }
  if (kept.empty() || kept.back() != -1) {
    kept.push_back(size);
    kept.push_back(-1);
  }
  return kept;
}

// The events handed out by a scan, completed with the blocks its feed is told of, as the
// accounting completes the header bytes it takes.
struct Completed {
  std::vector<CodeEvent> events;
};
void complete_events(void* context, long long start, const unsigned char* bytes, std::size_t size) {
  for (CodeEvent& event : static_cast<Completed*>(context)->events) {
    const int wanted = event.value < 0 ? 0 : event_header_bytes(event.value);
    if (event.have >= wanted || event.at + 2 + event.have != start) continue;
    const std::size_t taken = std::min<std::size_t>(wanted - event.have, size);
    std::copy_n(bytes, taken, event.after + event.have);
    event.have = static_cast<unsigned char>(event.have + taken);
  }
}

// The events of scan_events_by_definition as the event scan yields them: where each prefix's 0x01
// is and its value, then the end of the input and -1. Each event is handed out with at least the
// bytes it waits for after it (2 after a picture code, 4 where the filter asks for vbv_delay),
// and with the blocks after it
// holds what its value asks for, fewer only where the input ends first.
std::vector<long long> scan_codes_with_blocks(const Bytes& input, std::size_t block_size,
                                              const CodeFilter& filter) {
  ByteStream stream = memory_byte_stream(input.data(), input.size(), block_size);
  CodeScanner scanner;
  scanner.filter = filter;
  Completed completed;
  scanner.feed.take = complete_events;
  scanner.feed.context = &completed;
  std::vector<long long> stops;
  CodeEvent event;
  const long long size = static_cast<long long>(input.size());
  while (next_code_event(scanner, stream, event)) {
    stops.push_back(event.at + 2 < size ? event.at + 2 : size);
    stops.push_back(event.value);
    if (event.value < 0) continue;
    const long long first = event.at + 2;
    const long long rest = std::max(size - first, 0LL);
    if (event.value == picture_start_code) {
      EXPECT_GE(event.have, std::min<long long>(filter.delays ? 4 : 2, rest));
      EXPECT_LE(event.have, std::min(4LL, rest));
    }
    completed.events.push_back(event);
  }
  for (const CodeEvent& done : completed.events) {
    const long long first = done.at + 2;
    const long long full = std::min<long long>(event_header_bytes(done.value), size - first);
    EXPECT_EQ(done.have, std::max(full, 0LL)) << "code at " << done.at;
    for (int i = 0; i < done.have; ++i) EXPECT_EQ(done.after[i], input[first + i]);
  }
  if (stops.empty() || stops.back() != -1) {
    stops.push_back(size);
    stops.push_back(-1);
  }
  return stops;
}

// Block sizes of the comparisons: so small that every code lands across a block boundary
// somewhere, around the 18 bytes that the SSE2 loop needs and the 66 of the AVX2 loop, a few
// chunks of each, and the whole input in one block.
const std::vector<std::size_t> block_sizes = [] {
  std::vector<std::size_t> sizes;
  for (std::size_t size = 1; size <= 19; ++size) sizes.push_back(size);
  sizes.insert(sizes.end(), {33, 34, 63, 64, 65, 66, 67, 129, 130, 131});
  return sizes;
}();

// Compares the search with the definition through every kernel this processor runs, with the
// block sizes above.
void expect_same_as_definition(const Bytes& input) {
  const std::vector<long long> expected = scan_by_definition(input);
  const CodeFilter slices{true};
  const CodeFilter delays{false, true};  // the same codes, pictures waiting for vbv_delay
  const std::vector<long long> expected_events = scan_events_by_definition(input, CodeFilter{});
  const std::vector<long long> expected_slices = scan_events_by_definition(input, slices);
  for (PrefixKernel kernel :
       {PrefixKernel::bytes, PrefixKernel::sse2, PrefixKernel::avx2, PrefixKernel::avx512}) {
    if (!prefix_kernel_available(kernel)) continue;
    select_prefix_kernel(kernel);
    SCOPED_TRACE("kernel " + std::to_string(static_cast<int>(kernel)));
    for (std::size_t block : block_sizes) {
      SCOPED_TRACE("block size " + std::to_string(block));
      EXPECT_EQ(scan_with_blocks(input, block), expected);
      EXPECT_EQ(scan_codes_with_blocks(input, block, CodeFilter{}), expected_events);
      EXPECT_EQ(scan_codes_with_blocks(input, block, slices), expected_slices);
      EXPECT_EQ(scan_codes_with_blocks(input, block, delays), expected_events);
    }
    EXPECT_EQ(scan_with_blocks(input, input.size() + 1), expected);
    EXPECT_EQ(scan_codes_with_blocks(input, input.size() + 1, CodeFilter{}), expected_events);
    EXPECT_EQ(scan_codes_with_blocks(input, input.size() + 1, slices), expected_slices);
  }
  for (PrefixKernel kernel :
       {PrefixKernel::avx512, PrefixKernel::avx2, PrefixKernel::sse2, PrefixKernel::bytes}) {
    if (prefix_kernel_available(kernel)) {
      select_prefix_kernel(kernel);
      break;
    }
  }
}

TEST(start_codes, finds_codes_as_defined) {
  struct Case {
    const char* name;
    Bytes input;
  };
  const std::vector<Case> cases = {
      {"code at the very start", {0x00, 0x00, 0x01, 0xB3, 0x16}},
      {"longer zero run", {0x00, 0x00, 0x00, 0x00, 0x01, 0xB3}},
      {"00 01 is no prefix", {0x00, 0x01, 0xB3, 0x00, 0x00, 0x01, 0xB7}},
      {"junk first", {0x12, 0x34, 0x00, 0x00, 0x01, 0xB3}},
      {"01 after one zero resets the run", {0x00, 0x00, 0x05, 0x00, 0x01, 0x00, 0x00, 0x01, 0x00}},
      {"01 01 after zeros", {0x00, 0x00, 0x01, 0x01, 0x00, 0x00, 0x01}},
      {"prefix with no value byte", {0x55, 0x00, 0x00, 0x01}},
      {"end inside the zero run", {0x33, 0x00, 0x00}},
      {"empty", {}},
      {"no zeros at all", {0x01, 0x01, 0x02, 0x01}},
      {"consecutive codes", {0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x01, 0xB7}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    expect_same_as_definition(c.input);
  }
}

TEST(start_codes, finds_every_zero_run_length) {
  for (int run = 0; run <= 40; ++run) {
    SCOPED_TRACE("zeros: " + std::to_string(run));
    Bytes input(static_cast<std::size_t>(run) + 6, 0x00);
    input.front() = 0x7F;
    const Bytes after_run = {0x01, 0xB3, 0x01, 0x00, 0x01};
    std::copy(after_run.begin(), after_run.end(), input.end() - 5);
    expect_same_as_definition(input);
  }
}

TEST(start_codes, finds_a_code_split_between_reads_at_every_offset) {
  const Bytes code = {0x00, 0x00, 0x01, 0xB3};
  for (std::size_t lead = 0; lead < 40; ++lead) {
    SCOPED_TRACE("junk bytes ahead: " + std::to_string(lead));
    Bytes input(lead, 0x42);
    input.insert(input.end(), code.begin(), code.end());
    input.push_back(0x99);
    expect_same_as_definition(input);
  }
}

TEST(start_codes, agrees_with_the_definition_on_random_streams) {
  std::mt19937 random(20261220);
  for (int round = 0; round < 300; ++round) {
    Bytes input(random() % 300);
    // Mostly zeros and ones, so that prefixes and near misses are frequent.
    for (unsigned char& byte : input) {
      const unsigned pick = random() % 8;
      byte = pick < 4 ? 0x00 : pick < 6 ? 0x01 : static_cast<unsigned char>(random());
    }
    SCOPED_TRACE("round " + std::to_string(round));
    expect_same_as_definition(input);
  }
}

// A seeded random stream built from pieces that stress the search: start codes of every value,
// zero runs of every length, 00 01 near misses and ordinary bytes, cut off at a random point.
Bytes random_stream(std::mt19937& random) {
  Bytes stream;
  const std::size_t pieces = random() % 120;
  for (std::size_t i = 0; i < pieces; ++i) {
    switch (random() % 5) {
      case 0: {
        // The codes the scan acts on often, and the values just outside their span (0xB2,
        // 0xB9, 0x01), so that the filtered search has something to find and to pass over.
        const unsigned pick = random() % 4;
        const unsigned char value = pick == 0   ? 0x00
                                    : pick == 1 ? static_cast<unsigned char>(0xB2 + random() % 8)
                                    : pick == 2 ? static_cast<unsigned char>(random() % 2)
                                                : static_cast<unsigned char>(random());
        stream.insert(stream.end(), {0x00, 0x00, 0x01, value});
        break;
      }
      case 1:
        stream.insert(stream.end(), random() % 70, 0x00);
        break;
      case 2:
        stream.insert(stream.end(), {0x00, 0x01});
        break;
      case 3:
        stream.push_back(0x01);
        break;
      default:
        for (std::size_t n = random() % 90; n > 0; --n) {
          stream.push_back(static_cast<unsigned char>(random()));
        }
    }
  }
  stream.resize(stream.empty() ? 0 : random() % (stream.size() + 1));
  return stream;
}

TEST(start_codes, agrees_with_the_definition_on_structured_random_streams) {
  std::mt19937 random(4242);
  for (int round = 0; round < 300; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    expect_same_as_definition(random_stream(random));
  }
}

TEST(start_codes, reads_the_picture_size) {
  struct Case {
    const char* name;
    Bytes header;
    int width;
    int height;
  };
  const std::vector<Case> cases = {
      {"352x240", {0x16, 0x00, 0xF0}, 352, 240}, {"largest", {0xFF, 0xFF, 0xFF}, 4095, 4095},
      {"smallest", {0x00, 0x00, 0x00}, 0, 0},    {"720x576", {0x2D, 0x02, 0x40}, 720, 576},
      {"end right after the code", {}, -1, -1},  {"one byte", {0x16}, -1, -1},
      {"two bytes", {0x16, 0x01}, 352, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CodeEvent event;
    event.value = sequence_header_code;
    event.have = static_cast<int>(c.header.size());
    std::copy(c.header.begin(), c.header.end(), event.after);
    int width = 0;
    int height = 0;
    read_picture_size(event, width, height);
    EXPECT_EQ(width, c.width);
    EXPECT_EQ(height, c.height);
  }
}

}  // namespace
