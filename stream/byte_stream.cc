// Block reading for the byte stream, from a file or from memory.
#include "stream/byte_stream.h"

namespace {

// The block buffer of the file stream open on this thread; a thread reads one file at a time.
thread_local unsigned char file_block[file_block_size];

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

// Copies the bytes that waiting peeks want from the start of a new block.
void feed_peeks(ByteStream& stream) {
  const std::size_t got = static_cast<std::size_t>(stream.limit - stream.block);
  for (int i = 0; i < stream.peek_count; ++i) {
    Peek& peek = stream.peeks[i];
    for (std::size_t at = 0; peek.have < peek.wanted && at < got; ++at) {
      peek.bytes[peek.have++] = stream.block[at];
    }
  }
}

}  // namespace

bool start_peek(ByteStream& stream, int code, int wanted) {
  if (stream.peek_count == max_peeks) return false;
  Peek& peek = stream.peeks[stream.peek_count++];
  peek = Peek{};
  peek.code = code;
  peek.start = position(stream);
  peek.wanted = wanted < peek_capacity ? wanted : peek_capacity;
  for (const unsigned char* at = stream.cursor; peek.have < peek.wanted && at < stream.limit;
       ++at) {
    peek.bytes[peek.have++] = *at;
  }
  return true;
}

bool take_peek(ByteStream& stream, Peek& peek, bool ended) {
  if (stream.peek_count == 0) return false;
  // A peek is taken once the scan has passed all its bytes, so that where the scan stops decides
  // how many of them count; or, with `ended`, as it is.
  const Peek& oldest = stream.peeks[0];
  if (!ended && (oldest.have < oldest.wanted || position(stream) < oldest.start + oldest.have)) {
    return false;
  }
  peek = oldest;
  for (int i = 1; i < stream.peek_count; ++i) stream.peeks[i - 1] = stream.peeks[i];
  --stream.peek_count;
  return true;
}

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
  if (stream.peek_count != 0) feed_peeks(stream);
  return got != 0;
}
