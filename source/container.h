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
#include "source/container_kind.h"
#include "source/container_notes.h"

struct SegmentRing;
struct SegmentWalk;

// A container begins within the first probe_window_bytes of a file; the probe reads a little
// further, so that the packets of a transport stream that begins there can be counted.
constexpr std::size_t probe_window_bytes = std::size_t{1} << 20;
constexpr std::size_t probe_reach_bytes = probe_window_bytes + 1024;

// What a probe tells of the bytes read so far.
enum class ProbeAnswer {
  found,   // the kind begins at `at`
  unsure,  // the bytes end before the probe can tell whether the kind begins at `at`
  none,    // the kind begins nowhere before `size` (nor before probe_window_bytes)
};

// A probe's answer, where it applies, and where a probe of more bytes takes up the search.
struct ProbeResult {
  ProbeAnswer answer = ProbeAnswer::none;
  std::size_t at = 0;       // the first byte of the container's first pack or packet
  std::size_t resume = 0;   // for unsure: the search starts again here once more bytes are read
  std::size_t read_at = 0;  // for found: where its reader starts
  int packet_bytes = 0;     // a transport stream's: 188, 192 or 204
};

// How a container's file may be read ahead in segments by other threads: `threads` of them
// (1: none), reading the file at offsets through `read_at` (the bytes read, 0 at the end, -1 when
// the read failed, with the message in `error`), the file `size` bytes long when it was opened.
struct SplitRead {
  int threads = 1;
  long long segment_bytes = 0;  // 0 for about 1 MiB; a transport stream's a whole number of packets
  bool slices = false;          // the scan of the video may want slice codes: they are looked for
  long long (*read_at)(void* source, unsigned char* buffer, std::size_t size, long long offset,
                       std::string& error) = nullptr;
  void* source = nullptr;
  long long size = 0;
};

// Files smaller than this are read on one thread.
constexpr long long split_read_min_bytes = 8LL << 20;

// Where --demux found a container in its file, and how it is laid out.
struct ContainerStart {
  long long at = 0;      // the file's offset where the reader starts
  int packet_bytes = 0;  // a transport stream's: 188, 192 or 204
  int program = -1;      // the program_number that --program asked for; -1 for the first
  SplitRead split;
};

// A kind of container as --demux knows it.
struct ContainerModule {
  ContainerKind kind;
  const char* name;  // as JSON prints it
  // Where the kind first begins in `bytes`, the first bytes of a file, searched from `from` on;
  // `complete` when they are all there is to look at (the file ended, or the window is full),
  // so that the answer is never unsure.
  ProbeResult (*probe)(const unsigned char* bytes, std::size_t size, std::size_t from,
                       bool complete);
  // The stream over the video inside `file`, a stream positioned at the container's start.
  ByteStream (*open)(const ContainerModule& module, ByteStream&& file, const ContainerStart& start);
};

// Every kind, in the order --demux tries their probes; the last takes anything. Where two kinds
// begin at the same byte, the first listed wins.
extern const std::array<ContainerModule, 4> container_modules;

// The name of a kind in JSON: "elementary", "system", "program", "transport".
const char* container_name(ContainerKind kind);

// What --demux found in a file.
struct Detection {
  const ContainerModule* module = nullptr;
  ContainerStart start;
};

// Tells what the stream (just opened, nothing consumed) holds: the container that begins first in
// its first MiB, or the elementary module where none does. Reads as far as it must, a pipe until
// it can tell or the input ends, holding at most probe_reach_bytes; leaves the stream at the
// container's start (a bare stream at its first byte), the bytes a pipe gave meanwhile handed
// out again from there.
Detection detect_container(ByteStream& input);

// The stream that --demux reads of `file`, just opened: the video of the container it holds,
// whose reader reads the file; a file of no container read as it is. Positions count the bytes
// of the video. `program`, unless -1, is the program_number of the transport stream's program
// to read; a file that is no transport stream then holds no such program.
// `split`, where it has threads, lets the reader of a transport, program or system stream have
// its file read ahead in segments by other threads, with the same result.
ByteStream demux_byte_stream(ByteStream&& file, int program = -1, const SplitRead& split = {});

// With --demux, the kind of file that the stream's bytes come out of, as a file's result holds
// it; none for a stream opened without --demux.
std::optional<ContainerKind> container_kind(const ByteStream& stream);

// The bytes of its file read for the stream: those its container's reader has read, or for a
// bare stream `scan_end`, where the scan of it ended.
long long container_bytes(const ByteStream& stream, long long scan_end);

// The program_number of the transport stream's program that the stream reads; -1 for anything
// else.
int program_number(const ByteStream& stream);

// True when --program asked the stream for a program its file does not hold.
bool program_missing(const ByteStream& stream);

// --- What the modules share ---

// The byte that begins every transport packet, and the start code that begins every pack.
constexpr int transport_sync_byte = 0x47;
constexpr int pack_start_code = 0xBA;

// The transport packet sizes, the largest of which also bounds what one step of any reader
// passes on.
constexpr int transport_packet_bytes = 188;
constexpr int transport_prefix_bytes = 4;   // before each packet of a 192-byte packet stream
constexpr int transport_parity_bytes = 16;  // after each packet of a 204-byte packet stream
constexpr int largest_packet_bytes = transport_packet_bytes + transport_parity_bytes;

// The most bytes of payload handed to pass_on_video at once before the first sequence-header
// code: what is held back when the zero bytes before that code fill the block.
constexpr std::size_t largest_early_piece = transport_packet_bytes;

