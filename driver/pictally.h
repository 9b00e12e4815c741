// The program's run over its arguments: switch, file loop, summary and exit status.
#pragma once

#include <string>
#include <vector>

// Writes the usage text to standard error.
void print_usage();

// Runs the analyser on an argument vector whose first entry is the program name, as main
// receives it. Returns the exit status: 0 when every file was analysed without an error message,
// 1 when any error message was written, 2 when the usage text was printed.
int run_pictally(std::vector<std::string> arguments);
