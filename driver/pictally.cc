// The file loop: each argument opened, checked for a leading sequence header and analysed.
#include "driver/pictally.h"

#include <cstdio>

#include "driver/wildcards.h"
#include "stream/analyze_file.h"
#include "stream/byte_stream.h"
#include "stream/output.h"
#include "stream/start_codes.h"
#include "stream/stream.h"
#include "summary/summary.h"
#include "summary/text.h"

void print_usage() {
  print_to_stderr("\nUsage: Pictally [-123] filename.mpg [filename.mpg ...]\n\n");
  print_to_stderr("       1 - Reports resolution and frame types(IPB) present(very fast)\n");
  print_to_stderr("       2 - More detail than 1, including # of each frame type\n");
  print_to_stderr("           present and overall compression\n");
  print_to_stderr("       3 - (Default) Reports the most information\n\n");
  print_to_stderr("Pictally by the Pictally developers\n");
}

void begin_run() {
  begin_output();
  header_pending = true;
  reset_summary();
}

void analyze_input(const std::string& argument, ByteStream& stream) {
  skip_to_prefix(stream);
  if (read_byte(stream) == sequence_header_code) {
    std::string file_name = argument;
    analyze_file(file_name, stream);
  } else if (!stream.read_error.empty()) {
    print_error("Error: Cannot read %s: %s.\n", printable_name(argument).c_str(),
                stream.read_error.c_str());
  } else {
    print_error("Error: %s is not a valid MPEG video stream.\n", printable_name(argument).c_str());
  }
}

namespace {

void process_file(const std::string& argument) {
  ByteStream stream;
  if (!open_byte_stream(stream, argument.c_str())) {
    print_error("Error: Cannot open file %s.\n", printable_name(argument).c_str());
    return;
  }
  stream.before_read = progress_before_read;
  analyze_input(argument, stream);
  close_byte_stream(stream);
  check_output();
}

}  // namespace

int run_pictally(std::vector<std::string> arguments) {
  // A run starts from scratch, so that runs in one process are independent of each other.
  begin_run();
  std::vector<bool> from_pattern;
  expand_wildcards(arguments, from_pattern);
  if (arguments.size() < 2) {
    print_usage();
    return 2;
  }
  report_level = 3;
  std::size_t first_file = 1;
  const std::string& option = arguments[1];
  if (!from_pattern[1] && !option.empty() && option[0] == '-') {
    // Only the first argument can be the switch, and only as typed: a name that a wildcard found
    // is a file. Only the character after "-" counts.
    first_file = 2;
    const char level = option.size() > 1 ? option[1] : '\0';
    if (level < '1' || level > '3') {
      print_usage();
      return 2;
    }
    report_level = level - '0';
  }
  for (std::size_t i = first_file; i < arguments.size() && !output_failed; ++i) {
    process_file(arguments[i]);
  }
  if (record_count() > 1 && !output_failed) print_summary();
  finish_progress();
  return errors_reported ? 1 : 0;
}
