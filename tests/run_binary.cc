// Running the binary under test through the shell.
#include "tests/run_binary.h"

#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <sstream>

ScratchFolder::ScratchFolder() {
  static std::atomic<int> counter{0};
  path_ = std::filesystem::temp_directory_path() /
          ("pictally_test_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
  std::filesystem::remove_all(path_);
  std::filesystem::create_directories(path_);
}

ScratchFolder::~ScratchFolder() {
  std::error_code error;
  std::filesystem::remove_all(path_, error);
}

std::filesystem::path ScratchFolder::write(const std::string& name,
                                           const std::string& content) const {
  const std::filesystem::path file = path_ / name;
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << content;
  return file;
}

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

RunResult run_pictally_binary(const std::filesystem::path& folder, const std::string& arguments,
                              bool merged, const std::string& prelude) {
  const std::filesystem::path out = folder / ".stdout";
  const std::filesystem::path err = folder / ".stderr";
  const std::string redirect =
      merged ? " >'" + out.string() + "' 2>&1" : " >'" + out.string() + "' 2>'" + err.string() + "'";
  const std::string input = prelude.empty() ? " </dev/null" : "";
  const std::string command = "cd '" + folder.string() + "' && " + prelude + "'" PICTALLY_BINARY
                              "' " + arguments + redirect + input;
  const int status = std::system(command.c_str());
  RunResult result;
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.out = read_file(out);
  result.err = merged ? "" : read_file(err);
  std::filesystem::remove(out);
  std::filesystem::remove(err);
  return result;
}
