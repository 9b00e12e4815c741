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
    {"--gops", OutputFormat::gops},
    {"--info", OutputFormat::info},
    {"--svg", OutputFormat::svg},
};

}  // namespace

const char* const long_option_help =
    "Long options, before the switch and the file names:\n"
    "  --json      one JSON object per file (JSON Lines), then a summary object\n"
    "  --csv       a CSV header line, then one row per file\n"
    "  --pictures  CSV, one row per picture: offset, type, coded size, temporal reference\n"
    "  --gops      CSV, one row per GOP: offset, frames, pictures, flags, time code, bytes\n"
    "  --info      a block of facts per file, for people\n"
    "  --svg       a chart of the coded size of every picture, as an SVG document\n"
    "  --demux     the first video stream of a system, program or transport stream\n"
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
      // A whole number from 1 up, in decimal digits alone, as many as given: a value past an
      // int's range is held as the largest int, which asks for as many threads as any larger.
      const std::string digits = option.substr(10);
      long long value = 0;
      bool whole = !digits.empty();
      for (const char c : digits) {
        if (c < '0' || c > '9') {
          whole = false;
          break;
        }
        value = std::min<long long>(value * 10 + (c - '0'), INT_MAX);
      }
      if (!whole || value < 1) {
        error = "Error: --threads needs a whole number from 1 up.\n";
        return false;
      }
      options.threads = static_cast<int>(value);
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
