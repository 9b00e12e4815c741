// Block reading for the byte stream, from a file or from memory.
#include "source/byte_stream.h"

#include "scan/prefix_scan.h"

namespace {

// The block buffer of the file stream open on this thread; a thread reads one file at a time. Its
// start agrees with the file's offsets modulo 64, as the blocks' reads do, so the system copies
// each block out of the page cache at its full speed.
alignas(64) thread_local unsigned char file_block[file_block_size];

// The message of a read that fails in a stream over memory.
constexpr const char* injected_error = "Input/output error";

// Points the stream at the next block of its memory; returns its size.
std::size_t next_memory_block(ByteStream& stream) {
  std::size_t got = stream.memory_left < stream.block_size ? stream.memory_left : stream.block_size;
  if (stream.memory_fails_at >= 0) {
    // The block stops short of the failing position, and the read there fails.
    const long long before = stream.memory_fails_at - stream.block_start;
    if (before <= 0) {
      stream.read_error = injected_error;
      return 0;
    }
    if (static_cast<unsigned long long>(before) < got) got = static_cast<std::size_t>(before);
  }
  stream.block = stream.memory;
  stream.memory += got;
  stream.memory_left -= got;
  return got;
}

// Reads the next block of the stream's file into its buffer; returns its size.
std::size_t next_file_block(ByteStream& stream) {
  if (stream.before_read != nullptr) stream.before_read(!stream.file.positional);
  stream.block = stream.buffer;
  // A positional read starts where the bytes handed out so far end, so the count is the bytes
  // read whatever happens to the file meanwhile.
  const long long got = read_input(stream.file, stream.buffer, stream.block_size,
                                   stream.block_start, stream.read_error);
  return got < 0 ? 0 : static_cast<std::size_t>(got);
}

}  // namespace

bool open_byte_stream(ByteStream& stream, const char* path) {
  stream = ByteStream{};
  if (!open_input_file(path, stream.file)) return false;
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
  close_input_file(stream.file);
}

bool refill(ByteStream& stream) {
  stream.block_start += stream.limit - stream.block;
  std::size_t got = 0;
  if (!stream.at_end) {
    if (stream.read_source != nullptr) {
      stream.block = stream.buffer;
      got = stream.read_source(stream.source, stream.buffer, stream.block_size, stream.read_error);
    } else if (stream.file.handle != -1) {
      got = next_file_block(stream);
    } else {
      got = next_memory_block(stream);
    }
  }
  // Only a read that returns nothing, or fails, ends the input: a short read of a pipe or of a
  // file that is still being written is followed by another.
  if (got == 0) {
    stream.at_end = true;
    stream.block = stream.limit;
  }
  stream.cursor = stream.block;
  stream.limit = stream.block + got;
  return got != 0;
}

void skip_past_prefix(ByteStream& stream) {
#if defined(PICTALLY_BYTEWISE)
  // One byte at a time, as the prefix is defined.
  long long run = 0;
  for (int byte = read_byte(stream); byte != -1; byte = read_byte(stream)) {
    if (byte == 0x00) {
      ++run;
    } else if (byte == 0x01 && run >= 2) {
      return;
    } else {
      run = 0;
    }
  }
#else
  int zeros = 0;
  for (;;) {
    if (stream.cursor >= stream.limit && !refill(stream)) return;
    const unsigned char* after = find_prefix(stream.cursor, stream.limit, zeros);
    if (after != nullptr) {
      stream.cursor = after;
      return;
    }
    stream.cursor = stream.limit;
  }
#endif
}

int read_next_code(ByteStream& stream) {
  skip_past_prefix(stream);
  return read_byte(stream);
}
