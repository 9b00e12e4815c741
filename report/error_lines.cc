// The per-file error lines, written by every writer as its file ends.
#include "report/error_lines.h"

#include "report/output.h"
#include "report/report_writer.h"
#include "source/container.h"
#include "summary/text.h"

namespace {

// A container's kind as the line that points to --demux names it.
const char* container_text(ContainerKind kind) {
  return kind == ContainerKind::system    ? "a system stream"
         : kind == ContainerKind::program ? "a program stream"
                                          : "a transport stream";
}

}  // namespace

void write_error_lines(Sink& sink, const FileResult& result, bool check) {
  const std::string given = printable_name(result.file);
  switch (result.end) {
    case FileEnd::cannot_open:
      print_error(sink, "Error: Cannot open file %s.\n", given.c_str());
      return;
    case FileEnd::not_video:
      print_error(sink, "Error: %s is not a valid MPEG video stream.\n", given.c_str());
      // After the error line alone: none is written once the report has failed.
      if (result.container_with_video.has_value() && !sink.output.failed) {
        print_to_stderr(sink, "It holds %s: pictally --demux reads the video inside.\n",
                        container_text(*result.container_with_video));
      }
      return;
    case FileEnd::cannot_read:
      print_error(sink, "Error: Cannot read %s: %s.\n", given.c_str(), result.read_error.c_str());
      return;
    case FileEnd::no_program:
      print_error(sink, "Error: no program %d in %s.\n", result.program, given.c_str());
      return;
    case FileEnd::read_error:
      // An end that a failed read caused says so, in place of the end it would otherwise seem.
      print_error(sink, "Error: Cannot read %s: %s.\n", printable_name(result.name).c_str(),
                  result.read_error.c_str());
      return;
    case FileEnd::premature_end:
      if (check) return;
      print_error(sink, "Error: Premature EOF in %s.\n", printable_name(result.name).c_str());
      return;
    default:
      return;
  }
}

void judge_notes(Sink& sink, const FileResult& result, bool check) {
  if (check && count_notes(result, Severity::error) != 0) report_error_notes(sink);
}
