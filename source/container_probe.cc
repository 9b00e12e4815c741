// Telling what a file holds from its first MiB, for files and pipes alike, and handing a pipe's
// bytes read meanwhile out again.
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "source/container.h"

namespace {

// A pipe's source after its first bytes were read to tell its kind: those bytes from where the
// container begins, then the rest of the pipe as it comes. The bytes are let go once handed out.
class ReplaySource final : public ByteSource {
 public:
  ReplaySource(std::vector<unsigned char>&& bytes, std::size_t from,
               std::unique_ptr<ByteSource> rest, bool rest_ended, std::string rest_error)
      : bytes_(std::move(bytes)),
        next_(from),
        rest_(std::move(rest)),
        rest_ended_(rest_ended),
        rest_error_(std::move(rest_error)) {}

  std::size_t read(unsigned char* buffer, std::size_t size, long long at,
                   std::string& error) override {
    if (next_ < bytes_.size()) {
      const std::size_t got = std::min(size, bytes_.size() - next_);
      std::memcpy(buffer, bytes_.data() + next_, got);
      next_ += got;
      if (next_ == bytes_.size()) std::vector<unsigned char>().swap(bytes_);
      return got;
    }
    if (rest_ended_) {
      error = rest_error_;
      return 0;
    }
    return rest_->read(buffer, size, at, error);
  }

 private:
  std::vector<unsigned char> bytes_;
  std::size_t next_;
  std::unique_ptr<ByteSource> rest_;
  bool rest_ended_;
  std::string rest_error_;
};

// What the probes make of the bytes so far: the module that begins first, unless a probe cannot
// tell yet whether its kind begins still earlier. `from` holds where each probe takes up its
// search, and is moved on.
struct Verdict {
  bool told = false;
  Detection detection;
};

Verdict judge(const unsigned char* bytes, std::size_t size, bool complete,
              std::array<std::size_t, container_modules.size()>& from) {
  Verdict verdict;
  std::size_t first_found = probe_reach_bytes;
  std::size_t first_unsure = probe_reach_bytes;
  // The elementary module, last, takes whatever no other does: it is no probe of the bytes.
  for (std::size_t m = 0; m + 1 < container_modules.size(); ++m) {
    const ContainerModule& module = container_modules[m];
    const ProbeResult result = module.probe(bytes, size, from[m], complete);
    if (result.answer == ProbeAnswer::found && result.at < first_found) {
      first_found = result.at;
      verdict.detection.module = &module;
      verdict.detection.start.at = static_cast<long long>(result.read_at);
      verdict.detection.start.packet_bytes = result.packet_bytes;
    } else if (result.answer == ProbeAnswer::unsure) {
      first_unsure = std::min(first_unsure, result.at);
      from[m] = result.resume;
    }
  }
  if (verdict.detection.module != nullptr && first_found < first_unsure) {
    verdict.told = true;
  } else if (first_unsure == probe_reach_bytes) {
    // No probe found its kind, nor waits for more bytes: a bare stream, read from its start.
    verdict.told = true;
    verdict.detection.module = &container_modules.back();
    verdict.detection.start = ContainerStart{};
  }
  return verdict;
}

}  // namespace

Detection detect_container(ByteStream& input) {
  std::array<std::size_t, container_modules.size()> from{};
  if (input.cursor == input.limit) refill(input);
  input.cursor = input.block;
  // Most files tell their kind in their first block, which the stream then reads on from; a
  // regular file's first block holds all of it when it reaches the file's size.
  auto size = static_cast<std::size_t>(input.limit - input.block);
  InputFile* const file = regular_file(input);
  const bool whole = file != nullptr && static_cast<long long>(size) >= input_size(*file);
  Verdict verdict =
      judge(input.block, size, input.at_end || whole || size >= probe_reach_bytes, from);
  if (verdict.told) {
    input.cursor = input.block + verdict.detection.start.at;
    return verdict.detection;
  }
  // Otherwise the bytes are gathered, read on as far as the probes need, and the stream is
  // then moved to the start; a pipe's bytes are handed out again.
  std::vector<unsigned char> window;
  window.reserve(probe_reach_bytes + input.block_size);
  window.assign(input.block, input.limit);
  while (!verdict.told) {
    const bool more = window.size() < probe_reach_bytes && refill(input);
    if (more) {
      // The whole block, a pipe's bytes past the window too, which it hands out again.
      window.insert(window.end(), input.block, input.limit);
      input.cursor = input.limit;
    }
    verdict = judge(window.data(), std::min(window.size(), probe_reach_bytes),
                    !more || window.size() >= probe_reach_bytes, from);
  }
  const long long at = verdict.detection.start.at;
  if (reads_at_offsets(input)) {
    seek_byte_stream(input, at);
    return verdict.detection;
  }
  input.source = std::make_unique<ReplaySource>(std::move(window), static_cast<std::size_t>(at),
                                                std::move(input.source), input.at_end,
                                                input.read_error);
  seek_byte_stream(input, at);
  return verdict.detection;
}
