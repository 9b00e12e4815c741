// File names on Windows: UTF-16 for the system, converted to and from UTF-8 at its edge.
#include <windows.h>

#include "stream/platform.h"

namespace {

std::wstring to_utf16(const std::string& text) {
  // The system call rejects a length of zero, so empty text is answered here.
  if (text.empty()) return std::wstring();
  // With no output buffer the call only measures. The explicit byte count leaves out a terminating
  // zero: the two bytes C3 A9 (é) give length 1.
  const int length =
      MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), length);
  return wide;
}

}  // namespace

std::filesystem::path native_path(const std::string& name) {
  return std::filesystem::path(to_utf16(name));
}

std::string utf8_name(const std::filesystem::path& path) {
  const std::wstring& wide = path.native();
  if (wide.empty()) return std::string();
  // Measures first, as in to_utf16, but counts bytes: the single unit 00E9 gives 2.
  const int length = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                         nullptr, 0, nullptr, nullptr);
  std::string text(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), text.data(), length,
                      nullptr, nullptr);
  return text;
}

std::FILE* open_binary_file(const std::string& name) {
  // The "b" keeps CR LF pairs and 0x1A bytes as they are in the file. Returns null when the open
  // fails.
  return _wfopen(to_utf16(name).c_str(), L"rb");
}

// Leaves the data pointer unset, so it means nothing after this call.
FileWindow map_file_window(std::FILE*, long long, std::size_t, bool& mapped,
                           const unsigned char**) {
  // Files are read, not mapped, on Windows.
  mapped = false;
  return FileWindow{};
}

bool unmap_file_window(std::FILE*, FileWindow, long long&) { return false; }
