// Tests of the window of a second that slides over the pictures' starts, against its definition.
#include "stream/peak_window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "stream/display_time.h"

namespace {

// The definition: for each picture's start t, the bytes of the pictures that start in
// [t, t + 1 s); the most of them.
long long peak_by_definition(const std::vector<PeakWindow::Entry>& pictures) {
  long long peak = 0;
  for (const PeakWindow::Entry& from : pictures) {
    long long bytes = 0;
    for (const PeakWindow::Entry& p : pictures) {
      if (p.start >= from.start && p.start < from.start + ticks_per_second) bytes += p.bytes;
    }
    peak = std::max(peak, bytes);
  }
  return peak;
}

TEST(peak_window, the_busiest_second_whatever_the_pictures_in_it) {
  std::mt19937 random(18);
  for (int round = 0; round < 200; ++round) {
    SCOPED_TRACE(round);
    // Steps from a field at 60000/1001 frames/s to nothing at all (pictures that start together),
    // so that a second holds from one picture to hundreds and the ring grows.
    std::vector<PeakWindow::Entry> pictures;
    long long start = 0;
    const long long longest_step = random() % 3 == 0 ? 24024 : 600000;
    for (int i = static_cast<int>(random() % 600); i > 0; --i) {
      pictures.push_back({start, static_cast<long long>(random() % 100000)});
      start += static_cast<long long>(random() % longest_step);
    }
    PeakWindow window;
    for (const PeakWindow::Entry& p : pictures) add_to_window(window, p.start, p.bytes);
    EXPECT_EQ(window_peak(window), peak_by_definition(pictures));
  }
}

}  // namespace
