// Keeping the first bytes of a stream: a source that copies what the source under it reads.
#include "source/first_bytes.h"

#include <algorithm>
#include <memory>

namespace {

// The stream's own source, and a copy of its bytes up to the limit.
class KeptSource final : public ByteSource {
 public:
  // Holds a reference to the caller's vector, so what read appends shows there at once.
  KeptSource(std::unique_ptr<ByteSource> source, std::vector<unsigned char>& copy,
             std::size_t limit)
      : source_(std::move(source)), copy_(copy), limit_(limit) {}

  std::size_t read(unsigned char* buffer, std::size_t size, long long at,
                   std::string& error) override {
    const std::size_t got = source_->read(buffer, size, at, error);
    // The inner min keeps the unsigned subtraction from wrapping once the copy is full. With a
    // limit of 100, 98 bytes held and 7 read, 2 are kept; the next read keeps 0.
    const std::size_t kept = std::min(got, limit_ - std::min(limit_, copy_.size()));
    // Appended without regard to `at`, so the copy is in stream order only while the reads follow
    // one another.
    copy_.insert(copy_.end(), buffer, buffer + kept);
    return got;
  }
  InputFile* regular_file() override { return source_->regular_file(); }
  const ContainerModule* container() const override { return source_->container(); }
  std::optional<long long> container_input_bytes() const override {
    return source_->container_input_bytes();
  }
  void take_stamps(std::vector<TimeStamp>& stamps) override { source_->take_stamps(stamps); }
  void take_findings(std::vector<Note>& notes, std::vector<TimeStamp>& stamps) override {
    source_->take_findings(notes, stamps);
  }

 private:
  std::unique_ptr<ByteSource> source_;
  std::vector<unsigned char>& copy_;
  std::size_t limit_;
};

}  // namespace

void keep_first_bytes(ByteStream& stream, std::vector<unsigned char>& copy, std::size_t limit) {
  // Counted from the block's start, not the cursor, so bytes already handed out of this block are
  // copied too.
  const auto held = static_cast<std::size_t>(stream.limit - stream.block);
  copy.assign(stream.block, stream.block + std::min(held, limit));
  // Wrapped after the held block is copied, since the wrapper appends behind it.
  if (stream.source != nullptr) {
    stream.source = std::make_unique<KeptSource>(std::move(stream.source), copy, limit);
  }
}

void read_first_bytes(ByteStream& stream, const std::vector<unsigned char>& copy,
                      std::size_t limit) {
  // Each refill reads through the wrapper, which makes the copy grow. The size is tested first, so
  // a full copy costs no further block.
  while (copy.size() < limit && refill(stream)) {
  }
}
