// The text report's format strings, its progress letters and its summary.
#include "report/text_report.h"

#include <cstdio>

#include "report/error_lines.h"
#include "report/output.h"
#include "summary/summary.h"
#include "summary/text.h"

namespace {

void print_banner(Sink& sink) {
  report_printf(sink, "\nPictally version 1.0\n");
  report_printf(sink, "--------------------\n");
}

// The banner, the name and size, and the heading of the letters, at levels 2 and 3.
void print_file_head(Sink& sink, const FileResult& result) {
  if (result.level == 1) return;
  print_banner(sink);
  report_printf(sink, "%s is (%ldx%ld)\n\n", printable_name(result.name).c_str(),
                static_cast<long>(result.width), static_cast<long>(result.height));
  report_printf(sink, "Sequence of Frames (Decoder's Viewpoint)\n");
  report_printf(sink, "----------------------------------------\n");
}

// A letter per picture, a new line after every 64, shown as they come.
void print_letter(Sink& sink, const FileResult& result, const PictureEvent& event) {
  report_putchar(sink, type_letter(event.coding_type));
  if (result.stream_stats.total_pictures % 64 == 0) report_putchar(sink, '\n');
  flush_progress(sink);
}

void report_types_present(Sink& sink, const FileResult& result) {
  report_header_once(sink,
                     "\nPictally version 1.0\n"
                     "--------------------\n"
                     "Filename                  Frame Resolution     Frame Types Present\n"
                     "--------                  ----------------     -------------------\n");
  // "%-29s%-26s%s\n", with a space after a field that fills its column.
  report_printf(sink, "%s%s%s\n", pad_column(printable_name(result.name), 29).c_str(),
                pad_column(size_text(result), 26).c_str(), types_present(result).c_str());
}

void print_pattern(Sink& sink, const StreamStats& stats) {
  report_printf(sink, "\n\nRecursive frame type sequence : ");
  if (pattern_found(stats)) {
    // The first pattern_index entries; those past the recorded run are 0, and print as such.
    TypeRunsCursor cursor;
    for (long long e = 0; e < stats.pattern_index; ++e) {
      report_putchar(sink, type_letter(next_type(stats.gop_pattern, cursor)));
    }
    report_printf(sink, "\n                       Length : %lld\n\n", stats.pattern_index);
  } else {
    report_printf(sink, "None found.\n\n");
  }
}

// The lines of each type present, I, P and B in that order: the count alone at level 2, with the
// average size and compression at level 3.
void print_type_lines(Sink& sink, const FileResult& result) {
  const FileFigures& figures = result.figures;
  for (int t = 0; t < 3; ++t) {
    const TypeStats& type = result.stream_stats.type_stats[t];
    if (type.pictures == 0) continue;
    report_printf(sink, "# of %c Frames : %lld\n", type_letters[t + 1], type.pictures);
    if (result.level != 3) continue;
    report_printf(sink, "Average Size  : %lld Bytes\n", figures.type_average[t]);
    report_printf(sink, "Compression   : %lld:%lld  or\n", figures.type_raw[t], type.bytes);
    report_printf(sink, "                %lld to 1\n\n", figures.type_ratio[t]);
  }
}

void report_pictures(Sink& sink, const FileResult& result) {
  const FileFigures& figures = result.figures;
  const long long total = result.stream_stats.total_pictures;
  print_pattern(sink, result.stream_stats);
  print_type_lines(sink, result);
  if (result.level == 3) {
    report_printf(sink, "Total Frames        : %lld\n", total);
    report_printf(sink, "Overall Avg Size    : %lld Bytes\n", figures.average_bytes);
  } else {
    report_printf(sink, "Total Frames  : %lld\n", total);
  }
  report_printf(sink, "Overall Compression : %lld:%lld  or\n", figures.raw_bytes,
                result.file_bytes);
  report_printf(sink, "                      %lld to 1\n\n", figures.ratio);
}

// The level-1 row, or the rest of the report; then the file's error line.
void print_file_end(Sink& sink, const FileResult& result) {
  if (result.level != 1) record_result(sink, result);
  if (result.level == 1) {
    report_types_present(sink, result);
  } else {
    // The letters are shown whole before the rest of the report.
    finish_progress(sink);
    if (sink.output.failed) return;
    report_pictures(sink, result);
  }
  write_error_lines(sink, result);
}

// The text report of one file.
struct TextFileWriter : FileWriter {
  using FileWriter::FileWriter;
  void begin_file(const FileResult& result) override { print_file_head(sink, result); }
  void picture(const FileResult& result, const PictureEvent& event) override {
    print_letter(sink, result, event);
  }
  void end_file(const FileResult& result) override { print_file_end(sink, result); }
};

struct TextWriter : FileWriterMaker<TextFileWriter> {
  using FileWriterMaker::FileWriterMaker;
  void end_run() override {
    if (record_count(output.summary) > 1 && !output.failed) print_summary(output.summary);
  }
};

}  // namespace

std::unique_ptr<ReportWriter> make_text_report(Output& output) {
  return std::make_unique<TextWriter>(output);
}
