// --check on standard output: "NAME: picture 12, offset 3456: text" for each note, then
// "NAME: sound", or the count of errors and warnings.
#include "report/check_report.h"

#include "report/error_lines.h"
#include "report/output.h"
#include "summary/text.h"

namespace {

// "1 error", "2 warnings".
std::string counted(long long count, const char* what) {
  return std::to_string(count) + " " + what + (count == 1 ? "" : "s");
}

void write_check_lines(Sink& sink, const FileResult& result) {
  const std::string name = printable_name(result.name);
  for (const Note& note : result.notes) {
    const std::string text = printable_name(note.text);
    if (note.picture >= 0) {
      report_printf(sink, "%s: picture %lld, offset %lld: %s\n", name.c_str(), note.picture,
                    note.offset, text.c_str());
    } else {
      report_printf(sink, "%s: offset %lld: %s\n", name.c_str(), note.offset, text.c_str());
    }
  }
  const long long errors = count_notes(result, Severity::error);
  const long long warnings = count_notes(result, Severity::warning);
  std::string verdict;
  if (errors != 0) verdict = counted(errors, "error");
  if (warnings != 0) verdict += (verdict.empty() ? "" : ", ") + counted(warnings, "warning");
  report_printf(sink, "%s: %s\n", name.c_str(), verdict.empty() ? "sound" : verdict.c_str());
  write_error_lines(sink, result, true);
  judge_notes(sink, result, true);
}

// The lines of one file.
struct CheckFileWriter : FileWriter {
  using FileWriter::FileWriter;
  void end_file(const FileResult& result) override { write_check_lines(sink, result); }
};

struct CheckWriter : ReportWriter {
  using ReportWriter::ReportWriter;
  std::unique_ptr<FileWriter> file_writer(Sink sink) override {
    return std::make_unique<CheckFileWriter>(sink);
  }
};

}  // namespace

std::unique_ptr<ReportWriter> make_check_report(Output& output) {
  return std::make_unique<CheckWriter>(output);
}
