// Tests of the ticks of displayed time: every frame rate's field a whole number of them.
#include "stream/display_time.h"

#include <gtest/gtest.h>

#include <string>

#include "stream/header_facts.h"

namespace {

TEST(display_time, a_field_of_every_frame_rate_lasts_whole_ticks) {
  // Every frame_rate_code with every MPEG-2 extension n (2 bits) and d (5 bits).
  for (int code = 1; code <= 8; ++code) {
    for (int n = 0; n < 4; ++n) {
      for (int d = 0; d < 32; ++d) {
        SCOPED_TRACE(std::to_string(code) + " " + std::to_string(n) + " " + std::to_string(d));
        long long numerator = 0;
        long long denominator = 0;
        ASSERT_TRUE(frame_rate_of(code, n, d, numerator, denominator));
        // Two fields make a frame of denominator / numerator seconds, exactly.
        EXPECT_EQ(2 * field_ticks(code, n, d) * numerator, ticks_per_second * denominator);
      }
    }
  }
  EXPECT_EQ(field_ticks(0, 0, 0), 0);
  EXPECT_EQ(field_ticks(9, 0, 0), 0);
  // 1001/60000 s at 30000/1001, 1/50 s at 25.
  EXPECT_EQ(field_ticks(4, 0, 0), 48048);
  EXPECT_EQ(field_ticks(3, 0, 0), 57600);
  EXPECT_EQ(rounded_milliseconds(240 * 48048), 4004);
  EXPECT_EQ(rounded_milliseconds(1440), 1);  // half a millisecond rounds up
  EXPECT_EQ(rounded_milliseconds(1439), 0);
}

}  // namespace
