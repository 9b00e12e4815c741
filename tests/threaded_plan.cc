// The threaded plan over memory.
#include "tests/threaded_plan.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

long long read_bytes(void* source, unsigned char* buffer, std::size_t size, long long offset,
                     std::string&) {
  const Bytes& bytes = *static_cast<const Bytes*>(source);
  if (offset >= static_cast<long long>(bytes.size())) return 0;
  const std::size_t got = std::min(size, bytes.size() - static_cast<std::size_t>(offset));
  std::memcpy(buffer, bytes.data() + offset, got);
  return static_cast<long long>(got);
}

}  // namespace

ScanPlan threaded_plan(const Bytes& input, std::size_t block, int threads) {
  ScanPlan plan;
  plan.threads = threads;
  plan.segment_bytes = block;
  plan.piece_bytes = block;
  plan.read_at = read_bytes;
  plan.source = const_cast<Bytes*>(&input);
  return plan;
}
