// The table of containers, telling them apart, and what their readers share: the fill of the
// video block and the filter before the first sequence-header code.
#include "source/container.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "scan/code_values.h"
#include "scan/prefix_scan.h"
#include "source/segment_ring.h"
#include "source/segment_walk.h"

namespace {

// Anything that no container's probe takes.
ProbeResult probe_elementary_stream(const unsigned char*, std::size_t, std::size_t, bool) {
  return {ProbeAnswer::found, 0, 0, 0, 0};
}

// A stream of no container, read as it is with --demux: the file's own source, which says so.
class BareStream final : public ByteSource {
 public:
  BareStream(const ContainerModule& module, std::unique_ptr<ByteSource> file)
      : module_(module), file_(std::move(file)) {}

  std::size_t read(unsigned char* buffer, std::size_t size, long long at,
                   std::string& error) override {
    return file_->read(buffer, size, at, error);
  }
  InputFile* regular_file() override { return file_->regular_file(); }
  bool reads_at_offsets() const override { return file_->reads_at_offsets(); }
  const ContainerModule* container() const override { return &module_; }

 private:
  const ContainerModule& module_;
  std::unique_ptr<ByteSource> file_;
};

// The stream of the file itself, its block and position as they stand, told as elementary.
ByteStream open_elementary_stream(const ContainerModule& module, ByteStream&& file,
                                  const ContainerStart&) {
  file.source = std::make_unique<BareStream>(module, std::move(file.source));
  return std::move(file);
}

// A file that holds no program that --program asked for: no video, and a source that says why.
struct MissingProgram final : ByteSource {
  explicit MissingProgram(const ContainerModule& of, ByteStream&& input)
      : module(of), file(std::move(input)) {}
  std::size_t read(unsigned char*, std::size_t, long long, std::string&) override { return 0; }
  const ContainerModule* container() const override { return &module; }
  std::optional<long long> container_input_bytes() const override { return position(file); }
  bool program_missing() const override { return true; }

  const ContainerModule& module;
  ByteStream file;
  unsigned char none = 0;  // the buffer of the stream over no video
};

// The question put to the stream's source, or its answer when there is no source.
template <typename Answer>
Answer ask_source(const ByteStream& stream, Answer (ByteSource::*question)() const,
                  Answer otherwise) {
  return stream.source != nullptr ? (stream.source.get()->*question)() : otherwise;
}

}  // namespace

const std::array<ContainerModule, 4> container_modules = {{
    {ContainerKind::transport, "transport", probe_transport_stream, open_transport_stream},
    {ContainerKind::system, "system", probe_system_stream, open_program_stream},
    {ContainerKind::program, "program", probe_program_stream, open_program_stream},
    {ContainerKind::elementary, "elementary", probe_elementary_stream, open_elementary_stream},
}};

const char* container_name(ContainerKind kind) {
  for (const ContainerModule& module : container_modules) {
    if (module.kind == kind) return module.name;
  }
  return container_modules.back().name;
}

ByteStream demux_byte_stream(ByteStream&& file, int program, const SplitRead& split) {
  Detection found = detect_container(file);
  found.start.program = program;
  found.start.split = split;
  if (program >= 0 && found.module->kind != ContainerKind::transport) {
    auto missing = std::make_unique<MissingProgram>(*found.module, std::move(file));
    unsigned char* const buffer = &missing->none;
    return source_byte_stream(std::move(missing), buffer, 1);
  }
  return found.module->open(*found.module, std::move(file), found.start);
}

std::optional<ContainerKind> container_kind(const ByteStream& stream) {
  const ContainerModule* module =
      ask_source<const ContainerModule*>(stream, &ByteSource::container, nullptr);
  if (module == nullptr) return std::nullopt;
  return module->kind;
}

long long container_bytes(const ByteStream& stream, long long scan_end) {
  return ask_source<std::optional<long long>>(stream, &ByteSource::container_input_bytes,
                                              std::nullopt)
      .value_or(scan_end);
}

