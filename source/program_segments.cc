// Segments of a system or program stream read on other threads, each from its first pack by a
// reader of its own that takes the file's reader's video stream, then taken in file order by the
// file's reader where it stands between packets at the segment's first pack.
#include "source/program_segments.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "source/note_cap.h"
#include "source/program_reader.h"
#include "source/segment_ring.h"
#include "source/segment_walk.h"

namespace {

// The most steps between packets a segment keeps (8 bytes each), and the most notes: a segment of
// more is read by the file's reader.
constexpr std::size_t most_segment_steps = std::size_t{1} << 16;
constexpr std::size_t most_segment_notes = 4096;
// The one kind of note a system or program stream's reader gives.
constexpr int scr_note = static_cast<int>(ContainerNoteKind::scr_backwards);
// The bytes read at once in the search for a segment's first pack.
constexpr long long pack_search_bytes = 16LL << 10;
// A segment's video is searched for code events each time this much more of it is there.
constexpr long long search_every = 32LL << 10;
// A pack start code and the byte of its marker bits.
constexpr long long pack_code_bytes = 5;
// The step of the file and of the buffer at which the search's reads start.
constexpr long long read_step = 64;
// The longest segment: a segment's steps note their ends in 32 bits, and a segment's reader may
// read up to twice the length.
constexpr long long most_segment_bytes = 1LL << 30;

// A step of a segment's reader that is no part of a PES packet's payload: where it ended, from
// the segment's start, and the video payload it left to pass on.
struct PackStep {
  std::uint32_t end = 0;
  std::uint32_t payload = 0;
};

// What a segment's reader keeps beyond its video, stamps and notes.
struct PackSegment {
  std::vector<PackStep> steps;
  // Where each of its SCR notes lies, those past the cap of the segment's own notes too: the
  // file's reader takes each as its steps pass it, so that where the scan stops, the notes are
  // those of the file read up to there.
  std::vector<long long> note_offsets;
  long long first_scr = -1;  // of the segment's first pack
  long long exit_scr = -1;   // the reader's last_scr at the segment's end
  bool exit_reset = false;   // a program end code after the segment's last stamp
};

// Where the file's reader's steps stand in the segment they go through.
struct PackCursor {
  std::size_t step = 0;    // the next of its steps between packets
  std::size_t note = 0;    // the next of its notes
  long long run_left = 0;  // payload of its current PES packet still to hand on
  long long video = 0;     // its video handed on so far
};

}  // namespace

struct ProgramSegments {
  long long first = 0;          // the file's offset of the first segment's nominal start
  long long segment_bytes = 0;  // from one nominal start to the next
  bool mpeg2 = false;           // the marker bits of the packs that begin segments
  bool started = false;
  int video_id = 0;
  std::array<PackSegment, most_segments_in_flight> kept;  // beside the ring's slots
  SegmentWalk walk;
  PackCursor cursor;
  SegmentRing ring;  // last, so that its threads end first

  PackSegment& kept_of(long long index) { return kept[slot_of(ring, index)]; }
  // Where the search for the segment's first pack begins.
  long long nominal(long long index) const { return first + index * segment_bytes; }
};

