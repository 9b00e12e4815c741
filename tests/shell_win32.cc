// Running the binary under test through the Windows command interpreter.
#include <algorithm>
#include <cstdlib>

#include "platform/platform.h"
#include "tests/run_binary.h"

namespace {

// Standard output and standard error end lines with CRLF in text mode; the expected reports
// are written with LF.
std::string with_lf(std::string text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    out += text[i];
  }
  return out;
}

// Runs the binary with its standard input redirected by `input`.
RunResult run_in_interpreter(const std::filesystem::path& folder, const std::string& arguments,
                             bool merged, const std::string& input) {
  const std::filesystem::path out = folder / "~stdout";
  const std::filesystem::path err = folder / "~stderr";
  // The tests quote arguments for a POSIX shell; the command interpreter takes double quotes and
  // expands no wildcards itself.
  std::string quoted = arguments;
  std::replace(quoted.begin(), quoted.end(), '\'', '"');
  const std::string redirect = merged ? " >\"" + out.string() + "\" 2>&1"
                                      : " >\"" + out.string() + "\" 2>\"" + err.string() + "\"";
  const std::string command =
      "cd /d \"" + folder.string() + "\" && \"" PICTALLY_BINARY "\" " + quoted + redirect + input;
  RunResult result;
  // The command line in UTF-16, so that names beyond ASCII reach the program as they are.
  result.status = _wsystem(native_path(command).c_str());
  result.out = with_lf(read_file(out));
  result.err = merged ? "" : with_lf(read_file(err));
  std::filesystem::remove(out);
  std::filesystem::remove(err);
  return result;
}

}  // namespace

RunResult run_pictally_binary(const std::filesystem::path& folder, const std::string& arguments,
                              bool merged, const std::string& /*prelude: POSIX tests only*/) {
  return run_in_interpreter(folder, arguments, merged, " <NUL");
}

RunResult run_pictally_binary_on_input(const std::filesystem::path& folder,
                                       const std::string& arguments, const std::string& input) {
  return run_in_interpreter(folder, arguments, false, " <\"" + input + "\"");
}
