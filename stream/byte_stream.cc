// Block reading for the byte stream, from a file or from memory.
#include "stream/byte_stream.h"

#include <filesystem>
#include <system_error>

#include "stream/platform.h"

namespace {

// The one block buffer of the open file stream; a run reads one file at a time.
unsigned char file_block[file_block_size];

}  // namespace

bool open_byte_stream(ByteStream& stream, const char* path) {
  stream = ByteStream{};
  // Opening a directory for reading succeeds on some systems, and reading it then fails;
  // the analyser treats a directory as a file it cannot open.
  std::error_code error;
  if (std::filesystem::is_directory(native_path(path), error)) return false;
  std::FILE* file = open_binary_file(path);
  if (file == nullptr) return false;
#if !defined(PICTALLY_BYTEWISE)
  // The stream keeps its own large blocks; a second buffer inside the library would only copy.
  std::setvbuf(file, nullptr, _IONBF, 0);
#endif
  stream.file = file;
  stream.buffer = file_block;
  stream.block_size = file_block_size;
  stream.block = stream.cursor = stream.limit = file_block;
  return true;
}

ByteStream memory_byte_stream(const unsigned char* data, std::size_t size, std::size_t block_size) {
  ByteStream stream;
  stream.memory = data;
  stream.memory_left = size;
  stream.block_size = block_size == 0 ? 1 : block_size;
  stream.block = stream.cursor = stream.limit = data;
  return stream;
}

namespace {

// Unmaps the window mapped now, if any. Returns true when the file shrank under it; the stream
// then ends where the lost pages began, or where the file now ends if that is before.
bool release_window(ByteStream& stream) {
  if (stream.window.bytes == nullptr) return false;
  long long size = 0;
  const bool shrank = unmap_file_window(stream.file, stream.window, size);
  stream.window = FileWindow{};
  if (shrank && size < stream.block_start) stream.block_start = size;
  return shrank;
}

}  // namespace

void close_byte_stream(ByteStream& stream) {
  release_window(stream);
  if (stream.file != nullptr) std::fclose(stream.file);
  stream.file = nullptr;
}

namespace {

// The next window of a mapped file: returns its size, 0 at the end of the file, or clears
// `mapped` when the file cannot be mapped from here on.
std::size_t next_window(ByteStream& stream) {
  if (release_window(stream)) return 0;
  const FileWindow window = map_file_window(stream.file, stream.block_start, map_window_size,
                                            stream.mapped, &stream.limit);
  if (!stream.mapped) {
    // Read from here on instead; a pipe is already there and cannot seek.
    std::fseek(stream.file, static_cast<long>(stream.block_start), SEEK_SET);
    return 0;
  }
  stream.window = window;
  if (window.bytes != nullptr) stream.block = window.bytes;
  return window.length;
}

}  // namespace

bool refill(ByteStream& stream) {
  stream.block_start += stream.limit - stream.block;
  std::size_t got = 0;
  if (!stream.at_end && stream.mapped) got = next_window(stream);
  if (!stream.at_end && got == 0 && !stream.mapped) {
    if (stream.file != nullptr) {
      stream.block = stream.buffer;
#if defined(PICTALLY_BYTEWISE)
      const int byte = std::getc(stream.file);
      got = byte == EOF ? 0 : 1;
      stream.buffer[0] = static_cast<unsigned char>(byte);
#else
      got = std::fread(stream.buffer, 1, stream.block_size, stream.file);
      // A file that fills its first block may be large: the rest of a regular file is mapped
      // window by window, which spares copying it. The next refill finds out whether it can be.
      if (got == stream.block_size && stream.block_start == 0) stream.mapped = true;
#endif
    } else {
      got = stream.memory_left < stream.block_size ? stream.memory_left : stream.block_size;
      stream.block = stream.memory;
      stream.memory += got;
      stream.memory_left -= got;
    }
  }
  // A short or failed read ends the input for good: a terminal or pipe is not asked again.
  if (got == 0) stream.at_end = true;
  stream.cursor = stream.block;
  stream.limit = stream.block + got;
  return got != 0;
}