namespace {

// The file's offset of the first pack start code that begins in [from, to) and whose next byte
// has the marker bits of MPEG-2's pack header (`mpeg2`) or MPEG-1's; -1 where there is none, or
// the file ends first.
long long first_pack(const SplitRead& split, long long from, long long to, bool mpeg2,
                     std::vector<unsigned char>& bytes) {
  // Each read starts at a 64-byte step of the file into a 64-byte step of the buffer: the system
  // copies a read whose offset and address disagree several times slower.
  bytes.resize(static_cast<std::size_t>(pack_search_bytes + pack_code_bytes + 2 * read_step));
  const auto address = reinterpret_cast<std::uintptr_t>(bytes.data());
  unsigned char* const base = bytes.data() + (read_step - address % read_step) % read_step;
  std::string error;
  for (long long at = from; at < to; at += pack_search_bytes) {
    // Codes that begin in this piece, read with the bytes that complete them and those before
    // them back to the step.
    const long long codes = std::min(pack_search_bytes, to - at);
    const long long lead = at % read_step;
    const long long wanted = lead + codes + pack_code_bytes - 1;
    const long long read =
        split.read_at(split.source, base, static_cast<std::size_t>(wanted), at - lead, error);
    const long long got = read - lead;
    const long long whole = std::min(codes, got - (pack_code_bytes - 1));
    const unsigned char* const begin = base + lead;
    const unsigned char* const values = begin + std::max(0LL, whole) + 3;
    for (const unsigned char* value = begin + 3; value < values; ++value) {
      value = static_cast<const unsigned char*>(
          std::memchr(value, pack_start_code, static_cast<std::size_t>(values - value)));
      if (value == nullptr) break;
      if (value[-1] == 0x01 && value[-2] == 0x00 && value[-3] == 0x00 &&
          pack_marker(value[1], mpeg2)) {
        return at + (value - 3 - begin);
      }
    }
    if (read < wanted) return -1;
  }
  return -1;
}

// True when nothing that a segment's reader cannot know is in hand: between packets, the video
// stream met and started, nothing owed.
bool plain(const ProgramStream& ps) {
  return ps.video_id.has_value() && ps.video.started && !owes(ps.video) && ps.payload_left == 0;
}

// Reads the segment's packs with the worker's reader, from its first pack, taking the file's
// reader's video stream: its steps between packets noted, its video searched as it comes.
void read_packs(ProgramSegments& segments, SegmentWorker& worker, Segment& segment,
                PackSegment& kept) {
  auto& reader = static_cast<ProgramStream&>(*worker.reader);
  reader.video_id = segments.video_id;
  reader.payload_left = 0;
  reader.last_scr = -1;
  // Room for all the video the segment holds. Segments differ in length: the buffer is made
  // once as long as the longest can be, so that it is never made again on the way; its pages are
  // touched as far as the longest segment it has held.
  const auto longest =
      static_cast<std::size_t>(2 * segments.segment_bytes) + 4 + largest_packet_bytes;
  if (segment.video.capacity() < longest) segment.video.reserve(longest);
  begin_segment_reader(
      segments.ring, worker, segment,
      static_cast<std::size_t>(segment.end - segment.start) + 4 + largest_packet_bytes);
  // The pieces are read from a 64-byte step of the file, as the buffer is laid out.
  ByteStream& file = reader.file;
  const long long aligned = segment.start / 64 * 64;
  seek_byte_stream(file, aligned);
  if (!refill(file) || file.limit - file.block <= segment.start - aligned) return;
  file.cursor += segment.start - aligned;
  for (;;) {
    const bool between = reader.payload_left == 0;
    if (!reader.step_alone()) break;
    if (kept.first_scr < 0) kept.first_scr = reader.last_scr;
    // A step reads at most one pack, and so finds at most one note.
    const NoteTally& tally = reader.notes.tallies[scr_note];
    if (static_cast<std::size_t>(tally.found) > kept.note_offsets.size()) {
      if (kept.note_offsets.size() == most_segment_notes) return;
      kept.note_offsets.push_back(tally.last_offset);
    }
    if (between) {
      if (kept.steps.size() == most_segment_steps) return;
      kept.steps.push_back({static_cast<std::uint32_t>(position(file) - segment.start),
                            static_cast<std::uint32_t>(reader.payload_left)});
    }
    if (static_cast<long long>(reader.video.size) >= segment.events_reach + search_every) {
      search_video(segment, reader.video.size, false);
    }
  }
  end_segment_reader(worker, segment);
  kept.exit_scr = reader.last_scr;
  kept.exit_reset = reader.reset_stamps;
  // A step that the segment's end cuts short leaves nothing behind: the file's reader goes
  // through the segment up to where its last whole step ended and reads on from there itself.
  // A video payload that runs past the end is not all in the segment's video: the file's reader
  // reads the segment itself.
  segment.usable = reader.payload_left == 0 && file.read_error.empty() && kept.first_scr >= 0;
}

// Reads the segment `index` with the reader of the worker and marks it ready: from the first
// pack found from its nominal start to the first found from the next one's.
void read_segment(void* context, SegmentWorker& worker, long long index) {
  ProgramSegments& segments = *static_cast<ProgramSegments*>(context);
  Segment& segment = segment_slot(segments.ring, index);
  PackSegment& kept = segments.kept_of(index);
  const SplitRead& split = segments.ring.split;
  const long long nominal = segments.nominal(index);
  const long long next = nominal + segments.segment_bytes;
  const long long start = first_pack(split, nominal, next, segments.mpeg2, worker.search);
  const long long end =
      first_pack(split, next, next + segments.segment_bytes, segments.mpeg2, worker.search);
  // Without a pack the segment begins where the next one's search does, and is passed over.
  segment.start = start >= 0 ? start : next;
  segment.end = end > segment.start ? end : segment.start;
  segment.usable = false;
  kept.steps.clear();
  kept.note_offsets.clear();
  kept.first_scr = -1;
  if (start >= 0 && segment.end > start) read_packs(segments, worker, segment, kept);
  mark_ready(segments.ring, segment);
}

// A segment's reader, like the file's, reading `file`.
std::unique_ptr<ContainerReader> make_reader(const ContainerReader& like, ByteStream&& file) {
  return std::make_unique<ProgramStream>(like.module, std::move(file), ContainerStart{});
}

// Starts the segments at the reader's position, which is plain.
void start_segments(ProgramStream& ps) {
  ProgramSegments& segments = *ps.segments;
  SegmentRing& ring = segments.ring;
  segments.started = true;
  segments.first = position(ps.file);
  segments.video_id = *ps.video_id;
  // The last stretch, less than two segments, is the file's reader's: it reads to the end as it
  // is then, grown or not.
  ring.count = std::max(0LL, (ring.split.size - segments.first) / segments.segment_bytes - 1);
  if (ring.count == 0) return;
  // Segments begin anywhere: their pieces are read from the 64-byte step before.
  start_ring(ring, ps, 0, make_reader, read_segment, &segments);
}

// The reader takes the segment: the SCR of its first pack checked against the last before it,
// its stamps and notes after the reader's own, a program end code's reset carried over it.
void take_segment(ProgramStream& ps, const Segment& segment, const PackSegment& kept) {
  ++ps.segments_taken;
  check_scr(ps, kept.first_scr, segment.start);
  const std::size_t first_stamp = ps.stamps.size();
  take_segment_stamps(ps, segment);
  const bool pending = ps.reset_stamps;
  if (pending && first_stamp < ps.stamps.size()) ps.stamps[first_stamp].reset = true;
  ps.reset_stamps = kept.exit_reset || (pending && segment.stamps.empty());
  ps.last_scr = kept.exit_scr;
}

// Where the reader stands at `at` between steps: takes the segment next_to_take where it begins
// there and holds, those before passed over. Returns false where the reader steps on itself, up
// to ps.stop_at.
bool take_at(ProgramStream& ps, ProgramSegments& segments, long long at) {
  SegmentRing& ring = segments.ring;
  for (;;) {
    if (ring.next_to_take >= ring.count) {
      ps.stop_at = LLONG_MAX;
      return false;
    }
    // A segment begins at its nominal start or later: it is read, and its first pack known,
    // once the reader has come that far.
    const long long nominal = segments.nominal(ring.next_to_take);
    if (at < nominal) {
      ps.stop_at = nominal;
      return false;
    }
    const Segment& segment = wait_for_segment(ring, ring.next_to_take);
    if (segment.start > at) {
      ps.stop_at = segment.start;
      return false;
    }
    if (segment.start == at && segment.usable && plain(ps)) {
      take_segment(ps, segment, segments.kept_of(ring.next_to_take));
      segments.cursor = PackCursor{};
      segments.walk.taking = true;
      return true;
    }
    release_segment(ring);
  }
}

// The reader takes the segment's notes that its steps have passed, the kind's count going on
// from its own: those past the segment's own cap are past the reader's too, and only counted.
void take_notes_passed(ProgramStream& ps, ProgramSegments& segments, const Segment& segment) {
  const std::vector<long long>& offsets = segments.kept_of(segments.ring.next_to_take).note_offsets;
  PackCursor& cursor = segments.cursor;
  NoteTally& tally = ps.notes.tallies[scr_note];
  for (; cursor.note < offsets.size() && offsets[cursor.note] < segments.walk.at; ++cursor.note) {
    if (cursor.note < segment.notes.notes.size()) {
      add_capped_note(ps.notes.notes, tally, segment.notes.notes[cursor.note]);
    } else {
      // Past the segment's cap: the segment's kept notes came first, so the reader holds the
      // most of the kind already and the note is only counted (counted_past_cap says so).
      counted_past_cap(tally, offsets[cursor.note]);
    }
  }
}

// True when the steps have gone through every step of the segment.
bool exhausted(const PackCursor& cursor, const PackSegment& kept) {
  return cursor.step == kept.steps.size() && cursor.run_left == 0;
}

// One step of the reader's through the segment, as its own reading would have taken it: a piece
// of payload up to the end of the file's block it stands in or of the video block's `room`, or
// what lies between two payloads up to the next step's end. `at` and the block move on.
void pack_step(PackCursor& cursor, long long& at, long long& block_start, long long& block_end,
               const Segment& segment, const PackSegment& kept, std::size_t room,
               long long file_block) {
  if (cursor.run_left > 0) {
    if (at == block_end) {
      block_start = block_end;
      block_end += file_block;
    }
    const long long taken =
        std::min({cursor.run_left, block_end - at, static_cast<long long>(room)});
    cursor.run_left -= taken;
    cursor.video += taken;
    at += taken;
    return;
  }
  const PackStep& step = kept.steps[cursor.step++];
  at = segment.start + step.end;
  while (at > block_end) {
    block_start = block_end;
    block_end += file_block;
  }
  cursor.run_left = step.payload;
}

}  // namespace

