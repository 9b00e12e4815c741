// Reading time stamps from their fields and comparing them across the wrap.
#include "source/time_stamps.h"

long long read_stamp_field(const unsigned char* field) {
  // Each byte is widened before its shift, as 7 << 30 would overflow a 32-bit int; the marker bits
  // are dropped unchecked.
  return static_cast<long long>(field[0] >> 1 & 0x07) << 30 |
         static_cast<long long>(field[1]) << 22 | static_cast<long long>(field[2] >> 1) << 15 |
         static_cast<long long>(field[3]) << 7 | static_cast<long long>(field[4] >> 1);
}

long long read_mpeg2_scr(const unsigned char* field) {
  // '01', base[32..30], marker, base[29..15], marker, base[14..0], marker, extension (9), marker.
  const long long base =
      static_cast<long long>(field[0] >> 3 & 0x07) << 30 |
      static_cast<long long>(field[0] & 0x03) << 28 | static_cast<long long>(field[1]) << 20 |
      static_cast<long long>(field[2] >> 3) << 15 | static_cast<long long>(field[2] & 0x03) << 13 |
      static_cast<long long>(field[3]) << 5 | static_cast<long long>(field[4] >> 3);
  // Two bits from the fifth byte and seven from the sixth: 0x1C, 0x0B give 0 << 7 | 5 = 5.
  const long long extension = static_cast<long long>(field[4] & 0x03) << 7 | field[5] >> 1;
  return base * system_ticks_per_stamp_tick + extension;
}

long long stamp_difference(long long earlier, long long later) {
  long long difference = (later - earlier) % stamp_wrap;
  // The remainder keeps the dividend's sign, so 3600 - stamp_wrap, from a step across the wrap,
  // becomes 3600 here.
  if (difference < 0) difference += stamp_wrap;
  // Exactly half the wrap counts as backward, so results run from -2^32 to 2^32 - 1.
  return difference >= stamp_wrap / 2 ? difference - stamp_wrap : difference;
}
