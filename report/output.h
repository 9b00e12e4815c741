// Writing to the two output streams: progress flushing, error lines kept in order, and the check
// that the report could be written.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

#include "stream/file_result.h"
#include "summary/summary.h"

// A run's two output streams: what has been written to them, whether they still take it, how
// the progress letters are flushed, and the summary table the files' records go to. The driver
// owns one for each run; the writers write through it, each file's by a sink.
struct Output {
  bool errors_reported = false;     // an "Error: ..." line has been written
  bool error_notes = false;         // with --check, a file's notes held an error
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

struct Capture;

// Where a file's writing goes, or the run's: the run's output, and for a file analysed ahead of
// its turn the capture that holds what it writes.
struct Sink {
  Output& output;
  Capture* capture = nullptr;
};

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
  bool error_notes = false;  // with --check, the file's notes held an error
};

// Writes what a file held back, in order, as it would have been written in its turn; adds its
// records to the run's summary table.
void replay_capture(Output& output, Capture& capture);

// Writes text to standard output, or into the sink's capture.
void report_printf(Sink& sink, const char* format, ...) __attribute__((format(printf, 2, 3)));
void report_putchar(Sink& sink, char c);

// Writes the level-1 table header, once in a run: now, or into the sink's capture to be
// written in its turn unless a file before has written it.
void report_header_once(Sink& sink, const char* text);

// With --check: a file's notes held an error, which makes the exit status 1; now, or in the
// sink's capture for its turn.
void report_error_notes(Sink& sink);

// Appends a file's record to the run's summary table, or into the sink's capture.
void report_record(Sink& sink, FileRecord record, long long raw_bytes);

// The same for the record of a file analysed at level 2 or 3, made from its result.
void record_result(Sink& sink, const FileResult& result);

// Called after each progress letter: flushes standard output when at least 50 ms have passed
// since the last flush, so the letter line keeps growing without a system call per picture.
void flush_progress(Sink& sink);

// Flushes standard output now: at the end of a file's letters and of a run.
void finish_progress(Sink& sink);

// Called before each read of an input: flushes letters still waiting when the read may wait for a
// writer, or when they have waited 50 ms already.
void progress_before_read(Sink& sink, bool may_wait);

// Checks standard output for a write that failed since the last check, as a flush does.
void check_output(Sink& sink);

// Writes text to standard error, after flushing standard output so that both keep their order
// when they go to the same file or pipe.
void print_to_stderr(Sink& sink, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Writes an "Error: ..." line to standard error, as print_to_stderr does, and remembers it.
void print_error(Sink& sink, const char* format, ...) __attribute__((format(printf, 2, 3)));
