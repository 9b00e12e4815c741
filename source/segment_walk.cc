// The file's reader handing on the video of segments read ahead as its own steps would have,
// with the code events their threads found, and taking their stamps and notes in file order.
#include "source/segment_walk.h"

#include <algorithm>
#include <cstring>

#include "source/note_cap.h"

namespace {

// Lists the code events of the segment's video [before, after), about to be handed on at the
// block's end: the segment's own, and those that end in the video's first two bytes, whose zero
// bytes may lie before it, looked for in the block. A piece the events do not reach, or any
// byte of the block from elsewhere, leaves the block to be searched.
void list_events(const ContainerReader& reader, SegmentWalk& walk, const Segment& segment,
                 long long before, long long after) {
  if (walk.listed_fill != reader.fills) {
    walk.listed_fill = reader.fills;
    walk.listed.clear();
    walk.listing = reader.video.size == 0;
    walk.listed_bytes = 0;
  }
  if (!walk.listing || after > segment.events_reach) {
    walk.listing = false;
    return;
  }
  const auto offset = static_cast<long long>(reader.video.size);
  const long long to_block = reader.video_at + offset - before;
  // A join: the block holds the bytes before the segment's video, once past its own first two.
  const unsigned char* const bytes = reader.video.bytes;
  for (long long k = before; k < std::min(after, 2LL); ++k) {
    const long long in_block = offset + k - before;
    if (bytes == nullptr || in_block < 2 || bytes[in_block] != 0x01 ||
        bytes[in_block - 1] != 0x00 || bytes[in_block - 2] != 0x00) {
      continue;
    }
    CodeEvent joined;
    joined.at = to_block + k;
    walk.listed.push_back(joined);
  }
  const auto first =
      std::lower_bound(segment.events.begin(), segment.events.end(), before,
                       [](const CodeEvent& event, long long at) { return event.at < at; });
  for (auto event = first; event != segment.events.end() && event->at < after; ++event) {
    walk.listed.push_back(*event);
    walk.listed.back().at += to_block;
  }
  walk.listed_bytes += static_cast<std::size_t>(after - before);
}

}  // namespace

void take_segment_stamps(ContainerReader& reader, const Segment& segment) {
  const long long at = reader.video_at + static_cast<long long>(reader.video.size);
  for (TimeStamp stamp : segment.stamps) {
    stamp.offset += at;
    reader.stamps.push_back(stamp);
  }
}

void take_segment_notes(ContainerReader& reader, const Segment& segment) {
  // The notes in the order found, each kind counted on from the reader's own.
  long long kept[container_note_kind_count] = {};
  for (const Note& note : segment.notes.notes) {
    for (int k = 0; k < container_note_kind_count; ++k) {
      if (note.kind != container_note_name(static_cast<ContainerNoteKind>(k))) continue;
      add_capped_note(reader.notes.notes, reader.notes.tallies[k], note);
      ++kept[k];
      break;
    }
  }
  for (int k = 0; k < container_note_kind_count; ++k) {
    const NoteTally& tally = segment.notes.tallies[k];
    if (tally.found == kept[k]) continue;
    reader.notes.tallies[k].found += tally.found - kept[k];
    reader.notes.tallies[k].last_offset = tally.last_offset;
  }
}

void begin_walk(SegmentWalk& walk, const ByteStream& file, long long at) {
  walk.at = at;
  walk.block_start = file.block_start;
  walk.block_end = file.block_start + (file.limit - file.block);
}

void hand_on_video(ContainerReader& reader, SegmentWalk& walk, const Segment& segment,
                   long long before, long long after) {
  if (!walk.lending) {
    std::memcpy(reader.video.bytes + reader.video.size, segment.video.data() + before,
                static_cast<std::size_t>(after - before));
  }
  list_events(reader, walk, segment, before, after);
  reader.video.size += static_cast<std::size_t>(after - before);
}

void read_file_on(ContainerReader& reader, SegmentWalk& walk) {
  walk.taking = false;
  ByteStream& file = reader.file;
  if (walk.at == walk.block_end) {
    seek_byte_stream(file, walk.at);
    return;
  }
  seek_byte_stream(file, walk.block_start);
  const long long into = walk.at - walk.block_start;
  if (!refill(file) || file.limit - file.block <= into) {
    seek_byte_stream(file, walk.at);
  } else {
    file.cursor = file.block + into;
  }
}

bool walk_block_events(const ContainerReader& reader, const SegmentWalk& walk,
                       const CodeEvent*& first, const CodeEvent*& last) {
  first = walk.listed.data();
  last = first + walk.listed.size();
  return walk.listed_fill == reader.fills && walk.listing && walk.listed_bytes == reader.video.size;
}
