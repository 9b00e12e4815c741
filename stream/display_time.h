// Displayed time counted exactly: ticks of 1/2,880,000 s, in which the field period of every
// MPEG frame rate is a whole number.
#pragma once

// Ticks in a second: 2^9 x 3^2 x 5^4, a multiple of twice every frame_rate_value's numerator
// times any frame_rate_extension_n + 1, so that a field of every frame rate, 1001/48000 s at
// 24000/1001 or 1/50 s at 25, lasts a whole number of ticks.
constexpr long long ticks_per_second = 2880000;

// The ticks a field lasts at the frame rate of frame_rate_code `code` with MPEG-2's extension n
// and d (0 and 0 for MPEG-1); 0 for a reserved code.
long long field_ticks(int code, int extension_n, int extension_d);

// Ticks as whole milliseconds, rounded half up.
constexpr long long rounded_milliseconds(long long ticks) {
  return (ticks + ticks_per_second / 2000) / (ticks_per_second / 1000);
}
