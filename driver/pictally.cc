// The file loop: options read, each argument opened, checked for a leading sequence header and
// analysed for the chosen writer.
#include "driver/pictally.h"

#include <algorithm>
#include <cstdio>

#include "driver/file_runner.h"
#include "driver/options.h"
#include "driver/wildcards.h"
#include "report/output.h"
#include "report/script_report.h"
#include "report/svg_report.h"
#include "report/text_report.h"
#include "source/container.h"
#include "stream/analyze_file.h"
#include "stream/parallel_scan.h"
#include "stream/start_codes.h"
#include "stream/stream.h"
#include "summary/summary.h"
#include "summary/text.h"

namespace {

const char* const usage_lines[] = {
    "\nUsage: Pictally [-123] filename.mpg [filename.mpg ...]\n\n",
    "       1 - Reports resolution and frame types(IPB) present(very fast)\n",
    "       2 - More detail than 1, including # of each frame type\n",
    "           present and overall compression\n",
    "       3 - (Default) Reports the most information\n\n",
    "Pictally by the Pictally developers\n",
};

// A writer of the format for a run.
std::unique_ptr<ReportWriter> writer_for(OutputFormat format, Output& output) {
  switch (format) {
    case OutputFormat::json:
      return make_json_report(output);
    case OutputFormat::csv:
      return make_csv_report(output);
    case OutputFormat::pictures:
      return make_pictures_report(output);
    case OutputFormat::gops:
      return make_gops_report(output);
    case OutputFormat::info:
      return make_info_report(output);
    case OutputFormat::svg:
      return make_svg_report(output);
    case OutputFormat::text:
      break;
  }
  return make_text_report(output);
}

// The hook told before each read of a file: letters still waiting are shown first.
BeforeRead progress_hook(Sink& sink) {
  BeforeRead hook;
  hook.call = [](void* context, bool may_wait) {
    progress_before_read(*static_cast<Sink*>(context), may_wait);
  };
  hook.context = &sink;
  return hook;
}

// Reads the file of a stream at an offset, for the threads of a parallel scan.
long long read_file_at(void* source, unsigned char* buffer, std::size_t size, long long offset,
                       std::string& error) {
  return read_input(*static_cast<const InputFile*>(source), buffer, size, offset, error);
}

// How a stream is scanned: a large regular file read at offsets by several threads, anything
// else (a pipe, a container's video, a file analysed ahead of its turn, which is one thread
// among several already) on one thread through its byte stream.
ScanPlan plan_for(ByteStream& stream, const RunSettings& run, Sink& sink) {
  ScanPlan plan;
  const int scan_threads = run.threads;
  InputFile* const file = regular_file(stream);
  // Level 1 stops as soon as it knows, near the start: never worth the threads.
  if (run.report_level != 1 && scan_threads > 1 && sink.capture == nullptr && file != nullptr &&
      input_size(*file) >= parallel_scan_min_bytes) {
    plan.threads = scan_threads;
    // Segments of 2 MiB on few processors, 1 MiB on many: read in pieces, their size no longer
    // decides the memory, and 1 to 4 MiB measured the same.
    plan.segment_bytes = std::size_t{scan_threads <= 4 ? 2u : 1u} << 20;
    plan.read_at = read_file_at;
    plan.source = file;
  }
  plan.stop = &sink.output.failed;
  plan.before_read = progress_hook(sink);
  return plan;
}

// Tells the writer of a file that got no analysis, and why.
void report_failure(FileWriter& writer, const std::string& argument, FileEnd why,
                    const std::string& read_error = std::string()) {
  FileResult result;
  result.file = argument;
  result.end = why;
  result.read_error = read_error;
  writer.failed_file(result);
}

// Analyses one file argument for the writer, which writes through `sink`.
void process_file(const std::string& argument, ReportWriter& writer, const RunSettings& run,
                  Sink sink) {
  const std::unique_ptr<FileWriter> file_writer = writer.file_writer(sink);
  ByteStream stream;
  if (!open_byte_stream(stream, argument.c_str(), progress_hook(sink))) {
    report_failure(*file_writer, argument, FileEnd::cannot_open);
    return;
  }
  // With --demux the analysis reads the video inside a container, whose reader reads the file.
  if (run.demux) stream = demux_byte_stream(std::move(stream));
  analyze_input(argument, stream, *file_writer, run, sink);
  close_byte_stream(stream);
  check_output(sink);
}

// --help: the usage text and the long options, on standard output.
int print_help(Sink& sink) {
  for (const char* line : usage_lines) std::fputs(line, stdout);
  std::fputs("\n", stdout);
  std::fputs(long_option_help, stdout);
  finish_progress(sink);
  return sink.output.failed ? 1 : 0;
}

int print_version(Sink& sink) {
  std::printf("pictally %s\n", PICTALLY_VERSION);
  finish_progress(sink);
  return sink.output.failed ? 1 : 0;
}

}  // namespace

