// The start-code search over the stream's blocks and the sequence-header size fields.
#include "stream/start_codes.h"

#include "stream/prefix_scan.h"

namespace {

// Moves the stream just past the first prefix that `find` reports, or to its end. The zero run is
// carried from block to block; the search does not look back before where it starts.
template <const unsigned char* (*find)(const unsigned char*, const unsigned char*, int&)>
void skip_past(ByteStream& stream) {
  int zeros = 0;
  for (;;) {
    if (stream.cursor >= stream.limit && !refill(stream)) return;
    const unsigned char* after = find(stream.cursor, stream.limit, zeros);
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
  skip_past<find_prefix>(stream);
#endif
}

int next_start_code(ByteStream& stream) {
  skip_to_prefix(stream);
  return read_byte(stream);
}

int next_scan_code(ByteStream& stream) {
  for (;;) {
#if defined(PICTALLY_BYTEWISE)
    const int code = next_start_code(stream);
#else
    skip_past<find_scan_prefix>(stream);
    // A prefix found at the end of a block may still have any value.
    const int code = read_byte(stream);
#endif
    if (code == -1 || is_scan_code(code)) return code;
  }
}

void read_picture_size(ByteStream& stream, int& width, int& height) {
  // sequence_header: horizontal_size (12 bits), vertical_size (12 bits), then fields not read.
  const int b0 = read_byte(stream);
  const int b1 = read_byte(stream);
  const int b2 = read_byte(stream);
  width = (b0 * 16) | (b1 >> 4);
  height = ((b1 & 0x0F) << 8) | b2;
}
