// Running the binary under test through a POSIX shell.
#include <sys/wait.h>

#include <cstdlib>

#include "tests/run_binary.h"

namespace {

// Runs the binary after `prelude`, its standard input redirected by `input` when that is not
// empty.
RunResult run_in_shell(const std::filesystem::path& folder, const std::string& arguments,
                       bool merged, const std::string& prelude, const std::string& input) {
  // The names begin with a dot, so a `*` in the arguments does not match the capture files.
  const std::filesystem::path out = folder / ".stdout";
  const std::filesystem::path err = folder / ".stderr";
  // Redirections take effect from left to right: 2>&1 has to follow the file, or standard error
  // would go to the old standard output.
  const std::string redirect = merged ? " >'" + out.string() + "' 2>&1"
                                      : " >'" + out.string() + "' 2>'" + err.string() + "'";
  const std::string command = "cd '" + folder.string() + "' && " + prelude +
                              "'" PICTALLY_BINARY "' " + arguments + redirect + input;
  const int status = std::system(command.c_str());
  RunResult result;
  // A shell that did not exit normally, or could not be started, gives -1.
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.out = read_file(out);
  result.err = merged ? "" : read_file(err);
  std::filesystem::remove(out);
  std::filesystem::remove(err);
  return result;
}

}  // namespace

RunResult run_pictally_binary(const std::filesystem::path& folder, const std::string& arguments,
                              bool merged, const std::string& prelude) {
  // Without a prelude the binary reads an empty input instead of waiting on the terminal. With
  // one, a redirection would override the pipe.
  return run_in_shell(folder, arguments, merged, prelude, prelude.empty() ? " </dev/null" : "");
}

RunResult run_pictally_binary_on_input(const std::filesystem::path& folder,
                                       const std::string& arguments, const std::string& input) {
  // The shell has already changed to `folder`, so a relative `input` is found there.
  return run_in_shell(folder, arguments, false, "", " <'" + input + "'");
}
