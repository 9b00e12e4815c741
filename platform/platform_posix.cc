// The platform on POSIX systems: names are bytes, passed through as they are; inputs are read with
// pread and read.
#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <system_error>

#include "platform/platform.h"

std::filesystem::path native_path(const std::string& name) {
  return std::filesystem::path(name);
}

std::string utf8_name(const std::filesystem::path& path) {
  return path.string();
}

bool open_input_file(const std::string& name, InputFile& file) {
  file = InputFile{};
  int descriptor;
  do {
    descriptor = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
  } while (descriptor == -1 && errno == EINTR);
  if (descriptor == -1) return false;
  struct stat status {};
  // Opening a folder for reading succeeds here, and reading it then fails: a folder is a file
  // that cannot be opened.
  if (::fstat(descriptor, &status) != 0 || S_ISDIR(status.st_mode)) {
    ::close(descriptor);
    return false;
  }
  file.handle = descriptor;
  file.positional = S_ISREG(status.st_mode);
  return true;
}

bool has_standard_input() {
  return ::fcntl(STDIN_FILENO, F_GETFD) != -1;
}

bool open_standard_input(InputFile& file) {
  file = InputFile{};
  // A descriptor of its own, which closing the input closes.
  const int descriptor = ::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0);
  if (descriptor == -1) return false;
  file.handle = descriptor;
  return true;
}

long long read_input(const InputFile& file, unsigned char* buffer, std::size_t size,
                     long long offset, std::string& error) {
  const int descriptor = static_cast<int>(file.handle);
  for (;;) {
    const ssize_t got = file.positional
                            ? ::pread(descriptor, buffer, size, static_cast<off_t>(offset))
                            : ::read(descriptor, buffer, size);
    if (got >= 0) return got;
    if (errno == EINTR) continue;
    error = std::generic_category().message(errno);
    return -1;
  }
}

long long input_size(const InputFile& file) {
  struct stat status {};
  if (::fstat(static_cast<int>(file.handle), &status) != 0) return -1;
  return static_cast<long long>(status.st_size);
}

int available_processors() {
#if defined(__linux__)
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) return CPU_COUNT(&set);
#endif
  const long online = sysconf(_SC_NPROCESSORS_ONLN);
  return online > 0 ? static_cast<int>(online) : 1;
}

void close_input_file(InputFile& file) {
  if (file.handle != -1) ::close(static_cast<int>(file.handle));
  file = InputFile{};
}

void put_output_char(char c) {
  putchar_unlocked(static_cast<unsigned char>(c));
}

bool hidden_from_search(const std::filesystem::path&) {
  // A name beginning with "." is the wildcard match's concern, not an attribute.
  return false;
}