void print_usage(Sink& sink) {
  for (const char* line : usage_lines) print_to_stderr(sink, "%s", line);
}

void analyze_input(const std::string& argument, ByteStream& stream, FileWriter& writer,
                   const RunSettings& run, Sink& sink) {
  skip_to_prefix(stream);
  if (read_byte(stream) == sequence_header_code) {
    FileResult result;
    result.file = argument;
    result.level = run.report_level;
    analyze_file(result, stream, writer, plan_for(stream, run, sink));
  } else if (!stream.read_error.empty()) {
    report_failure(writer, argument, FileEnd::cannot_read, stream.read_error);
  } else {
    report_failure(writer, argument, FileEnd::not_video);
  }
}

int run_pictally(std::vector<std::string> arguments) {
  // A run writes through an output of its own, so that runs in one process are independent of
  // each other.
  Output output;
  Sink sink{output, nullptr};
  Options options;
  std::size_t after_options = 1;
  std::string option_error;
  if (!read_long_options(arguments, options, after_options, option_error)) {
    print_error(sink, "%s", option_error.c_str());
    print_usage(sink);
    return 2;
  }
  if (options.help) return print_help(sink);
  if (options.version) return print_version(sink);
  arguments.erase(arguments.begin() + 1,
                  arguments.begin() + static_cast<std::ptrdiff_t>(after_options));

  std::vector<bool> from_pattern;
  expand_wildcards(arguments, from_pattern);
  if (arguments.size() < 2) {
    print_usage(sink);
    return 2;
  }
  RunSettings run;
  run.demux = options.demux;
  std::size_t first_file = 1;
  const std::string& option = arguments[1];
  if (!from_pattern[1] && !option.empty() && option[0] == '-') {
    // Only the first argument can be the switch, and only as typed: a name that a wildcard found
    // is a file. Only the character after "-" counts.
    first_file = 2;
    const char level = option.size() > 1 ? option[1] : '\0';
    if (level < '1' || level > '3') {
      print_usage(sink);
      return 2;
    }
    run.report_level = level - '0';
  }
  // The rows of pictures and of GOPs, the view for people and the chart need the whole scan,
  // whatever the switch says.
  if (options.format == OutputFormat::pictures || options.format == OutputFormat::gops ||
      options.format == OutputFormat::info || options.format == OutputFormat::svg) {
    run.report_level = 3;
  }
  run.threads =
      std::min(options.threads != 0 ? options.threads : default_scan_threads(), most_scan_threads);
  const std::unique_ptr<ReportWriter> writer = writer_for(options.format, output);
  writer->begin_run();
  // The chart and the rows of pictures and GOPs are written whole at the end or as they come: their
  // files are analysed one after the other. So are all files on fewer than four processors,
  // where handing files to and fro costs more than it saves (measured on two).
  const bool side_by_side = writer->side_by_side() && run.threads >= 4;
  run_files(
      std::vector<std::string>(arguments.begin() + static_cast<std::ptrdiff_t>(first_file),
                               arguments.end()),
      [&](const std::string& file, Capture* capture) {
        process_file(file, *writer, run, Sink{output, capture});
      },
      output, side_by_side ? run.threads : 1);
  if (!output.failed) writer->end_run();
  finish_progress(sink);
  return output.errors_reported ? 1 : 0;
}