void EndProgramSegments::operator()(ProgramSegments* segments) const {
  delete segments;
}

ProgramSegments* program_segments_for(ProgramStream& ps, const ContainerStart& start) {
  const SplitRead& split = start.split;
  ProgramSegments* const segments = segments_for<ProgramSegments>(ps, split);
  if (segments == nullptr) return nullptr;
  segments->segment_bytes = split.segment_bytes > 0
                                ? std::min(split.segment_bytes, most_segment_bytes)
                                : default_segment_bytes;
  segments->mpeg2 = ps.module.kind == ContainerKind::program;
  return segments;
}

bool hand_on_pack_segment(ProgramStream& ps) {
  ProgramSegments& segments = *ps.segments;
  SegmentWalk& walk = segments.walk;
  if (!walk.taking) {
    if (!segments.started) {
      if (!plain(ps)) return false;
      start_segments(ps);
      ps.stop_at = segments.first;
    }
    const long long at = position(ps.file);
    if (at < ps.stop_at || !take_at(ps, segments, at)) return false;
    begin_walk(walk, ps.file, at);
  }
  // The segment gone through, the next where it holds, else the reader's own reading.
  while (exhausted(segments.cursor, segments.kept_of(segments.ring.next_to_take))) {
    release_segment(segments.ring);
    if (!take_at(ps, segments, walk.at)) {
      read_file_on(ps, walk);
      return false;
    }
  }
  const Segment& segment = segment_slot(segments.ring, segments.ring.next_to_take);
  const long long before = segments.cursor.video;
  pack_step(segments.cursor, walk.at, walk.block_start, walk.block_end, segment,
            segments.kept_of(segments.ring.next_to_take), room_left(ps.video),
            static_cast<long long>(ps.file.block_size));
  if (segments.cursor.video != before) {
    hand_on_video(ps, walk, segment, before, segments.cursor.video);
  }
  take_notes_passed(ps, segments, segment);
  // The file stands where the steps do, for the bytes it has read.
  seek_byte_stream(ps.file, walk.at);
  return true;
}

