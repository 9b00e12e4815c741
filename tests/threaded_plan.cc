// The threaded plan over memory.
#include "tests/threaded_plan.h"

#include "tests/memory_read.h"

// Pairs a read callback with the address of the caller's bytes, making a plan without copying
// them.
ScanPlan threaded_plan(const Bytes& input, std::size_t block, int threads) {
  ScanPlan plan;
  plan.threads = threads;
  plan.segment_bytes = block;
  plan.piece_bytes = block;
  plan.read_at = read_memory_at;
  // Only a pointer is stored, so `input` must outlive the plan.
  plan.source = const_cast<Bytes*>(&input);
  return plan;
}
