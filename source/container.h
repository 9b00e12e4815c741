// The video inside MPEG-1 system, MPEG-2 program and MPEG-2 transport streams: the first video
// stream read out of its container, block by block, as an elementary stream.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "source/byte_stream.h"

// The container values both kinds of reader and the detection need.
constexpr int pack_start_code = 0xBA;                // begins every pack of a program stream
constexpr unsigned char transport_sync_byte = 0x47;  // begins every transport packet
constexpr int transport_packet_bytes = 188;
constexpr int transport_prefix_bytes = 4;  // before each packet of a 192-byte packet stream
constexpr int largest_packet_bytes = transport_packet_bytes + transport_prefix_bytes;

// What a file holds, as --demux tells it from its first bytes.
enum class ContainerKind {
  elementary,  // anything else, read as it is
  system,      // MPEG-1 system stream: a pack header first, MPEG-1's marker bits
  program,     // MPEG-2 program stream: a pack header first, MPEG-2's marker bits
  transport,   // transport stream of 188-byte packets, or of 192 with a 4-byte prefix
};

// The name of a kind in JSON: "elementary", "system", "program", "transport".
const char* container_name(ContainerKind kind);

// A transport stream's table section (PAT or PMT) gathered across packets.
struct Section {
  unsigned char bytes[1024 + 3] = {};  // table_id and section_length, then the section
  int have = 0;
  bool active = false;
};

// Reading the video out of a container. The payload of the first video stream goes through a
// filter that passes over every byte before its first sequence-header code.
struct Demux {
  ByteStream input;  // the file
  ContainerKind kind = ContainerKind::elementary;
  std::vector<unsigned char> out;  // the block being filled with video
  std::size_t out_size = 0;
  bool started = false;       // the first sequence-header code has been passed on
  int zeros = 0;              // the zero bytes just before, while looking for it
  bool after_prefix = false;  // the byte before was the 0x01 of a prefix
  bool ended = false;

  // Program and system streams.
  int video_id = -1;           // stream_id of the first video stream met
  long long payload_left = 0;  // bytes of its current PES packet still to pass on

  // Transport streams.
  int packet_size = transport_packet_bytes;  // or largest_packet_bytes, with the prefix
  int prefix = 0;                            // 0 or 4
  int pmt_pid = -1;
  int video_pid = -1;
  Section pat;
  Section pmt;
  int pes_state = 0;  // 0 waiting for a unit start, 1 in the PES header, 2 payload
  int pes_header_have = 0;
  unsigned char pes_header[9] = {};
  int pes_skip = 0;                                 // header data bytes still to pass over
  unsigned char packet[largest_packet_bytes] = {};  // a packet that straddles two blocks
  int carried = 0;                                  // bytes of it kept from a search for sync
};

// Tells what the stream (just opened, nothing consumed) holds, from its first block, which it
// reads if need be; consumes nothing.
ContainerKind detect_container(ByteStream& input);

// Starts reading the video out of a container of `kind` whose file stream is `input`, which the
// demux takes.
void open_demux(Demux& demux, ByteStream&& input, ContainerKind kind);

// A stream over the video of an open demux, whose bytes and positions are those of the video
// elementary stream.
ByteStream demux_byte_stream(Demux& demux);

// Appends video payload to the block being filled, passing over what comes before the first
// sequence-header code. The caller keeps `size` within the room left.
void pass_on_video(Demux& demux, const unsigned char* bytes, std::size_t size);

// Room left in the block being filled for video payload: the four bytes of a sequence-header
// code that pass_on_video may add to what it is given are kept back.
inline std::size_t room_left(const Demux& demux) {
  return demux.out.size() - demux.out_size - 4;
}

// One step of each container: reads some of the file and passes on what it holds of the video.
// Returns false at the end of the file.
bool step_program_stream(Demux& demux);
bool step_transport_stream(Demux& demux);
