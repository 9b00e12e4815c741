// The time stamps of ISO/IEC 11172-1 and 13818-1: PTS, DTS and SCR read from their fields, and
// compared across the 33-bit wrap.
#pragma once

// Time stamps count a 90 kHz clock in 33 bits; the system clock runs at 27 MHz.
constexpr long long stamp_ticks_per_second = 90000;
constexpr long long system_ticks_per_stamp_tick = 300;
constexpr long long stamp_wrap = 1LL << 33;

// A PTS or DTS field's 5 bytes (4 bits, 3 of the stamp, a marker, 15, a marker, 15, a marker):
// the stamp.
long long read_stamp_field(const unsigned char* field);

// An MPEG-2 pack header's system_clock_reference (its 6 bytes from the '01' on): the SCR in
// 27 MHz ticks, base × 300 + extension.
long long read_mpeg2_scr(const unsigned char* field);

// How far `later` is from `earlier` on the 33-bit clock, in 90 kHz ticks: the shorter way round,
// negative when it goes back.
long long stamp_difference(long long earlier, long long later);
