// MPEG-2 transport streams (ISO/IEC 13818-1): packets, the PAT and the PMT of the first program,
// and the PES payload of its first MPEG-1 or MPEG-2 video stream.
#include <cstring>
#include <memory>
#include <optional>

#include "source/container.h"

namespace {

constexpr unsigned char transport_sync_byte = 0x47;  // begins every packet
constexpr int pat_pid = 0x0000;
constexpr int pat_table_id = 0x00;
constexpr int pmt_table_id = 0x02;
constexpr int mpeg1_video_type = 0x01;
constexpr int mpeg2_video_type = 0x02;

// A table section (PAT or PMT) gathered across packets.
struct Section {
  unsigned char bytes[1024 + 3] = {};  // table_id and section_length, then the section
  int have = 0;
  bool active = false;
};

// How far the PES packet of the video's current unit has been read.
enum class PesState {
  waiting,  // for a unit start: what came since the last one was no PES packet
  header,   // in the 9 bytes of its header
  payload,  // past them: its header data still to pass over, then video
};

// What the PMT of the first program has told of its video.
enum class VideoPid {
  unknown,  // no PMT read yet
  known,    // video_pid is the PID of the first video stream
  none,     // the PMT (only the first counts) lists no video stream
};

// The reader of a transport stream: the packets' size, the tables read so far, and where the
// video's current PES packet stands.
struct TransportStream final : ContainerReader {
  TransportStream(const ContainerModule& of, ByteStream&& input);
  bool step() override;

