// File names on POSIX systems: bytes, passed through as they are; files read through mappings.
#include "stream/platform.h"

#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>

std::filesystem::path native_path(const std::string& name) {
  return std::filesystem::path(name);
}

std::string utf8_name(const std::filesystem::path& path) {
  return path.string();
}

std::FILE* open_binary_file(const std::string& name) {
  return std::fopen(name.c_str(), "rb");
}

namespace {

// The window being read, for the bus-error handler. A process reads one window at a time.
struct WatchedWindow {
  unsigned char* bytes = nullptr;
  std::size_t length = 0;
  const unsigned char** limit = nullptr;
  bool cut = false;
};
WatchedWindow watched;
struct sigaction previous_bus_action;
bool handler_installed = false;
std::uintptr_t page_size = 4096;

// A read beyond the end of a file that shrank after it was mapped raises SIGBUS. Inside the
// watched window, the pages from the faulting one on are replaced with zeros, the reader's
// limit is cut back to them, and the read goes on; anywhere else the signal is a fault of its
// own, given back to the previous handling.
void on_bus_error(int, siginfo_t* info, void*) {
  unsigned char* const address = static_cast<unsigned char*>(info->si_addr);
  unsigned char* const end = watched.bytes + watched.length;
  if (watched.bytes == nullptr || address < watched.bytes || address >= end) {
    sigaction(SIGBUS, &previous_bus_action, nullptr);
    return;  // the faulting access runs again, under the previous handling
  }
  unsigned char* const cut = reinterpret_cast<unsigned char*>(
      reinterpret_cast<std::uintptr_t>(address) / page_size * page_size);
  mmap(cut, static_cast<std::size_t>(end - cut), PROT_READ,
       MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
  if (*watched.limit > cut) *watched.limit = cut;
  watched.cut = true;
}

void install_handler() {
  if (handler_installed) return;
  page_size = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  struct sigaction action {};
  action.sa_sigaction = on_bus_error;
  action.sa_flags = SA_SIGINFO;
  sigemptyset(&action.sa_mask);
  handler_installed = sigaction(SIGBUS, &action, &previous_bus_action) == 0;
}

}  // namespace

FileWindow map_file_window(std::FILE* file, long long offset, std::size_t wanted, bool& mapped,
                           const unsigned char** limit) {
  struct stat status {};
  const int descriptor = fileno(file);
  if (fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
    mapped = false;
    return FileWindow{};
  }
  install_handler();
  if (!handler_installed) {
    mapped = false;
    return FileWindow{};
  }
  if (offset >= status.st_size) return FileWindow{};
  const long long left = status.st_size - offset;
  const std::size_t length = left < static_cast<long long>(wanted) ? static_cast<std::size_t>(left)
                                                                    : wanted;
  void* const bytes = mmap(nullptr, length, PROT_READ, MAP_PRIVATE, descriptor, offset);
  if (bytes == MAP_FAILED) {
    mapped = false;
    return FileWindow{};
  }
  madvise(bytes, length, MADV_SEQUENTIAL);
  watched = WatchedWindow{static_cast<unsigned char*>(bytes), length, limit, false};
  return FileWindow{static_cast<const unsigned char*>(bytes), length};
}

bool unmap_file_window(std::FILE* file, FileWindow window, long long& size) {
  const bool cut = watched.cut;
  watched = WatchedWindow{};
  if (window.bytes != nullptr) munmap(const_cast<unsigned char*>(window.bytes), window.length);
  struct stat status {};
  if (cut && fstat(fileno(file), &status) == 0) size = status.st_size;
  return cut;
}
