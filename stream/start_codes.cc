// The start-code search over the stream's blocks and the sequence-header size fields.
#include "stream/start_codes.h"

#include <cstring>

int width = 0;
int height = 0;

void skip_to_prefix(ByteStream& stream) {
  // Invariant: zeros is the number of 0x00 bytes that stand, since the search began, immediately
  // before `from`. Every 0x01 in the block is looked at once; a prefix is two zeros right before
  // it, counting those carried from earlier blocks. The run is saturated at 2, all the test needs,
  // so it never wraps however long it gets.
  int zeros = 0;
  for (;;) {
    if (stream.cursor == stream.limit && !refill(stream)) return;
    const unsigned char* from = stream.cursor;
    const unsigned char* const end = stream.limit;
    while (const void* found = std::memchr(from, 0x01, static_cast<std::size_t>(end - from))) {
      const unsigned char* one = static_cast<const unsigned char*>(found);
      const std::ptrdiff_t before = one - from;
      bool prefix;
      if (before >= 2) {
        prefix = one[-1] == 0 && one[-2] == 0;
      } else if (before == 1) {
        prefix = one[-1] == 0 && zeros >= 1;
      } else {
        prefix = zeros >= 2;
      }
      if (prefix) {
        stream.cursor = one + 1;
        return;
      }
      zeros = 0;
      from = one + 1;
    }
    // No prefix ends in this block: carry the zeros it ends with.
    const unsigned char* tail = end;
    while (tail != from && tail[-1] == 0 && end - tail < 2) --tail;
    const std::ptrdiff_t trailing = end - tail;
    zeros = tail == from ? (zeros + trailing > 2 ? 2 : zeros + static_cast<int>(trailing))
                         : static_cast<int>(trailing);
    stream.cursor = end;
  }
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