  int packet_size = transport_packet_bytes;  // or largest_packet_bytes, with the prefix
  int prefix = 0;                            // 0 or transport_prefix_bytes
  std::optional<int> pmt_pid;                // the first program's, once a PAT names it
  VideoPid video_state = VideoPid::unknown;
  int video_pid = 0;  // when video_state is known
  Section pat;
  Section pmt;
  PesState pes = PesState::waiting;
  int pes_header_have = 0;
  unsigned char pes_header[9] = {};
  int pes_skip = 0;                                 // header data bytes still to pass over
  unsigned char packet[largest_packet_bytes] = {};  // a packet that straddles two blocks
  int carried = 0;                                  // bytes of it kept from a search for sync
};

// The section's length in all, once its first three bytes are there; 0 before.
int section_total(const Section& section) {
  if (section.have < 3) return 0;
  return 3 + ((section.bytes[1] & 0x0F) << 8 | section.bytes[2]);
}

void append(Section& section, const unsigned char* bytes, int size) {
  const int room = static_cast<int>(sizeof section.bytes) - section.have;
  const int taken = size < room ? size : room;
  if (taken <= 0) return;
  std::memcpy(section.bytes + section.have, bytes, static_cast<std::size_t>(taken));
  section.have += taken;
}

// Gathers a section's bytes from a packet's payload; returns true once it is complete. At a unit
// start, pointer_field tells where the new section begins.
bool gather(Section& section, bool unit_start, const unsigned char* payload, int size) {
  if (unit_start) {
    if (size < 1) return false;
    const int pointer = payload[0];
    if (1 + pointer > size) return false;
    section = Section{};
    section.active = true;
    append(section, payload + 1 + pointer, size - 1 - pointer);
  } else if (section.active) {
    append(section, payload, size);
  }
  const int total = section_total(section);
  return section.active && total != 0 && section.have >= total;
}

// The PMT's PID of the first program in a PAT (program 0, the network PID, passed over); none
// when it lists none.
std::optional<int> first_program_pid(const Section& pat) {
  if (pat.bytes[0] != pat_table_id) return std::nullopt;
  const int end = section_total(pat) - 4;  // the CRC
  for (int at = 8; at + 4 <= end; at += 4) {
    const int program = pat.bytes[at] << 8 | pat.bytes[at + 1];
    if (program != 0) return (pat.bytes[at + 2] & 0x1F) << 8 | pat.bytes[at + 3];
  }
  return std::nullopt;
}

// The first elementary PID of a PMT with an MPEG-1 or MPEG-2 video stream type; none when it
// lists none.
std::optional<int> first_video_pid(const Section& pmt) {
  if (pmt.bytes[0] != pmt_table_id || pmt.have < 12) return std::nullopt;
  const int end = section_total(pmt) - 4;
  int at = 12 + ((pmt.bytes[10] & 0x0F) << 8 | pmt.bytes[11]);
  while (at + 5 <= end) {
    const int type = pmt.bytes[at];
    const int pid = (pmt.bytes[at + 1] & 0x1F) << 8 | pmt.bytes[at + 2];
    if (type == mpeg1_video_type || type == mpeg2_video_type) return pid;
    at += 5 + ((pmt.bytes[at + 3] & 0x0F) << 8 | pmt.bytes[at + 4]);
  }
  return std::nullopt;
}

// Passes on the video in a packet's payload: at each unit start a PES header (9 bytes and its
// header data) comes first, and may itself run on into the next packets.
void take_video(TransportStream& ts, bool unit_start, const unsigned char* payload, int size) {
  if (unit_start) {
    ts.pes = PesState::header;
    ts.pes_header_have = 0;
  }
  int at = 0;
  if (ts.pes == PesState::header) {
    while (at < size && ts.pes_header_have < 9) {
      ts.pes_header[ts.pes_header_have++] = payload[at++];
    }
    if (ts.pes_header_have < 9) return;
    const unsigned char* header = ts.pes_header;
    // No packet start code prefix: not a PES header; what follows is lost until the next one.
    if (header[0] != 0x00 || header[1] != 0x00 || header[2] != 0x01) {
      ts.pes = PesState::waiting;
      return;
    }
    ts.pes_skip = header[8];
    ts.pes = PesState::payload;
  }
  if (ts.pes != PesState::payload) return;
  const int skipped = ts.pes_skip < size - at ? ts.pes_skip : size - at;
  at += skipped;
  ts.pes_skip -= skipped;
  if (ts.pes_skip == 0 && at < size) {
    pass_on_video(ts.video, payload + at, static_cast<std::size_t>(size - at));
  }
}

// Finds the sync byte again after it was lost: the next position in the block with a sync byte
// where a packet's should be, and again a packet later where the block holds that.
void find_sync(TransportStream& ts) {
  ByteStream& input = ts.file;
  for (;;) {
    if (input.cursor == input.limit && !refill(input)) return;
    // Offsets from the cursor, so that no pointer is formed past the end of the block.
    const unsigned char* const block = input.cursor;
    const auto left = static_cast<std::size_t>(input.limit - block);
    const auto prefix = static_cast<std::size_t>(ts.prefix);
    const void* found =
        left > prefix ? std::memchr(block + prefix, transport_sync_byte, left - prefix) : nullptr;
    if (found == nullptr) {
      input.cursor = input.limit;
      continue;
    }
    const auto sync = static_cast<std::size_t>(static_cast<const unsigned char*>(found) - block);
    const std::size_t next = sync + static_cast<std::size_t>(ts.packet_size);
    input.cursor = block + (sync - prefix);
    if (next >= left || block[next] == transport_sync_byte) return;
    ++input.cursor;
  }
}

// One packet: reads it, or finds the sync bytes again. Returns false at the end of the file.
bool take_packet(TransportStream& ts) {
  ByteStream& input = ts.file;
  const int size = ts.packet_size;
  if (input.cursor == input.limit && !refill(input)) return false;
  const unsigned char* packet;
  int got;
  if (ts.carried == 0 && input.limit - input.cursor >= size) {
    packet = input.cursor;
    got = size;
  } else {
    // A packet across two blocks, or cut by the end of the file, is gathered first, after what
    // an earlier search for sync left of it.
    got = ts.carried;
    ts.carried = 0;
    for (int byte; got < size && (byte = read_byte(input)) >= 0;) {
      ts.packet[got++] = static_cast<unsigned char>(byte);
    }
    packet = ts.packet;
    if (got < ts.prefix + 4) return false;
  }
  const unsigned char* header = packet + ts.prefix;
  if (header[0] != transport_sync_byte) {
    if (packet == input.cursor) {
      ++input.cursor;
      find_sync(ts);
      return true;
    }
    // Gathered bytes are searched first: the next packet may begin among them.
    for (int at = ts.prefix + 1; at < got; ++at) {
      if (ts.packet[at] != transport_sync_byte) continue;
      const int start = at - ts.prefix;
      std::memmove(ts.packet, ts.packet + start, static_cast<std::size_t>(got - start));
      ts.carried = got - start;
      return true;
    }
    find_sync(ts);
    return true;
  }
  if (packet == input.cursor) input.cursor += size;

  // transport_packet: sync (8), error (1), payload_unit_start (1), priority (1), PID (13),
  // scrambling (2), adaptation_field_control (2), continuity_counter (4).
  const bool unit_start = (header[1] & 0x40) != 0;
  const int pid = (header[1] & 0x1F) << 8 | header[2];
  const int control = header[3] >> 4 & 0x3;
  const int end =
      got - ts.prefix < transport_packet_bytes ? got - ts.prefix : transport_packet_bytes;
  int at = 4;
  if ((control & 0x2) != 0) at += 1 + (at < end ? header[at] : 0);  // the adaptation field
  if ((control & 0x1) == 0 || at >= end) return true;
  const unsigned char* payload = header + at;
  const int payload_size = end - at;

  if (ts.video_state == VideoPid::known && pid == ts.video_pid) {
    take_video(ts, unit_start, payload, payload_size);
  } else if (pid == pat_pid && !ts.pmt_pid) {
    // A PAT that names no program leaves the PID unknown, and the next PAT is read.
    if (gather(ts.pat, unit_start, payload, payload_size)) {
      ts.pmt_pid = first_program_pid(ts.pat);
      ts.pat.active = false;
    }
  } else if (ts.pmt_pid && pid == *ts.pmt_pid && ts.video_state == VideoPid::unknown) {
    if (gather(ts.pmt, unit_start, payload, payload_size)) {
      // Only the first PMT counts; without a video stream in it there is no video at all.
      const std::optional<int> found = first_video_pid(ts.pmt);
      ts.video_state = found ? VideoPid::known : VideoPid::none;
      ts.video_pid = found.value_or(0);
      ts.pmt.active = false;
    }
  }
  return true;
}

bool TransportStream::step() {
  // The whole packets that the block holds, while the video block has room for their payload:
  // one call for many packets. A packet that only continues the video's payload, the most
  // common by far, is copied on the spot; any other goes the whole way. A PES packet's payload
  // is only ever reached on the video's PID, once the PMT has named it.
  ByteStream& input = file;
  const std::ptrdiff_t size = packet_size;
  do {
    const unsigned char* header = input.cursor + prefix;
    if (carried == 0 && input.limit - input.cursor >= size && video.started &&
        pes == PesState::payload && pes_skip == 0 && header[0] == transport_sync_byte &&
        (header[1] & 0x40) == 0 && ((header[1] & 0x1F) << 8 | header[2]) == video_pid) {
      const int control = header[3] >> 4 & 0x3;
      const int at = (control & 0x2) != 0 ? 5 + header[4] : 4;
      unsigned char* const to = video.bytes + video.size;
      if (control == 0x1) {
        // No adaptation field: a copy of known size, which the compiler makes a few moves.
        std::memcpy(to, header + 4, transport_packet_bytes - 4);
        video.size += transport_packet_bytes - 4;
      } else if ((control & 0x1) != 0 && at < transport_packet_bytes) {
        std::memcpy(to, header + at, static_cast<std::size_t>(transport_packet_bytes - at));
        video.size += static_cast<std::size_t>(transport_packet_bytes - at);
      }
      input.cursor += size;
    } else if (!take_packet(*this)) {
      return false;
    }
  } while (room_left(video) >= transport_packet_bytes && carried == 0 &&
           input.limit - input.cursor >= size);
  return true;
}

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

TransportStream::TransportStream(const ContainerModule& of, ByteStream&& input)
    : ContainerReader(of, std::move(input)) {
  // The probe took the first block: its packets are of 188 bytes, or else of 192.
  const auto size = static_cast<std::size_t>(file.limit - file.block);
  const bool prefixed = !syncs_recur(file.block, size, 0, transport_packet_bytes);
  packet_size = prefixed ? largest_packet_bytes : transport_packet_bytes;
  prefix = prefixed ? transport_prefix_bytes : 0;
}

}  // namespace

bool probe_transport_stream(const unsigned char* bytes, std::size_t size) {
  return syncs_recur(bytes, size, 0, transport_packet_bytes) ||
         syncs_recur(bytes, size, transport_prefix_bytes, largest_packet_bytes);
}

ByteStream open_transport_stream(const ContainerModule& module, ByteStream&& file) {
  return reader_byte_stream(std::make_unique<TransportStream>(module, std::move(file)));
}
