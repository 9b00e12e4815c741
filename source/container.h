// The video inside MPEG-1 system, MPEG-2 program and MPEG-2 transport streams: a module for each
// kind of container, listed in one table, each reading the first video stream out of its file as
// the source of a byte stream.
#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "source/byte_stream.h"

// What a file holds, as --demux tells it from its first bytes.
enum class ContainerKind {
  elementary,  // anything else, read as it is
  system,      // MPEG-1 system stream: a pack header first, MPEG-1's marker bits
  program,     // MPEG-2 program stream: a pack header first, MPEG-2's marker bits
  transport,   // transport stream of 188-byte packets, or of 192 with a 4-byte prefix
};

// A kind of container as --demux knows it.
struct ContainerModule {
  ContainerKind kind;
  const char* name;  // as JSON prints it
  // True when a file whose first block holds `bytes` is of this kind.
  bool (*probe)(const unsigned char* bytes, std::size_t size);
  // The stream over the video inside `file`, a stream of which nothing is consumed and whose
  // first block the probe took.
  ByteStream (*open)(const ContainerModule& module, ByteStream&& file);
};

// Every kind, in the order --demux tries their probes; the last takes anything.
extern const std::array<ContainerModule, 4> container_modules;

// The name of a kind in JSON: "elementary", "system", "program", "transport".
const char* container_name(ContainerKind kind);

// The module of what the stream (just opened, nothing consumed) holds, told from its first block,
// which it reads if need be; consumes nothing.
const ContainerModule& detect_container(ByteStream& input);

// The stream that --demux reads of `file`, just opened: the video of the container it holds,
// whose reader reads the file; a file of no container read as it is. Positions count the bytes
// of the video.
ByteStream demux_byte_stream(ByteStream&& file);

// With --demux, the ContainerKind that the stream's bytes come out of, as a file's result holds
// it; -1 for a stream opened without --demux.
int container_kind(const ByteStream& stream);

// The bytes of its file read for the stream: those its container's reader has read, or for a
// bare stream `scan_end`, where the scan of it ended.
long long container_bytes(const ByteStream& stream, long long scan_end);

// --- What the modules share ---

// The transport packet sizes, which also bound what one step of any reader passes on.
constexpr int transport_packet_bytes = 188;
constexpr int transport_prefix_bytes = 4;  // before each packet of a 192-byte packet stream
constexpr int largest_packet_bytes = transport_packet_bytes + transport_prefix_bytes;

// The block of video that a reader's steps fill: the payload of the container's first video
// stream, every byte before its first sequence-header code passed over.
struct VideoBlock {
  unsigned char* bytes = nullptr;  // the byte stream's buffer, being filled
  std::size_t size = 0;            // bytes filled
  std::size_t capacity = 0;
  // Until the first sequence-header code has been passed on, the search for it, carried from
  // one piece of payload to the next: the zero bytes that end the payload so far, as the prefix
  // search carries them, and whether its last byte was the 0x01 of a prefix, whose value is
  // then the next piece's first byte.
  bool started = false;
  int zeros = 0;
  bool after_prefix = false;
};

// Appends video payload to the block, passing over what comes before the first sequence-header
// code. The caller keeps `size` within room_left.
void pass_on_video(VideoBlock& video, const unsigned char* bytes, std::size_t size);

// Room left in the block for video payload: the four bytes of a sequence-header code that
// pass_on_video may add to what it is given are kept back.
inline std::size_t room_left(const VideoBlock& video) {
  return video.capacity - video.size - 4;
}

// The reader of a container's video, the source of the stream that the analysis reads: the file
// it reads, the block of video it fills, and the step of its module, which each module's reader
// defines with a state of its own.
struct ContainerReader : ByteSource {
  ContainerReader(const ContainerModule& of, ByteStream&& input);

  // Fills `buffer` with video by steps until it is nearly full or the file ends; a file that
  // failed ends the video with its error.
  std::size_t read(unsigned char* buffer, std::size_t size, long long at, std::string& error) final;
  const ContainerModule* container() const final { return &module; }
  std::optional<long long> container_input_bytes() const final { return position(file); }

  // One step: reads some of the file and passes on what it holds of the video, within
  // largest_packet_bytes of room. Returns false at the end of the file.
  virtual bool step() = 0;

  const ContainerModule& module;
  ByteStream file;
  VideoBlock video;
  std::vector<unsigned char> block;  // the buffer of the stream over the video
  bool ended = false;
};

// The stream over the video that `reader` reads.
ByteStream reader_byte_stream(std::unique_ptr<ContainerReader> reader);

// The modules, each in a file of its own.
bool probe_system_stream(const unsigned char* bytes, std::size_t size);
bool probe_program_stream(const unsigned char* bytes, std::size_t size);
ByteStream open_program_stream(const ContainerModule& module, ByteStream&& file);
bool probe_transport_stream(const unsigned char* bytes, std::size_t size);
ByteStream open_transport_stream(const ContainerModule& module, ByteStream&& file);
