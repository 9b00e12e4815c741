// Telling whether a file holds video inside a container, as --demux reads containers.
#include "driver/container_hint.h"

#include "scan/code_values.h"
#include "source/byte_stream.h"
#include "source/container.h"
#include "stream/start_codes.h"

namespace {

// A pack start code at the first byte.
bool begins_with_pack(const unsigned char* bytes, std::size_t size) {
  return size >= 4 && bytes[0] == 0x00 && bytes[1] == 0x00 && bytes[2] == 0x01 &&
         bytes[3] == pack_start_code;
}

// A sync byte at the first byte, or at the fifth after a 192-byte packet's prefix, the next
// packet's then 192 bytes on (a 188-byte stream cut 4 bytes before a packet has none there).
bool begins_with_sync(const unsigned char* bytes, std::size_t size) {
  const std::size_t next_prefixed =
      transport_prefix_bytes + transport_packet_bytes + transport_prefix_bytes;
  return (size > 0 && bytes[0] == transport_sync_byte) ||
         (size > next_prefixed && bytes[transport_prefix_bytes] == transport_sync_byte &&
          bytes[next_prefixed] == transport_sync_byte);
}

// A whole packet at the first byte: a sync byte there and a packet on (188 or 204 bytes), or at
// the fifth after a 192-byte packet's prefix and a packet on. A 192-byte stream cut 4 bytes into
// a packet, whose next sync byte is 192 bytes on, does not begin with one.
bool begins_with_packet(const unsigned char* bytes, std::size_t size) {
  const auto sync_at = [&](std::size_t at) {
    return at < size && bytes[at] == transport_sync_byte;
  };
  const std::size_t prefixed = transport_packet_bytes + transport_prefix_bytes;
  return (sync_at(0) && (sync_at(transport_packet_bytes) || sync_at(largest_packet_bytes))) ||
         (sync_at(transport_prefix_bytes) && sync_at(transport_prefix_bytes + prefixed));
}

}  // namespace

bool may_begin_as_container(const unsigned char* bytes, std::size_t size) {
  return begins_with_pack(bytes, size) || begins_with_sync(bytes, size);
}

std::optional<ContainerKind> container_with_video(const std::vector<unsigned char>& bytes) {
  ByteStream video =
      demux_byte_stream(memory_byte_stream(bytes.data(), bytes.size(), bytes.size()));
  // --demux tells every stream's kind, elementary included.
  const ContainerKind kind = container_kind(video).value_or(ContainerKind::elementary);
  // The container must begin at the first byte: one found further in is a cut file, which may
  // read wrong, and gets no hint.
  const bool begins =
      kind == ContainerKind::transport
          ? begins_with_packet(bytes.data(), bytes.size())
          : kind != ContainerKind::elementary && begins_with_pack(bytes.data(), bytes.size());
  if (!begins) return std::nullopt;
  // The reader passes over all the video before its first sequence-header code.
  skip_to_prefix(video);
  if (read_byte(video) != sequence_header_code) return std::nullopt;
  return kind;
}
