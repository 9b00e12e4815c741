// File names on POSIX systems: bytes, passed through as they are.
#include "stream/platform.h"

std::filesystem::path native_path(const std::string& name) {
  return std::filesystem::path(name);
}

std::string utf8_name(const std::filesystem::path& path) {
  return path.string();
}

std::FILE* open_binary_file(const std::string& name) {
  return std::fopen(name.c_str(), "rb");
}
