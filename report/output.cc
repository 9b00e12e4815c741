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
#include "report/report_writer.h"

namespace {

void hold(Capture& capture, Capture::Kind kind, const char* text, std::size_t length) {
  capture.text.append(text, length);
  if (!capture.pieces.empty() && capture.pieces.back().kind == kind) {
    capture.pieces.back().length += length;
  } else {
    capture.pieces.push_back(Capture::Piece{kind, length});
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

// The letters between two reads of the clock: reading it for every picture costs more than the
// search of the picture's bytes.
constexpr int letters_per_clock = 16;

void report_write_failure(Output& output, int error) {
  output.failed = true;
  output.errors_reported = true;
  // EIO stands in when the library kept no code: the write failed all the same.
  const std::string message = std::generic_category().message(error != 0 ? error : EIO);
  std::fprintf(stderr, "Error: Cannot write the report: %s.\n", message.c_str());
}

// Flushes standard output and reports its first failure. A failed write leaves its bytes in the
// buffer, so the flush fails again and tells why.
void flush_stdout(Output& output) {
  output.letters_pending = false;
  output.flushed = true;
  output.last_flush = Clock::now();
  if (output.failed) return;
  errno = 0;
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) report_write_failure(output, errno);
}

}  // namespace

void flush_progress(Sink& sink) {
  Output& output = sink.output;
  if (sink.capture != nullptr) return;
  if (!output.flushed) {
    flush_stdout(output);
    return;
  }
  output.letters_pending = true;
  if (++output.letters_unclocked < letters_per_clock) return;
  output.letters_unclocked = 0;
  if (Clock::now() - output.last_flush >= std::chrono::milliseconds(50)) flush_stdout(output);
}

void finish_progress(Sink& sink) {
  Output& output = sink.output;
  if (sink.capture != nullptr) return;
  flush_stdout(output);
}

void progress_before_read(Sink& sink, bool may_wait) {
  Output& output = sink.output;
  if (sink.capture != nullptr || !output.letters_pending) return;
  if (may_wait || Clock::now() - output.last_flush >= std::chrono::milliseconds(50)) {
    flush_stdout(output);
  }
}

void check_output(Sink& sink) {
  Output& output = sink.output;
  if (sink.capture == nullptr && !output.failed && std::ferror(stdout)) flush_stdout(output);
}

namespace {

// Writes a line to standard error in its turn: held back in the sink's capture, or now, after
// flushing standard output so that both keep their order. An error line is remembered for the
// exit status.
void to_stderr(Sink& sink, bool error, const std::string& text) {
  Output& output = sink.output;
  if (sink.capture != nullptr) {
    hold(*sink.capture, error ? Capture::Kind::error : Capture::Kind::note, text.data(),
         text.size());
    return;
  }
  flush_stdout(output);
  // Once the report cannot be written, that failure is the one error line of the run.
  if (error && output.failed) return;
  if (error) output.errors_reported = true;
  std::fwrite(text.data(), 1, text.size(), stderr);
  // Some C libraries keep fwrite's bytes to an unbuffered stream until a flush.
  std::fflush(stderr);
}

}  // namespace

void print_to_stderr(Sink& sink, const char* format, ...) {
  std::va_list arguments;
  va_start(arguments, format);
  const std::string text = formatted(format, arguments);
  va_end(arguments);
  to_stderr(sink, false, text);
}

void print_error(Sink& sink, const char* format, ...) {
  std::va_list arguments;
  va_start(arguments, format);
  const std::string text = formatted(format, arguments);
  va_end(arguments);
  to_stderr(sink, true, text);
}

void report_printf(Sink& sink, const char* format, ...) {
  std::va_list arguments;
  va_start(arguments, format);
  if (sink.capture != nullptr) {
    const std::string text = formatted(format, arguments);
    hold(*sink.capture, Capture::Kind::out, text.data(), text.size());
  } else {
    std::vprintf(format, arguments);
  }
  va_end(arguments);
}

void report_putchar(Sink& sink, char c) {
  if (sink.capture != nullptr) {
    hold(*sink.capture, Capture::Kind::out, &c, 1);
  } else {
    // Worker threads write only into captures: standard output is this thread's alone.
    put_output_char(c);
  }
}

void report_header_once(Sink& sink, const char* text) {
  Output& output = sink.output;
  if (sink.capture != nullptr) {
    hold(*sink.capture, Capture::Kind::header, text, std::strlen(text));
  } else if (output.header_pending) {
    output.header_pending = false;
    std::fputs(text, stdout);
  }
}

void report_error_notes(Sink& sink) {
  (sink.capture != nullptr ? sink.capture->error_notes : sink.output.error_notes) = true;
}

void report_record(Sink& sink, FileRecord record, long long raw_bytes) {
  Output& output = sink.output;
  if (sink.capture != nullptr) {
    sink.capture->records.push_back(std::move(record));
    sink.capture->raw_bytes.push_back(raw_bytes);
  } else {
    append_record(output.summary, std::move(record), raw_bytes);
  }
}

void record_result(Sink& sink, const FileResult& result) {
  const FileFigures& figures = result.figures;
  report_record(sink,
                FileRecord{result.name, result.file_bytes, size_text(result),
                           result.stream_stats.total_pictures, types_present(result), figures.ratio,
                           result.file},
                figures.raw_bytes);
}

void replay_capture(Output& output, Capture& held) {
  Sink sink{output, nullptr};
  std::size_t at = 0;
  for (const Capture::Piece& piece : held.pieces) {
    const char* text = held.text.data() + at;
    at += piece.length;
    if (output.failed) break;
    if (piece.kind == Capture::Kind::out) {
      std::fwrite(text, 1, piece.length, stdout);
    } else if (piece.kind == Capture::Kind::header) {
      if (output.header_pending) std::fwrite(text, 1, piece.length, stdout);
      output.header_pending = false;
    } else {
      to_stderr(sink, piece.kind == Capture::Kind::error, std::string(text, piece.length));
    }
  }
  if (held.error_notes) output.error_notes = true;
  for (std::size_t i = 0; i < held.records.size(); ++i) {
    append_record(output.summary, std::move(held.records[i]), held.raw_bytes[i]);
  }
  check_output(sink);
}
