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
#include "stream/picture_stats.h"
#include "stream/start_codes.h"
#include "tests/result_text.h"
#include "tests/stream_builder.h"

namespace {

// Every figure of a result, what the writer was told, and the notes.
std::string describe(const FileResult& result) {
  std::string text = describe_result(result);
  for (const std::string& line : told) text += "\n" + line;
  return text + describe_notes(result);
}

// The description without its notes.
std::string without_notes(const std::string& text) {
  return text.substr(0, text.find("\nnote "));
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

// The scan at level 2 of a stream in memory, as the file loop runs it, by the plan: on one
// thread through a byte stream of blocks of a few bytes, or over threads reading `input` at
// offsets. Empty when the first start code is not a sequence header.
std::string scan(const Bytes& input, long long fails_at, ScanPlan plan) {
  told.clear();
  ByteStream stream =
      memory_byte_stream(input.data(), input.size(), 1 + input.size() % 61, fails_at);
  skip_to_prefix(stream);
  if (read_byte(stream) != sequence_header_code) return "";
  Memory memory{&input, fails_at};
  if (plan.threads > 1) {
    plan.read_at = read_memory;
    plan.source = &memory;
  }
  FileResult result;
  result.level = 2;
  analyze_file(result, stream, recorder, plan);
  return describe(result);
}

std::string one_thread(const Bytes& input, long long fails_at) {
  return scan(input, fails_at, ScanPlan{});
}

std::string threads(const Bytes& input, long long fails_at, const ScanPlan& plan) {
  return scan(input, fails_at, plan);
}

void expect_same(const Bytes& input, const std::vector<std::size_t>& segments,
                 long long fails_at = -1) {
  const std::string expected = one_thread(input, fails_at);
  if (expected.empty()) return;
  // Slice codes yielded too change nothing that is counted, on one thread or over three; the
  // notes then check the rows of MPEG-2 pictures, alike on both. The one-thread scan keeps the
  // last picture's bytes as they pass, the threads read them again.
  ScanPlan with_slices;
  with_slices.filter.slices = true;
  const std::string sliced = threads(input, fails_at, with_slices);
  ASSERT_EQ(without_notes(sliced), without_notes(expected));
  with_slices.threads = 3;
  with_slices.segment_bytes = segments.front();
  with_slices.piece_bytes = segments.front();
  ASSERT_EQ(threads(input, fails_at, with_slices), sliced);
  for (const std::size_t segment : segments) {
    // Whole segments at a read, and segments read in pieces of a few bytes.
    for (const std::size_t piece : {segment, segment / 3 + 1}) {
      for (const int count : {1, 3, 8}) {
        SCOPED_TRACE("segment " + std::to_string(segment) + ", piece " + std::to_string(piece) +
                     ", threads " + std::to_string(count));
        ScanPlan plan;
        plan.threads = count;
        plan.segment_bytes = segment;
        plan.piece_bytes = piece;
        ASSERT_EQ(threads(input, fails_at, plan), expected);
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
    // A picture whose header bytes are 10 00, followed by 00 01 and a picture code: the prefix
    // takes the header's second byte as a zero, so the scan, which consumes it, never meets it.
    Bytes s = pictures_stream(176, 144, "I");
    add_start_code(s, 0x00);
    s.insert(s.end(), {0x10, 0x00, 0x00, 0x01, 0x00, 0x10, 0x08});
    s.insert(s.end(), 20, 0x55);
    add_picture(s, 2, 30);
    cases.push_back({"a prefix over a picture header's last byte", s});
  }
  {
    // MPEG-2, 320x64 progressive (4 rows): a picture whole, one lacking row 3, one cut in row 2;
    // codes that video never holds and a sequence error between them.
    Bytes s;
    add_sequence_header(s, 320, 64);
    add_sequence_extension(s, true);
    for (const std::vector<int>& rows : {std::vector<int>{1, 2, 3, 4}, {1, 2, 4}, {1, 2}}) {
      add_picture(s, 1, 8);
      add_picture_coding_extension(s, 3);
      for (const int row : rows) add_slice(s, row, 30);
      add_start_code(s, rows.size() == 3 ? 0xB4 : 0xBA);
    }
    s.resize(s.size() - 10);
    cases.push_back({"MPEG-2 slice rows, a cut and unexpected codes", s});
  }
  {
    // 720x2880: slices of rows 126 to 131, whose row needs the byte after the slice code.
    Bytes s;
    add_sequence_header(s, 720, 2880);
    add_sequence_extension(s, true);
    add_picture(s, 1, 8);
    add_picture_coding_extension(s, 3);
    for (int row = 125; row <= 130; ++row) add_slice(s, (row & 127) + 1, 5, row >> 7);
    add_picture(s, 2, 8);
    cases.push_back({"slice rows over 2,800 lines", s});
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
    std::vector<CodeEvent> codes;
    const long long before = std::max(0LL, cut - 2);
    const long long size = static_cast<long long>(s.size());
    find_code_events(s.data(), 0, 0, cut, size, CodeFilter{}, codes);
    find_code_events(s.data() + before, before, cut, size, size, CodeFilter{}, codes);
    std::vector<long long> found;
    for (const CodeEvent& code : codes) {
      found.push_back(code.at);
      found.push_back(code.value);
    }
    // 0x01 at 3 (value 00), 7 (B2, passed over), 11 (B8), 18 (no value byte).
    EXPECT_EQ(found, (std::vector<long long>{3, 0x00, 11, 0xB8, 18, -1}));
  }
}

// A stream in memory whose length is `first_size` for its first `reads` reads and `then_size`
// after them: it shrinks while it is read.
struct Changing {
  const Bytes* bytes;
  long long first_size;
  long long then_size;
  int reads;
  std::atomic<int> made{0};
};
long long read_changing(void* source, unsigned char* buffer, std::size_t size, long long offset,
                        std::string&) {
  Changing& stream = *static_cast<Changing*>(source);
  const long long length = stream.made++ < stream.reads ? stream.first_size : stream.then_size;
  const long long got = std::max(0LL, std::min(length - offset, static_cast<long long>(size)));
  if (got > 0) std::memcpy(buffer, stream.bytes->data() + offset, static_cast<std::size_t>(got));
  return got;
}

// The scan of `input` over threads reading through `read_at`, its first sequence header read
// from memory as the file loop reads it.
FileResult scan_through(const Bytes& input, ReadAt read_at, void* source, ScanPlan plan) {
  told.clear();
  ByteStream stream = memory_byte_stream(input.data(), input.size(), input.size() + 1);
  skip_to_prefix(stream);
  EXPECT_EQ(read_byte(stream), sequence_header_code);
  plan.read_at = read_at;
  plan.source = source;
  FileResult result;
  result.level = 2;
  analyze_file(result, stream, recorder, plan);
  return result;
}

TEST(parallel_scan, a_stream_that_shrinks_while_read_ends_with_sound_figures) {
  Bytes input = pictures_stream(352, 240, std::string(400, 'I') + std::string(400, 'P'));
  for (const long long new_size : {0LL, 1000LL, 40000LL}) {
    for (const int reads : {0, 3, 20}) {
      SCOPED_TRACE("to " + std::to_string(new_size) + " after " + std::to_string(reads));
      Changing source{&input, static_cast<long long>(input.size()), new_size, reads};
      ScanPlan plan;
      plan.threads = 4;
      plan.segment_bytes = 1000;
      plan.piece_bytes = 300;
      const FileResult result = scan_through(input, read_changing, &source, plan);
      const long long end = result.file_bytes;
      // The scan ends, where some read came back short, with no figure negative and no more
      // bytes than the stream held; every picture it counted lies inside what it read. It goes
      // on at 7, after the size in the 12-byte sequence header; the pictures start at 12.
      EXPECT_TRUE(result.end == FileEnd::premature_end || result.end == FileEnd::read_error);
      EXPECT_GE(end, 7);
      EXPECT_LE(end, static_cast<long long>(input.size()));
      long long bytes = 0;
      for (const TypeStats& type : result.stream_stats.type_stats) {
        EXPECT_GE(type.bytes, 0);
        bytes += type.bytes;
      }
      EXPECT_LE(bytes, end);
      const long long pictures = result.stream_stats.total_pictures;
      if (pictures > 0) {
        EXPECT_LE(12 + (pictures - 1) * 100 + 6, end);
      }
    }
  }
}

// A stream in memory that had grown to `cut` bytes when one segment was read and was whole for
// every other read: the first read from below `below` that reaches past `cut`, and the first
// from `cut` on, which goes on with it, see it end at `cut`.
struct GrownOnce {
  const Bytes* bytes;
  long long cut;
  long long below;
  std::atomic<bool> cut_read{false};
  std::atomic<bool> rest_read{false};
  std::atomic<int> reads_at_cut{0};
};
long long read_grown_once(void* source, unsigned char* buffer, std::size_t size, long long offset,
                          std::string&) {
  GrownOnce& stream = *static_cast<GrownOnce*>(source);
  long long length = static_cast<long long>(stream.bytes->size());
  const long long end = offset + static_cast<long long>(size);
  if (offset == stream.cut) ++stream.reads_at_cut;
  if ((offset < stream.below && end > stream.cut && !stream.cut_read.exchange(true)) ||
      (offset == stream.cut && !stream.rest_read.exchange(true))) {
    length = stream.cut;
  }
  const long long got = std::max(0LL, std::min(length - offset, static_cast<long long>(size)));
  if (got > 0) std::memcpy(buffer, stream.bytes->data() + offset, static_cast<std::size_t>(got));
  return got;
}

TEST(parallel_scan, a_stream_that_grows_past_a_prefix_loses_no_picture) {
  // A 12-byte sequence header and pictures of 100 bytes: the scan goes on at 7, and segments of
  // 26 bytes make the eighth [189, 215), just before the value byte of the third picture's
  // 00 00 01 at 212. The eighth's read, from 128 (the 64-byte step before it, less the two bytes
  // that decide a prefix) and the read that goes on from 215, see the stream end at 215, so its
  // code has no value byte; the ninth segment's reads start at 192 and see the stream whole, in
  // whatever order the threads read. The accounting reads the code again from 215 and finds it
  // whole: five pictures, as one thread counts them in the whole stream.
  const Bytes input = pictures_stream(352, 240, "IPBPB");
  ASSERT_EQ(input[212], 0x00);
  ASSERT_EQ(input[214], 0x01);
  GrownOnce source{&input, 215, 192};
  ScanPlan plan;
  plan.threads = 2;
  plan.segment_bytes = 26;
  plan.piece_bytes = 26;
  const FileResult grown = scan_through(input, read_grown_once, &source, plan);
  EXPECT_EQ(describe(grown), one_thread(input, -1));
  EXPECT_EQ(grown.stream_stats.total_pictures, 5);
  EXPECT_TRUE(source.cut_read);
  EXPECT_EQ(source.reads_at_cut, 2);
}

// The stream in memory read at offsets, noting each read whose buffer address does not agree
// with its offset modulo 64.
std::atomic<int> misaligned_reads{0};
long long read_aligned_memory(void* source, unsigned char* buffer, std::size_t size,
                              long long offset, std::string& error) {
  if (reinterpret_cast<std::uintptr_t>(buffer) % 64 != static_cast<std::uintptr_t>(offset) % 64) {
    ++misaligned_reads;
  }
  return read_memory(source, buffer, size, offset, error);
}

TEST(parallel_scan, reads_agree_with_offsets_and_codes_in_flight_keep_their_cap) {
  // Pictures of 6 bytes, a code every 6: with room for 16 events a segment, every segment of
  // 1000 bytes is cut short and the accounting searches the rest of it itself.
  Bytes input;
  add_sequence_header(input, 352, 240);
  for (int i = 0; i < 3000; ++i) add_picture(input, 1 + i % 3, 6);
  add_sequence_end(input);
  Memory memory{&input, -1};
  std::atomic<std::size_t> peak{0};
  ScanPlan plan;
  plan.threads = 3;
  plan.segment_bytes = 1000;
  plan.piece_bytes = 300;
  plan.code_bytes = 1;
  plan.peak_code_bytes = &peak;
  misaligned_reads = 0;
  const FileResult result = scan_through(input, read_aligned_memory, &memory, plan);
  EXPECT_EQ(describe(result), one_thread(input, -1));
  EXPECT_EQ(result.stream_stats.total_pictures, 3000);
  EXPECT_EQ(misaligned_reads, 0);
  // 16 events, the least a segment holds, in each of the 12 slots of three threads' ring, and
  // the rest of a segment searched by the accounting.
  EXPECT_GT(peak, 0u);
  EXPECT_LE(peak, 13 * 16 * sizeof(CodeEvent));
}

}  // namespace
