// The reader of a transport stream's video, its state laid out for the segments read on other
// threads: the packets' form, the programs and the choice among them, the PES packet in hand.
#pragma once

#include <climits>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "source/container.h"
#include "source/packet_checks.h"
#include "source/table_section.h"

struct TransportSegments;
struct SegmentEntry;

// Ends the segments read ahead, their threads joined.
struct EndSegments {
  void operator()(TransportSegments* segments) const;
};

constexpr int pat_pid = 0x0000;
constexpr int pat_table_id = 0x00;
constexpr int pmt_table_id = 0x02;
constexpr int mpeg1_video_type = 0x01;
constexpr int mpeg2_video_type = 0x02;
constexpr int private_pes_type = 0x06;  // PES packets of private data, or ffmpeg's MPEG-1 video
constexpr int first_video_id = 0xE0;
constexpr int last_video_id = 0xEF;
constexpr int most_private_streams = 8;  // of one program, looked at for MPEG video

// transport_packet's second byte: transport_error_indicator and payload_unit_start_indicator;
// its fourth: transport_scrambling_control (adaptation_field_control's bits are the checks').
constexpr int transport_error_bit = 0x80;
constexpr int unit_start_bit = 0x40;
constexpr int scrambling_bits = 0xC0;

// Where a packet's payload begins among its 188 bytes from `header` on, after the adaptation
// field where there is one; transport_packet_bytes where it has no payload.
inline int payload_offset(const unsigned char* header) {
  if ((header[3] & payload_bit) == 0) return transport_packet_bytes;
  const int at = (header[3] & adaptation_field_bit) != 0 ? 5 + header[4] : 4;
  return at < transport_packet_bytes ? at : transport_packet_bytes;
}

// A 13-bit PID from two bytes, the first's three high bits passed over: a packet header's, or
// a PAT's or PMT's entry.
inline int pid_at(const unsigned char* bytes) {
  return (bytes[0] & 0x1F) << 8 | bytes[1];
}

// A PES header: 9 bytes, then its header data, of which a PTS (5 bytes) and DTS (5) come first.
constexpr int pes_header_bytes = 9;
constexpr int pes_stamp_bytes = 10;

// Once this much of the file has been read, the video's program is chosen without the PMTs
// still missing; a video PID known within it is read again from the file's first packet.
constexpr long long choice_reach_bytes = 16LL << 20;

// How far the PES packet of the video's current unit has been read.
enum class PesState {
  waiting,  // for a unit start: what came since the last one was no PES packet
  header,   // in the 9 bytes of its header
  payload,  // past them: its header data still to pass over, then video
};

// What a program's PMT has told of its video.
enum class ProgramVideo {
  unseen,  // no PMT in force read yet
  none,    // its PMT lists no video stream
  maybe,   // no stream of type 0x01 or 0x02, but private streams whose first PES packet tells
  video,   // video_pid is its first video stream
};

// A program of the PAT, and what its PMT told.
struct Program {
  int number = 0;
  int pmt_pid = 0;
  ProgramVideo video = ProgramVideo::unseen;
  int video_pid = 0;  // when video is ProgramVideo::video
  // The streams of type 0x06 still to be looked at, when video is ProgramVideo::maybe.
  int private_count = 0;
  int private_pids[most_private_streams] = {};
  std::unique_ptr<Section> pmt;            // its PMT being gathered, once its packets come
  std::vector<unsigned char> pmt_checked;  // the last PMT section whose CRC_32 checked
  Continuity continuity;                   // of its PMT's PID
  // The length and CRC_32 field of the last PMT in force read, so that the same table, which
  // comes again many times a second, is not checked and read again.
  int pmt_total = 0;
  unsigned char pmt_crc[4] = {};
};

// Where the choice of the video's program stands.
enum class Choice {
  no_pat,   // no PAT in force read yet
  waiting,  // for the PMT of a program before the first with video
  chosen,   // the video of programs[chosen] is read
  missing,  // the PAT lists no program that --program asked for
};

// The reader of a transport stream: the packets' form, the programs and the choice among them,
// and where the video's current PES packet stands.
struct TransportStream final : ContainerReader {
  TransportStream(const ContainerModule& of, ByteStream&& input, const ContainerStart& start);
  bool step() override;
  // A step of a segment's reader: as step, the video after each packet noted in packet_ends.
  bool step_recording();
  std::optional<int> program_number() const override {
    if (choice != Choice::chosen) return std::nullopt;
    return programs[chosen].number;
  }
  bool program_missing() const override {
    return wanted >= 0 && (choice == Choice::missing || choice == Choice::no_pat);
  }

  int packet_size = transport_packet_bytes;  // 188, 192 with the prefix, or 204 with parity
  int prefix = 0;                            // 0 or transport_prefix_bytes
  long long first_packet = 0;                // the file's offset of the first whole packet
  int wanted = -1;                           // --program's program_number; -1 for the first
  Section pat;
  std::vector<unsigned char> pat_checked;  // the last PAT section whose CRC_32 checked
  std::vector<Program> programs;           // in the PAT's order
  Choice choice = Choice::no_pat;
  std::size_t chosen = 0;     // when choice is Choice::chosen
  int video_pid = 0;          // the chosen program's video stream
  bool reach_passed = false;  // choice_reach_bytes of the file have been read
  PesState pes = PesState::waiting;
  int pes_header_have = 0;
  int pes_header_wanted = 0;  // the 9 bytes and those of its stamps; 0 until the 9 are read
  unsigned char pes_header[pes_header_bytes + pes_stamp_bytes] = {};
  long long pes_at = 0;  // the file's byte where the packet of its unit start begins
  int pes_skip = 0;      // header data bytes still to pass over
  unsigned char packet[largest_packet_bytes] = {};  // a packet that straddles two blocks
  int carried = 0;                                  // bytes of it kept from a search for sync
  // The checks: the sync, and the counters of the PAT's and the video's PIDs (a PMT's is its
  // program's); the fourth byte a video packet must have to go the short way: not scrambled,
  // with payload, the next counter (-1 until its first packet, and while it cannot).
  SyncWatch sync;
  Continuity pat_continuity;
  Continuity video_continuity;
  int video_fourth_byte = -1;
  long long packet_at = 0;  // the file's byte where the packet being read begins
  // Where other threads read the file in segments: the steps stop at the next segment's first
  // byte, where the segment read ahead may take over.
  std::unique_ptr<TransportSegments, EndSegments> segments;
  long long stop_at = LLONG_MAX;
  // A segment's own reader, on another thread: where it notes the counters it takes on trust.
  SegmentEntry* entry = nullptr;
  std::uint32_t* packet_ends = nullptr;  // room for packet_room packets
  std::size_t packet_room = 0;
  std::size_t packets_read = 0;
  void end_notes() override { end_sync(notes, sync); }
  const unsigned char* lend_block() override;
};

// The video's counter record brought up to date from video_fourth_byte, which alone keeps the
// counter of the packets that went the short way.
void settle_video_continuity(TransportStream& ts);
