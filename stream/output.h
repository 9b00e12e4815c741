// Writing to the two output streams: progress flushing and error lines kept in order.
#pragma once

// True once any "Error: ..." line has been written in this run.
extern bool errors_reported;

// Makes the progress letters printed so far visible.
void flush_progress();

// Writes text to standard error, after flushing standard output so that both keep their order
// when they go to the same file or pipe.
void print_to_stderr(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Writes an "Error: ..." line to standard error, as print_to_stderr does, and remembers it.
void print_error(const char* format, ...) __attribute__((format(printf, 1, 2)));
