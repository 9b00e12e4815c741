// The window of one second that slides over the pictures' starts.
#include "stream/peak_window.h"

#include <algorithm>

#include "stream/display_time.h"

void add_to_window(PeakWindow& window, long long start, long long bytes) {
  // Every picture held starts within a second of the first held, so the window that starts at
  // the first holds them all; once this picture starts a second or more after the first, that
  // window is whole and the next picture's begins.
  while (!window.pictures.empty() && start - window.pictures.front().start >= ticks_per_second) {
    window.peak = std::max(window.peak, window.bytes);
    window.bytes -= window.pictures.front().bytes;
    window.pictures.pop_front();
  }
  window.pictures.push_back({start, bytes});
  window.bytes += bytes;
}

long long window_peak(const PeakWindow& window) {
  // The windows that start at the pictures still held end past the last picture: the first of
  // them holds the most.
  return std::max(window.peak, window.bytes);
}