const unsigned char* lend_pack_segment_block(ProgramStream& ps) {
  ProgramSegments& segments = *ps.segments;
  SegmentWalk& walk = segments.walk;
  if (!walk.taking) return nullptr;
  const Segment& segment = segment_slot(segments.ring, segments.ring.next_to_take);
  const PackSegment& kept = segments.kept_of(segments.ring.next_to_take);
  // The steps that fill the block, as fill_block takes them, are all this segment's: else the
  // block is read, the next segment looked at on the way.
  PackCursor cursor = segments.cursor;
  long long at = walk.at;
  long long block_start = walk.block_start;
  long long block_end = walk.block_end;
  const std::size_t capacity = ps.video.capacity;
  std::size_t size = 0;
  while (capacity >= size + 4 + largest_packet_bytes) {
    if (exhausted(cursor, kept)) return nullptr;
    pack_step(cursor, at, block_start, block_end, segment, kept, capacity - size - 4,
              static_cast<long long>(ps.file.block_size));
    size = static_cast<std::size_t>(cursor.video - segments.cursor.video);
    if (size != 0 && at == block_end) break;
  }
  // Those steps are taken at once, as fill_block would take them one by one: the video counted
  // where it lies with its events, the notes they pass, the file where they end.
  const long long from = segments.cursor.video;
  if (cursor.video != from) {
    walk.lending = true;
    hand_on_video(ps, walk, segment, from, cursor.video);
    walk.lending = false;
  }
  segments.cursor = cursor;
  walk.at = at;
  walk.block_start = block_start;
  walk.block_end = block_end;
  take_notes_passed(ps, segments, segment);
  seek_byte_stream(ps.file, walk.at);
  return segment.video.data() + from;
}
