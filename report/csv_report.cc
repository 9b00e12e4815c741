// CSV of files: a header line and one row per file argument; and CSV of pictures.
#include <cstdio>
#include <string>

#include "report/error_lines.h"
#include "report/escape.h"
#include "report/output.h"
#include "report/csv_run_writer.h"
#include "report/script_report.h"

namespace {

// The header names 31 columns, and every row of this report must have as many: csv_end_file adds
// its fields in this order and csv_failed_file spells out the commas, so a new column has to be
// put into all three at the same place.
void csv_begin_run(Sink& sink) {
  report_printf(
      sink,
      "file,name,bytes,width,height,frame_rate,types,pictures,I,P,B,I_bytes,P_bytes,B_bytes,"
      "compression,pattern,premature_end,error,frames,duration,field_order,pulldown,profile_level,"
      "display_aspect_ratio,average_bit_rate,peak_bit_rate,gop_n,gop_m,gop_max,error_notes,"
      "warning_notes\n");
}

// Appends a field to a row, after a comma unless it is the first.
void add_field(std::string& row, const std::string& field) {
  // A row that is still empty marks the first field, so that field must not be empty, or the next
  // would get no comma and the columns would shift. Later fields may be: "a", "" and "b" give
  // "a,,b". Nothing is quoted here; text that may need it goes through csv_field first.
  if (!row.empty()) row += ',';
  row += field;
}

void csv_end_file(Sink& sink, const FileResult& result) {
  const StreamStats& stats = result.stream_stats;
  // At level 1 the columns that rest on counting stay empty rather than 0, so that a script can
  // tell "not counted" from "none".
  const bool counted = result.level != 1;
  const auto count = [&](long long value) { return counted ? std::to_string(value) : ""; };
  std::string row;
  add_field(row, csv_field(result.file));
  add_field(row, csv_field(result.name));
  add_field(row, count(result.file_bytes));
  add_field(row, std::to_string(result.width));
  add_field(row, std::to_string(result.height));
  add_field(row, frame_rate_text(result.facts));
  add_field(row, types_present(result));
  add_field(row, count(stats.total_pictures));
  // Two loops, because the header puts the three picture counts before the three byte totals;
  // indexes 0, 1 and 2 are I, P and B.
  for (int t = 0; t < 3; ++t) add_field(row, count(stats.type_stats[t].pictures));
  for (int t = 0; t < 3; ++t) add_field(row, count(stats.type_stats[t].bytes));
  add_field(row, count(result.figures.ratio));
  add_field(row, counted ? script_pattern(stats) : "");
  add_field(row, result.end == FileEnd::premature_end ? "true" : "false");
  add_field(row, failure_text(result.end));
  const VideoFacts& video = result.video;
  const GopFacts& gops = video.gops;
  // A negative value means unknown and leaves the field empty, while 0 is written as a figure.
  const auto known = [&](long long value) { return counted && value >= 0 ? std::to_string(value) : ""; };
  add_field(row, count(video.frames));
  add_field(row, counted ? duration_text(result) : "");
  add_field(row, counted ? field_order_name(video.field_order) : "");
  // An empty field stands both for no pulldown and for a scan that did not count.
  add_field(row, counted && video.pulldown ? "2:3" : "");
  add_field(row, csv_field(profile_level_text(result.facts)));
  add_field(row, thousandths_text(
                     display_aspect_thousandths(result.width, result.height, result.facts)));
  add_field(row, known(video.average_bit_rate));
  add_field(row, known(video.peak_bit_rate));
  add_field(row, known(gops.n));
  add_field(row, known(gops.m));
  // Without any GOP the -1 makes known() leave the field empty, whatever max_frames holds.
  add_field(row, known(gops.count != 0 ? gops.max_frames : -1));
  // The note counts are written at every level, 0 included.
  add_field(row, std::to_string(count_notes(result, Severity::error)));
  add_field(row, std::to_string(count_notes(result, Severity::warning)));
  report_printf(sink, "%s\n", row.c_str());
  write_error_lines(sink, result);
}

// The failure lands in column 18, "error", as in a full row: 1 + 16 + 1 + 13 = 31 fields. Here
// premature_end is empty, not "false".
void csv_failed_file(Sink& sink, const FileResult& result) {
  // The file, 16 empty fields, the failure, the 11 empty fields of the facts and the 2 of the notes.
  report_printf(sink, "%s,,,,,,,,,,,,,,,,,%s,,,,,,,,,,,,,\n", csv_field(result.file).c_str(),
                failure_text(result.end));
  write_error_lines(sink, result);
}

void pictures_begin_run(Sink& sink) {
  report_printf(sink,
                "file,index,offset,type,bytes,temporal_reference,structure,top_field_first,"
                "repeat_first_field,progressive_frame,gop_index,display_index\n");
}

void pictures_row(Sink& sink, const FileResult& result, const PictureEvent& picture,
                  long long bytes) {
  // 0 is a valid reference, so only a negative one gives an empty field; display_index below
  // follows the same rule.
  const std::string reference =
      picture.temporal_reference < 0 ? "" : std::to_string(picture.temporal_reference);
  static const char* const structures[4] = {"", "top", "bottom", "frame"};
  const std::string display =
      picture.display_index < 0 ? "" : std::to_string(picture.display_index);
  // The order of the arguments is that of the 12 columns in pictures_begin_run.
  report_printf(sink, "%s,%lld,%lld,%c,%lld,%s,%s,%d,%d,%d,%lld,%s\n",
                csv_field(result.file).c_str(), picture.index, picture.offset,
                script_letter(picture.coding_type), bytes, reference.c_str(),
                structures[picture.structure & 3], picture.top_field_first,
                picture.repeat_first_field, picture.progressive_frame, picture.gop_index,
                display.c_str());
}

// The row of one file.
struct CsvFileWriter : FileWriter {
  using FileWriter::FileWriter;
  void end_file(const FileResult& result) override { csv_end_file(sink, result); }
  void failed_file(const FileResult& result) override { csv_failed_file(sink, result); }
};

// The rows of one file's pictures.
struct PicturesFileWriter : FileWriter {
  using FileWriter::FileWriter;
  // Writes the row at once, so a file's rows come out in the order its pictures are reported.
  void picture_bytes(const FileResult& result, const PictureEvent& picture,
                     long long bytes) override {
    pictures_row(sink, result, picture, bytes);
  }
  // The rows are already out by now, so only the error lines remain.
  void end_file(const FileResult& result) override { write_error_lines(sink, result); }
};

using CsvWriter = CsvRunWriter<CsvFileWriter, csv_begin_run>;

using PicturesWriter = CsvRowsWriter<PicturesFileWriter, pictures_begin_run>;

}  // namespace

std::unique_ptr<ReportWriter> make_csv_report(Output& output) {
  return std::make_unique<CsvWriter>(output);
}

// Unlike the report of files, this one answers false to side_by_side, since its rows are written
// during the scan.
std::unique_ptr<ReportWriter> make_pictures_report(Output& output) {
  return std::make_unique<PicturesWriter>(output);
}
