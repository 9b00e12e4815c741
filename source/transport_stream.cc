// MPEG-2 transport streams (ISO/IEC 13818-1): packets, the PAT and the PMT of the first program,
// and the PES payload of its first MPEG-1 or MPEG-2 video stream.
#include <cstring>

#include "source/container.h"

namespace {

constexpr int pat_pid = 0x0000;
constexpr int pat_table_id = 0x00;
constexpr int pmt_table_id = 0x02;
constexpr int mpeg1_video_type = 0x01;
constexpr int mpeg2_video_type = 0x02;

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

// The PMT's PID of the first program in a PAT (program 0, the network PID, passed over); -1
// when it lists none.
int first_program_pid(const Section& pat) {
  if (pat.bytes[0] != pat_table_id) return -1;
  const int end = section_total(pat) - 4;  // the CRC
  for (int at = 8; at + 4 <= end; at += 4) {
    const int program = pat.bytes[at] << 8 | pat.bytes[at + 1];
    if (program != 0) return (pat.bytes[at + 2] & 0x1F) << 8 | pat.bytes[at + 3];
  }
  return -1;
}

// The first elementary PID of a PMT with an MPEG-1 or MPEG-2 video stream type; -1 when none.
int first_video_pid(const Section& pmt) {
  if (pmt.bytes[0] != pmt_table_id || pmt.have < 12) return -1;
  const int end = section_total(pmt) - 4;
  int at = 12 + ((pmt.bytes[10] & 0x0F) << 8 | pmt.bytes[11]);
  while (at + 5 <= end) {
    const int type = pmt.bytes[at];
    const int pid = (pmt.bytes[at + 1] & 0x1F) << 8 | pmt.bytes[at + 2];
    if (type == mpeg1_video_type || type == mpeg2_video_type) return pid;
    at += 5 + ((pmt.bytes[at + 3] & 0x0F) << 8 | pmt.bytes[at + 4]);
  }
  return -1;
}

// Passes on the video in a packet's payload: at each unit start a PES header (9 bytes and its
// header data) comes first, and may itself run on into the next packets.
void take_video(Demux& demux, bool unit_start, const unsigned char* payload, int size) {
  if (unit_start) {
    demux.pes_state = 1;
    demux.pes_header_have = 0;
  }
  int at = 0;
  if (demux.pes_state == 1) {
    while (at < size && demux.pes_header_have < 9) {
      demux.pes_header[demux.pes_header_have++] = payload[at++];
    }
    if (demux.pes_header_have < 9) return;
    const unsigned char* header = demux.pes_header;
    // No packet start code prefix: not a PES header; what follows is lost until the next one.
    if (header[0] != 0x00 || header[1] != 0x00 || header[2] != 0x01) {
      demux.pes_state = 0;
      return;
    }
    demux.pes_skip = header[8];
    demux.pes_state = 2;
  }
  if (demux.pes_state != 2) return;
  const int skipped = demux.pes_skip < size - at ? demux.pes_skip : size - at;
  at += skipped;
  demux.pes_skip -= skipped;
  if (demux.pes_skip == 0 && at < size) {
    pass_on_video(demux, payload + at, static_cast<std::size_t>(size - at));
  }
}

// Finds the sync byte again after it was lost: the next position in the block with a sync byte
// where a packet's should be, and again a packet later where the block holds that.
void find_sync(Demux& demux) {
  ByteStream& input = demux.input;
  for (;;) {
    if (input.cursor == input.limit && !refill(input)) return;
    // Offsets from the cursor, so that no pointer is formed past the end of the block.
    const unsigned char* const block = input.cursor;
    const auto left = static_cast<std::size_t>(input.limit - block);
    const auto prefix = static_cast<std::size_t>(demux.prefix);
    const void* found =
        left > prefix ? std::memchr(block + prefix, transport_sync_byte, left - prefix) : nullptr;
    if (found == nullptr) {
      input.cursor = input.limit;
      continue;
    }
    const auto sync = static_cast<std::size_t>(static_cast<const unsigned char*>(found) - block);
    const std::size_t next = sync + static_cast<std::size_t>(demux.packet_size);
    input.cursor = block + (sync - prefix);
    if (next >= left || block[next] == transport_sync_byte) return;
    ++input.cursor;
  }
}

// One packet: reads it, or finds the sync bytes again. Returns false at the end of the file.
bool take_packet(Demux& demux) {
  ByteStream& input = demux.input;
  const int size = demux.packet_size;
  if (input.cursor == input.limit && !refill(input)) return false;
  const unsigned char* packet;
  int got;
  if (demux.carried == 0 && input.limit - input.cursor >= size) {
    packet = input.cursor;
    got = size;
  } else {
    // A packet across two blocks, or cut by the end of the file, is gathered first, after what
    // an earlier search for sync left of it.
    got = demux.carried;
    demux.carried = 0;
    for (int byte; got < size && (byte = read_byte(input)) >= 0;) {
      demux.packet[got++] = static_cast<unsigned char>(byte);
    }
    packet = demux.packet;
    if (got < demux.prefix + 4) return false;
  }
  const unsigned char* header = packet + demux.prefix;
  if (header[0] != transport_sync_byte) {
    if (packet == input.cursor) {
      ++input.cursor;
      find_sync(demux);
      return true;
    }
    // Gathered bytes are searched first: the next packet may begin among them.
    for (int at = demux.prefix + 1; at < got; ++at) {
      if (demux.packet[at] != transport_sync_byte) continue;
      const int start = at - demux.prefix;
      std::memmove(demux.packet, demux.packet + start, static_cast<std::size_t>(got - start));
      demux.carried = got - start;
      return true;
    }
    find_sync(demux);
    return true;
  }
  if (packet == input.cursor) input.cursor += size;

  // transport_packet: sync (8), error (1), payload_unit_start (1), priority (1), PID (13),
  // scrambling (2), adaptation_field_control (2), continuity_counter (4).
  const bool unit_start = (header[1] & 0x40) != 0;
  const int pid = (header[1] & 0x1F) << 8 | header[2];
  const int control = header[3] >> 4 & 0x3;
  const int end =
      got - demux.prefix < transport_packet_bytes ? got - demux.prefix : transport_packet_bytes;
  int at = 4;
  if ((control & 0x2) != 0) at += 1 + (at < end ? header[at] : 0);  // the adaptation field
  if ((control & 0x1) == 0 || at >= end) return true;
  const unsigned char* payload = header + at;
  const int payload_size = end - at;

  if (pid == demux.video_pid) {
    take_video(demux, unit_start, payload, payload_size);
  } else if (pid == pat_pid && demux.pmt_pid < 0) {
    if (gather(demux.pat, unit_start, payload, payload_size)) {
      demux.pmt_pid = first_program_pid(demux.pat);
      demux.pat.active = false;
    }
  } else if (pid == demux.pmt_pid && demux.video_pid == -1) {
    if (gather(demux.pmt, unit_start, payload, payload_size)) {
      demux.video_pid = first_video_pid(demux.pmt);
      demux.pmt.active = false;
      // Only the first PMT counts; without a video stream in it there is no video at all, and
      // -2 matches no PID.
      if (demux.video_pid < 0) demux.video_pid = -2;
    }
  }
  return true;
}

}  // namespace

