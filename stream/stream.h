// The picture-type letters shared by the stream analysis and its writers, and the per-file
// statistics.
#pragma once

#include "stream/type_runs.h"

// Letters indexed by picture coding type: 0 a space, 1 "I", 2 "P", 3 "B", 4 the zero byte.
extern const char type_letters[5];

// Picture coding types of an MPEG-1 picture header.
constexpr int i_picture = 1;
constexpr int p_picture = 2;
constexpr int b_picture = 3;

// The letter printed for a picture coding type: type_letters for 0 to 4, "?" for 5 to 7, which
// name no picture type and come only from damaged streams.
inline char type_letter(int coding_type) {
  return coding_type >= 0 && coding_type <= 4 ? type_letters[coding_type] : '?';
}

// Pictures of one type and the coded bytes attributed to them.
struct TypeStats {
  long long pictures = 0;
  long long bytes = 0;
};

// Statistics of one file; reset before each file.
struct StreamStats {
  TypeStats type_stats[3];        // index 0 for I, 1 for P, 2 for B
  int pattern_recurs = 1;         // 1 while the third I-to-I run matches the recorded one
  long long pattern_index = 0;    // next entry of gop_pattern to write or compare
  TypeRuns gop_pattern;           // the second I-to-I run (levels 2 and 3)
  TypeRunsCursor pattern_cursor;  // the entry of gop_pattern that pattern_index names
  int prev_type = 0;              // coding type of the last picture read
  long long total_pictures = 0;   // pictures read in this file
  long long last_pos = 0;         // stream position just after the last picture start code
};
