// The interface of a writer of one output format, and what the writers share about a result.
#pragma once

#include <memory>
#include <string>

#include "report/output.h"
#include "stream/file_result.h"

// The writer of one file: what the analysis of the file tells it, with that file's state. Each
// is used by one thread; where files are analysed side by side several are alive at once.
struct FileWriter : FileObserver {
  explicit FileWriter(Sink where) : sink(where) {}
  // A file that got no analysis: its result names it and why. Writes its error line.
  virtual void failed_file(const FileResult& result);

 protected:
  Sink sink;  // where it writes: the run's output, or the capture of a file ahead of its turn
};

// The writer of one output format over a run, with the run's state.
struct ReportWriter {
  explicit ReportWriter(Output& run_output) : output(run_output) {}
  virtual ~ReportWriter() = default;
  // Before the first file.
  virtual void begin_run() {}
  // A writer for the next file, which writes through `sink`.
  virtual std::unique_ptr<FileWriter> file_writer(Sink sink) = 0;
  // After the last file, unless the report could no longer be written.
  virtual void end_run() {}
  // True when files can be analysed ahead of their turn, their writing held back: false for a
  // format whose files write into the run's own state as they end.
  virtual bool side_by_side() const { return true; }

 protected:
  Output& output;  // the run's, which it writes through

  // Where the run's own lines go.
  Sink run_sink() { return Sink{output, nullptr}; }
};

// A writer of a run that makes a writer of type File for each file.
template <typename File>
struct FileWriterMaker : ReportWriter {
  using ReportWriter::ReportWriter;
  std::unique_ptr<FileWriter> file_writer(Sink sink) override {
    return std::make_unique<File>(sink);
  }
};

// The letter of a coding type in the writers for scripts: I, P, B, D for 4, "?" for 0 and 5 to 7.
inline char script_letter(int coding_type) {
  return coding_type >= 1 && coding_type <= 3 ? type_letters[coding_type]
         : coding_type == 4                   ? 'D'
                                              : '?';
}

// The letters of the picture types counted, in the order I, P, B.
std::string types_present(const FileResult& result);

// The size text of a result's picture size, "(352x240)", as every report prints it.
std::string size_text(const FileResult& result);

// How the formats for scripts name a failure: "cannot open", "not a video stream", "cannot read";
// empty for a file that was analysed.
const char* failure_text(FileEnd end);

// True when a recurring pattern was found: the third run matched, and a fourth I picture came.
bool pattern_found(const StreamStats& stats);

// The recurring pattern in the letters of the writers for scripts; empty where none was found.
std::string script_pattern(const StreamStats& stats);

// How the formats name a note's severity: "error" or "warning".
const char* severity_name(Severity severity);

// The notes of a result that have the severity.
long long count_notes(const FileResult& result, Severity severity);

// Where a note applies and what it says: "picture 12, offset 3456: text", "offset 3456: text".
std::string note_line(const Note& note);

// The verdict on a result's notes: "sound", "1 error", "2 errors, 1 warning".
std::string notes_verdict(const FileResult& result);
// A count of thousandths as a number in the fewest digits, "1.778", "2.21", "2"; empty for -1.
std::string thousandths_text(long long value);

// The displayed time in seconds, rounded to the millisecond, "4.004"; empty where unknown.
std::string duration_text(const FileResult& result);
