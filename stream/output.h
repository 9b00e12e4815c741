// Writing to the two output streams: progress flushing, error lines kept in order, and the check
// that the report could be written.
#pragma once

// True once any "Error: ..." line has been written in this run.
extern bool errors_reported;

// True once standard output has failed: the report is lost, and nothing more is analysed.
extern bool output_failed;

// Clears the state of a run: no errors, nothing pending, standard output not yet failed.
void begin_output();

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