// The block of video that a reader's steps fill: the payload of the container's first video
// stream, every byte before its first sequence-header code passed over but the zero bytes just
// before it.
struct VideoBlock {
  unsigned char* bytes = nullptr;  // the byte stream's buffer, being filled
  std::size_t size = 0;            // bytes filled
  std::size_t capacity = 0;
  // Until the first sequence-header code has been passed on, the search for it, carried from
  // one piece of payload to the next: the zero bytes that end the payload so far, as the prefix
  // search carries them and in all (`zero_run`), and whether its last byte was the 0x01 of a
  // prefix, whose value is then the next piece's first byte, with the zero bytes before that
  // 0x01 (`prefix_run`).
  bool started = false;
  int zeros = 0;
  bool after_prefix = false;
  long long zero_run = 0;
  long long prefix_run = 0;
  // When the zero bytes before the first sequence-header code are more than the block holds: the
  // zero bytes still to come, then the code's 0x01 and value and the rest of its piece.
  long long owed_zeros = 0;
  unsigned char held[largest_early_piece + 2] = {};
  std::size_t held_size = 0;
};

// Appends video payload to the block, passing over what comes before the first sequence-header
// code but the run of zero bytes just before it, however long, and across pieces. The caller
// keeps `size` within room_left, and before the video has started within largest_early_piece.
void pass_on_video(VideoBlock& video, const unsigned char* bytes, std::size_t size);

// True while pass_on_video has bytes it could not fit into the block.
inline bool owes(const VideoBlock& video) {
  return video.owed_zeros != 0 || video.held_size != 0;
}

// Moves what pass_on_video could not fit into the block (zero bytes owed, then the bytes held)
// into the block, as far as it has room; returns true once nothing is left over.
bool pass_on_owed(VideoBlock& video);

// Room left in the block for video payload: the four bytes of a sequence-header code that
// pass_on_video may add to what it is given are kept back. None while bytes are owed: the zero
// bytes before that code have filled the block, or left less room than the bytes held.
inline std::size_t room_left(std::size_t capacity, std::size_t size) {
  return capacity >= size + 4 ? capacity - size - 4 : 0;
}
inline std::size_t room_left(const VideoBlock& video) {
  return room_left(video.capacity, video.size);
}

// The reader of a container's video, the source of the stream that the analysis reads: the file
// it reads, the block of video it fills, and the step of its module, which each module's reader
// defines with a state of its own.
struct ContainerReader : ByteSource {
  ContainerReader(const ContainerModule& of, ByteStream&& input);

  // Fills `buffer` with video by steps until it is nearly full or the file ends; a file that
  // failed ends the video with its error.
  std::size_t read(unsigned char* buffer, std::size_t size, long long at, std::string& error) final;
  const unsigned char* lend(std::size_t size, long long at, std::size_t& got) final;

  // For lend: where the block that read would fill from here lies whole in bytes the reader
  // holds, the steps that fill it counted through them and their first byte, else null.
  virtual const unsigned char* lend_block() { return nullptr; }

  // Fills the video block by steps until it is nearly full, its file's block is read to its end,
  // or the file ends.
  void fill_block();
  const ContainerModule* container() const final { return &module; }
  std::optional<long long> container_input_bytes() const final { return position(file); }

  void take_stamps(std::vector<TimeStamp>& stamps) final;
  void take_findings(std::vector<Note>& notes, std::vector<TimeStamp>& stamps) final;

  // A step's notes found at the end of the file, before they are handed over.
  virtual void end_notes() {}

  // True when the steps have read the file's block to its end, where a block of video is handed
  // on; steps that go through segments read ahead stand where that block would end.
  bool at_block_end() const;

  // Where the segments read ahead found the block's code events.
  bool block_events(const CodeEvent*& first, const CodeEvent*& last) final;
  // The segments read from here on search their video for no slice codes.
  void scan_without_slices() final;

  // One step: reads some of the file and passes on what it holds of the video, within
  // largest_packet_bytes of room. Returns false at the end of the file.
  virtual bool step() = 0;

  const ContainerModule& module;
  ByteStream file;
  VideoBlock video;
  std::vector<unsigned char> block;  // the buffer of the stream over the video
  bool ended = false;
  long long video_at = 0;        // the position in the video of the block being filled
  long long fills = 0;           // the blocks begun, read or lent
  long long segments_taken = 0;  // segments read ahead by other threads that the steps went through
  ContainerNotes notes;
  std::vector<TimeStamp> stamps;  // not yet handed over
  bool reset_stamps = false;      // the next stamp's `reset`
  // Where other threads read the file ahead in segments: their ring, and the steps through them;
  // null otherwise.
  SegmentRing* ring = nullptr;
  SegmentWalk* walk = nullptr;
};

// Records a video packet's time stamps (-1 for one it lacks), its payload to begin at the
// video's next byte, the packet at the file's byte `file_offset`.
void add_stamp(ContainerReader& reader, long long pts, long long dts, long long file_offset);

// The stream over the video that `reader` reads.
ByteStream reader_byte_stream(std::unique_ptr<ContainerReader> reader);

// The modules, each in a file of its own.
ProbeResult probe_system_stream(const unsigned char* bytes, std::size_t size, std::size_t from,
                                bool complete);
ProbeResult probe_program_stream(const unsigned char* bytes, std::size_t size, std::size_t from,
                                 bool complete);
ByteStream open_program_stream(const ContainerModule& module, ByteStream&& file,
                               const ContainerStart& start);
ProbeResult probe_transport_stream(const unsigned char* bytes, std::size_t size, std::size_t from,
                                   bool complete);
ByteStream open_transport_stream(const ContainerModule& module, ByteStream&& file,
                                 const ContainerStart& start);
