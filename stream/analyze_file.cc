// The per-file pass: the start-code loop for the chosen level, its result and the record it adds.
#include "stream/analyze_file.h"

#include "stream/display_name.h"
#include "stream/output.h"
#include "stream/parallel_scan.h"
#include "stream/picture_stats.h"
#include "stream/start_codes.h"
#include "summary/summary.h"
#include "summary/text.h"

namespace {

// Acts on one code of the scan; returns true when it ends the scan. A picture is counted, a
// header noted for the facts, the sequence-end code ends the scan, others are passed over.
bool take_code(FileResult& result, ByteStream& stream, const ReportWriter& writer, int code) {
  take_header_bytes(result.facts, stream, false);
  if (code == -1) {
    result.eof_error = true;
    return true;
  }
  if (code == sequence_end_code) {
    result.end_code = true;
    return true;
  }
  note_scan_code(result.facts, stream, code);
  if (code == picture_start_code) count_picture(result, 1, stream, writer);
  return false;
}

// Level 1: scans only until the types present are known.
void scan_types_present(FileResult& result, ByteStream& stream, const ReportWriter& writer) {
  const TypeStats* stats = result.stream_stats.type_stats;
  for (;;) {
    if (take_code(result, stream, writer, next_scan_code(stream))) return;
    // Three I pictures, or a P and a B picture, tell all that level 1 reports.
    if (stats[0].pictures == 3 || (stats[1].pictures != 0 && stats[2].pictures != 0)) return;
  }
}

// Levels 2 and 3: scans the whole stream.
void scan_all_pictures(FileResult& result, ByteStream& stream, const ReportWriter& writer) {
  // A report that can no longer be written is not worth the rest of the scan.
  while (!output_failed) {
    if (take_code(result, stream, writer, next_scan_code(stream))) return;
  }
}

// Reads a file of the stream at an offset, for the threads of a parallel scan.
long long read_file_at(void* source, unsigned char* buffer, std::size_t size, long long offset,
                       std::string& error) {
  return read_input(*static_cast<const InputFile*>(source), buffer, size, offset, error);
}

// True when the rest of the stream is scanned by several threads: a large regular file read by
// positional reads, not a container's video.
bool scan_splits(const ByteStream& stream) {
  // A file analysed ahead of its turn is already one thread among several.
  return scan_threads > 1 && current_capture() == nullptr && stream.file.handle != -1 &&
         stream.file.positional && stream.read_source == nullptr &&
         input_size(stream.file) >= parallel_scan_min_bytes;
}

// Levels 2 and 3 over several threads: the scan goes on from where the stream stands, and the
// stream's position ends where the scan ended.
void scan_all_pictures_in_parallel(FileResult& result, ByteStream& stream,
                                   const ReportWriter& writer) {
  std::vector<Peek> headers(stream.peeks, stream.peeks + stream.peek_count);
  stream.peek_count = 0;
  ScanPlan plan;
  plan.threads = scan_threads;
  // Segments of 2 MiB on few processors, 1 MiB on many: read in pieces, their size no longer
  // decides the memory, and 1 to 4 MiB measured the same.
  plan.segment_bytes = std::size_t{scan_threads <= 4 ? 2u : 1u} << 20;
  const long long end =
      scan_in_parallel(result, writer, position(stream), plan, read_file_at, &stream.file, headers);
  stream.read_error = result.read_error;
  // The stream stands where the scan ended, with nothing left in its block.
  stream.block_start = end;
  stream.block = stream.cursor = stream.limit = stream.buffer;
  stream.at_end = true;
}

}  // namespace

void analyze_file(FileResult& result, ByteStream& stream, const ReportWriter& writer) {
  reset_stream_stats(result);
  result.level = report_level;
  result.name = result.file;
  display_name(result.name);
  note_first_sequence_header(result.facts, stream);
  read_picture_size(stream, result.width, result.height);
  if (writer.begin_file != nullptr) writer.begin_file(result);
  if (report_level == 1) {
    scan_types_present(result, stream, writer);
  } else {
    if (scan_splits(stream)) {
      scan_all_pictures_in_parallel(result, stream, writer);
    } else {
      scan_all_pictures(result, stream, writer);
    }
    if (output_failed) return;
    count_picture(result, 0, stream, writer);
    result.file_bytes = position(stream);
    work_out_figures(result);
    const FileFigures& figures = result.figures;
    report_record(FileRecord{result.name, result.file_bytes, size_text(result),
                             result.stream_stats.total_pictures, types_present(result),
                             figures.ratio, result.file},
                  figures.raw_bytes);
  }
  take_header_bytes(result.facts, stream, true);
  result.read_error = stream.read_error;
  result.container = stream.container;
  result.container_bytes =
      stream.container_input != nullptr ? position(*stream.container_input) : position(stream);
  if (writer.end_file != nullptr) writer.end_file(result);
  if (!result.eof_error || output_failed) return;
  // An end that a failed read caused says so, in place of the end it would otherwise seem.
  const std::string shown = printable_name(result.name);
  if (!result.read_error.empty()) {
    print_error("Error: Cannot read %s: %s.\n", shown.c_str(), result.read_error.c_str());
  } else {
    print_error("Error: Premature EOF in %s.\n", shown.c_str());
  }
}
