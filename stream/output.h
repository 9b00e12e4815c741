// Writing to the two output streams: progress flushing and error lines kept in order.
#pragma once

// True once any "Error: ..." line has been written in this run.
extern bool errors_reported;

// Called after each progress letter: flushes standard output when at least 50 ms have passed
// since the last flush, so the letter line keeps growing without a system call per picture.
void flush_progress();

// Flushes standard output now: at the end of a file's letters.
void finish_progress();

// Writes text to standard error, after flushing standard output so that both keep their order
// when they go to the same file or pipe.
void print_to_stderr(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Writes an "Error: ..." line to standard error, as print_to_stderr does, and remembers it.
void print_error(const char* format, ...) __attribute__((format(printf, 1, 2)));
