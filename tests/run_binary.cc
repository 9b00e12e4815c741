// Scratch folders and files for the tests that run the binary.
#include "tests/run_binary.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/platform.h"

ScratchFolder::ScratchFolder() {
  // Test processes run side by side: each takes folder names of its own.
  static const long long process_tag =
      std::chrono::steady_clock::now().time_since_epoch().count() % 1000000007;
  static std::atomic<int> counter{0};
  path_ = std::filesystem::temp_directory_path() /
          ("pictally_test_" + std::to_string(process_tag) + "_" + std::to_string(counter++));
  std::filesystem::remove_all(path_);
  std::filesystem::create_directories(path_);
}

ScratchFolder::~ScratchFolder() {
  std::error_code error;
  std::filesystem::remove_all(path_, error);
}

std::filesystem::path ScratchFolder::write(const std::string& name,
                                           const std::string& content) const {
  // Names are UTF-8, as inside the program.
  const std::filesystem::path file = path_ / native_path(name);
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
