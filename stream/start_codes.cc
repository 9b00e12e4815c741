// The start-code search over the stream's blocks and the sequence-header size fields.
#include "stream/start_codes.h"

void skip_to_prefix(ByteStream& stream) {
  skip_past_prefix(stream);
}

int next_start_code(ByteStream& stream) {
  return read_next_code(stream);
}

void read_picture_size(const CodeEvent& event, int& width, int& height) {
  width = (event_byte(event, 0) * 16) | (event_byte(event, 1) >> 4);
  height = ((event_byte(event, 1) & 0x0F) << 8) | event_byte(event, 2);
}
