// The per-file error lines, written by every writer as its file ends.
#include "report/error_lines.h"

#include "report/output.h"
#include "summary/text.h"

void write_error_lines(Sink& sink, const FileResult& result) {
  const std::string given = printable_name(result.file);
  switch (result.end) {
    case FileEnd::cannot_open:
      print_error(sink, "Error: Cannot open file %s.\n", given.c_str());
      return;
    case FileEnd::not_video:
      print_error(sink, "Error: %s is not a valid MPEG video stream.\n", given.c_str());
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
      print_error(sink, "Error: Premature EOF in %s.\n", printable_name(result.name).c_str());
      return;
    default:
      return;
  }
}
