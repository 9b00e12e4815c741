// What differs between platforms in reaching files: names are UTF-8 inside the program, in the
// form the platform's file functions take outside it.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>

// The path of a UTF-8 file name, for the platform's file functions.
std::filesystem::path native_path(const std::string& name);

// A file name from the platform, as UTF-8.
std::string utf8_name(const std::filesystem::path& path);

// Opens a file named in UTF-8 for binary reading; returns null when it cannot be opened.
std::FILE* open_binary_file(const std::string& name);

// A window of a regular file mapped into memory for reading, where the platform can map files.
struct FileWindow {
  const unsigned char* bytes = nullptr;  // null when nothing is mapped
  std::size_t length = 0;
};

// Maps up to `wanted` bytes of `file` from `offset`, no further than the file's present end.
// Returns an empty window at the end of the file, and sets `mapped` to false when the file
// cannot be mapped (not a regular file, or no mapping on this platform): read it instead.
//
// `limit` is the reader's end of block. Should the file shrink while the window is read, the
// pages it lost read as zeros and `limit` is cut back to the first of them, so that the reader
// ends there as at an end of file, instead of the program dying of a bus error.
FileWindow map_file_window(std::FILE* file, long long offset, std::size_t wanted, bool& mapped,
                           const unsigned char** limit);

// Unmaps a window. Returns true when the file was found shorter than the window while it was
// read; `size` then holds the file's size now.
bool unmap_file_window(std::FILE* file, FileWindow window, long long& size);
