// The buffered byte stream that every part of the analysis reads: large blocks, one byte at a time.
#pragma once

#include <cstddef>
#include <cstdio>

#include "stream/platform.h"

// An input read in blocks. The stream counts the bytes it hands out itself, so a pipe or FIFO
// reads exactly like a file.
struct ByteStream {
  std::FILE* file = nullptr;              // the open file, or null for a stream over memory
  const unsigned char* memory = nullptr;  // over memory: the bytes not yet handed to a block
  std::size_t memory_left = 0;
  unsigned char* buffer = nullptr;        // a file's block buffer
  std::size_t block_size = 0;             // bytes asked for by each refill
  const unsigned char* block = nullptr;   // start of the current block
  const unsigned char* cursor = nullptr;  // next byte to hand out
  const unsigned char* limit = nullptr;   // end of the current block
  long long block_start = 0;              // stream position of the first byte of the block
  bool at_end = false;                    // the input is exhausted; never read it again
  bool mapped = false;                    // the rest of the file comes in windows mapped into memory
  FileWindow window;                      // the window mapped now, if any
};

#if defined(PICTALLY_BYTEWISE)
// The one-byte-at-a-time variant, kept as the yardstick of the bulk reader: every byte is one
// call into the C library.
constexpr std::size_t file_block_size = 1;
#else
// Bytes asked of a file by each read: small enough to stay in the processor's cache.
constexpr std::size_t file_block_size = std::size_t{256} << 10;
#endif

// Bytes of a regular file mapped at a time: memory stays bounded whatever the file's size.
constexpr std::size_t map_window_size = std::size_t{8} << 20;

// Opens a file for binary reading. Returns false when it cannot be opened or is a directory.
// Only one file stream is open at a time: they share one block buffer.
bool open_byte_stream(ByteStream& stream, const char* path);

// Makes a stream over bytes in memory, handed out in blocks of block_size bytes (at least 1).
ByteStream memory_byte_stream(const unsigned char* data, std::size_t size, std::size_t block_size);

// Closes the file of a stream, if it has one.
void close_byte_stream(ByteStream& stream);

// Loads the next block. Returns false, with an empty block, when the input is exhausted
// or can no longer be read.
bool refill(ByteStream& stream);

// Returns the next byte, 0 to 255, or -1 at the end of the stream.
inline int read_byte(ByteStream& stream) {
  // ">=": a file that shrinks under a mapped window has its limit cut back while it is read.
  if (stream.cursor >= stream.limit && !refill(stream)) return -1;
  return *stream.cursor++;
}

// Returns the number of bytes consumed so far.
inline long long position(const ByteStream& stream) {
  return stream.block_start + (stream.cursor - stream.block);
}
