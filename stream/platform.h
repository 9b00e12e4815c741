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
