// The window of one second that slides over the pictures' starts.
#include "stream/peak_window.h"

#include <algorithm>

#include "stream/display_time.h"

void add_to_window(PeakWindow& window, long long start, long long bytes) {
  // Every picture held starts within a second of the first held, so the window that starts at
  // the first holds them all; once this picture starts a second or more after the first, that
  // window is whole and the next picture's begins.
  while (window.held != 0 && start - window.ring[window.first].start >= ticks_per_second) {
    window.peak = std::max(window.peak, window.bytes);
    window.bytes -= window.ring[window.first].bytes;
    window.first = (window.first + 1) & window.mask;
    --window.held;
  }
  if (window.held == window.ring.size()) {
    // Full: the entries are laid out again from the start of a ring twice the size; the size
    // stays a power of two, so a position wraps by a mask.
    std::vector<PeakWindow::Entry> larger(std::max<std::size_t>(64, 2 * window.ring.size()));
    for (std::size_t i = 0; i < window.held; ++i) {
      larger[i] = window.ring[(window.first + i) & window.mask];
    }
    window.ring.swap(larger);
    window.mask = window.ring.size() - 1;
    window.first = 0;
  }
  window.ring[(window.first + window.held) & window.mask] = {start, bytes};
  ++window.held;
  window.bytes += bytes;
}

long long window_peak(const PeakWindow& window) {
  // The windows that start at the pictures still held end past the last picture: the first of
  // them holds the most.
  return std::max(window.peak, window.bytes);
}
