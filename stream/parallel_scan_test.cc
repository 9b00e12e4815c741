// Tests of the parallel scan: on hand-built boundary cases and seeded random streams, with
// segments of a few bytes and up to 8 threads, it meets the same codes, counts the same pictures
// and notes the same facts, and tells the writer the same, as the one-thread scan.
#include "stream/parallel_scan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "stream/analyze_file.h"
#include "stream/header_facts.h"
#include "stream/output.h"
#include "stream/picture_stats.h"
#include "stream/start_codes.h"
#include "summary/summary.h"
#include "tests/result_text.h"
#include "tests/stream_builder.h"

namespace {

// Every figure of a result and what the writer was told.
std::string describe(const FileResult& result) {
  std::string text = describe_result(result);
  for (const std::string& line : told) text += "\n" + line;
  return text;
}

// The bytes of a stream in memory, read at offsets; a read at or past `fails_at` fails.
struct Memory {
  const Bytes* bytes;
  long long fails_at = -1;
};
long long read_memory(void* source, unsigned char* buffer, std::size_t size, long long offset,
                      std::string& error) {
  const Memory& memory = *static_cast<const Memory*>(source);
  long long available = static_cast<long long>(memory.bytes->size()) - offset;
  if (memory.fails_at >= 0) {
    if (offset >= memory.fails_at) {
      error = "Input/output error";
      return -1;
    }
    available = std::min(available, memory.fails_at - offset);
  }
  const long long got = std::max(0LL, std::min(available, static_cast<long long>(size)));
  if (got > 0) std::memcpy(buffer, memory.bytes->data() + offset, static_cast<std::size_t>(got));
  return got;
}

// The one-thread scan at level 2, as the file loop runs it; nullopt-like empty text when the first
// start code is not a sequence header.
std::string one_thread(const Bytes& input, long long fails_at) {
  begin_output();
  reset_summary();
  report_level = 2;
  told.clear();
  ByteStream stream = memory_byte_stream(input.data(), input.size(), 1 + input.size() % 61);
  stream.memory_fails_at = fails_at;
  skip_to_prefix(stream);
  if (read_byte(stream) != sequence_header_code) return "";
  FileResult result;
  analyze_file(result, stream, recorder);
  report_level = 3;
  return describe(result);
}

// The same scan, its start read as the file loop reads it and the rest by the parallel scan.
std::string threads(const Bytes& input, long long fails_at, const ScanPlan& plan) {
  begin_output();
  report_level = 2;
  told.clear();
  ByteStream stream = memory_byte_stream(input.data(), input.size(), input.size() + 1);
  stream.memory_fails_at = fails_at;
  skip_to_prefix(stream);
  if (read_byte(stream) != sequence_header_code) return "";
  FileResult result;
  result.level = 2;
  note_first_sequence_header(result.facts, stream);
  read_picture_size(stream, result.width, result.height);
  const std::vector<Peek> headers(stream.peeks, stream.peeks + stream.peek_count);
  Memory memory{&input, fails_at};
  const long long end =
      scan_in_parallel(result, recorder, position(stream), plan, read_memory, &memory, headers);
  count_picture_at(result, 0, end, -1, -1, recorder);
  result.file_bytes = end;
  work_out_figures(result);
  report_level = 3;
  return describe(result);
}

void expect_same(const Bytes& input, const std::vector<std::size_t>& segments,
                 long long fails_at = -1) {
  const std::string expected = one_thread(input, fails_at);
  if (expected.empty()) return;
  for (const std::size_t segment : segments) {
    // Whole segments at a read, and segments read in pieces of a few bytes.
    for (const std::size_t piece : {segment, segment / 3 + 1}) {
      for (const int count : {1, 3, 8}) {
        SCOPED_TRACE("segment " + std::to_string(segment) + ", piece " + std::to_string(piece) +
                     ", threads " + std::to_string(count));
        ASSERT_EQ(threads(input, fails_at, ScanPlan{count, segment, piece}), expected);
      }
    }
  }
}

TEST(parallel_scan, boundary_cases_as_the_one_thread_scan) {
  struct Case {
    const char* name;
    Bytes stream;
  };
  std::vector<Case> cases;
  {
    Bytes s = pictures_stream(352, 240, "IBBPBBPI");
    add_sequence_end(s);
    cases.push_back({"pictures and an end code", s});
  }
  {
    Bytes s = pictures_stream(352, 240, "IPB");
    add_picture(s, 2, 6);
    s.resize(s.size() - 1);  // a picture header cut after its first byte
    cases.push_back({"a header cut by the end", s});
  }
  {
    // A picture whose header bytes are 00 00, followed by 01: not a prefix, since the scan
    // consumes the header; then a long zero run and a code after it.
    Bytes s = pictures_stream(176, 144, "I");
    add_start_code(s, 0x00);
    s.insert(s.end(), {0x00, 0x00, 0x01, 0xB7, 0x5A});
    s.insert(s.end(), 40, 0x00);
    s.insert(s.end(), {0x01, 0x00, 0x10, 0x10});
    add_sequence_end(s);
    add_picture(s, 1, 20);  // after the end code: never met
    cases.push_back({"a prefix over a picture header", s});
  }
  {
    // GOP and sequence headers whose bytes hold the next codes, and an extension right before the
    // end code: what the facts look at stops where the scan stops.
    Bytes s;
    add_sequence_header(s, 64, 64);
    add_start_code(s, 0xB5);
    s.push_back(0x14);
    add_start_code(s, 0xB8);
    add_picture(s, 1, 10);
    add_start_code(s, 0xB5);
    add_start_code(s, 0xB8);
    add_sequence_end(s);
    cases.push_back({"headers over codes and the end", s});
  }
  {
    Bytes s;  // the end right after the sequence header, then inside a prefix
    add_sequence_header(s, 64, 64);
    s.insert(s.end(), {0x00, 0x00});
    cases.push_back({"the end in a prefix", s});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    expect_same(c.stream, {1, 2, 3, 4, 5, 7, 11, 16, 64, 1000});
  }
}

TEST(parallel_scan, random_streams_as_the_one_thread_scan) {
  std::mt19937 random(12);
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const Bytes stream = random_mpeg_stream(random);
    const std::size_t segment = 1 + random() % 64;
    expect_same(stream, {segment, 2 * segment + 1});
    // And a read that fails somewhere.
    if (!stream.empty()) {
      expect_same(stream, {segment}, static_cast<long long>(random() % stream.size()));
    }
  }
}

