// What differs between platforms: file names (UTF-8 inside the program, in the platform's form
// outside it), opening and reading inputs, and the attributes the wildcard search looks at.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

// The path of a UTF-8 file name, for the platform's file functions.
std::filesystem::path native_path(const std::string& name);

// A file name from the platform, as UTF-8.
std::string utf8_name(const std::filesystem::path& path);

// An input opened for reading.
struct InputFile {
  std::intptr_t handle = -1;  // the descriptor or handle; -1 when nothing is open
  bool positional = false;    // a regular file, read at offsets; otherwise read as it comes
};

// Opens a file named in UTF-8 for reading. Returns false when it cannot be opened or is a folder.
bool open_input_file(const std::string& name, InputFile& file);

// True when the process was started with a standard input. Asked before anything is opened: once
// descriptor 0 is closed, the next file opened takes its number and looks like one.
bool has_standard_input();

// Opens standard input for reading, as it comes, whatever it is: a pipe, a terminal or a file,
// read from where it stands, so that a second opening reads on where the first stopped. Closing
// it leaves standard input open. Returns false when the process has no standard input.
bool open_standard_input(InputFile& file);

// Reads up to `size` bytes into `buffer`: at `offset` from a positional input, or whatever comes
// next (what is there now, waiting only when nothing is) from a pipe, FIFO or terminal. Returns
// the bytes read, 0 at the end of the input, or -1 when the read failed, with the system's
// message in `error`. A short read is not the end: only a read that returns nothing is.
long long read_input(const InputFile& file, unsigned char* buffer, std::size_t size,
                     long long offset, std::string& error);

// The size of a positional input as the system gives it now; -1 when it gives none.
long long input_size(const InputFile& file);

// The number of processors this process may run on (its affinity, where the system has one).
int available_processors();

// Closes an input, if one is open.
void close_input_file(InputFile& file);

// Writes one character to standard output without taking the stream's lock, for the one thread
// that writes it; the lock costs more than the character.
void put_output_char(char c);

// True when the wildcard search must pass over the file: hidden and system files on Windows;
// no file elsewhere.
bool hidden_from_search(const std::filesystem::path& path);
