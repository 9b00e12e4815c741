// The table of containers, telling them apart, and what their readers share: the fill of the
// video block and the filter before the first sequence-header code.
#include "source/container.h"

#include <cstring>
#include <memory>

#include "scan/code_values.h"
#include "scan/prefix_scan.h"

namespace {

// Anything that no container's probe takes.
bool probe_elementary_stream(const unsigned char*, std::size_t) {
  return true;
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
  const ContainerModule* container() const override { return &module_; }

 private:
  const ContainerModule& module_;
  std::unique_ptr<ByteSource> file_;
};

// The stream of the file itself, its block and position as they stand, told as elementary.
ByteStream open_elementary_stream(const ContainerModule& module, ByteStream&& file) {
  file.source = std::make_unique<BareStream>(module, std::move(file.source));
  return std::move(file);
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

const ContainerModule& detect_container(ByteStream& input) {
  if (input.cursor == input.limit) refill(input);
  // Nothing is consumed: the stream goes on from where it stands.
  input.cursor = input.block;
  const auto size = static_cast<std::size_t>(input.limit - input.block);
  for (const ContainerModule& module : container_modules) {
    if (module.probe(input.block, size)) return module;
  }
  return container_modules.back();
}

ByteStream demux_byte_stream(ByteStream&& file) {
  const ContainerModule& module = detect_container(file);
  return module.open(module, std::move(file));
}

int container_kind(const ByteStream& stream) {
  const ContainerModule* module = stream.source != nullptr ? stream.source->container() : nullptr;
  return module != nullptr ? static_cast<int>(module->kind) : -1;
}

long long container_bytes(const ByteStream& stream, long long scan_end) {
  if (stream.source == nullptr) return scan_end;
  return stream.source->container_input_bytes().value_or(scan_end);
}

void pass_on_video(VideoBlock& video, const unsigned char* bytes, std::size_t size) {
  const unsigned char* at = bytes;
  const unsigned char* const end = bytes + size;
  // Until the first sequence-header code the payload is searched for prefixes and dropped, the
  // zero run carried from piece to piece as the prefix search carries it from block to block;
  // after_prefix carries a prefix whose value is the first byte of the next piece. The code
  // itself is passed on whole, its prefix with two zero bytes.
  while (!video.started && at != end) {
    if (video.after_prefix) {
      video.after_prefix = false;
      if (*at == sequence_header_code) {
        static const unsigned char code[4] = {0x00, 0x00, 0x01, sequence_header_code};
        std::memcpy(video.bytes + video.size, code, sizeof code);
        video.size += sizeof code;
        video.started = true;
        ++at;
        break;
      }
      // Another value: the search goes on from it, the 0x01 before it having ended the run.
    }
    const unsigned char* const after = find_prefix(at, end, video.zeros);
    if (after == nullptr) return;
    at = after;
    video.zeros = 0;
    video.after_prefix = true;
  }
  if (!video.started || at == end) return;
  std::memcpy(video.bytes + video.size, at, static_cast<std::size_t>(end - at));
  video.size += static_cast<std::size_t>(end - at);
}

ContainerReader::ContainerReader(const ContainerModule& of, ByteStream&& input)
    : module(of), file(std::move(input)), block(file_block_size) {}

std::size_t ContainerReader::read(unsigned char* buffer, std::size_t size, long long,
                                  std::string& error) {
  video.bytes = buffer;
  video.size = 0;
  video.capacity = size;
  // A step passes on at most one transport packet or one block's worth of PES payload, which
  // room_left bounds; stopping with a packet's room left keeps every step inside the block.
  while (!ended && room_left(video) >= largest_packet_bytes) {
    if (!step()) ended = true;
    // The letters stay live on a pipe: what is there goes on before the file is read again.
    if (video.size != 0 && file.cursor == file.limit) break;
  }
  if (ended) error = file.read_error;
  return video.size;
}

ByteStream reader_byte_stream(std::unique_ptr<ContainerReader> reader) {
  unsigned char* const buffer = reader->block.data();
  const std::size_t size = reader->block.size();
  return source_byte_stream(std::move(reader), buffer, size);
}
