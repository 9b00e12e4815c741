// Ordering of the summary table by compression ratio: the selection sort's exchanges, found fast.
#include <algorithm>
#include <cstddef>
#include <functional>
#include <utility>
#include <vector>

#include "summary/summary.h"

// A selection sort exchanges row i with the first row of largest ratio after it, when that ratio
// is larger. Here the rows after i are kept in buckets, one per distinct ratio, each a min-heap of
// the positions that hold that ratio; the first row of largest ratio is then the top of the
// largest non-empty bucket. That largest ratio never grows as i advances (each step only takes a
// ratio away), so one cursor walks down the buckets. Each step takes one position out of a bucket
// and puts at most one back into the same bucket, so the buckets can share one fixed array. The
// exchanges are made on row numbers, and the records moved once at the end.
void sort_records(SummaryTable& table, long long first, long long last) {
  if (last - first < 1) return;
  FileRecord* const rows = &table.file_records[static_cast<std::size_t>(first)];
  const std::size_t count = static_cast<std::size_t>(last - first + 1);

  // Distinct ratios, largest first, and each row's bucket.
  std::vector<long long> ratios(count);
  for (std::size_t p = 0; p < count; ++p) ratios[p] = rows[p].ratio;
  std::sort(ratios.begin(), ratios.end(), std::greater<>());
  ratios.erase(std::unique(ratios.begin(), ratios.end()), ratios.end());
  std::vector<std::size_t> bucket_at(count);
  std::vector<std::size_t> bucket_start(ratios.size() + 1, 0);
  for (std::size_t p = 0; p < count; ++p) {
    bucket_at[p] = static_cast<std::size_t>(
        std::lower_bound(ratios.begin(), ratios.end(), rows[p].ratio, std::greater<>()) -
        ratios.begin());
    ++bucket_start[bucket_at[p] + 1];
  }
  for (std::size_t b = 0; b < ratios.size(); ++b) bucket_start[b + 1] += bucket_start[b];

  // Positions in increasing order within each bucket: already a valid min-heap.
  std::vector<std::size_t> heap(count);
  std::vector<std::size_t> bucket_size(ratios.size(), 0);
  for (std::size_t p = 0; p < count; ++p) {
    const std::size_t b = bucket_at[p];
    heap[bucket_start[b] + bucket_size[b]++] = p;
  }
  const auto take_first = [&](std::size_t b) {
    std::size_t* const begin = &heap[bucket_start[b]];
    std::pop_heap(begin, begin + bucket_size[b], std::greater<>());
    return begin[--bucket_size[b]];
  };
  const auto put_back = [&](std::size_t b, std::size_t position) {
    std::size_t* const begin = &heap[bucket_start[b]];
    begin[bucket_size[b]++] = position;
    std::push_heap(begin, begin + bucket_size[b], std::greater<>());
  };

  std::vector<std::size_t> row_at(count);
  for (std::size_t p = 0; p < count; ++p) row_at[p] = p;
  std::size_t largest = 0;
  for (std::size_t i = 0; i + 1 < count; ++i) {
    // Position i is the smallest one left, so it is the top of its bucket.
    const std::size_t own = bucket_at[i];
    take_first(own);
    while (bucket_size[largest] == 0) ++largest;
    if (largest < own) {
      const std::size_t best = take_first(largest);
      std::swap(row_at[i], row_at[best]);
      std::swap(bucket_at[i], bucket_at[best]);
      put_back(own, best);
    }
  }

  std::vector<FileRecord> ordered;
  ordered.reserve(count);
  for (std::size_t p = 0; p < count; ++p) {
    // The rows are read in a scattered order: ask for a later one early.
    if (p + 8 < count) __builtin_prefetch(&rows[row_at[p + 8]]);
    ordered.push_back(std::move(rows[row_at[p]]));
  }
  std::move(ordered.begin(), ordered.end(), rows);
}
