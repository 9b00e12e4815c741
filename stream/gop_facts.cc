// Following the GOPs of a stream: their rows, their lengths and the distances between anchors.
#include "stream/gop_facts.h"

#include "stream/header_fields.h"
#include "stream/stream.h"

namespace {

// The most common value of a histogram and how many have it, added to the items counted.
struct Mode {
  long long value = -1;
  long long count = 0;
  long long total = 0;
  void add(long long of, long long count_of) {
    total += count_of;
    if (count_of > count) {
      value = of;
      count = count_of;
    }
  }
  // The value that at least 90% of the counted items have, or -1: the most common one otherwise
  // would not describe the stream.
  long long common() const { return total != 0 && count * 10 >= total * 9 ? value : -1; }
};

Mode mode_of(const std::map<long long, long long>& histogram) {
  Mode mode;
  for (const auto& [value, count] : histogram) mode.add(value, count);
  return mode;
}

// Ends the open GOP before `offset`, counting its length.
void end_gop(GopFacts& gops, long long offset, GopEvent& ended) {
  gops.current.bytes = offset - gops.current.offset;
  ended = gops.current;
  gops.open = false;
  const long long frames = ended.frames;
  if (gops.min_frames < 0 || frames < gops.min_frames) gops.min_frames = frames;
  if (frames > gops.max_frames) gops.max_frames = frames;
  if (ended.index == 0) gops.first_frames = frames;
}

}  // namespace

void note_gop_header(GopFacts& gops, long long offset, const unsigned char* bytes, int have) {
  GopEvent& next = gops.next;
  next = GopEvent{};
  next.offset = offset;
  next.cut = !read_gop_header(bytes, have, next.header);
  gops.pending = true;
}

bool begin_pending_gop(GopFacts& gops, long long frames_before, GopEvent& ended) {
  if (!gops.pending) return false;
  const bool had = gops.open;
  if (had) {
    end_gop(gops, gops.next.offset, ended);
    // Another GOP follows: it was not the last, and the first is not counted among the middle.
    if (ended.index != 0) ++gops.middle_lengths[ended.frames];
  }
  gops.current = gops.next;
  gops.current.index = gops.count++;
  if (gops.current.index == 0) gops.first_closed = gops.current.header.closed;
  gops.frames_before = frames_before;
  gops.open = true;
  gops.pending = false;
  return had;
}

void count_gop_picture(GopFacts& gops, int coding_type, int temporal_reference,
                       long long display_index, long long frames) {
  if (!gops.open) return;
  GopEvent& gop = gops.current;
  ++gop.pictures;
  gop.frames += frames;
  if (coding_type >= i_picture && coding_type <= b_picture) ++gop.type_pictures[coding_type - 1];
  if (gop.index == 0 && !gop.header.closed) {
    // An open first GOP's B pictures shown before its first I refer to a picture before the
    // stream: no decoder can show them.
    if (coding_type == i_picture && gops.first_i_reference < 0) {
      gops.first_i_reference = temporal_reference;
    } else if (coding_type == b_picture &&
               (gops.first_i_reference < 0 || temporal_reference < gops.first_i_reference)) {
      ++gops.leading_b;
    }
  }
  // Anchors are never reordered among themselves: in bitstream order they are in display
  // order, and the second field of an anchor frame shares its display_index.
  if ((coding_type == i_picture || coding_type == p_picture) && display_index >= 0) {
    if (gops.last_anchor >= 0 && display_index > gops.last_anchor) {
      const long long distance = display_index - gops.last_anchor;
      if (distance < 64) {
        ++gops.near_distances[distance];
      } else {
        ++gops.far_distances[distance];
      }
    }
    if (display_index != gops.last_anchor) gops.last_anchor = display_index;
  }
}

bool finish_gops(GopFacts& gops, long long end, GopEvent& ended) {
  const bool had = gops.open;
  if (had) end_gop(gops, end, ended);
  gops.n = gops.count < 3 ? (gops.count > 0 ? gops.first_frames : -1)
                          : mode_of(gops.middle_lengths).common();
  Mode distances = mode_of(gops.far_distances);
  for (long long d = 0; d < 64; ++d) distances.add(d, gops.near_distances[d]);
  gops.m = distances.common();
  return had;
}
