// The file loop: options read, each argument opened, checked for a leading sequence header and
// analysed for the chosen writer.
#include "driver/pictally.h"

#include <algorithm>
#include <cstdio>
#include <optional>

#include "driver/command_line.h"
#include "driver/container_hint.h"
#include "driver/file_runner.h"
#include "platform/platform.h"
#include "report/check_report.h"
#include "report/output.h"
#include "report/script_report.h"
#include "report/svg_report.h"
#include "report/text_report.h"
#include "source/container.h"
#include "source/first_bytes.h"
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

// A writer of the format for a run; with `check`, the lines of --check in place of the text
// report, and JSON whose notes judge each file.
std::unique_ptr<ReportWriter> writer_for(OutputFormat format, bool check, Output& output) {
  switch (format) {
    case OutputFormat::json:
      return make_json_report(output, check);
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
  return check ? make_check_report(output) : make_text_report(output);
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

// The regular file of the stream, where a run may spread its reading over threads: levels 2 and
// 3 with more than one thread, no capture, and a file of `min_bytes` or more; else null. Level 1
// stops as soon as it knows, near the start: never worth the threads.
InputFile* file_worth_threads(ByteStream& stream, const RunSettings& run, const Sink& sink,
                              long long min_bytes) {
  InputFile* const file = regular_file(stream);
  return run.report_level != 1 && run.threads > 1 && sink.capture == nullptr && file != nullptr &&
                 input_size(*file) >= min_bytes
             ? file
             : nullptr;
}

// How a stream is scanned: a large regular file read at offsets by several threads, anything
// else (a pipe, a container's video, a file analysed ahead of its turn, which is one thread
// among several already) on one thread through its byte stream.
ScanPlan plan_for(ByteStream& stream, const RunSettings& run, Sink& sink) {
  ScanPlan plan;
  const int scan_threads = run.threads;
  InputFile* const file = file_worth_threads(stream, run, sink, parallel_scan_min_bytes);
  if (file != nullptr) {
    plan.threads = scan_threads;
    // Segments of 2 MiB on few processors, 1 MiB on many: read in pieces, their size no longer
    // decides the memory, and 1 to 4 MiB measured the same.
    plan.segment_bytes = std::size_t{scan_threads <= 4 ? 2u : 1u} << 20;
    plan.read_at = read_file_at;
    plan.source = file;
  }
  // --check looks at the rows of slices too.
  plan.filter.slices = run.check;
  plan.profile = run.profile;
  plan.notes = run.notes;
  plan.facts = run.facts;
  plan.stop = &sink.output.failed;
  plan.before_read = progress_hook(sink);
  return plan;
}

// Tells the writer of a file that got no analysis, and why; for a file that is no video stream,
// the kind of container it holds video in, where it does.
void report_failure(FileWriter& writer, const std::string& argument, FileEnd why,
                    const std::string& read_error = std::string(),
                    std::optional<ContainerKind> container_with_video = std::nullopt,
                    int program = -1) {
  FileResult result;
  result.file = argument;
  result.end = why;
  result.read_error = read_error;
  result.container_with_video = container_with_video;
  result.program = program;
  writer.failed_file(result);
}

// True when the stream, of which nothing is consumed, may begin as a container: its first block,
// read if need be, begins as one.
bool first_block_may_begin_as_container(ByteStream& stream) {
  if (stream.cursor == stream.limit) refill(stream);
  return may_begin_as_container(stream.block,
                                static_cast<std::size_t>(stream.limit - stream.block));
}

// Analyses one file argument for the writer, which writes through `sink`.
void process_file(const FileArgument& file, ReportWriter& writer, const RunSettings& run,
                  Sink sink) {
  const std::string& argument = file.name;
  const std::unique_ptr<FileWriter> file_writer = writer.file_writer(sink);
  ByteStream stream;
  const bool opened =
      file.standard_input
          ? run.standard_input && open_standard_input_stream(stream, progress_hook(sink))
          : open_byte_stream(stream, argument.c_str(), progress_hook(sink));
  if (!opened) {
    report_failure(*file_writer, argument, FileEnd::cannot_open);
    return;
  }
  // With --demux the analysis reads the video inside a container, whose reader reads the file,
  // a large regular file read ahead in segments by the scan's threads as plan_for would split
  // it.
  if (run.demux) {
    SplitRead split;
    InputFile* const input = file_worth_threads(stream, run, sink, split_read_min_bytes);
    if (input != nullptr) {
      split.threads = run.threads;
      // The segments' video is searched for what the scan may yield: --check's slice codes too.
      split.slices = run.check;
      split.read_at = read_file_at;
      split.source = input;
      split.size = input_size(*input);
    }
    stream = demux_byte_stream(std::move(stream), run.program, split);
  }
  analyze_input(argument, stream, *file_writer, run, sink);
  close_byte_stream(stream);
  check_output(sink);
}

// --help: the usage text and the long options, on standard output.
int print_help(Sink& sink) {
  for (const char* line : usage_lines) std::fputs(line, stdout);
  std::fputs("\n", stdout);
  std::fputs(long_option_help().c_str(), stdout);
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
  // Without --demux, the first MiB of a file that may begin as a container is kept as it is read:
  // if the file is no video stream, those bytes tell whether --demux would find video in it.
  std::vector<unsigned char> first_bytes;
  if (!run.demux && first_block_may_begin_as_container(stream)) {
    keep_first_bytes(stream, first_bytes, container_hint_bytes);
  }
  skip_to_prefix(stream);
  if (read_byte(stream) == sequence_header_code) {
    FileResult result;
    result.file = argument;
    result.level = run.report_level;
    analyze_file(result, stream, writer, plan_for(stream, run, sink));
  } else if (!stream.read_error.empty()) {
    report_failure(writer, argument, FileEnd::cannot_read, stream.read_error);
  } else if (program_missing(stream)) {
    report_failure(writer, argument, FileEnd::no_program, std::string(), std::nullopt, run.program);
  } else {
    std::optional<ContainerKind> container;
    if (!first_bytes.empty()) {
      read_first_bytes(stream, first_bytes, container_hint_bytes);
      container = container_with_video(first_bytes);
    }
    report_failure(writer, argument, FileEnd::not_video, std::string(), container);
  }
}

int run_pictally(std::vector<std::string> arguments) {
  // A run writes through an output of its own, so that runs in one process are independent of
  // each other.
  Output output;
  Sink sink{output, nullptr};
  // Before the wildcards or any file is opened, one of which would otherwise take descriptor 0
  // if the process was started without it.
  const bool standard_input = has_standard_input();
  const CommandLine line = read_command_line(std::move(arguments));
  const Options& options = line.options;
  if (!line.error.empty()) {
    print_error(sink, "%s", line.error.c_str());
    print_usage(sink);
    return 2;
  }
  if (options.help) return print_help(sink);
  if (options.version) return print_version(sink);
  if (line.usage) {
    print_usage(sink);
    return 2;
  }
  RunSettings run;
  run.demux = options.demux;
  run.program = options.program;
  run.check = options.check;
  if (!options.profile.empty()) run.profile = find_profile(options.profile);
  run.standard_input = standard_input;
  // The text report and the rows of pictures and of GOPs show no notes.
  run.notes = options.check ||
              (options.format != OutputFormat::text && options.format != OutputFormat::pictures &&
               options.format != OutputFormat::gops);
  // The text report alone shows nothing of them but the picture types.
  run.facts = run.notes || options.format != OutputFormat::text;
#if defined(PICTALLY_WITHOUT_NOTES)
  run.notes = false;  // the benchmark's yardstick: the same scan with no note looked for
#endif
  run.report_level = line.report_level;
  // The rows of pictures and of GOPs, the view for people, the chart and the notes' verdict need
  // the whole scan, whatever the switch says.
  if (options.format == OutputFormat::pictures || options.format == OutputFormat::gops ||
      options.format == OutputFormat::info || options.format == OutputFormat::svg ||
      options.check) {
    run.report_level = 3;
  }
  run.threads =
      std::min(options.threads != 0 ? options.threads : default_scan_threads(), most_scan_threads);
  const std::unique_ptr<ReportWriter> writer = writer_for(options.format, options.check, output);
  writer->begin_run();
  // The chart and the rows of pictures and GOPs are written whole at the end or as they come: their
  // files are analysed one after the other. So are all files on fewer than four processors,
  // where handing files to and fro costs more than it saves (measured on two).
  const bool side_by_side = writer->side_by_side() && run.threads >= 4;
  run_files(
      line.files,
      [&](const FileArgument& file, Capture* capture) {
        process_file(file, *writer, run, Sink{output, capture});
      },
      output, side_by_side ? run.threads : 1);
  if (!output.failed) writer->end_run();
  finish_progress(sink);
  return output.errors_reported || output.error_notes ? 1 : 0;
}
