// Ordering of the summary table by compression ratio, as a selection sort with a segment tree.
#include <cstddef>
#include <utility>
#include <vector>

#include "summary/summary.h"

namespace {

// A segment tree over positions 0..n-1 of the rows being ordered; each node holds the position of
// the first largest ratio in its range, or -1 for an empty range.
struct MaxTree {
  FileRecord* rows;
  std::size_t leaves;
  std::vector<long long> node;

  // The position of the first largest ratio of two candidates, `left` standing before `right`.
  long long better(long long left, long long right) const {
    if (left < 0) return right;
    if (right < 0) return left;
    return rows[right].ratio > rows[left].ratio ? right : left;
  }

  void set(long long position, long long value) {
    std::size_t at = leaves + static_cast<std::size_t>(position);
    node[at] = value;
    for (at /= 2; at >= 1; at /= 2) node[at] = better(node[2 * at], node[2 * at + 1]);
  }

  // The first position of largest ratio in from..to (inclusive), or -1 when the range is empty.
  long long first_max(long long from, long long to) const {
    long long left = -1;
    long long right = -1;
    std::size_t lo = leaves + static_cast<std::size_t>(from);
    std::size_t hi = leaves + static_cast<std::size_t>(to) + 1;
    for (; lo < hi; lo /= 2, hi /= 2) {
      if (lo & 1) left = better(left, node[lo++]);
      if (hi & 1) right = better(node[--hi], right);
    }
    return better(left, right);
  }
};

}  // namespace

void sort_records(long long first, long long last) {
  if (last - first < 1) return;
  const long long count = last - first + 1;
  MaxTree tree{&file_records[static_cast<std::size_t>(first)], 1, {}};
  while (tree.leaves < static_cast<std::size_t>(count)) tree.leaves *= 2;
  tree.node.assign(2 * tree.leaves, -1);
  for (long long p = 0; p < count; ++p) tree.node[tree.leaves + static_cast<std::size_t>(p)] = p;
  for (std::size_t at = tree.leaves - 1; at >= 1; --at) {
    tree.node[at] = tree.better(tree.node[2 * at], tree.node[2 * at + 1]);
  }
  for (long long i = 0; i + 1 < count; ++i) {
    // Row i stays unless a later row has a strictly larger ratio; then the first such row of the
    // largest ratio comes forward and row i takes its place.
    tree.set(i, -1);
    const long long best = tree.first_max(i + 1, count - 1);
    if (tree.rows[best].ratio > tree.rows[i].ratio) {
      std::swap(tree.rows[i], tree.rows[best]);
      tree.set(best, best);
    }
  }
}
