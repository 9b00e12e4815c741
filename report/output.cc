// Flushing, write-failure checks and standard-error output shared by the driver and the report.
#include "report/output.h"

#include <cerrno>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <system_error>
#include <utility>

#include "platform/platform.h"

bool errors_reported = false;
std::atomic<bool> output_failed{false};
bool header_pending = true;

namespace {

thread_local Capture* capture = nullptr;

void hold(Capture::Kind kind, const char* text, std::size_t length) {
  capture->text.append(text, length);
  if (!capture->pieces.empty() && capture->pieces.back().kind == kind) {
    capture->pieces.back().length += length;
  } else {
    capture->pieces.push_back(Capture::Piece{kind, length});
  }
}

std::string formatted(const char* format, std::va_list arguments) {
  std::va_list copy;
  va_copy(copy, arguments);
  const int length = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  std::string text(length > 0 ? static_cast<std::size_t>(length) : 0, '\0');
  if (length > 0) std::vsnprintf(text.data(), text.size() + 1, format, arguments);
  return text;
}

using Clock = std::chrono::steady_clock;

// When standard output was last flushed, if it has been; the first letter is shown at once.
bool flushed = false;
bool letters_pending = false;
Clock::time_point last_flush;
// Letters since the clock was last looked at: reading it for every picture costs more than the
// search of the picture's bytes.
int letters_unclocked = 0;
constexpr int letters_per_clock = 16;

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
  header_pending = true;
  flushed = false;
  letters_pending = false;
  letters_unclocked = 0;
}

void flush_progress() {
  if (capture != nullptr) return;
  if (!flushed) {
    flush_stdout();
    return;
  }
  letters_pending = true;
  if (++letters_unclocked < letters_per_clock) return;
  letters_unclocked = 0;
  if (Clock::now() - last_flush >= std::chrono::milliseconds(50)) flush_stdout();
}

void finish_progress() {
  if (capture != nullptr) return;
  flush_stdout();
}

void progress_before_read(bool may_wait) {
  if (capture != nullptr || !letters_pending) return;
  if (may_wait || Clock::now() - last_flush >= std::chrono::milliseconds(50)) flush_stdout();
}

void check_output() {
  if (capture == nullptr && !output_failed && std::ferror(stdout)) flush_stdout();
}

namespace {

// Writes a line to standard error in its turn: held back in this thread's capture, or now, after
// flushing standard output so that both keep their order. An error line is remembered for the
// exit status.
void to_stderr(bool error, const std::string& text) {
  if (capture != nullptr) {
    hold(error ? Capture::Kind::error : Capture::Kind::note, text.data(), text.size());
    return;
  }
  flush_stdout();
  // Once the report cannot be written, that failure is the one error line of the run.
  if (error && output_failed) return;
  if (error) errors_reported = true;
  std::fwrite(text.data(), 1, text.size(), stderr);
  // Some C libraries keep fwrite's bytes to an unbuffered stream until a flush.
  std::fflush(stderr);
}

}  // namespace

void print_to_stderr(const char* format, ...) {
  std::va_list arguments;
  va_start(arguments, format);
  const std::string text = formatted(format, arguments);
  va_end(arguments);
  to_stderr(false, text);
}

void print_error(const char* format, ...) {
  std::va_list arguments;
  va_start(arguments, format);
  const std::string text = formatted(format, arguments);
  va_end(arguments);
  to_stderr(true, text);
}

void capture_output(Capture* into) {
  capture = into;
}

Capture* current_capture() {
  return capture;
}

void report_printf(const char* format, ...) {
  std::va_list arguments;
  va_start(arguments, format);
  if (capture != nullptr) {
    const std::string text = formatted(format, arguments);
    hold(Capture::Kind::out, text.data(), text.size());
  } else {
    std::vprintf(format, arguments);
  }
  va_end(arguments);
}

void report_putchar(char c) {
  if (capture != nullptr) {
    hold(Capture::Kind::out, &c, 1);
  } else {
    // Worker threads write only into captures: standard output is this thread's alone.
    put_output_char(c);
  }
}

void report_header_once(const char* text) {
  if (capture != nullptr) {
    hold(Capture::Kind::header, text, std::strlen(text));
  } else if (header_pending) {
    header_pending = false;
    std::fputs(text, stdout);
  }
}

void report_record(FileRecord record, long long raw_bytes) {
  if (capture != nullptr) {
    capture->records.push_back(std::move(record));
    capture->raw_bytes.push_back(raw_bytes);
  } else {
    append_record(std::move(record), raw_bytes);
  }
}

void record_result(const FileResult& result) {
  const FileFigures& figures = result.figures;
  report_record(FileRecord{result.name, result.file_bytes, size_text(result),
                           result.stream_stats.total_pictures, types_present(result), figures.ratio,
                           result.file},
                figures.raw_bytes);
}

void replay_capture(Capture& held) {
  std::size_t at = 0;
  for (const Capture::Piece& piece : held.pieces) {
    const char* text = held.text.data() + at;
    at += piece.length;
    if (output_failed) break;
    if (piece.kind == Capture::Kind::out) {
      std::fwrite(text, 1, piece.length, stdout);
    } else if (piece.kind == Capture::Kind::header) {
      if (header_pending) std::fwrite(text, 1, piece.length, stdout);
      header_pending = false;
    } else {
      to_stderr(piece.kind == Capture::Kind::error, std::string(text, piece.length));
    }
  }
  for (std::size_t i = 0; i < held.records.size(); ++i) {
    append_record(std::move(held.records[i]), held.raw_bytes[i]);
  }
  check_output();
}
