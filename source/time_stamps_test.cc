// Tests of reading time stamps and comparing them across the 33-bit wrap.
#include "source/time_stamps.h"

#include <gtest/gtest.h>

namespace {

TEST(time_stamps, fields_read_as_the_standard_lays_them_out) {
  // DTS 126000 = 0x1EC30: '0001' 000 1, then bits 29..15 (3) with a marker, bits 14..0
  // (0x6C30) with a marker: 11 00 07 D8 61, as ffmpeg wrote it in dvd.ts's first PES packet.
  const unsigned char pts[] = {0x11, 0x00, 0x07, 0xD8, 0x61};
  EXPECT_EQ(read_stamp_field(pts), 126000);
  // The top bit: 2^32 in '0010' 100 1, the rest zero with their markers.
  const unsigned char top[] = {0x29, 0x00, 0x01, 0x00, 0x01};
  EXPECT_EQ(read_stamp_field(top), 1LL << 32);
  // An MPEG-2 SCR of base 3, extension 5: '01' 000 1 00, 0, 00000 1 00, 0, 00011 1 00,
  // 0000101 1.
  const unsigned char scr[] = {0x44, 0x00, 0x04, 0x00, 0x1C, 0x0B};
  EXPECT_EQ(read_mpeg2_scr(scr), 3 * 300 + 5);
}

TEST(time_stamps, differences_take_the_short_way_round_the_wrap) {
  struct Case {
    long long earlier, later, difference;
  };
  const long long wrap = 1LL << 33;
  const Case cases[] = {
      {126000, 129600, 3600},     {129600, 126000, -3600},
      {wrap - 1800, 1800, 3600},  // across the wrap, forward
      {1800, wrap - 1800, -3600}, {0, wrap / 2 - 1, wrap / 2 - 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.earlier);
    EXPECT_EQ(stamp_difference(c.earlier, c.later), c.difference);
  }
}

}  // namespace
