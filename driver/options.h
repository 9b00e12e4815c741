// The long options: their table, and reading a run of them from the arguments.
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
  bool check = false;         // --check: the notes on each file in place of the report
  int threads = 0;            // --threads=N, at most INT_MAX; 0 for the processors' count
  bool ended = false;         // "--" ended the long options: no argument after it is one

  bool operator==(const Options&) const = default;
  int program = -1;           // --program=N, 0 to 65535, which implies --demux; -1 for the first
  std::string profile;        // --profile=NAME, which works as --check does; empty without
};

// A long option as the table lists it. An option with a value takes it after "=" in the same
// argument, or else as the next argument: --threads=2 and --threads 2 are the same.
struct LongOption {
  const char* name;   // "--threads"
  const char* value;  // the value's name in --help, "N"; null for an option without a value
  // Sets in `options` what the option asks for, given its value ("" for an option without one, or
  // whose value is missing). Returns false with the error line in `error` for a bad value.
  bool (*set)(Options& options, const LongOption& option, const std::string& value,
              std::string& error);
  const char* help;  // what --help says of it
};

// Every long option, in the order --help lists them.
extern const std::vector<LongOption> long_options;

// Reads the long options from arguments[next] on, while they begin with "--": they end at the
// first argument that does not, or at "--", which is consumed and sets options.ended; nothing is
// read once options.ended is set. An argument whose from_pattern entry is true (a name that a
// wildcard found) is never an option nor an option's value; from_pattern may be empty, for
// arguments that are all as typed. Leaves `next` at the first argument after the options.
// Returns false with the error line in `error` for an unknown option, a bad value, or two
// formats at once.
bool read_long_options(const std::vector<std::string>& arguments,
                       const std::vector<bool>& from_pattern, std::size_t& next, Options& options,
                       std::string& error);

// The lines that --help prints after the usage text: the grammar, and a line per long option.
std::string long_option_help();
