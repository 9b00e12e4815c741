// MPEG-1 system streams and MPEG-2 program streams (ISO/IEC 11172-1, 13818-1): packs, system
// headers and PES packets, the payload of the first video stream passed on.
#include <algorithm>
#include <memory>
#include <optional>

#include "scan/prefix_scan.h"
#include "source/container.h"

namespace {

constexpr int pack_start_code = 0xBA;     // begins every pack
constexpr int system_header_code = 0xBB;  // the first of the codes followed by a 16-bit length
constexpr int first_video_id = 0xE0;
constexpr int last_video_id = 0xEF;

// Passes over `count` bytes of the file; returns false at its end.
bool skip_bytes(ByteStream& input, long long count) {
  while (count > 0) {
    if (input.cursor == input.limit && !refill(input)) return false;
    const long long here = input.limit - input.cursor;
    const long long taken = std::min(here, count);
    input.cursor += taken;
    count -= taken;
  }
  return true;
}

// Reads a 16-bit field; -1 at the end of the file.
long long read_length(ByteStream& input) {
  const int high = read_byte(input);
  const int low = read_byte(input);
  return high < 0 || low < 0 ? -1 : high << 8 | low;
}

// pack_header after its code: MPEG-2's 10 bytes, the last holding pack_stuffing_length, or
// MPEG-1's 8. Returns false at the end of the file.
bool skip_pack_header(ByteStream& input) {
  const int first = read_byte(input);
  if (first < 0) return false;
  if ((first >> 6) != 0x1) return skip_bytes(input, 7);
  if (!skip_bytes(input, 8)) return false;
  const int stuffing = read_byte(input);
  return stuffing >= 0 && skip_bytes(input, stuffing & 0x07);
}

// The header of a video PES packet after its length field; returns the bytes it took, or -1 at
// the end of the file. MPEG-2's begins with the bits '10' and gives its own length
// (PES_header_data_length); MPEG-1's is stuffing bytes 0xFF, an optional STD buffer
// field ('01', 2 bytes), and a PTS ('0010', 5 bytes), a PTS and DTS ('0011', 10 bytes) or 0x0F.
long long read_pes_header(ByteStream& input) {
  int byte = read_byte(input);
  if (byte < 0) return -1;
  if ((byte >> 6) == 0x2) {
    read_byte(input);  // the second byte of flags
    const int data_length = read_byte(input);
    if (data_length < 0 || !skip_bytes(input, data_length)) return -1;
    return 3 + data_length;
  }
  // Any number of stuffing bytes: muxers write more than the 16 the standard allows.
  long long taken = 1;
  while (byte == 0xFF) {
    byte = read_byte(input);
    ++taken;
  }
  if ((byte >> 6) == 0x1) {
    read_byte(input);  // the rest of the STD buffer field
    byte = read_byte(input);
    taken += 2;
  }
  if (byte < 0) return -1;
  const int more = (byte >> 4) == 0x2 ? 4 : (byte >> 4) == 0x3 ? 9 : 0;
  if (!skip_bytes(input, more)) return -1;
  return taken + more;
}

// The reader of a system or program stream: where it stands among the PES packets.
struct ProgramStream final : ContainerReader {
  using ContainerReader::ContainerReader;
  bool step() override;

  std::optional<int> video_id;  // stream_id of the first video stream, once met
  long long payload_left = 0;   // bytes of its current PES packet still to pass on
};

bool ProgramStream::step() {
  ByteStream& input = file;
  if (payload_left > 0) {
    if (input.cursor == input.limit && !refill(input)) return false;
    const std::size_t here = static_cast<std::size_t>(input.limit - input.cursor);
    // Before the first sequence-header code, pieces small enough for what pass_on_video holds
    // back.
    const std::size_t room = video.started ? room_left(video) : largest_early_piece;
    const std::size_t taken = static_cast<std::size_t>(std::min<long long>(
        {payload_left, static_cast<long long>(here), static_cast<long long>(room)}));
    pass_on_video(video, input.cursor, taken);
    input.cursor += taken;
    payload_left -= static_cast<long long>(taken);
    return true;
  }
  // Between packets: the next start code. A damaged length lands anywhere, and the search finds
  // the next code from there.
  const int code = read_next_code(input);
  if (code < 0) return false;
  if (code == pack_start_code) return skip_pack_header(input);
  // A program end code, as between files joined end to end, and any code that has no place
  // here, are passed over.
  if (code < system_header_code) return true;
  const long long length = read_length(input);
  if (length < 0) return false;
  const bool is_video = code >= first_video_id && code <= last_video_id;
  if (is_video && (!video_id || *video_id == code)) {
    video_id = code;
    const long long header = read_pes_header(input);
    if (header < 0) return false;
    payload_left = std::max(0LL, length - header);
    return true;
  }
  // System headers, padding, private, audio and other streams: their bytes are passed over.
  return skip_bytes(input, length);
}

// The first pack start code from `from` on whose pack header begins with the marker bits of
// MPEG-2 (`mpeg2`) or MPEG-1; a pack start code with nothing after it, at the end of the file,
// is read as MPEG-2's, as it holds no video either way. The reader starts at the file's first
// byte all the same: its search for start codes passes over what comes before the first pack or
// PES packet, and a PES packet whole before the first pack, as in a file cut inside a pack
// header, is read too.
ProbeResult find_pack(const unsigned char* bytes, std::size_t size, std::size_t from,
                      bool complete, bool mpeg2) {
  const unsigned char* const end = bytes + size;
  // Where the bytes end before the probe can tell: unsure, unless they are all there is.
  const auto cut_short = [complete](std::size_t at) {
    if (complete || at >= probe_window_bytes) return ProbeResult{};
    return ProbeResult{ProbeAnswer::unsure, at, at, 0, 0};
  };
  int zeros = 0;
  for (std::size_t at = from;;) {
    const unsigned char* const value = at < size ? find_prefix(bytes + at, end, zeros) : nullptr;
    // No prefix whole: one that the end of the bytes cuts short may still begin a pack.
    if (value == nullptr) return cut_short(size - static_cast<std::size_t>(at < size ? zeros : 0));
    const auto code_at = static_cast<std::size_t>(value - bytes) - 3;
    if (code_at >= probe_window_bytes) return {};
    if (value == end) return cut_short(code_at);
    if (*value == pack_start_code) {
      if (value + 1 == end) {
        if (complete && mpeg2) return {ProbeAnswer::found, code_at, code_at, 0, 0};
        return cut_short(code_at);
      }
      const unsigned char marker = value[1];
      if (mpeg2 ? (marker >> 6) == 0x1 : (marker >> 4) == 0x2) {
        return {ProbeAnswer::found, code_at, code_at, 0, 0};
      }
    }
    // The search goes on from the value, which may begin the next prefix.
    at = static_cast<std::size_t>(value - bytes);
    zeros = 0;
  }
}

}  // namespace

// pack_header: '0010' begins MPEG-1's system clock reference.
ProbeResult probe_system_stream(const unsigned char* bytes, std::size_t size, std::size_t from,
                                bool complete) {
  return find_pack(bytes, size, from, complete, false);
}

// pack_header: '01' begins MPEG-2's system clock reference.
ProbeResult probe_program_stream(const unsigned char* bytes, std::size_t size, std::size_t from,
                                 bool complete) {
  return find_pack(bytes, size, from, complete, true);
}

ByteStream open_program_stream(const ContainerModule& module, ByteStream&& file,
                               const ContainerStart&) {
  return reader_byte_stream(std::make_unique<ProgramStream>(module, std::move(file)));
}
