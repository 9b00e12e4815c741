// The start-code search over the stream's blocks and the sequence-header size fields.
#include "stream/start_codes.h"

void skip_to_prefix(ByteStream& stream) {
  skip_past_prefix(stream);
}

int next_start_code(ByteStream& stream) {
  return read_next_code(stream);
}

void read_picture_size(const CodeEvent& event, int& width, int& height) {
  const auto byte = [&](int i) { return i < event.have ? event.after[i] : -1; };
  width = (byte(0) * 16) | (byte(1) >> 4);
  height = ((byte(1) & 0x0F) << 8) | byte(2);
}
