// Running the built pictally binary in a scratch folder and capturing everything it writes.
#pragma once

#include <filesystem>
#include <string>

// What one run of the binary wrote and how it ended.
struct RunResult {
  std::string out;
  std::string err;
  int status = -1;
};

// A fresh, empty folder for one test, removed when the object goes.
class ScratchFolder {
 public:
  ScratchFolder();
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }

  // Writes a file, creating the folders it needs, and returns its path.
  std::filesystem::path write(const std::string& name, const std::string& content) const;

 private:
  std::filesystem::path path_;
};

// Runs the binary with a shell-quoted argument text inside `folder`; stdout and stderr go to
// separate files, or, with `merged`, both to one. `prelude` is shell text put right before the
// binary, such as "cat clip.m1v | " to feed its standard input.
RunResult run_pictally_binary(const std::filesystem::path& folder, const std::string& arguments,
                              bool merged = false, const std::string& prelude = "");

// Runs the binary as run_pictally_binary does, with its standard input read from `input`, a file
// in `folder`: on every platform, where a prelude is for POSIX shells only.
RunResult run_pictally_binary_on_input(const std::filesystem::path& folder,
                                       const std::string& arguments, const std::string& input);

// Reads a whole file as bytes.
std::string read_file(const std::filesystem::path& path);
