// Block reading for the byte stream, and the sources it reads: files, pipes and memory.
#include "source/byte_stream.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "scan/prefix_scan.h"

namespace {

// The bytes of the block buffer of the file stream open on this thread; a thread reads one file
// at a time. The block starts where they reach an address that agrees with the file's offsets
// modulo 64, as the blocks' reads do, so the system copies each block out of the page cache at
// its full speed. (An over-aligned thread-local is not trusted everywhere: the block is aligned
// by hand.)
constexpr std::size_t block_alignment = 64;
thread_local unsigned char file_block_bytes[file_block_size + block_alignment];

// The start of this thread's block buffer.
unsigned char* file_block() {
  const auto address = reinterpret_cast<std::uintptr_t>(file_block_bytes);
  return file_block_bytes + (block_alignment - address % block_alignment) % block_alignment;
}

// An opened input: a regular file, each read at the position the stream has reached, so that the
// count is the bytes read whatever happens to the file meanwhile; or a pipe, FIFO or terminal,
// read as it comes, where a read may wait for a writer. The platform's read tells the two apart.
class FileSource final : public ByteSource {
 public:
  FileSource(const InputFile& file, BeforeRead before_read)
      : file_(file), before_read_(before_read) {}
  FileSource(const FileSource&) = delete;
  FileSource& operator=(const FileSource&) = delete;
  ~FileSource() override { close_input_file(file_); }

  std::size_t read(unsigned char* buffer, std::size_t size, long long at,
                   std::string& error) override {
    tell_before_read(before_read_, !file_.positional);
    const long long got = read_input(file_, buffer, size, at, error);
    return got < 0 ? 0 : static_cast<std::size_t>(got);
  }

  InputFile* regular_file() override { return file_.positional ? &file_ : nullptr; }
  bool reads_at_offsets() const override { return file_.positional; }

 private:
  InputFile file_;
  BeforeRead before_read_;
};

// The message of a read that fails in a stream over memory.
constexpr const char* injected_error = "Input/output error";

// Bytes in memory, copied out block by block into the stream's buffer, which it holds; a read
// fails at `fails_at`, if it is not -1.
struct MemorySource final : ByteSource {
  MemorySource(const unsigned char* bytes, std::size_t bytes_size, long long fails_at_position,
               std::size_t block_size)
      : data(bytes), data_size(bytes_size), fails_at(fails_at_position), block(block_size) {}

  std::size_t read(unsigned char* buffer, std::size_t size, long long at,
                   std::string& error) override {
    const auto from = static_cast<std::size_t>(at);
    std::size_t got = from < data_size ? std::min(size, data_size - from) : 0;
    if (fails_at >= 0) {
      // The block stops short of the failing position, and the read there fails.
      const long long before = fails_at - at;
      if (before <= 0) {
        error = injected_error;
        return 0;
      }
      if (static_cast<unsigned long long>(before) < got) got = static_cast<std::size_t>(before);
    }
    if (got != 0) std::memcpy(buffer, data + from, got);
    return got;
  }
  bool reads_at_offsets() const override { return true; }

  const unsigned char* data;
  std::size_t data_size;
  long long fails_at;
  std::vector<unsigned char> block;
};

// The stream over an opened input, read into this thread's block buffer.
ByteStream input_stream(const InputFile& file, BeforeRead before_read) {
  return source_byte_stream(std::make_unique<FileSource>(file, before_read), file_block(),
                            file_block_size);
}

}  // namespace

bool open_byte_stream(ByteStream& stream, const char* path, BeforeRead before_read) {
  stream = ByteStream{};
  InputFile file;
  if (!open_input_file(path, file)) return false;
  stream = input_stream(file, before_read);
  return true;
}

bool open_standard_input_stream(ByteStream& stream, BeforeRead before_read) {
  stream = ByteStream{};
  InputFile file;
  if (!open_standard_input(file)) return false;
  stream = input_stream(file, before_read);
  return true;
}

ByteStream memory_byte_stream(const unsigned char* data, std::size_t size, std::size_t block_size,
                              long long fails_at) {
  // No block is longer than the bytes, nor shorter than one byte.
  const std::size_t block = std::max<std::size_t>(1, std::min(block_size, size));
  auto memory = std::make_unique<MemorySource>(data, size, fails_at, block);
  unsigned char* const buffer = memory->block.data();
  return source_byte_stream(std::move(memory), buffer, block);
}

ByteStream source_byte_stream(std::unique_ptr<ByteSource> source, unsigned char* buffer,
                              std::size_t block_size) {
  ByteStream stream;
  stream.source = std::move(source);
  stream.buffer = buffer;
  stream.block_size = block_size;
  stream.block = stream.cursor = stream.limit = buffer;
  return stream;
}

void close_byte_stream(ByteStream& stream) {
  stream.source.reset();
  stream.at_end = true;
}

InputFile* regular_file(ByteStream& stream) {
  return stream.source != nullptr ? stream.source->regular_file() : nullptr;
}

bool reads_at_offsets(const ByteStream& stream) {
  return stream.source != nullptr && stream.source->reads_at_offsets();
}

void seek_byte_stream(ByteStream& stream, long long at) {
  stream.block = stream.cursor = stream.limit = stream.buffer;
  stream.block_start = at;
  stream.listed = false;
  stream.at_end = stream.source == nullptr;
  stream.read_error.clear();
}

bool refill(ByteStream& stream) {
  stream.block_start += stream.limit - stream.block;
  std::size_t got = 0;
  const unsigned char* block = stream.buffer;
  if (!stream.at_end && stream.source != nullptr) {
    // A block the source holds already is handed out where it stands, not copied.
    const unsigned char* const lent = stream.source->lend(stream.block_size, stream.block_start, got);
    if (lent != nullptr) {
      block = lent;
    } else {
      got = stream.source->read(stream.buffer, stream.block_size, stream.block_start,
                                stream.read_error);
    }
  }
  // Only a read that returns nothing, or fails, ends the input: a short read of a pipe or of a
  // file that is still being written is followed by another.
  if (got == 0) stream.at_end = true;
  stream.block = stream.cursor = block;
  stream.limit = block + got;
  stream.listed = got != 0 && stream.source->block_events(stream.events, stream.events_end);
  return got != 0;
}

void skip_past_prefix(ByteStream& stream) {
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
}

int read_next_code(ByteStream& stream) {
  skip_past_prefix(stream);
  return read_byte(stream);
}

void scan_without_slices(ByteStream& stream) {
  if (stream.source != nullptr) stream.source->scan_without_slices();
}

void take_stamps(ByteStream& stream, std::vector<TimeStamp>& stamps) {
  if (stream.source != nullptr) stream.source->take_stamps(stamps);
}

void take_findings(ByteStream& stream, std::vector<Note>& notes, std::vector<TimeStamp>& stamps) {
  if (stream.source != nullptr) stream.source->take_findings(notes, stamps);
}
