// libFuzzer target: the analyser's whole treatment of arbitrary bytes, at each level, alone and
// split into two files so that the summary table is printed too, then through each writer for
// scripts. Run it with -close_fd_mask=3:
// the reports are not what is checked here, the sanitizers and the time limit are.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "driver/pictally.h"
#include "report/script_report.h"
#include "report/text_report.h"
#include "stream/byte_stream.h"
#include "stream/container.h"
#include "stream/stream.h"
#include "summary/summary.h"

namespace {

// Analyses `size` bytes as one input, handed out in blocks of `block_size` bytes, with a read that
// fails at `fails_at` unless it is -1.
void analyze_bytes(const char* name, const std::uint8_t* data, std::size_t size,
                   std::size_t block_size, long long fails_at = -1,
                   const ReportWriter& writer = text_report) {
  ByteStream stream = memory_byte_stream(data, size, block_size);
  stream.memory_fails_at = fails_at;
  analyze_input(name, stream, writer);
}

// Reads the bytes as --demux does: as a system, program or transport stream where they look like
// one, with the text report at level 3, then the JSON.
void demux_bytes(const std::uint8_t* data, std::size_t size, std::size_t block_size) {
  for (const ReportWriter* writer : {&text_report, &json_report}) {
    begin_run();
    report_level = 3;
    ByteStream input = memory_byte_stream(data, size, block_size);
    const ContainerKind kind = detect_container(input);
    if (kind == ContainerKind::elementary) {
      analyze_input("demux.mpg", input, *writer);
      continue;
    }
    Demux demux;
    open_demux(demux, input, kind);
    ByteStream video = demux_byte_stream(demux);
    analyze_input("demux.mpg", video, *writer);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The first byte picks a block size, so that codes fall across block boundaries everywhere.
  const std::size_t block_size = size == 0 ? 1 : 1 + data[0] % 64;
  for (int level = 1; level <= 3; ++level) {
    begin_run();
    report_level = level;
    analyze_bytes("one.m1v", data, size, file_block_size);
    // The same bytes split in two files, then the table over both.
    analyze_bytes("first.m1v", data, size / 2, block_size);
    analyze_bytes("second.m1v", data + size / 2, size - size / 2, block_size);
    // And once more with a read that fails two thirds of the way in.
    analyze_bytes("failing.m1v", data, size, block_size, static_cast<long long>(size * 2 / 3));
    if (record_count() > 1) print_summary();
  }
  // The writers for scripts, each over the same bytes.
  for (const ReportWriter* writer : {&json_report, &csv_report, &pictures_report}) {
    begin_run();
    report_level = writer == &csv_report ? 1 : 3;
    if (writer->begin_run != nullptr) writer->begin_run();
    analyze_bytes("one.m1v", data, size, block_size, -1, *writer);
    analyze_bytes("two.m1v", data, size, block_size, -1, *writer);
    if (writer->end_run != nullptr) writer->end_run();
  }
  // Containers need a first block that shows what they are, and small blocks after it; the
  // fuzzer's blocks are all of one size, so the largest that still cuts the input.
  demux_bytes(data, size, size < 2048 ? size : 1 + size / 3);
  demux_bytes(data, size, 1000);
  std::fflush(stdout);
  return 0;
}
