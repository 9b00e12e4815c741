// The most picture bytes whose start falls in a window of one second, the window starting at any
// picture's start: a window that slides over the pictures of the last second only.
#pragma once

#include <cstddef>
#include <vector>

// The pictures of the last second, in the order of their starts, and the most bytes found so far.
struct PeakWindow {
  struct Entry {
    long long start = 0;  // ticks
    long long bytes = 0;
  };
  // Each starts within a second of the first: a ring of `held` entries from `first`, which grows
  // only when it is full, so to the pictures of a second.
  std::vector<Entry> ring;
  std::size_t mask = 0;  // the ring's size less one; its size is a power of two
  std::size_t first = 0;
  std::size_t held = 0;
  long long bytes = 0;  // the bytes of those pictures
  long long peak = 0;
};

// Adds the next picture, which starts no earlier than those before it: every window that starts
// at a picture more than a second before it is complete, and counted.
void add_to_window(PeakWindow& window, long long start, long long bytes);

// The most bytes in any window, once the last picture has been added.
long long window_peak(const PeakWindow& window);
