// --check on standard output: "NAME: picture 12, offset 3456: text" for each note, then
// "NAME: sound", or the count of errors and warnings.
#include "report/check_report.h"

#include "report/error_lines.h"
#include "report/output.h"
#include "summary/text.h"

namespace {

void write_check_lines(Sink& sink, const FileResult& result) {
  const std::string name = printable_name(result.name);
  for (const Note& note : result.notes) {
    report_printf(sink, "%s: %s\n", name.c_str(), note_line(note).c_str());
  }
  report_printf(sink, "%s: %s\n", name.c_str(), notes_verdict(result).c_str());
  write_error_lines(sink, result, true);
  judge_notes(sink, result, true);
}

// The lines of one file.
struct CheckFileWriter : FileWriter {
  using FileWriter::FileWriter;
  void end_file(const FileResult& result) override { write_check_lines(sink, result); }
};

using CheckWriter = FileWriterMaker<CheckFileWriter>;

}  // namespace

std::unique_ptr<ReportWriter> make_check_report(Output& output) {
  return std::make_unique<CheckWriter>(output);
}
