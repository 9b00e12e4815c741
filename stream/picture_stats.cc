// Picture counting, byte attribution and detection of the recurring I-to-I run.
#include "stream/picture_stats.h"

void reset_stream_stats(FileResult& result) {
  result.stream_stats = StreamStats{};
}

namespace {

// Follows the I-to-I runs: the second run is recorded and the third is compared with it, entry by
// entry. Entries past the recorded run read as 0, as the closing 0 of the run does.
void track_pattern(StreamStats& stats, int coding_type) {
  const long long i_count = stats.type_stats[0].pictures;
  if (coding_type == i_picture && i_count == 3) {
    // The third I picture closes the recorded run; the comparison starts over from its first entry.
    stats.pattern_index = 0;
    stats.pattern_cursor = TypeRunsCursor{};
  }
  if (i_count == 2) {
    record_type(stats.gop_pattern, coding_type);
    ++stats.pattern_index;
  } else if (i_count == 3) {
    ++stats.pattern_index;
    if (next_type(stats.gop_pattern, stats.pattern_cursor) != coding_type) stats.pattern_recurs = 0;
  }
}

}  // namespace

void count_picture(FileResult& result, int is_picture, long long here, int b0, int c,
                   FileObserver& writer) {
  StreamStats& stats = result.stream_stats;
  const long long bytes = here - stats.last_pos;
  stats.last_pos = here;
  // Before the first picture prev_type is 0, so the bytes ahead of it belong to no type;
  // types 4 to 7 have no statistics of their own either.
  if (stats.prev_type >= i_picture && stats.prev_type <= b_picture) {
    stats.type_stats[stats.prev_type - 1].bytes += bytes;
  }
  const bool told = result.level != 1;
  if (told && stats.total_pictures != 0) {
    writer.picture_bytes(result, result.last_picture, bytes);
  }
  if (is_picture == 0) return;

  const int coding_type = (c >> 3) & 7;  // an end of stream gives -1, and so type 7
  stats.prev_type = coding_type;
  if (coding_type >= i_picture && coding_type <= b_picture) {
    ++stats.type_stats[coding_type - 1].pictures;
  } else if (coding_type == 4) {
    ++result.d_pictures;
  } else {
    ++result.other_pictures;
  }
  ++stats.total_pictures;

  // Level 1 never prints the pattern, so it keeps none, and prints no letters.
  if (!told) return;
  track_pattern(stats, coding_type);
  PictureEvent& picture = result.last_picture;
  picture.index = stats.total_pictures - 1;
  picture.offset = here - 4;  // the code is 00 00 01 00
  picture.coding_type = coding_type;
  picture.temporal_reference = b0 < 0 || c < 0 ? -1 : b0 << 2 | c >> 6;
  writer.picture(result, picture);
}
