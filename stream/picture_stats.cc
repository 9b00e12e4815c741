// Picture counting, byte attribution and detection of the recurring I-to-I run.
#include "stream/picture_stats.h"

#include <cstdio>

#include "stream/output.h"

void reset_stream_stats() {
  stream_stats = StreamStats{};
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

void count_picture(int is_picture, ByteStream& stream) {
  StreamStats& stats = stream_stats;
  const long long here = position(stream);
  const long long bytes = here - stats.last_pos;
  stats.last_pos = here;
  // Before the first picture prev_type is 0, so the bytes ahead of it belong to no type;
  // types 4 to 7 have no statistics of their own either.
  if (stats.prev_type >= i_picture && stats.prev_type <= b_picture) {
    stats.type_stats[stats.prev_type - 1].bytes += bytes;
  }
  if (is_picture == 0) return;

  // picture_header: temporal_reference (10 bits), then picture_coding_type (3 bits).
  read_byte(stream);
  const int c = read_byte(stream);
  const int coding_type = (c >> 3) & 7;  // an end of stream gives -1, and so type 7
  stats.prev_type = coding_type;
  if (coding_type >= i_picture && coding_type <= b_picture) {
    ++stats.type_stats[coding_type - 1].pictures;
  }
  ++stats.total_pictures;

  // Level 1 never prints the pattern, so it keeps none.
  if (report_level == 1) return;
  track_pattern(stats, coding_type);
  std::putchar(type_letter(coding_type));
  if (stats.total_pictures % 64 == 0) std::putchar('\n');
  flush_progress();
}
