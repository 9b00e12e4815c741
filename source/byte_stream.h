// The buffered byte stream that every part of the analysis reads: large blocks, one byte at a time.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "source/byte_source.h"

// An input read in blocks from its source. The stream counts the bytes it hands out itself, so a
// pipe or FIFO reads exactly like a file, and a file that shrinks or grows while it is read counts
// exactly the bytes that were read.
struct ByteStream {
  std::unique_ptr<ByteSource> source;     // what the blocks come from; null once closed
  unsigned char* buffer = nullptr;        // where they are read to
  std::size_t block_size = 0;             // bytes asked for by each refill
  const unsigned char* block = nullptr;   // start of the current block
  const unsigned char* cursor = nullptr;  // next byte to hand out
  const unsigned char* limit = nullptr;   // end of the current block
  long long block_start = 0;              // stream position of the first byte of the block
  bool at_end = false;                    // the input is exhausted; never read it again
  std::string read_error;                 // the system's message when a read failed, else empty
  // Where the source found the block's code events already (ByteSource::block_events): those
  // from the next one a search has not passed yet.
  bool listed = false;
  const CodeEvent* events = nullptr;
  const CodeEvent* events_end = nullptr;
};

#if defined(PICTALLY_BYTEWISE)
// The one-byte-at-a-time variant, kept as the yardstick of the bulk reader: small reads, as a C
// library's buffered stream makes them, searched byte by byte.
constexpr std::size_t file_block_size = 8192;
#else
// Bytes asked of a file by each read: small enough to stay in the processor's cache.
constexpr std::size_t file_block_size = std::size_t{256} << 10;
#endif

// Opens a file for reading: a regular file read at offsets, anything else (a pipe, FIFO or
// terminal) as it comes. `before_read`, where given, is told before each read of the file, with
// true when the read may wait for a writer, so that the report shows what it holds before the
// program sleeps. Returns false when the file cannot be opened or is a folder. Only one file
// stream is open at a time on a thread: they share the thread's block buffer.
bool open_byte_stream(ByteStream& stream, const char* path, BeforeRead before_read = {});

// Opens standard input for reading as it comes, as a pipe is read, from where it stands; closing
// the stream leaves standard input open. Returns false when the process has none. Shares the
// thread's block buffer with the file streams.
bool open_standard_input_stream(ByteStream& stream, BeforeRead before_read = {});

// Makes a stream over bytes in memory, handed out in blocks of block_size bytes (at least 1). A
// read fails at position `fails_at`, if it is not -1 (tests).
ByteStream memory_byte_stream(const unsigned char* data, std::size_t size, std::size_t block_size,
                              long long fails_at = -1);

// Makes a stream over a source of its own, which fills `buffer` (of `block_size` bytes, and alive
// as long as the source) with each block.
ByteStream source_byte_stream(std::unique_ptr<ByteSource> source, unsigned char* buffer,
                              std::size_t block_size);

// Closes the source of a stream, and with it the file it reads, if any; the stream then reads as
// ended.
void close_byte_stream(ByteStream& stream);

// The regular file that the stream reads at offsets, which other threads may read at offsets as
// well; null for a pipe, memory or a container's video.
InputFile* regular_file(ByteStream& stream);

// True when the stream's source reads at any offset (a regular file, memory), so that the stream
// can be moved back with seek_byte_stream; false for a pipe, FIFO or terminal.
bool reads_at_offsets(const ByteStream& stream);

// Moves the stream to position `at` with an empty block: the next refill reads from there. For a
// source that does not read at offsets, the next read goes on from where the source stands, and
// positions count on from `at`.
void seek_byte_stream(ByteStream& stream, long long at);

// Tells the stream's source that its scan yields no slice codes from here on.
void scan_without_slices(ByteStream& stream);

// Hands over the time stamps the stream's source found in what it has read so far, appending
// them to `stamps`; each is handed over once.
void take_stamps(ByteStream& stream, std::vector<TimeStamp>& stamps);

// Hands over the notes and time stamps the stream's source found in what it has read so far,
// appending them to `notes` and `stamps`; each is handed over once.
void take_findings(ByteStream& stream, std::vector<Note>& notes, std::vector<TimeStamp>& stamps);

// Loads the next block. Returns false, with an empty block, when the input is exhausted or a read
// failed (read_error then says why); the input is not asked again after that.
bool refill(ByteStream& stream);

// Moves the stream just past the 0x01 of the next start-code prefix (two or more 0x00 bytes, then
// 0x01), or to its end. The zero run is carried from block to block; the search does not look
// back before where it starts.
void skip_past_prefix(ByteStream& stream);

// Passes over bytes to just after the next start code and returns its value (0 to 255), or -1
// when the stream ends first.
int read_next_code(ByteStream& stream);

// Returns the next byte, 0 to 255, or -1 at the end of the stream.
inline int read_byte(ByteStream& stream) {
  if (stream.cursor == stream.limit && !refill(stream)) return -1;
  return *stream.cursor++;
}

// Returns the number of bytes consumed so far.
inline long long position(const ByteStream& stream) {
  return stream.block_start + (stream.cursor - stream.block);
}
