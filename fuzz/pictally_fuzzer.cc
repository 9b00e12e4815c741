// libFuzzer target: the analyser's whole treatment of arbitrary bytes, at each level, alone and
// split into two files so that the summary table is printed too, then through each writer for
// scripts. Run it with -close_fd_mask=3:
// the reports are not what is checked here, the sanitizers and the time limit are.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "driver/pictally.h"
#include "report/check_report.h"
#include "report/output.h"
#include "report/script_report.h"
#include "report/svg_report.h"
#include "report/text_report.h"
#include "source/byte_stream.h"
#include "source/container.h"
#include "stream/analyze_file.h"
#include "stream/delivery_profile.h"
#include "stream/parallel_scan.h"
#include "stream/picture_stats.h"
#include "stream/start_codes.h"
#include "stream/stream.h"
#include "summary/summary.h"

namespace {

// An observer told of nothing.
FileObserver unwatched;

// Analyses `size` bytes as one input, handed out in blocks of `block_size` bytes, with a read that
// fails at `fails_at` unless it is -1.
void analyze_bytes(ReportWriter& writer, Output& output, const RunSettings& run, const char* name,
                   const std::uint8_t* data, std::size_t size, std::size_t block_size,
                   long long fails_at = -1) {
  Sink sink{output, nullptr};
  ByteStream stream = memory_byte_stream(data, size, block_size, fails_at);
  analyze_input(name, stream, *writer.file_writer(sink), run, sink);
}

// The JSON with the notes judging each file, as --json --check writes it.
std::unique_ptr<ReportWriter> make_checked_json(Output& output) {
  return make_json_report(output, true);
}

// The JSON without --check.
std::unique_ptr<ReportWriter> make_plain_json(Output& output) {
  return make_json_report(output);
}

// Reads the bytes as --demux does: as a system, program or transport stream where they look like
// one, with the text report at level 3, then the JSON.
void demux_bytes(const std::uint8_t* data, std::size_t size, std::size_t block_size) {
  for (const auto make : {make_text_report, make_plain_json}) {
    Output output;
    Sink sink{output, nullptr};
    const std::unique_ptr<ReportWriter> writer = make(output);
    RunSettings run;
    run.demux = true;
    ByteStream video = demux_byte_stream(memory_byte_stream(data, size, block_size));
    analyze_input("demux.mpg", video, *writer->file_writer(sink), run, sink);
  }
}

// The bytes read at offsets, for the parallel scan.
struct Memory {
  const std::uint8_t* data;
  std::size_t size;
};
long long read_memory(void* source, unsigned char* buffer, std::size_t size, long long offset,
                      std::string&) {
  const Memory& memory = *static_cast<const Memory*>(source);
  if (offset >= static_cast<long long>(memory.size)) return 0;
  const std::size_t got = std::min(size, memory.size - static_cast<std::size_t>(offset));
  std::memcpy(buffer, memory.data + offset, got);
  return static_cast<long long>(got);
}

// Stops the fuzzer unless the two results of the same bytes, on one thread and on several,
// count the same.
void expect_same_result(const FileResult& one, const FileResult& many) {
  if (one.notes.size() != many.notes.size()) __builtin_trap();
  for (std::size_t i = 0; i < one.notes.size(); ++i) {
    const Note& a = one.notes[i];
    const Note& b = many.notes[i];
    if (a.kind != b.kind || a.picture != b.picture || a.offset != b.offset || a.text != b.text) {
      __builtin_trap();
    }
  }
  for (int t = 0; t < 3; ++t) {
    if (one.stream_stats.type_stats[t].pictures != many.stream_stats.type_stats[t].pictures ||
        one.stream_stats.type_stats[t].bytes != many.stream_stats.type_stats[t].bytes) {
      __builtin_trap();
    }
  }
  if (one.stream_stats.total_pictures != many.stream_stats.total_pictures ||
      one.stream_stats.pattern_index != many.stream_stats.pattern_index ||
      one.stream_stats.pattern_recurs != many.stream_stats.pattern_recurs ||
      one.file_bytes != many.file_bytes || one.end != many.end ||
      one.facts.gops != many.facts.gops || one.facts.closed_gops != many.facts.closed_gops ||
      one.facts.mpeg != many.facts.mpeg ||
      one.facts.sequence_headers != many.facts.sequence_headers ||
      bit_rate(one.facts) != bit_rate(many.facts) || one.width != many.width ||
      one.height != many.height) {
    __builtin_trap();
  }
  if (one.container_bytes != many.container_bytes || one.program != many.program) {
    __builtin_trap();
  }
}

// The scan over threads in segments of a few bytes must count what the one-thread scan counts;
// anything else stops the fuzzer.
void compare_parallel_scan(const std::uint8_t* data, std::size_t size, std::size_t segment) {
  ByteStream serial = memory_byte_stream(data, size, 1 + segment);
  skip_to_prefix(serial);
  if (read_byte(serial) != sequence_header_code) return;
  FileResult one;
  one.level = 2;
  // With slice codes, as --check scans: the notes on the rows of MPEG-2 pictures too.
  ScanPlan one_thread;
  one_thread.filter.slices = segment % 2 == 0;
  analyze_file(one, serial, unwatched, one_thread);

  ByteStream stream = memory_byte_stream(data, size, size + 1);
  skip_to_prefix(stream);
  read_byte(stream);
  FileResult many;
  many.level = 2;
  Memory memory{data, size};
  ScanPlan plan;
  plan.threads = 3;
  plan.segment_bytes = segment;
  plan.piece_bytes = segment / 2 + 1;
  plan.code_bytes = 1;  // segments cut short after a few codes, the rest searched on this thread
  plan.read_at = read_memory;
  plan.source = &memory;
  plan.filter = one_thread.filter;
  analyze_file(many, stream, unwatched, plan);
  // The same notes: the one-thread scan keeps the last picture's bytes, the threads read them
  // again.
  expect_same_result(one, many);
}

// A transport, program or system stream read ahead in segments of a few packets' bytes by
// threads, their video searched for code events there, must give what one thread gives; with
// slice codes too on odd sizes, as --check scans. The file's blocks of 5 packets of 188 bytes end
// the video's blocks at a transport packet's end, so that blocks begin inside segments; blocks of
// 1000 bytes, on sizes that are multiples of 3, cut packets and end steps inside PES payload.
void compare_split_demux(const std::uint8_t* data, std::size_t size, long long segment) {
  FileResult results[2];
  ScanPlan plan;
  plan.filter.slices = segment % 2 == 1;
  const std::size_t block = segment % 3 == 0 ? 1000 : 5 * 188;
  for (int k = 0; k < 2; ++k) {
    Memory memory{data, size};
    SplitRead split;
    if (k == 1) {
      split.threads = 3;
      split.segment_bytes = segment;
      split.slices = plan.filter.slices;
      split.read_at = read_memory;
      split.source = &memory;
      split.size = static_cast<long long>(size);
    }
    ByteStream video = demux_byte_stream(memory_byte_stream(data, size, block), -1, split);
    skip_to_prefix(video);
    if (read_byte(video) != sequence_header_code) return;
    results[k].level = 3;
    analyze_file(results[k], video, unwatched, plan);
  }
  expect_same_result(results[0], results[1]);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The first byte picks a block size, so that codes fall across block boundaries everywhere.
  const std::size_t block_size = size == 0 ? 1 : 1 + data[0] % 64;
  for (int level = 1; level <= 3; ++level) {
    Output output;
    const std::unique_ptr<ReportWriter> text = make_text_report(output);
    RunSettings run;
    run.report_level = level;
    text->begin_run();
    analyze_bytes(*text, output, run, "one.m1v", data, size, file_block_size);
    // The same bytes split in two files, then the table over both.
    analyze_bytes(*text, output, run, "first.m1v", data, size / 2, block_size);
    analyze_bytes(*text, output, run, "second.m1v", data + size / 2, size - size / 2, block_size);
    // And once more with a read that fails two thirds of the way in.
    analyze_bytes(*text, output, run, "failing.m1v", data, size, block_size,
                  static_cast<long long>(size * 2 / 3));
    text->end_run();
  }
  // The writers for scripts and the chart, each over the same bytes.
  for (const auto make : {make_plain_json, make_csv_report, make_pictures_report, make_svg_report,
                          make_check_report, make_checked_json}) {
    Output output;
    const std::unique_ptr<ReportWriter> writer = make(output);
    RunSettings run;
    run.report_level = make == make_csv_report ? 1 : 3;
    // --check's scan yields slice codes, whose rows it checks.
    run.check = make == make_check_report || make == make_checked_json;
    // --profile's checks with the checked JSON: the buffer model at the format's rate and buffer.
    if (make == make_checked_json) run.profile = find_profile(size % 2 == 0 ? "dvd" : "vcd");
    writer->begin_run();
    analyze_bytes(*writer, output, run, "one.m1v", data, size, block_size, -1);
    analyze_bytes(*writer, output, run, "two.m1v", data, size, block_size, -1);
    writer->end_run();
  }
  // Containers need a first block that shows what they are, and small blocks after it; the
  // fuzzer's blocks are all of one size, so the largest that still cuts the input.
  demux_bytes(data, size, size < 2048 ? size : 1 + size / 3);
  demux_bytes(data, size, 1000);
  compare_parallel_scan(data, size, size == 0 ? 4 : 4 + data[size - 1] % 61);
  compare_split_demux(data, size, size == 0 ? 1 : 1 + data[size / 2] % 2000);
  std::fflush(stdout);
  return 0;
}
