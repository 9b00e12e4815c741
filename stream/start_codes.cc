// The start-code search over the stream's blocks and the sequence-header size fields.
#include "stream/start_codes.h"

#include "stream/prefix_scan.h"

namespace {

// Moves the stream just past the first prefix, or to its end. The zero run is
// carried from block to block; the search does not look back before where it starts.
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

}  // namespace

void skip_to_prefix(ByteStream& stream) {
#if defined(PICTALLY_BYTEWISE)
  // One byte at a time, as the prefix is defined.
  long long zeros = 0;
  for (int byte = read_byte(stream); byte != -1; byte = read_byte(stream)) {
    if (byte == 0x00) {
      ++zeros;
    } else if (byte == 0x01 && zeros >= 2) {
      return;
    } else {
      zeros = 0;
    }
  }
#else
  skip_past_prefix(stream);
#endif
}

int next_start_code(ByteStream& stream) {
  skip_to_prefix(stream);
  return read_byte(stream);
}

void read_picture_size(const CodeEvent& event, int& width, int& height) {
  const auto byte = [&](int i) { return i < event.have ? event.after[i] : -1; };
  width = (byte(0) * 16) | (byte(1) >> 4);
  height = ((byte(1) & 0x0F) << 8) | byte(2);
}
