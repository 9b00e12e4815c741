// A file held in memory read at offsets.
#include "tests/memory_read.h"

#include <algorithm>
#include <cstring>

#include "tests/stream_builder.h"

// Serves reads at offsets out of a Bytes in memory, which lets threads split a demux with no file
// on disk. A read is clamped to what is left: of 10 bytes, 4 asked for at offset 8 give 2.
long long read_memory_at(void* source, unsigned char* buffer, std::size_t size, long long offset,
                         std::string&) {
  const Bytes& bytes = *static_cast<const Bytes*>(source);
  if (offset >= static_cast<long long>(bytes.size())) return 0;
  const std::size_t got = std::min(size, bytes.size() - static_cast<std::size_t>(offset));
  std::memcpy(buffer, bytes.data() + offset, got);
  return static_cast<long long>(got);
}

ByteStream demux_memory(const Bytes& file, SplitRead split, std::size_t block) {
  split.read_at = read_memory_at;
  // The split holds a pointer, not a copy, so `file` must outlive the reading.
  split.source = const_cast<Bytes*>(&file);
  split.size = static_cast<long long>(file.size());
  return demux_byte_stream(memory_byte_stream(file.data(), file.size(), block), -1, split);
}
