// The long options: the leading arguments that begin with "--", read only when the first one does.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// The output formats; the text report unless a long option asks for another.
enum class OutputFormat { text, json, csv, pictures, gops, info, svg };

// What the long options asked for.
struct Options {
  OutputFormat format = OutputFormat::text;
  std::string format_option;  // the option that chose the format, "--json"; empty for text
  bool help = false;          // --help: the usage text and the long options, on standard output
  bool version = false;       // --version: the program's name and version
  bool demux = false;         // --demux: the video out of system, program and transport streams
  int threads = 0;            // --threads=N, at most INT_MAX; 0 for the processors' count
};

// Reads the long options from arguments[1] on, when arguments[1] begins with "--": they end at the
// first argument that does not begin with "--", or at "--", which is consumed. Sets `next` to the
// index of the first argument after them. Returns false with the error line in `error` for an
// unknown option or two formats at once.
bool read_long_options(const std::vector<std::string>& arguments, Options& options,
                       std::size_t& next, std::string& error);

// The lines that --help prints after the usage text, one per long option.
extern const char* const long_option_help;
