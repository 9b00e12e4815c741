// The program's run over its arguments: switch, file loop, summary and exit status.
#pragma once

#include <string>
#include <vector>

#include "stream/byte_stream.h"

// Writes the usage text to standard error.
void print_usage();

// Prepares a run: no errors yet, the level-1 header still to print, an empty summary table.
void begin_run();

// The treatment of one opened input, named `argument`: checks that its first start code is a
// sequence header and, if so, analyses it; otherwise reports that it is not a video stream.
void analyze_input(const std::string& argument, ByteStream& stream);

// Runs the analyser on an argument vector whose first entry is the program name, as main
// receives it. Returns the exit status: 0 when every file was analysed without an error message,
// 1 when any error message was written, 2 when the usage text was printed.
int run_pictally(std::vector<std::string> arguments);
