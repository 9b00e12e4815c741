// Reading the long options.
#include "driver/options.h"

#include <algorithm>
#include <climits>

namespace {

bool begins_with_dashes(const std::string& argument) {
  return argument.size() >= 2 && argument[0] == '-' && argument[1] == '-';
}

struct FormatOption {
  const char* name;
  OutputFormat format;
};
constexpr FormatOption format_options[] = {
    {"--json", OutputFormat::json},
    {"--csv", OutputFormat::csv},
    {"--pictures", OutputFormat::pictures},
    {"--svg", OutputFormat::svg},
};

// Reads a whole number in decimal digits alone, as many as given, into `value`, held at `cap`
// once it passes it; false for no digits or anything else among them.
bool read_whole_number(const std::string& digits, long long cap, long long& value) {
  value = 0;
  if (digits.empty()) return false;
  for (const char c : digits) {
    if (c < '0' || c > '9') return false;
    value = std::min<long long>(value * 10 + (c - '0'), cap);
  }
  return true;
}

}  // namespace

const char* const long_option_help =
    "Long options, before the switch and the file names:\n"
    "  --json      one JSON object per file (JSON Lines), then a summary object\n"
    "  --csv       a CSV header line, then one row per file\n"
    "  --pictures  CSV, one row per picture: offset, type, coded size, temporal reference\n"
    "  --svg       a chart of the coded size of every picture, as an SVG document\n"
    "  --demux     the first video stream of a system, program or transport stream\n"
    "  --program=N with --demux, the video of a transport stream's program N\n"
    "  --threads=N the threads that read and search a large file (default: the processors)\n"
    "  --help      this text\n"
    "  --version   the program's name and version\n"
    "  --          ends the long options\n";

bool read_long_options(const std::vector<std::string>& arguments, Options& options,
                       std::size_t& next, std::string& error) {
  next = 1;
  if (arguments.size() < 2 || !begins_with_dashes(arguments[1])) return true;
  for (; next < arguments.size() && begins_with_dashes(arguments[next]); ++next) {
    const std::string& option = arguments[next];
    if (option == "--") {
      ++next;
      break;
    }
    if (option.rfind("--threads=", 0) == 0) {
      // A value past an int's range is held as the largest int, which asks for as many threads
      // as any larger.
      long long value = 0;
      if (!read_whole_number(option.substr(10), INT_MAX, value) || value < 1) {
        error = "Error: --threads needs a whole number from 1 up.\n";
        return false;
      }
      options.threads = static_cast<int>(value);
      continue;
    }
    if (option.rfind("--program=", 0) == 0) {
      // A program_number, 16 bits; asking for one asks for the containers to be read.
      long long value = 0;
      if (!read_whole_number(option.substr(10), 65536, value) || value > 65535) {
        error = "Error: --program needs a whole number from 0 to 65535.\n";
        return false;
      }
      options.program = static_cast<int>(value);
      options.demux = true;
      continue;
    }
    if (option == "--demux") {
      options.demux = true;
      continue;
    }
    if (option == "--help" || option == "--version") {
      if (!options.help && !options.version)
        (option == "--help" ? options.help : options.version) = true;
      continue;
    }
    bool known = false;
    for (const FormatOption& format : format_options) {
      if (option != format.name) continue;
      known = true;
      if (!options.format_option.empty() && options.format_option != option) {
        error = "Error: " + options.format_option + " and " + option + " cannot be combined.\n";
        return false;
      }
      options.format = format.format;
      options.format_option = option;
    }
    if (!known) {
      error = "Error: unknown option " + option + ".\n";
      return false;
    }
  }
  return true;
}
