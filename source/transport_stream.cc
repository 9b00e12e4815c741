// MPEG-2 transport streams (ISO/IEC 13818-1): packets, the PAT and the PMTs, the program whose
// video is read, and the PES payload of its MPEG-1 or MPEG-2 video stream.
#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "scan/code_values.h"
#include "source/container.h"
#include "source/packet_checks.h"
#include "source/table_section.h"
#include "source/time_stamps.h"
#include "source/transport_reader.h"
#include "source/transport_segments.h"

namespace {

// A section just gathered whose CRC_32 fails is noted as CRC_error at the packet that completes
// it; returns true for one whose CRC checks. A section as `checked`, the last that did, is not
// worked out again: the tables come many times a second, mostly the same.
bool check_section_crc(TransportStream& ts, const Section& section,
                       std::vector<unsigned char>& checked, const char* what) {
  const auto total = static_cast<std::size_t>(section_total(section));
  if ((section.bytes[1] & 0x80) == 0) return true;  // section_syntax_indicator: no CRC_32
  if (total == checked.size() && std::memcmp(section.bytes, checked.data(), total) == 0) {
    return true;
  }
  if (section_crc(section.bytes, total) == 0) {
    checked.assign(section.bytes, section.bytes + total);
    return true;
  }
  add_container_note(ts.notes, ContainerNoteKind::crc_error, ts.packet_at,
                     std::string(what) + " section fails its CRC_32");
  return false;
}

// The programs of a PAT in force, in its order, program 0 (the network PID) passed over; only
// `wanted` where it is not -1.
std::vector<Program> pat_programs(const Section& pat, int wanted) {
  std::vector<Program> programs;
  const int end = section_total(pat) - 4;  // the CRC
  for (int at = 8; at + 4 <= end; at += 4) {
    const int number = pat.bytes[at] << 8 | pat.bytes[at + 1];
    if (number == 0 || (wanted >= 0 && number != wanted)) continue;
    programs.emplace_back();
    programs.back().number = number;
    programs.back().pmt_pid = pid_at(pat.bytes + at + 2);
  }
  return programs;
}

// Reads what a PMT in force tells of the program's video: its first stream of type 0x01 or 0x02,
// else its streams of type 0x06 to be looked at.
void read_pmt(Program& program, const Section& pmt) {
  const int end = section_total(pmt) - 4;
  int at = 12 + ((pmt.bytes[10] & 0x0F) << 8 | pmt.bytes[11]);
  program.private_count = 0;
  while (at + 5 <= end) {
    const int type = pmt.bytes[at];
    const int pid = pid_at(pmt.bytes + at + 1);
    if (type == mpeg1_video_type || type == mpeg2_video_type) {
      program.video = ProgramVideo::video;
      program.video_pid = pid;
      return;
    }
    if (type == private_pes_type && program.private_count < most_private_streams) {
      program.private_pids[program.private_count++] = pid;
    }
    at += 5 + ((pmt.bytes[at + 3] & 0x0F) << 8 | pmt.bytes[at + 4]);
  }
  program.video = program.private_count != 0 ? ProgramVideo::maybe : ProgramVideo::none;
}

// Gathers a packet of a program's PMT; returns true when a PMT of that program in force, other
// than the last one read, has just been read into it.
bool take_pmt(TransportStream& ts, Program& program, bool unit_start, const unsigned char* payload,
              int size) {
  if (program.pmt == nullptr) program.pmt = std::make_unique<Section>();
  Section& pmt = *program.pmt;
  if (!gather_section(pmt, unit_start, payload, size)) return false;
  pmt.active = false;
  // A PMT's header (12 bytes) and CRC_32 at the least.
  const int total = section_total(pmt);
  if (total < 16 || !check_section_crc(ts, pmt, program.pmt_checked, "PMT")) return false;
  const unsigned char* const crc = pmt.bytes + total - 4;
  if (total == program.pmt_total && std::memcmp(crc, program.pmt_crc, 4) == 0) return false;
  if (!section_in_force(pmt) || pmt.bytes[0] != pmt_table_id) return false;
  const int number = pmt.bytes[3] << 8 | pmt.bytes[4];
  if (number != program.number) return false;
  program.pmt_total = total;
  std::memcpy(program.pmt_crc, crc, 4);
  read_pmt(program, pmt);
  return true;
}

// What the first transport packet of a private stream's PES packet tells of it.
enum class PrivateLook {
  video,    // a video stream_id, and after the header a sequence-header code
  unknown,  // a video stream_id, but the video's next unit begins otherwise, or is cut short
  other,    // no PES packet of a video stream
};

// Looks at the payload of a PES packet's first transport packet: the zero bytes of the
// sequence-header code's prefix may be as many as they come.
PrivateLook look_at_pes(const unsigned char* payload, int size) {
  if (size < 4 || payload[0] != 0x00 || payload[1] != 0x00 || payload[2] != 0x01 ||
      payload[3] < first_video_id || payload[3] > last_video_id) {
    return PrivateLook::other;
  }
  if (size < 9) return PrivateLook::unknown;
  int at = 9 + payload[8];
  int zeros = 0;
  for (; at < size && payload[at] == 0x00; ++at) ++zeros;
  const bool code =
      zeros >= 2 && at + 1 < size && payload[at] == 0x01 && payload[at + 1] == sequence_header_code;
  return code ? PrivateLook::video : PrivateLook::unknown;
}

// A private stream's unit start: a video stream that begins with a sequence-header code makes
// it its program's video; a stream of any other stream_id is passed over from then on; a video
// stream whose unit begins otherwise (a recording cut mid-GOP) is looked at again at its next.
void look_at_private_stream(Program& program, int pid, const unsigned char* payload, int size) {
  for (int k = 0; k < program.private_count; ++k) {
    if (program.private_pids[k] != pid) continue;
    const PrivateLook look = look_at_pes(payload, size);
    if (look == PrivateLook::video) {
      program.video = ProgramVideo::video;
      program.video_pid = pid;
    } else if (look == PrivateLook::other) {
      program.private_pids[k] = program.private_pids[--program.private_count];
      if (program.private_count == 0) program.video = ProgramVideo::none;
    }
    return;
  }
}

// Chooses the program whose video is read, once it can: the first in the PAT's order with
// video, when every program before it is known to have none (or, past choice_reach_bytes, has
// not told). Returns true when it chose.
bool choose_program(TransportStream& ts) {
  for (std::size_t k = 0; k < ts.programs.size(); ++k) {
    const Program& program = ts.programs[k];
    if (program.video == ProgramVideo::video) {
      ts.choice = Choice::chosen;
      ts.chosen = k;
      ts.video_pid = program.video_pid;
      return true;
    }
    if (program.video != ProgramVideo::none && !ts.reach_passed) return false;
  }
  return false;
}

// Passes on the video in a packet's payload: at each unit start a PES header (9 bytes and its
// header data) comes first, and may itself run on into the next packets.
void take_video(TransportStream& ts, bool unit_start, const unsigned char* payload, int size) {
  if (unit_start) {
    ts.pes = PesState::header;
    ts.pes_header_have = 0;
    ts.pes_header_wanted = 0;
    ts.pes_at = ts.packet_at;
  }
  int at = 0;
  if (ts.pes == PesState::header) {
    unsigned char* const header = ts.pes_header;
    for (;;) {
      const int wanted = ts.pes_header_wanted != 0 ? ts.pes_header_wanted : pes_header_bytes;
      while (at < size && ts.pes_header_have < wanted) header[ts.pes_header_have++] = payload[at++];
      if (ts.pes_header_have < wanted) return;
      if (ts.pes_header_wanted != 0) break;
      // No packet start code prefix: not a PES header; what follows is lost until the next one.
      if (header[0] != 0x00 || header[1] != 0x00 || header[2] != 0x01) {
        ts.pes = PesState::waiting;
        return;
      }
      // The header data's first bytes, as far as its stamps reach, are read with it.
      ts.pes_header_wanted = pes_header_bytes + std::min<int>(header[8], pes_stamp_bytes);
    }
    ts.pes_skip = header[8] - (ts.pes_header_wanted - pes_header_bytes);
    ts.pes = PesState::payload;
    // PTS_DTS_flags: '10' a PTS, '11' a PTS and a DTS.
    const int flags = header[7] >> 6;
    const int data = header[8];
    const long long pts =
        (flags & 0x2) != 0 && data >= 5 ? read_stamp_field(header + pes_header_bytes) : -1;
    const long long dts =
        flags == 0x3 && data >= 10 ? read_stamp_field(header + pes_header_bytes + 5) : -1;
    if (pts >= 0) add_stamp(ts, pts, dts, ts.pes_at);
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

// A packet of the PAT once the programs are known: its sections' CRC_32 checked.
void check_pat(TransportStream& ts, bool unit_start, const unsigned char* payload, int size) {
  if (!gather_section(ts.pat, unit_start, payload, size)) return;
  ts.pat.active = false;
  check_section_crc(ts, ts.pat, ts.pat_checked, "PAT");
}

// The tables of a packet, and the private streams that may be video, while the program is
// not yet chosen; then the choice, once the packet lets it be made.
void take_choice_packet(TransportStream& ts, int pid, bool unit_start, const unsigned char* payload,
                        int size) {
  bool told = false;
  if (pid == pat_pid && ts.choice != Choice::no_pat) check_pat(ts, unit_start, payload, size);
  if (pid == pat_pid && ts.choice == Choice::no_pat) {
    // The first PAT in force lists the programs; a damaged one, or one not yet in force, is
    // passed over for the next.
    if (gather_section(ts.pat, unit_start, payload, size)) {
      ts.pat.active = false;
      if (check_section_crc(ts, ts.pat, ts.pat_checked, "PAT") && section_in_force(ts.pat) &&
          ts.pat.bytes[0] == pat_table_id) {
        ts.programs = pat_programs(ts.pat, ts.wanted);
        ts.choice = ts.wanted >= 0 && ts.programs.empty() ? Choice::missing : Choice::waiting;
        told = true;
      }
    }
  }
  for (Program& program : ts.programs) {
    if (pid == program.pmt_pid) {
      told = take_pmt(ts, program, unit_start, payload, size) || told;
    } else if (program.video == ProgramVideo::maybe && unit_start) {
      const ProgramVideo before = program.video;
      look_at_private_stream(program, pid, payload, size);
      told = told || program.video != before;
    }
  }
  if (!ts.reach_passed && position(ts.file) - ts.first_packet >= choice_reach_bytes) {
    ts.reach_passed = true;
    told = true;
  }
  if (ts.choice != Choice::waiting || !told || !choose_program(ts)) return;
  // A file read at offsets is read again from its first packet, so that the video before the
  // tables is read too; a pipe reads on from here, this packet first.
  const long long read = position(ts.file) - ts.first_packet;
  if (reads_at_offsets(ts.file) && read <= choice_reach_bytes + ts.packet_size) {
    seek_byte_stream(ts.file, ts.first_packet);
    ts.carried = 0;
    // The checks start again with the file, the video's PID now known.
    ts.notes = ContainerNotes{};
    ts.sync = SyncWatch{};
    ts.pat_continuity = Continuity{};
    for (Program& program : ts.programs) program.continuity = Continuity{};
    return;
  }
  if (pid == ts.video_pid) take_video(ts, unit_start, payload, size);
}

// A packet of the chosen program's PMT: a new version that names another video stream is
// followed.
void follow_pmt(TransportStream& ts, bool unit_start, const unsigned char* payload, int size) {
  Program& program = ts.programs[ts.chosen];
  if (!take_pmt(ts, program, unit_start, payload, size)) return;
  if (program.video != ProgramVideo::video || program.video_pid == ts.video_pid) return;
  ts.video_pid = program.video_pid;
  ts.pes = PesState::waiting;
}

// The continuity counter of a packet on the checked PIDs (the PAT's, the PMTs' of the programs
// still looked at, the video's), its transport_error_indicator, and the scrambling bits of the
// video's.
void check_packet(TransportStream& ts, const unsigned char* header, int pid) {
  if (ts.entry != nullptr) guess_continuity(ts, header, pid);
  Continuity* continuity = nullptr;
  const char* what = "video";
  const bool video = ts.choice == Choice::chosen && pid == ts.video_pid;
  if (video) {
    continuity = &ts.video_continuity;
    settle_video_continuity(ts);
  } else if (pid == pat_pid) {
    continuity = &ts.pat_continuity;
    what = "PAT";
  } else {
    const std::size_t first = ts.choice == Choice::chosen ? ts.chosen : 0;
    const std::size_t last = ts.choice == Choice::chosen ? ts.chosen + 1 : ts.programs.size();
    for (std::size_t k = first; k < last && continuity == nullptr; ++k) {
      if (ts.programs[k].pmt_pid == pid) continuity = &ts.programs[k].continuity;
    }
    what = "PMT";
  }
  if (continuity == nullptr) return;
  if ((header[1] & transport_error_bit) != 0) {
    add_container_note(ts.notes, ContainerNoteKind::transport_error, ts.packet_at,
                       std::string("transport_error_indicator set on the ") + what + " PID");
  }
  if (video && (header[3] & scrambling_bits) != 0) {
    add_container_note(
        ts.notes, ContainerNoteKind::scrambled, ts.packet_at,
        "transport_scrambling_control " + std::to_string(header[3] >> 6) + " on the video PID");
  }
  check_continuity(ts.notes, *continuity, header, ts.packet_at, what);
  if (video) {
    // The short way takes the next packet only with the counter after this one's, in sync, and
    // not after a duplicate, whose record it would not keep.
    const int next = (continuity->last + 1) & continuity_counter_bits;
    const bool short_way = ts.sync.state == SyncState::in_sync && !continuity->repeated;
    ts.video_fourth_byte = short_way ? payload_bit | next : -1;
    if (discontinuity_indicator(header)) ts.reset_stamps = true;
  }
}

// True, once the program is chosen, for a PID that no check looks at and that carries neither
// the video (`video_pid`) nor a table the reader follows (the PAT, the program's PMT `pmt_pid`).
bool passed_over(int pid, int video_pid, int pmt_pid) {
  return pid != video_pid && pid != pat_pid && pid != pmt_pid;
}

// One packet: reads it, or finds the sync bytes again. Returns false at the end of the file, a
// packet that it cuts short included, or once the PAT lists no program that --program asked
// for.
bool take_packet(TransportStream& ts) {
  ByteStream& input = ts.file;
  const int size = ts.packet_size;
  if (input.cursor == input.limit && !refill(input)) return false;
  const unsigned char* packet;
  if (ts.carried == 0 && input.limit - input.cursor >= size) {
    packet = input.cursor;
    const unsigned char* header = packet + ts.prefix;
    if (header[0] == transport_sync_byte && ts.choice == Choice::chosen &&
        ts.sync.state == SyncState::in_sync &&
        passed_over(pid_at(header + 1), ts.video_pid, ts.programs[ts.chosen].pmt_pid)) {
      // A packet of another stream (audio, say), which neither a check nor the video looks at.
      input.cursor += size;
      return true;
    }
  } else {
    // A packet across two blocks is gathered first, after what an earlier search for sync left
    // of it; one that the end of the file cuts short holds nothing that is read.
    int got = ts.carried;
    ts.carried = 0;
    for (int byte; got < size && (byte = read_byte(input)) >= 0;) {
      ts.packet[got++] = static_cast<unsigned char>(byte);
    }
    if (got < size) return false;
    packet = ts.packet;
  }
  const unsigned char* header = packet + ts.prefix;
  ts.packet_at = packet == input.cursor ? position(input) : position(input) - size;
  if (header[0] != transport_sync_byte) {
    sync_byte_wrong(ts.sync, ts.packet_at, header[0]);
    // The packets go the whole way until sync is regained.
    settle_video_continuity(ts);
    ts.video_fourth_byte = -1;
    if (packet == input.cursor) {
      ++input.cursor;
      find_sync(ts);
      return true;
    }
    // Gathered bytes are searched first: the next packet may begin among them.
    for (int at = ts.prefix + 1; at < size; ++at) {
      if (ts.packet[at] != transport_sync_byte) continue;
      const int start = at - ts.prefix;
      std::memmove(ts.packet, ts.packet + start, static_cast<std::size_t>(size - start));
      ts.carried = size - start;
      return true;
    }
    find_sync(ts);
    return true;
  }
  if (packet == input.cursor) input.cursor += size;
  if (ts.sync.state != SyncState::in_sync) sync_byte_right(ts.notes, ts.sync, ts.packet_at, size);

  // transport_packet: sync (8), error (1), payload_unit_start (1), priority (1), PID (13),
  // scrambling (2), adaptation_field_control (2), continuity_counter (4). Parity bytes after
  // the 188 are passed over.
  const bool unit_start = (header[1] & unit_start_bit) != 0;
  const int pid = pid_at(header + 1);
  check_packet(ts, header, pid);
  const int at = payload_offset(header);
  if (at == transport_packet_bytes) return true;
  const unsigned char* payload = header + at;
  const int payload_size = transport_packet_bytes - at;

  if (ts.choice == Choice::chosen) {
    if (pid == ts.video_pid) {
      take_video(ts, unit_start, payload, payload_size);
    } else if (pid == ts.programs[ts.chosen].pmt_pid) {
      follow_pmt(ts, unit_start, payload, payload_size);
    } else if (pid == pat_pid) {
      check_pat(ts, unit_start, payload, payload_size);
    }
    return true;
  }
  take_choice_packet(ts, pid, unit_start, payload, payload_size);
  return ts.choice != Choice::missing;
}

// True where the steps' loop ends after a packet: the video block has no room for another
// packet's payload (room_left, from `capacity` and the bytes `filled`), the file's block holds no
// whole packet (`left` bytes of it), or the next segment's start is reached (`to_stop` bytes on).
inline bool steps_end(std::size_t capacity, std::size_t filled, std::ptrdiff_t left,
                      std::ptrdiff_t size, long long to_stop) {
  return room_left(capacity, filled) < transport_packet_bytes || left < size || to_stop <= 0;
}

// Notes, for a segment's reader, where the video ends after the packet just taken, `filled`
// bytes of it, while the room for the notes lasts; counts the packet either way.
inline void note_packet_end(std::uint32_t* ends, std::size_t room, std::size_t& packets,
                            std::size_t filled) {
  if (packets < room) ends[packets] = static_cast<std::uint32_t>(filled);
  ++packets;
}

// How a run of packets taken the short way ended.
enum class RunEnd {
  loop,    // the conditions of the steps' loop failed after its last packet
  packet,  // at a packet that goes the whole way (or is not whole in the block)
};

// The packets from the cursor on that take the short way, in a row: those that only continue
// the video's payload, copied on the spot (no error indicator, no scrambling, the next counter,
// no discontinuity_indicator), and those of streams that nothing looks at, passed over, as
// take_packet would pass them over. Works on copies of the reader's fields, stored back at the
// end: the copies of payload could otherwise alias them and have each read again after each one.
// Returns how the run ended, the cursor at the packet after its last.
template <bool record, bool split>
RunEnd take_short_run(TransportStream& ts) {
  ByteStream& input = ts.file;
  VideoBlock& video = ts.video;
  const std::ptrdiff_t size = ts.packet_size;
  const std::ptrdiff_t prefix = ts.prefix;
  const unsigned char* const first = input.cursor;
  const unsigned char* cursor = first;
  const unsigned char* const limit = input.limit;
  // The steps stop at the next segment's start.
  const long long stop_distance = split ? ts.stop_at - position(input) : 0;
  unsigned char* const bytes = video.bytes;
  std::size_t filled = video.size;
  const std::size_t capacity = video.capacity;
  // A packet only continues the payload where the video's PES packet stands in its payload.
  const bool payload = video.started && ts.pes == PesState::payload && ts.pes_skip == 0;
  int fourth = ts.video_fourth_byte;
  const int video_pid = ts.video_pid;
  const bool chosen = ts.choice == Choice::chosen && ts.sync.state == SyncState::in_sync;
  const int pmt_pid = chosen ? ts.programs[ts.chosen].pmt_pid : -1;
  std::size_t packets = ts.packets_read;
  const std::size_t room = ts.packet_room;
  std::uint32_t* const ends = ts.packet_ends;
  RunEnd end = RunEnd::packet;
  while (limit - cursor >= size) {
    const unsigned char* header = cursor + prefix;
    if (header[0] != transport_sync_byte) break;
    const int pid = pid_at(header + 1);
    if (payload && (header[1] & (transport_error_bit | unit_start_bit)) == 0 && pid == video_pid &&
        (header[3] & (scrambling_bits | payload_bit | continuity_counter_bits)) == fourth &&
        !discontinuity_indicator(header)) [[likely]] {
      // The counter's record is brought up to date from this byte when a packet goes the whole
      // way: one store here.
      fourth = payload_bit | ((header[3] + 1) & continuity_counter_bits);
      // The packet has a payload: its fourth byte matched the payload bit.
      const int at = payload_offset(header);
      if (at == 4) [[likely]] {
        // No adaptation field: a copy of known size, which the compiler makes a few moves.
        std::memcpy(bytes + filled, header + 4, transport_packet_bytes - 4);
        filled += transport_packet_bytes - 4;
      } else {
        std::memcpy(bytes + filled, header + at,
                    static_cast<std::size_t>(transport_packet_bytes - at));
        filled += static_cast<std::size_t>(transport_packet_bytes - at);
      }
    } else if (!chosen || !passed_over(pid, video_pid, pmt_pid)) {
      break;
    }
    // Else a packet of another stream (audio, say), which neither a check nor the video looks
    // at.
    cursor += size;
    if constexpr (record) note_packet_end(ends, room, packets, filled);
    if (steps_end(capacity, filled, limit - cursor, size,
                  split ? stop_distance - (cursor - first) : 1)) {
      end = RunEnd::loop;
      break;
    }
  }
  input.cursor = cursor;
  video.size = filled;
  ts.video_fourth_byte = fourth;
  ts.packets_read = packets;
  return end;
}

// The steps of the reader, and of a segment's reader, which notes the video after each packet
// (`record`); a reader whose file is read ahead in segments (`split`) stops at each one's start.
// Returns false at the end of the file, as take_packet does.
template <bool record, bool split>
bool step_packets(TransportStream& ts) {
  // The whole packets that the block holds, while the video block has room for their payload:
  // one call for many packets. The packets of the short way go in runs; any other goes the
  // whole way. A PES packet's payload is only ever reached on the video's PID, once the program
  // is chosen.
  if constexpr (split) {
    if (hand_on_segment(ts)) return true;
  }
  ByteStream& input = ts.file;
  VideoBlock& video = ts.video;
  const std::ptrdiff_t size = ts.packet_size;
  for (;;) {
    for (;;) {
      if (ts.carried == 0 && take_short_run<record, split>(ts) == RunEnd::loop) break;
      if (!take_packet(ts)) return false;
      if constexpr (record)
        note_packet_end(ts.packet_ends, ts.packet_room, ts.packets_read, video.size);
      if (ts.carried != 0 || steps_end(video.capacity, video.size, input.limit - input.cursor, size,
                                       split ? ts.stop_at - position(input) : 1)) {
        break;
      }
    }
    if constexpr (!split) return true;
    // At the start of a segment read ahead, the step going on: the segment may take it over.
    if (position(input) != ts.stop_at || ts.carried != 0 ||
        steps_end(video.capacity, video.size, input.limit - input.cursor, size, 1) ||
        go_on_in_segment(ts)) {
      return true;
    }
  }
}

}  // namespace

bool TransportStream::step() {
  return segments != nullptr ? step_packets<false, true>(*this) : step_packets<false, false>(*this);
}

bool TransportStream::step_recording() {
  return step_packets<true, false>(*this);
}

const unsigned char* TransportStream::lend_block() {
  return segments != nullptr ? lend_segment_block(*this) : nullptr;
}

TransportStream::TransportStream(const ContainerModule& of, ByteStream&& input,
                                 const ContainerStart& start)
    : ContainerReader(of, std::move(input)),
      packet_size(start.packet_bytes),
      prefix(start.packet_bytes == transport_packet_bytes + transport_prefix_bytes
                 ? transport_prefix_bytes
                 : 0),
      first_packet(start.at),
      wanted(start.program) {
  segments.reset(transport_segments_for(*this, start));
}

namespace {

// The forms of transport packet, each told by its sync byte recurring at its size: 192-byte
// packets first, whose sync byte stands after a prefix, so that they begin first.
struct PacketForm {
  int bytes;
  int sync_at;
};
constexpr PacketForm packet_forms[] = {
    {transport_packet_bytes + transport_prefix_bytes, transport_prefix_bytes},
    {transport_packet_bytes, 0},
    {transport_packet_bytes + transport_parity_bytes, 0},
};

// How many sync bytes in a row tell a transport stream.
constexpr int syncs_that_tell = 5;

}  // namespace

// The video's counter record brought up to date: the packets that went the short way since the
// last that went the whole way advanced the counter, which video_fourth_byte alone keeps.
void settle_video_continuity(TransportStream& ts) {
  if (ts.video_fourth_byte < 0) return;
  ts.video_continuity.last = (ts.video_fourth_byte - 1) & continuity_counter_bits;
  ts.video_continuity.repeated = false;
}

// Five sync bytes at the steps of one of the packet forms, the first packet beginning within the
// probe window.
ProbeResult probe_transport_stream(const unsigned char* bytes, std::size_t size, std::size_t from,
                                   bool complete) {
  for (std::size_t sync = from; sync < size; ++sync) {
    const void* found = std::memchr(bytes + sync, transport_sync_byte, size - sync);
    if (found == nullptr) break;
    sync = static_cast<std::size_t>(static_cast<const unsigned char*>(found) - bytes);
    for (const PacketForm& form : packet_forms) {
      const auto sync_at = static_cast<std::size_t>(form.sync_at);
      if (sync < sync_at) continue;
      const std::size_t start = sync - sync_at;
      if (start >= probe_window_bytes) return {};
      int count = 1;
      std::size_t next = sync + static_cast<std::size_t>(form.bytes);
      for (; count < syncs_that_tell && next < size && bytes[next] == transport_sync_byte;
           next += static_cast<std::size_t>(form.bytes)) {
        ++count;
      }
      if (count == syncs_that_tell) return {ProbeAnswer::found, start, start, start, form.bytes};
      // The bytes end before the next sync byte: more of them tell.
      if (next >= size && !complete) return {ProbeAnswer::unsure, start, sync, 0, 0};
    }
  }
  if (complete || size >= probe_reach_bytes) return {};
  const std::size_t start = size > transport_prefix_bytes ? size - transport_prefix_bytes : 0;
  return {ProbeAnswer::unsure, start, size, 0, 0};
}

ByteStream open_transport_stream(const ContainerModule& module, ByteStream&& file,
                                 const ContainerStart& start) {
  return reader_byte_stream(std::make_unique<TransportStream>(module, std::move(file), start));
}