bool step_transport_stream(Demux& demux) {
  // The whole packets that the block holds, while the video block has room for their payload:
  // one call for many packets. A packet that only continues the video's payload, the most
  // common by far, is copied on the spot; any other goes the whole way.
  ByteStream& input = demux.input;
  const std::ptrdiff_t size = demux.packet_size;
  do {
    const unsigned char* header = input.cursor + demux.prefix;
    if (demux.carried == 0 && input.limit - input.cursor >= size && demux.started &&
        demux.pes_state == 2 && demux.pes_skip == 0 && header[0] == transport_sync_byte &&
        (header[1] & 0x40) == 0 && ((header[1] & 0x1F) << 8 | header[2]) == demux.video_pid) {
      const int control = header[3] >> 4 & 0x3;
      const int at = (control & 0x2) != 0 ? 5 + header[4] : 4;
      unsigned char* const to = demux.out.data() + demux.out_size;
      if (control == 0x1) {
        // No adaptation field: a copy of known size, which the compiler makes a few moves.
        std::memcpy(to, header + 4, transport_packet_bytes - 4);
        demux.out_size += transport_packet_bytes - 4;
      } else if ((control & 0x1) != 0 && at < transport_packet_bytes) {
        std::memcpy(to, header + at, static_cast<std::size_t>(transport_packet_bytes - at));
        demux.out_size += static_cast<std::size_t>(transport_packet_bytes - at);
      }
      input.cursor += size;
    } else if (!take_packet(demux)) {
      return false;
    }
  } while (room_left(demux) >= transport_packet_bytes && demux.carried == 0 &&
           input.limit - input.cursor >= size);
  return true;
}