int program_number(const ByteStream& stream) {
  return ask_source<std::optional<int>>(stream, &ByteSource::program_number, std::nullopt)
      .value_or(-1);
}

bool program_missing(const ByteStream& stream) {
  return ask_source(stream, &ByteSource::program_missing, false);
}

namespace {

// The zero bytes that end [from, end), and whether they are all of it.
std::size_t trailing_zeros(const unsigned char* from, const unsigned char* end, bool& all) {
  const unsigned char* at = end;
  while (at != from && at[-1] == 0x00) --at;
  all = at == from;
  return static_cast<std::size_t>(end - at);
}

// Passes on the first sequence-header code, after the zero bytes before it, and `rest`, what
// follows its value in the piece; what the block has no room for is kept for pass_on_owed.
void start_video(VideoBlock& video, const unsigned char* rest, std::size_t rest_size) {
  video.started = true;
  const auto zeros = static_cast<std::size_t>(video.prefix_run);
  if (video.prefix_run <= static_cast<long long>(video.capacity - video.size) &&
      zeros + 2 + rest_size <= video.capacity - video.size) {
    unsigned char* const to = video.bytes + video.size;
    std::memset(to, 0x00, zeros);
    to[zeros] = 0x01;
    to[zeros + 1] = sequence_header_code;
    std::memcpy(to + zeros + 2, rest, rest_size);
    video.size += zeros + 2 + rest_size;
    return;
  }
  unsigned char* const held = video.held;
  held[0] = 0x01;
  held[1] = sequence_header_code;
  std::memcpy(held + 2, rest, rest_size);
  video.held_size = 2 + rest_size;
  video.owed_zeros = video.prefix_run;
  pass_on_owed(video);
}

}  // namespace

void pass_on_video(VideoBlock& video, const unsigned char* bytes, std::size_t size) {
  const unsigned char* at = bytes;
  const unsigned char* const end = bytes + size;
  // Until the first sequence-header code the payload is searched for prefixes and dropped, the
  // zero run carried from piece to piece as the prefix search carries it from block to block,
  // and counted whole in zero_run; after_prefix carries a prefix whose value is the first byte
  // of the next piece. The code itself is passed on whole, with every zero byte before it.
  while (!video.started && at != end) {
    if (video.after_prefix) {
      video.after_prefix = false;
      if (*at == sequence_header_code) {
        ++at;
        start_video(video, at, static_cast<std::size_t>(end - at));
        return;
      }
      // Another value: the search goes on from it, the 0x01 before it having ended the run.
      video.zero_run = 0;
    }
    const unsigned char* const after = find_prefix(at, end, video.zeros);
    if (after == nullptr) {
      bool all = false;
      const std::size_t zeros = trailing_zeros(at, end, all);
      video.zero_run =
          all ? video.zero_run + static_cast<long long>(zeros) : static_cast<long long>(zeros);
      return;
    }
    // The zero bytes before this prefix's 0x01: those in this piece, and those before it when
    // the piece holds nothing else before them.
    bool all = false;
    const std::size_t zeros = trailing_zeros(at, after - 1, all);
    video.prefix_run = static_cast<long long>(zeros) + (all ? video.zero_run : 0);
    video.zero_run = 0;
    at = after;
    video.zeros = 0;
    video.after_prefix = true;
  }
  if (!video.started || at == end) return;
  std::memcpy(video.bytes + video.size, at, static_cast<std::size_t>(end - at));
  video.size += static_cast<std::size_t>(end - at);
}

