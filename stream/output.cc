// Flushing and standard-error output shared by the driver and the report.
#include "stream/output.h"

#include <chrono>
#include <cstdarg>
#include <cstdio>

bool errors_reported = false;

namespace {

using Clock = std::chrono::steady_clock;

// When standard output was last flushed, if it has been; the first letter is shown at once.
bool flushed = false;
Clock::time_point last_flush;

void flush_stdout() {
  std::fflush(stdout);
  flushed = true;
  last_flush = Clock::now();
}

}  // namespace

void flush_progress() {
  if (!flushed || Clock::now() - last_flush >= std::chrono::milliseconds(50)) flush_stdout();
}

void finish_progress() {
  flush_stdout();
}

namespace {

void write_stderr(const char* format, std::va_list arguments) {
  flush_stdout();
  std::vfprintf(stderr, format, arguments);
}

}  // namespace

void print_to_stderr(const char* format, ...) {
  std::va_list arguments;
  va_start(arguments, format);
  write_stderr(format, arguments);
  va_end(arguments);
}

void print_error(const char* format, ...) {
  errors_reported = true;
  std::va_list arguments;
  va_start(arguments, format);
  write_stderr(format, arguments);
  va_end(arguments);
}
