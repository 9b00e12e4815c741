// The scan of one large file spread over several threads: segments read and searched side by
// side, their codes accounted for in file order on the calling thread, which reads as well.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "stream/byte_stream.h"
#include "stream/file_result.h"

// A code found in a segment: where its prefix ends, its value and the bytes after it, as far as
// the facts and the picture header look.
struct ScanCode {
  long long at = 0;  // stream position of the prefix's 0x01
  int value = -1;    // the value byte; -1 when the stream ends first
  int have = 0;      // bytes after the value byte that were there, at most peek_capacity
  unsigned char after[peek_capacity] = {};
};

// Finds every prefix whose 0x01 lies in [from, to) with a value for which is_scan_code holds (or
// none, at the end), in order. bytes[0] is at stream position `first`, at most 2 bytes before
// `from`; the bytes up to `end` are the stream's (the end of the stream when it comes first).
// Prefixes are told by the bytes alone: which of them the one-thread scan would meet, given the
// bytes it consumes, is for the accounting to tell.
void find_scan_codes(const unsigned char* bytes, long long first, long long from, long long to,
                     long long end, std::vector<ScanCode>& codes);

// Reads up to `size` bytes at `offset` into `buffer`: the bytes read, 0 at the end, -1 when the
// read failed (with the message in `error`).
using ReadAt = long long (*)(void* source, unsigned char* buffer, std::size_t size,
                             long long offset, std::string& error);

// How a parallel scan is cut: the threads that read and search (the calling thread among them),
// the bytes of a segment (the unit handed out in file order), and the bytes of a piece (one read,
// searched while it is still in the processor's cache; a segment is read piece by piece into its
// thread's one buffer).
struct ScanPlan {
  int threads = 2;
  std::size_t segment_bytes = std::size_t{1} << 20;
  std::size_t piece_bytes = std::size_t{128} << 10;
};

// Scans from stream position `start`, where the one-thread scan would go on with no zeros
// carried, to the sequence-end code or the end of the stream, reading through `read_at`: the
// same codes met, pictures counted and facts noted as the one-thread scan, with the writer told
// in file order on this thread, which reads segments too while the next is not ready. `headers`
// are the bytes the facts already look at, as a byte stream's peeks left them. Sets eof_error,
// end_code and read_error of the result and returns where the scan ended.
long long scan_in_parallel(FileResult& result, const ReportWriter& writer, long long start,
                           const ScanPlan& plan, ReadAt read_at, void* source,
                           const std::vector<Peek>& headers);

// Threads the scan of a large file may use; 1 keeps every scan on one thread. Set from --threads.
extern int scan_threads;

// The processors this process may run on, capped where more stop helping.
int default_scan_threads();

// Files smaller than this are not split.
constexpr long long parallel_scan_min_bytes = 8LL << 20;
