// CSV of GOPs: a header line and a row per GOP of every analysed file, as each GOP ends.
#include <cstdio>
#include <string>

#include "report/csv_run_writer.h"
#include "report/error_lines.h"
#include "report/escape.h"
#include "report/output.h"
#include "report/script_report.h"

namespace {

void gops_begin_run(Sink& sink) {
  report_printf(sink, "file,index,offset,frames,pictures,closed,broken_link,time_code,bytes,I,P,B\n");
}

// "hh:mm:ss:ff", with ";" before the pictures where drop_frame_flag is set; empty for a header
// cut short.
std::string time_code_text(const GopEvent& gop) {
  if (gop.cut) return std::string();
  char text[32];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d%c%02d", gop.header.hours,
                gop.header.minutes, gop.header.seconds, gop.header.drop_frame ? ';' : ':',
                gop.header.pictures);
  return text;
}

void gops_row(Sink& sink, const FileResult& result, const GopEvent& gop) {
  const char* closed = gop.cut ? "" : gop.header.closed ? "1" : "0";
  const char* broken = gop.cut ? "" : gop.header.broken_link ? "1" : "0";
  report_printf(sink, "%s,%lld,%lld,%lld,%lld,%s,%s,%s,%lld,%lld,%lld,%lld\n",
                csv_field(result.file).c_str(), gop.index, gop.offset, gop.frames, gop.pictures,
                closed, broken, time_code_text(gop).c_str(), gop.bytes, gop.type_pictures[0],
                gop.type_pictures[1], gop.type_pictures[2]);
}

// The rows of one file's GOPs.
struct GopsFileWriter : FileWriter {
  using FileWriter::FileWriter;
  void gop(const FileResult& result, const GopEvent& gop) override { gops_row(sink, result, gop); }
  void end_file(const FileResult& result) override { write_error_lines(sink, result); }
};

using GopsWriter = CsvRowsWriter<GopsFileWriter, gops_begin_run>;

}  // namespace

std::unique_ptr<ReportWriter> make_gops_report(Output& output) {
  return std::make_unique<GopsWriter>(output);
}
