// Flushing and standard-error output shared by the driver and the report.
#include "stream/output.h"

#include <cstdarg>
#include <cstdio>

bool errors_reported = false;

void flush_progress() { std::fflush(stdout); }

namespace {

void write_stderr(const char* format, std::va_list arguments) {
  std::fflush(stdout);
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