bool pass_on_owed(VideoBlock& video) {
  if (video.owed_zeros > 0) {
    const auto room = static_cast<long long>(video.capacity - video.size);
    const auto zeros = static_cast<std::size_t>(std::min(room, video.owed_zeros));
    std::memset(video.bytes + video.size, 0x00, zeros);
    video.size += zeros;
    video.owed_zeros -= static_cast<long long>(zeros);
    if (video.owed_zeros > 0) return false;
  }
  if (video.held_size == 0) return true;
  if (video.capacity - video.size < video.held_size) return false;
  std::memcpy(video.bytes + video.size, video.held, video.held_size);
  video.size += video.held_size;
  video.held_size = 0;
  return true;
}

ContainerReader::ContainerReader(const ContainerModule& of, ByteStream&& input)
    : module(of), file(std::move(input)), block(file_block_size) {}

const unsigned char* ContainerReader::lend(std::size_t size, long long at, std::size_t& got) {
  got = 0;
  if (ended || owes(video)) return nullptr;
  ++fills;
  video.bytes = nullptr;
  video.size = 0;
  video_at = at;
  video.capacity = size;
  const unsigned char* const lent = lend_block();
  if (lent != nullptr) got = video.size;
  return lent;
}

std::size_t ContainerReader::read(unsigned char* buffer, std::size_t size, long long at,
                                  std::string& error) {
  ++fills;
  video.bytes = buffer;
  video.size = 0;
  video_at = at;
  video.capacity = size;
  // What the zero bytes before the first sequence-header code left over comes first.
  if (owes(video) && !pass_on_owed(video)) return video.size;
  fill_block();
  if (ended && !owes(video)) error = file.read_error;
  return video.size;
}

void ContainerReader::fill_block() {
  // A step passes on at most one transport packet or one block's worth of PES payload, which
  // room_left bounds; stopping with a packet's room left keeps every step inside the block.
  while (!ended && room_left(video) >= largest_packet_bytes) {
    if (!step()) ended = true;
    // The letters stay live on a pipe: what is there goes on before the file is read again.
    if (video.size != 0 && at_block_end()) break;
    if (owes(video) && !pass_on_owed(video)) break;
  }
}

bool ContainerReader::at_block_end() const {
  return walk != nullptr && walk->taking ? walk->at == walk->block_end : file.cursor == file.limit;
}

bool ContainerReader::block_events(const CodeEvent*& first, const CodeEvent*& last) {
  return walk != nullptr ? walk_block_events(*this, *walk, first, last)
                         : ByteSource::block_events(first, last);
}

void ContainerReader::scan_without_slices() {
  // Slice codes are only ever left out, never looked for again: a segment that has them serves
  // the scan as well.
  if (ring != nullptr) ring->slices.store(false, std::memory_order_relaxed);
}

void ContainerReader::take_stamps(std::vector<TimeStamp>& into) {
  into.insert(into.end(), stamps.begin(), stamps.end());
  stamps.clear();
}

void ContainerReader::take_findings(std::vector<Note>& into, std::vector<TimeStamp>& stamps_into) {
  take_stamps(stamps_into);
  end_notes();
  hand_over_container_notes(notes, into);
}

void add_stamp(ContainerReader& reader, long long pts, long long dts, long long file_offset) {
  const auto at = reader.video_at + static_cast<long long>(reader.video.size);
  const TimeStamp stamp{at, pts, dts, file_offset, reader.reset_stamps};
  reader.reset_stamps = false;
  // Before the video starts every stamp stands at the same byte, and only the last can be taken:
  // it takes the place of the one before, so that a stream that never starts keeps one.
  if (!reader.video.started && !reader.stamps.empty() && reader.stamps.back().offset == at) {
    const bool reset = reader.stamps.back().reset;
    reader.stamps.back() = stamp;
    reader.stamps.back().reset = stamp.reset || reset;
    return;
  }
  reader.stamps.push_back(stamp);
}

ByteStream reader_byte_stream(std::unique_ptr<ContainerReader> reader) {
  unsigned char* const buffer = reader->block.data();
  const std::size_t size = reader->block.size();
  return source_byte_stream(std::move(reader), buffer, size);
}
