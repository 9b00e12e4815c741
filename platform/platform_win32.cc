// The platform on Windows: names in UTF-16 for the system, converted to and from UTF-8 at its
// edge; inputs read with ReadFile, at an offset for files on disk.
#include <windows.h>

#include <cstdio>

#include "platform/platform.h"

namespace {

std::wstring to_utf16(const std::string& text) {
  if (text.empty()) return std::wstring();
  const int length =
      MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), length);
  return wide;
}

std::string from_utf16(const std::wstring& wide) {
  if (wide.empty()) return std::string();
  const int length = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                         nullptr, 0, nullptr, nullptr);
  std::string text(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), text.data(), length,
                      nullptr, nullptr);
  return text;
}

// The system's message for an error code, without the full stop and line end it comes with.
std::string system_message(DWORD code) {
  wchar_t* text = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::wstring message = length == 0 ? L"error " + std::to_wstring(code) : std::wstring(text);
  if (text != nullptr) LocalFree(text);
  while (!message.empty() && (message.back() == L'\r' || message.back() == L'\n' ||
                              message.back() == L'.' || message.back() == L' ')) {
    message.pop_back();
  }
  return from_utf16(message);
}

HANDLE handle_of(const InputFile& file) {
  return reinterpret_cast<HANDLE>(file.handle);
}

}  // namespace

std::filesystem::path native_path(const std::string& name) {
  return std::filesystem::path(to_utf16(name));
}

std::string utf8_name(const std::filesystem::path& path) {
  return from_utf16(path.native());
}

bool open_input_file(const std::string& name, InputFile& file) {
  file = InputFile{};
  // Without FILE_FLAG_BACKUP_SEMANTICS a folder cannot be opened, as it should not.
  const HANDLE handle = CreateFileW(
      to_utf16(name).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  file.handle = reinterpret_cast<std::intptr_t>(handle);
  file.positional = GetFileType(handle) == FILE_TYPE_DISK;
  return true;
}

bool has_standard_input() {
  const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  return input != INVALID_HANDLE_VALUE && input != nullptr;
}

bool open_standard_input(InputFile& file) {
  file = InputFile{};
  if (!has_standard_input()) return false;
  // A handle of its own, which closing the input closes.
  HANDLE handle = nullptr;
  if (!DuplicateHandle(GetCurrentProcess(), GetStdHandle(STD_INPUT_HANDLE), GetCurrentProcess(),
                       &handle, 0, FALSE, DUPLICATE_SAME_ACCESS)) {
    return false;
  }
  file.handle = reinterpret_cast<std::intptr_t>(handle);
  return true;
}

long long read_input(const InputFile& file, unsigned char* buffer, std::size_t size,
                     long long offset, std::string& error) {
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(static_cast<unsigned long long>(offset) & 0xFFFFFFFFu);
  at.OffsetHigh = static_cast<DWORD>(static_cast<unsigned long long>(offset) >> 32);
  DWORD got = 0;
  const DWORD wanted = size > 0x40000000 ? 0x40000000 : static_cast<DWORD>(size);
  if (ReadFile(handle_of(file), buffer, wanted, &got, file.positional ? &at : nullptr)) return got;
  const DWORD code = GetLastError();
  // The end of a file, and a pipe whose writer has closed it, are ends rather than errors.
  if (code == ERROR_HANDLE_EOF || code == ERROR_BROKEN_PIPE) return 0;
  error = system_message(code);
  return -1;
}

long long input_size(const InputFile& file) {
  LARGE_INTEGER size;
  if (!GetFileSizeEx(handle_of(file), &size)) return -1;
  return static_cast<long long>(size.QuadPart);
}

int available_processors() {
  DWORD_PTR process = 0;
  DWORD_PTR system = 0;
  if (!GetProcessAffinityMask(GetCurrentProcess(), &process, &system) || process == 0) return 1;
  int count = 0;
  for (; process != 0; process &= process - 1) ++count;
  return count;
}

void close_input_file(InputFile& file) {
  if (file.handle != -1) CloseHandle(handle_of(file));
  file = InputFile{};
}

void put_output_char(char c) {
  _putc_nolock(static_cast<unsigned char>(c), stdout);
}

bool hidden_from_search(const std::filesystem::path& path) {
  // The search finds ordinary and read-only files only, as DOS did with its attribute mask.
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES &&
         (attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) != 0;
}
