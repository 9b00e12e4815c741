// The start-code search over the stream's blocks and the sequence-header size fields.
#include "stream/start_codes.h"

#include "stream/prefix_scan.h"

int width = 0;
int height = 0;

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
  // The zero run is carried from block to block; the search does not look back before the
  // position it starts at.
  int zeros = 0;
  for (;;) {
    if (stream.cursor == stream.limit && !refill(stream)) return;
    const unsigned char* after = find_prefix(stream.cursor, stream.limit, zeros);
    if (after != nullptr) {
      stream.cursor = after;
      return;
    }
    stream.cursor = stream.limit;
  }
#endif
}

int next_start_code(ByteStream& stream) {
  skip_to_prefix(stream);
  return read_byte(stream);
}

void read_picture_size(ByteStream& stream) {
  // sequence_header: horizontal_size (12 bits), vertical_size (12 bits), then fields not read.
  const int b0 = read_byte(stream);
  const int b1 = read_byte(stream);
  const int b2 = read_byte(stream);
  width = (b0 * 16) | (b1 >> 4);
  height = ((b1 & 0x0F) << 8) | b2;
}
