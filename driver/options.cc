// The table of long options, and reading them.
#include "driver/options.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "stream/delivery_profile.h"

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

// One format a run: the same one again is no change.
bool set_format(Options& options, const LongOption& option, const std::string&,
                std::string& error) {
  const std::string name = option.name;
  if (!options.format_option.empty() && options.format_option != name) {
    error = "Error: " + options.format_option + " and " + name + " cannot be combined.\n";
    return false;
  }
  if (options.check && name != "--json") {
    error = std::string("Error: ") + (options.profile.empty() ? "--check" : "--profile") + " and " +
            name + " cannot be combined.\n";
    return false;
  }
  for (const FormatOption& format : format_options) {
    if (name == format.name) options.format = format.format;
  }
  options.format_option = name;
  return true;
}

// The notes take the place of a report: only JSON holds them beside the rest.
bool set_check(Options& options, const LongOption&, const std::string&, std::string& error) {
  if (!options.format_option.empty() && options.format != OutputFormat::json) {
    error = "Error: " + options.format_option + " and --check cannot be combined.\n";
    return false;
  }
  options.check = true;
  return true;
}

// A delivery profile judges each file as --check does, by its rules too.
bool set_profile(Options& options, const LongOption& option, const std::string& name,
                 std::string& error) {
  if (find_profile(name) == nullptr) {
    error = "Error: unknown profile " + name + " (dvd, vcd, svcd or atsc).\n";
    return false;
  }
  if (!options.format_option.empty() && options.format != OutputFormat::json) {
    error = "Error: " + options.format_option + " and " + option.name + " cannot be combined.\n";
    return false;
  }
  options.check = true;
  options.profile = name;
  return true;
}

bool set_demux(Options& options, const LongOption&, const std::string&, std::string&) {
  options.demux = true;
  return true;
}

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

// A whole number from 1 up: a value past an int's range is held as the largest int, which asks
// for as many threads as any larger.
bool set_threads(Options& options, const LongOption&, const std::string& digits,
                 std::string& error) {
  long long value = 0;
  if (!read_whole_number(digits, INT_MAX, value) || value < 1) {
    error = "Error: --threads needs a whole number from 1 up.\n";
    return false;
  }
  options.threads = static_cast<int>(value);
  return true;
}

// A program_number, 16 bits; asking for one asks for the containers to be read.
bool set_program(Options& options, const LongOption&, const std::string& digits,
                 std::string& error) {
  long long value = 0;
  if (!read_whole_number(digits, 65536, value) || value > 65535) {
    error = "Error: --program needs a whole number from 0 to 65535.\n";
    return false;
  }
  options.program = static_cast<int>(value);
  options.demux = true;
  return true;
}

// The first of --help and --version is the one that counts.
bool set_help_or_version(Options& options, const LongOption& option, const std::string&,
                         std::string&) {
  if (!options.help && !options.version)
    (std::strcmp(option.name, "--help") == 0 ? options.help : options.version) = true;
  return true;
}

// The option of the table named `name`; null for none.
const LongOption* find_option(const std::string& name) {
  for (const LongOption& option : long_options) {
    if (name == option.name) return &option;
  }
  return nullptr;
}

}  // namespace

const std::vector<LongOption> long_options = {
    {"--json", nullptr, set_format, "one JSON object per file (JSON Lines), then a summary object"},
    {"--csv", nullptr, set_format, "a CSV header line, then one row per file"},
    {"--pictures", nullptr, set_format,
     "CSV, one row per picture: offset, type, coded size, temporal reference"},
    {"--gops", nullptr, set_format,
     "CSV, one row per GOP: offset, frames, pictures, flags, time code, bytes"},
    {"--info", nullptr, set_format, "a block of facts per file, for people"},
    {"--svg", nullptr, set_format,
     "a chart of the coded size of every picture, as an SVG document"},
    {"--demux", nullptr, set_demux,
     "the first video stream of a system, program or transport stream"},
    {"--program", "N", set_program, "with --demux, the video of a transport stream's program N"},
    {"--check", nullptr, set_check,
     "a line per note on damage, then a verdict per file (with --json, the notes)"},
    {"--profile", "NAME", set_profile,
     "as --check, and the rules of a delivery format: dvd, vcd, svcd or atsc"},
    {"--threads", "N", set_threads,
     "the threads that read and search a large file (default: the processors)"},
    {"--help", nullptr, set_help_or_version, "this text"},
    {"--version", nullptr, set_help_or_version, "the program's name and version"},
};

bool read_long_options(const std::vector<std::string>& arguments,
                       const std::vector<bool>& from_pattern, std::size_t& next, Options& options,
                       std::string& error) {
  const auto typed = [&](std::size_t i) { return from_pattern.empty() || !from_pattern[i]; };
  for (; !options.ended && next < arguments.size() && typed(next) &&
         begins_with_dashes(arguments[next]);
       ++next) {
    const std::string& argument = arguments[next];
    if (argument == "--") {
      options.ended = true;
      ++next;
      break;
    }
    // The name before the first "=", the value after it; an option without a value takes no "=".
    const std::size_t equals = argument.find('=');
    const LongOption* option = find_option(argument.substr(0, equals));
    if (option == nullptr || (option->value == nullptr && equals != std::string::npos)) {
      error = "Error: unknown option " + argument + ".\n";
      return false;
    }
    std::string value;
    if (equals != std::string::npos) {
      value = argument.substr(equals + 1);
    } else if (option->value != nullptr && next + 1 < arguments.size() && typed(next + 1)) {
      value = arguments[++next];
    }
    if (!option->set(options, *option, value, error)) return false;
  }
  return true;
}

std::string long_option_help() {
  std::string help =
      "Long options go before the first file name, before or after the switch; a value\n"
      "follows \"=\" or a space (--threads=2 or --threads 2):\n";
  const auto line = [&](std::string name, const char* text) {
    name.resize(std::max<std::size_t>(name.size(), 11), ' ');
    help += "  " + name + " " + text + "\n";
  };
  for (const LongOption& option : long_options) {
    line(option.value != nullptr ? std::string(option.name) + "=" + option.value : option.name,
         option.help);
  }
  line("--", "ends the long options");
  help += "A file name of - reads standard input; ./- and ./--demux name files so called.\n";
  return help;
}
