// Telling containers apart, and the block-by-block source over the video inside one.
#include "source/container.h"

#include <cstring>
#include <memory>

#include "scan/code_values.h"

namespace {

// True when the block starts with a sync byte at `offset` that recurs at `step`-byte steps at
// least four times.
bool syncs_recur(const unsigned char* bytes, std::size_t size, std::size_t offset,
                 std::size_t step) {
  for (std::size_t k = 0; k <= 4; ++k) {
    const std::size_t at = offset + k * step;
    if (at >= size || bytes[at] != transport_sync_byte) return false;
  }
  return true;
}

// The video of a demux as a source: fills the demux's own buffer by steps of its container until
// it is nearly full or the file ends.
class DemuxVideo final : public ByteSource {
 public:
  explicit DemuxVideo(Demux& demux) : demux_(demux) {}

  std::size_t read(unsigned char*, std::size_t, long long, std::string& error) override {
    Demux& demux = demux_;
    demux.out_size = 0;
    // A step passes on at most one transport packet or one block's worth of PES payload, which
    // room_left bounds; stopping with a packet's room left keeps every step inside the block.
    while (!demux.ended && room_left(demux) >= largest_packet_bytes) {
      const bool more = demux.kind == ContainerKind::transport ? step_transport_stream(demux)
                                                               : step_program_stream(demux);
      if (!more) demux.ended = true;
      // The letters stay live on a pipe: what is there goes on before the file is read again.
      if (demux.out_size != 0 && demux.input.cursor == demux.input.limit) break;
    }
    if (demux.ended) error = demux.input.read_error;
    return demux.out_size;
  }

 private:
  Demux& demux_;
};

}  // namespace

const char* container_name(ContainerKind kind) {
  switch (kind) {
    case ContainerKind::system:
      return "system";
    case ContainerKind::program:
      return "program";
    case ContainerKind::transport:
      return "transport";
    case ContainerKind::elementary:
      break;
  }
  return "elementary";
}

ContainerKind detect_container(ByteStream& input) {
  if (input.cursor == input.limit && !refill(input)) return ContainerKind::elementary;
  // Nothing is consumed: the stream goes on from where it stands.
  input.cursor = input.block;
  const unsigned char* const bytes = input.block;
  const std::size_t size = static_cast<std::size_t>(input.limit - input.block);
  if (syncs_recur(bytes, size, 0, transport_packet_bytes)) return ContainerKind::transport;
  if (syncs_recur(bytes, size, transport_prefix_bytes, largest_packet_bytes))
    return ContainerKind::transport;
  // The first start code in the block, as the first-start-code check would find it.
  int zeros = 0;
  for (std::size_t at = 0; at + 1 < size; ++at) {
    if (bytes[at] == 0x01 && zeros >= 2) {
      if (bytes[at + 1] != pack_start_code) return ContainerKind::elementary;
      // pack_header: '0010' begins MPEG-1's system clock reference, '01' MPEG-2's. A pack
      // start code with nothing after it holds no video either way.
      if (at + 2 >= size) return ContainerKind::program;
      if ((bytes[at + 2] >> 4) == 0x2) return ContainerKind::system;
      if ((bytes[at + 2] >> 6) == 0x1) return ContainerKind::program;
      return ContainerKind::elementary;
    }
    zeros = bytes[at] == 0x00 ? zeros + 1 : 0;
  }
  return ContainerKind::elementary;
}

void open_demux(Demux& demux, ByteStream&& input, ContainerKind kind) {
  demux.input = std::move(input);
  demux.kind = kind;
  demux.out.assign(file_block_size, 0);
  if (kind == ContainerKind::transport) {
    const ByteStream& file = demux.input;
    const std::size_t size = static_cast<std::size_t>(file.limit - file.block);
    const bool prefixed = !syncs_recur(file.block, size, 0, transport_packet_bytes);
    demux.packet_size = prefixed ? largest_packet_bytes : transport_packet_bytes;
    demux.prefix = prefixed ? transport_prefix_bytes : 0;
  }
}

ByteStream demux_byte_stream(Demux& demux) {
  ByteStream stream =
      source_byte_stream(std::make_unique<DemuxVideo>(demux), demux.out.data(), demux.out.size());
  stream.container = static_cast<int>(demux.kind);
  stream.container_input = &demux.input;
  return stream;
}

void pass_on_video(Demux& demux, const unsigned char* bytes, std::size_t size) {
  std::size_t at = 0;
  // Until the first sequence-header code, bytes are looked at one by one and dropped; the code
  // itself is passed on whole, its prefix with two zero bytes.
  while (!demux.started && at < size) {
    const unsigned char byte = bytes[at++];
    if (demux.after_prefix && byte == sequence_header_code) {
      static const unsigned char code[4] = {0x00, 0x00, 0x01, sequence_header_code};
      std::memcpy(demux.out.data() + demux.out_size, code, sizeof code);
      demux.out_size += sizeof code;
      demux.started = true;
    } else if (byte == 0x01 && demux.zeros >= 2) {
      demux.after_prefix = true;
      demux.zeros = 0;
      continue;
    } else {
      demux.zeros = byte == 0x00 ? demux.zeros + 1 : 0;
    }
    demux.after_prefix = false;
  }
  if (!demux.started || at == size) return;
  std::memcpy(demux.out.data() + demux.out_size, bytes + at, size - at);
  demux.out_size += size - at;
}
