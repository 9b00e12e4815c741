// The scan of one large file spread over several threads: segments read and searched side by
// side, their code events taken by the accounting in file order on the calling thread, which
// reads as well.
#pragma once

#include <atomic>
#include <cstddef>
#include <string>

#include "stream/accounting.h"
#include "stream/code_scan.h"

// Reads up to `size` bytes at `offset` into `buffer`: the bytes read, 0 at the end, -1 when the
// read failed (with the message in `error`).
using ReadAt = long long (*)(void* source, unsigned char* buffer, std::size_t size,
                             long long offset, std::string& error);

// How a file is scanned, as the driver chooses it: on one thread through its byte stream, or by
// `threads` threads (the calling thread among them) reading it at offsets through `read_at`.
// A segment is the unit handed out in file order; a piece is one read, searched while it is
// still in the processor's cache (a segment is read piece by piece into its thread's one
// buffer). The codes of the segments in flight take at most `code_bytes`: a segment that would
// hold more is cut short there, and the accounting searches the rest of it itself.
struct DeliveryProfile;

struct ScanPlan {
  int threads = 1;
  std::size_t segment_bytes = std::size_t{1} << 20;
  std::size_t piece_bytes = std::size_t{128} << 10;
  std::size_t code_bytes = std::size_t{16} << 20;
  ReadAt read_at = nullptr;
  void* source = nullptr;
  CodeFilter filter;  // the codes the scan yields, on one thread or many
  // Where given: the scan ends once `stop` holds (the report can no longer be written), and
  // `before_read` is told before this thread reads or waits (false: it never waits for a
  // writer), so that the report shows what it holds.
  const std::atomic<bool>* stop = nullptr;
  BeforeRead before_read;
  // Where given, the most bytes the codes in flight held at once, as the scan counts them.
  std::atomic<std::size_t>* peak_code_bytes = nullptr;
  // Where given (--profile), the delivery format whose rules the stream is checked against.
  const DeliveryProfile* profile = nullptr;
  // The writer shows notes: the buffer model runs.
  bool notes = true;
  // The writer shows the facts of the pictures (or notes): without, the pictures are counted
  // by type alone.
  bool facts = true;
};

// True when the plan spreads the scan over threads.
inline bool splits_scan(const ScanPlan& plan) {
  return plan.threads > 1 && plan.read_at != nullptr;
}

// The most threads a scan is given, and the files analysed side by side, whatever --threads
// asks: each thread is started with its segments in flight, processors or not, and the default
// stops at 8 already.
constexpr int most_scan_threads = 64;

// Scans from where the accounting's search goes on, with no zeros carried, to the sequence-end
// code or the end of the stream: the same events, taken by the same accounting in file order
// on this thread, as the one-thread scan. Sets how the scan ended in the result, and the
// accounting's end.
void scan_in_parallel(FileResult& result, ScanAccounting& accounting, FileObserver& writer,
                      const ScanPlan& plan);

// The processors this process may run on, capped where more stop helping.
int default_scan_threads();

// Files smaller than this are not split.
constexpr long long parallel_scan_min_bytes = 8LL << 20;
