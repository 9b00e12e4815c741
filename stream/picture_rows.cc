// Rows of macroblocks: how many a picture has, and which its slices start.
#include "stream/picture_rows.h"

#include "scan/code_values.h"
#include "scan/prefix_scan.h"

int progressive_sequence_of(const unsigned char* bytes, int have) {
  // extension_start_code_identifier (4), profile_and_level_indication (8), progressive_sequence.
  if (have < 2 || bytes[0] >> 4 != sequence_extension_id) return -1;
  // The identifier and the profile's high half fill the first byte, and its low half the top of
  // the second, leaving the flag at bit 3.
  return bytes[1] >> 3 & 1;
}

int picture_structure_of(const unsigned char* bytes, int have) {
  // extension_start_code_identifier (4), f_code[0][0..1] and f_code[1][0..1] (4 each),
  // intra_dc_precision (2), picture_structure (2).
  if (have < 3 || bytes[0] >> 4 != picture_coding_extension_id) return -1;
  // May also return 0, which picture_rows counts as a frame.
  return bytes[2] & 3;
}

int picture_rows(int mpeg, int vertical_size, int progressive_sequence, int picture_structure) {
  if (vertical_size <= 0) return 0;
  if (mpeg == 1 || progressive_sequence == 1) return (vertical_size + 15) / 16;
  // Each field needs whole rows of its own, so the frame's count is even: 72 lines give 2 x 3 = 6
  // rows, not the 5 of a progressive sequence.
  const int frame_rows = 2 * ((vertical_size + 31) / 32);
  const bool field = picture_structure == top_field || picture_structure == bottom_field;
  return field ? frame_rows / 2 : frame_rows;
}

int slice_row(int value, int next_byte, bool tall) {
  const int extension = tall && next_byte >= 0 ? next_byte >> 5 : 0;
  // Value 3 with extension 2 gives 256 + 3 - 1 = row 258.
  return (extension << 7) + value - 1;
}

int last_slice_row(const unsigned char* bytes, std::size_t size, bool tall) {
  const unsigned char* at = bytes;
  const unsigned char* const end = bytes + size;
  int zeros = 0;
  int row = -1;
  while (at < end) {
    const unsigned char* after = find_prefix(at, end, zeros);
    if (after == nullptr || after == end) break;
    const int value = *after;
    // The search goes on from the value byte with no zeros carried, as the scan's does.
    at = after;
    zeros = 0;
    // The picture's own start code lies in the range and does not stop the search, so neither
    // would a following picture's: `size` has to end before that one.
    if (ends_picture(value)) break;
    if (is_slice_code(value)) row = slice_row(value, after + 1 < end ? after[1] : -1, tall);
  }
  return row;
}

std::string row_list(const std::vector<int>& rows, int first) {
  std::string text;
  for (std::size_t i = 0; i < rows.size();) {
    // Only neighbours that rise by exactly 1 join a run, so `rows` should be ascending; a repeated
    // row starts a new entry.
    std::size_t last = i;
    while (last + 1 < rows.size() && rows[last + 1] == rows[last] + 1) ++last;
    if (!text.empty()) text += ", ";
    text += std::to_string(rows[i] + first);
    if (last > i) text += "-" + std::to_string(rows[last] + first);
    i = last + 1;
  }
  return text;
}
