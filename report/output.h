// Writing to the two output streams: progress flushing, error lines kept in order, and the check
// that the report could be written.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

#include "report/report_writer.h"
#include "summary/summary.h"

// A run's two output streams: what has been written to them, whether they still take it, how
// the progress letters are flushed, and the summary table the files' records go to. The driver
// owns one for each run; the threads of the run write through it.
struct Output {
  bool errors_reported = false;     // an "Error: ..." line has been written
  std::atomic<bool> failed{false};  // standard output has failed: the report is lost
  bool header_pending = true;       // the level-1 table header is still to be printed
  SummaryTable summary;             // the records of the files analysed at levels 2 and 3
  // The flushing of the letters: whether standard output was flushed yet (the first letter is
  // shown at once), whether letters wait for a flush, when the last one was, and the letters
  // since the clock was last read.
  bool flushed = false;
  bool letters_pending = false;
  std::chrono::steady_clock::time_point last_flush{};
  int letters_unclocked = 0;
};

// Makes `output` the one this thread writes through while the scope lasts, and the one before
// it again after.
class OutputScope {
 public:
  explicit OutputScope(Output& output);
  ~OutputScope();
  OutputScope(const OutputScope&) = delete;
  OutputScope& operator=(const OutputScope&) = delete;

 private:
  Output* before_;
};

// The output this thread writes through; a thread of a run has one (OutputScope).
Output& current_output();

// True once standard output has failed in this thread's run: nothing more is analysed.
inline bool output_failed() {
  return current_output().failed;
}

// What one file would write, held back while the files before it are still being printed: its
// bytes in order, cut into pieces for standard output, for standard error (error lines, and other
// text), and for the level-1 table header (printed only if no file before printed it); and the
// records it adds to the summary.
struct Capture {
  enum class Kind { out, error, note, header };
  struct Piece {
    Kind kind;
    std::size_t length;
  };
  std::string text;
  std::vector<Piece> pieces;
  std::vector<FileRecord> records;
  std::vector<long long> raw_bytes;
};

// Sends what this thread writes into `capture` from now on, or, with null, to the streams again.
void capture_output(Capture* capture);

// The capture this thread writes into; null when it writes to the streams.
Capture* current_capture();

// Writes what a file held back, in order, as it would have been written in its turn; adds its
// records to the summary table.
void replay_capture(Capture& capture);

// Writes text to standard output, or into this thread's capture.
void report_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
void report_putchar(char c);

// Writes the level-1 table header, once in a run: now, or into this thread's capture to be
// written in its turn unless a file before has written it.
void report_header_once(const char* text);

// Appends a file's record to the summary table, or into this thread's capture.
void report_record(FileRecord record, long long raw_bytes);

// The same for the record of a file analysed at level 2 or 3, made from its result.
void record_result(const FileResult& result);

// Called after each progress letter: flushes standard output when at least 50 ms have passed
// since the last flush, so the letter line keeps growing without a system call per picture.
void flush_progress();

// Flushes standard output now: at the end of a file's letters and of a run.
void finish_progress();

// Called before each read of an input: flushes letters still waiting when the read may wait for a
// writer, or when they have waited 50 ms already.
void progress_before_read(bool may_wait);

// Checks standard output for a write that failed since the last check, as a flush does.
void check_output();

// Writes text to standard error, after flushing standard output so that both keep their order
// when they go to the same file or pipe.
void print_to_stderr(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Writes an "Error: ..." line to standard error, as print_to_stderr does, and remembers it.
void print_error(const char* format, ...) __attribute__((format(printf, 1, 2)));
