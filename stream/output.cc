// Flushing, write-failure checks and standard-error output shared by the driver and the report.
#include "stream/output.h"

#include <cerrno>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <string>
#include <system_error>

bool errors_reported = false;
bool output_failed = false;

namespace {

using Clock = std::chrono::steady_clock;

// When standard output was last flushed, if it has been; the first letter is shown at once.
bool flushed = false;
bool letters_pending = false;
Clock::time_point last_flush;

void write_stderr(const char* format, std::va_list arguments) {
  std::vfprintf(stderr, format, arguments);
}

void report_write_failure(int error) {
  output_failed = true;
  errors_reported = true;
  // EIO stands in when the library kept no code: the write failed all the same.
  const std::string message = std::generic_category().message(error != 0 ? error : EIO);
  std::fprintf(stderr, "Error: Cannot write the report: %s.\n", message.c_str());
}

// Flushes standard output and reports its first failure. A failed write leaves its bytes in the
// buffer, so the flush fails again and tells why.
void flush_stdout() {
  letters_pending = false;
  flushed = true;
  last_flush = Clock::now();
  if (output_failed) return;
  errno = 0;
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) report_write_failure(errno);
}

}  // namespace

void begin_output() {
  errors_reported = false;
  output_failed = false;
  flushed = false;
  letters_pending = false;
}

void flush_progress() {
  if (!flushed || Clock::now() - last_flush >= std::chrono::milliseconds(50)) {
    flush_stdout();
  } else {
    letters_pending = true;
  }
}

void finish_progress() {
  flush_stdout();
}

void progress_before_read(bool may_wait) {
  if (!letters_pending) return;
  if (may_wait || Clock::now() - last_flush >= std::chrono::milliseconds(50)) flush_stdout();
}

void check_output() {
  if (!output_failed && std::ferror(stdout)) flush_stdout();
}

void print_to_stderr(const char* format, ...) {
  flush_stdout();
  std::va_list arguments;
  va_start(arguments, format);
  write_stderr(format, arguments);
  va_end(arguments);
}

void print_error(const char* format, ...) {
  flush_stdout();
  errors_reported = true;
  std::va_list arguments;
  va_start(arguments, format);
  write_stderr(format, arguments);
  va_end(arguments);
}
