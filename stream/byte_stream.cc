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

void close_byte_stream(ByteStream& stream) {
  if (stream.file != nullptr) std::fclose(stream.file);
  stream.file = nullptr;
}

bool refill(ByteStream& stream) {
  stream.block_start += stream.limit - stream.block;
  std::size_t got = 0;
  if (!stream.at_end) {
    if (stream.file != nullptr) {
      stream.block = stream.buffer;
#if defined(PICTALLY_BYTEWISE)
      const int byte = std::getc(stream.file);
      got = byte == EOF ? 0 : 1;
      stream.buffer[0] = static_cast<unsigned char>(byte);
#else
      got = std::fread(stream.buffer, 1, stream.block_size, stream.file);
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
