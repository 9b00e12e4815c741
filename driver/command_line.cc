// Reading a run's command line.
#include "driver/command_line.h"

#include "driver/wildcards.h"

CommandLine read_command_line(std::vector<std::string> arguments) {
  CommandLine line;
  // The long options before the switch are read before any wildcard is expanded.
  std::size_t next = 1;
  if (!read_long_options(arguments, {}, next, line.options, line.error)) return line;
  if (line.options.help || line.options.version) return line;
  arguments.erase(arguments.begin() + 1, arguments.begin() + static_cast<std::ptrdiff_t>(next));

  std::vector<bool> from_pattern;
  expand_wildcards(arguments, from_pattern);
  if (arguments.size() < 2) {
    line.usage = true;
    return line;
  }
  next = 1;
  const std::string& option = arguments[1];
  if (!from_pattern[1] && !option.empty() && option[0] == '-') {
    // Only the first argument can be the switch, and only as typed: a name that a wildcard found
    // is a file. Only the character after "-" counts.
    const char level = option.size() > 1 ? option[1] : '\0';
    if (level < '1' || level > '3') {
      line.usage = true;
      return line;
    }
    line.report_level = level - '0';
    next = 2;
    if (!read_long_options(arguments, from_pattern, next, line.options, line.error)) return line;
    if (line.options.help || line.options.version) return line;
  }
  for (; next < arguments.size(); ++next) {
    const bool standard_input = !from_pattern[next] && arguments[next] == "-";
    line.files.push_back(FileArgument{arguments[next], standard_input});
  }
  return line;
}
