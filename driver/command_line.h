// The command line of a run: long options, wildcards, the switch, more long options, the files.
#pragma once

#include <string>
#include <vector>

#include "driver/file_argument.h"
#include "driver/options.h"

// What a command line asks for.
struct CommandLine {
  Options options;       // with help or version set, nothing after the options that set it counts
  std::string error;     // a bad long option's error line, which the usage text follows
  bool usage = false;    // no argument left after the long options and the wildcards, or a bad
                         // switch: the usage text
  int report_level = 3;  // the switch's, 3 without one
  std::vector<FileArgument> files;
};

// Reads a command line whose first entry is the program name: long options from the first
// argument on, as typed; then the wildcards expanded; then the switch, when the first argument
// left begins with "-" and is not a name that a wildcard found (only its second character counts:
// "1", "2" or "3", anything else being a bad switch); then, after a switch, more long options as
// typed, unless "--" ended them; then the files, where "-" as typed is standard input.
CommandLine read_command_line(std::vector<std::string> arguments);