TEST(parallel_scan, codes_found_as_defined_at_every_segment_cut) {
  // 00 00 01 with each wanted and unwanted value, cut at every point into two segments.
  Bytes s = {0x55, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0xB2, 0x00,
             0x00, 0x01, 0xB8, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01};
  for (long long cut = 0; cut <= static_cast<long long>(s.size()); ++cut) {
    SCOPED_TRACE("cut at " + std::to_string(cut));
    std::vector<ScanCode> codes;
    const long long before = std::max(0LL, cut - 2);
    find_scan_codes(s.data(), 0, 0, cut, static_cast<long long>(s.size()), codes);
    find_scan_codes(s.data() + before, before, cut, static_cast<long long>(s.size()),
                    static_cast<long long>(s.size()), codes);
    std::vector<long long> found;
    for (const ScanCode& code : codes) {
      found.push_back(code.at);
      found.push_back(code.value);
    }
    // 0x01 at 3 (value 00), 7 (B2, passed over), 11 (B8), 18 (no value byte).
    EXPECT_EQ(found, (std::vector<long long>{3, 0x00, 11, 0xB8, 18, -1}));
  }
}

// A stream that shrinks to `new_size` bytes once `reads` reads have been made.
struct Shrinking {
  const Bytes* bytes;
  long long new_size;
  int reads;
  std::atomic<int> made{0};
};
long long read_shrinking(void* source, unsigned char* buffer, std::size_t size, long long offset,
                         std::string&) {
  Shrinking& stream = *static_cast<Shrinking*>(source);
  const long long length =
      stream.made++ < stream.reads ? static_cast<long long>(stream.bytes->size()) : stream.new_size;
  const long long got = std::max(0LL, std::min(length - offset, static_cast<long long>(size)));
  if (got > 0) std::memcpy(buffer, stream.bytes->data() + offset, static_cast<std::size_t>(got));
  return got;
}

TEST(parallel_scan, a_stream_that_shrinks_while_read_ends_with_sound_figures) {
  Bytes input = pictures_stream(352, 240, std::string(400, 'I') + std::string(400, 'P'));
  for (const long long new_size : {0LL, 1000LL, 40000LL}) {
    for (const int reads : {0, 3, 20}) {
      SCOPED_TRACE("to " + std::to_string(new_size) + " after " + std::to_string(reads));
      Shrinking source{&input, new_size, reads};
      FileResult result;
      report_level = 2;
      told.clear();
      const long long end =
          scan_in_parallel(result, recorder, 12, ScanPlan{4, 1000, 300}, read_shrinking, &source, {});
      count_picture_at(result, 0, end, -1, -1, recorder);
      report_level = 3;
      // The scan ends, where some read came back short, with no figure negative and no more
      // bytes than the stream held; every picture it counted lies inside what it read.
      EXPECT_TRUE(result.eof_error);
      EXPECT_GE(end, 12);
      EXPECT_LE(end, static_cast<long long>(input.size()));
      long long bytes = 0;
      for (const TypeStats& type : result.stream_stats.type_stats) {
        EXPECT_GE(type.bytes, 0);
        bytes += type.bytes;
      }
      EXPECT_LE(bytes, end);
      EXPECT_LE(result.stream_stats.total_pictures * 100, end);
    }
  }
}

}  // namespace
