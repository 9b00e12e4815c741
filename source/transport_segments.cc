// Segments of a transport stream read on other threads by readers of their own, each started
// from the file's reader's tables and taking its counters on trust, then taken in file order
// by the file's reader where its state at the segment's start is the one the segment assumed.
#include "source/transport_segments.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include "source/segment_ring.h"
#include "source/segment_walk.h"
#include "source/transport_reader.h"

namespace {

// What a reader carries from one packet to the next beyond its tables, as a segment's reader
// leaves it for the file's reader.
struct Carry {
  PesState pes = PesState::waiting;
  int pes_header_have = 0;
  int pes_header_wanted = 0;
  unsigned char pes_header[sizeof TransportStream::pes_header] = {};
  long long pes_at = 0;
  int pes_skip = 0;
  int video_pid = 0;
  Continuity continuity[checked_pid_count];
  int video_fourth_byte = -1;
  bool reset_stamps = false;
};

// What a segment's reader keeps beyond its video, stamps and notes.
struct TransportSegment {
  std::vector<std::uint32_t> ends;  // the segment's video bytes after each of its packets
  SegmentEntry entry;
  Carry exit;
  Program program;  // the chosen program as the segment's reader left it
};

Continuity* checked_continuity(TransportStream& ts, int which) {
  switch (which) {
    case checked_video:
      return &ts.video_continuity;
    case checked_pat:
      return &ts.pat_continuity;
    default:
      return &ts.programs[ts.chosen].continuity;
  }
}

// The chosen program's facts, its PMT section left out.
void copy_program(Program& to, const Program& from) {
  to.number = from.number;
  to.pmt_pid = from.pmt_pid;
  to.video = from.video;
  to.video_pid = from.video_pid;
  to.private_count = from.private_count;
  std::copy(std::begin(from.private_pids), std::end(from.private_pids), to.private_pids);
  to.continuity = from.continuity;
  to.pmt_total = from.pmt_total;
  std::memcpy(to.pmt_crc, from.pmt_crc, sizeof to.pmt_crc);
}

// True when the two programs tell the same of their video and PMT.
bool same_program(const Program& a, const Program& b) {
  return a.number == b.number && a.pmt_pid == b.pmt_pid && a.video == b.video &&
         a.video_pid == b.video_pid && a.pmt_total == b.pmt_total &&
         std::memcmp(a.pmt_crc, b.pmt_crc, sizeof a.pmt_crc) == 0;
}

// Copies where the video's PES packet stands, between a reader and a Carry, whose fields are
// named alike.
template <typename To, typename From>
void copy_pes(To& to, const From& from) {
  to.pes = from.pes;
  to.pes_header_have = from.pes_header_have;
  to.pes_header_wanted = from.pes_header_wanted;
  std::memcpy(to.pes_header, from.pes_header, sizeof to.pes_header);
  to.pes_at = from.pes_at;
  to.pes_skip = from.pes_skip;
  to.video_pid = from.video_pid;
}

Carry carry_of(TransportStream& ts) {
  Carry carry;
  copy_pes(carry, ts);
  settle_video_continuity(ts);
  for (int k = 0; k < checked_pid_count; ++k) carry.continuity[k] = *checked_continuity(ts, k);
  carry.video_fourth_byte = ts.video_fourth_byte;
  carry.reset_stamps = ts.reset_stamps;
  return carry;
}

// True when nothing that a segment's reader cannot know is in hand: the video's PES packet in
// its payload with no header data to pass over, no section half gathered, no packet carried,
// in sync, the video started.
bool plain(const TransportStream& ts) {
  if (ts.choice != Choice::chosen || ts.pat.active || ts.carried != 0 ||
      ts.sync.state != SyncState::in_sync || !ts.video.started || owes(ts.video) ||
      ts.reset_stamps || ts.pes != PesState::payload || ts.pes_skip != 0) {
    return false;
  }
  const Program& program = ts.programs[ts.chosen];
  return program.pmt == nullptr || !program.pmt->active;
}

}  // namespace

struct TransportSegments {
  long long first = 0;          // the file's offset of the first segment
  long long segment_bytes = 0;  // a whole number of packets
  bool started = false;
  std::unique_ptr<TransportStream> model;  // the tables every segment's reader starts from
  std::array<TransportSegment, most_segments_in_flight> kept;  // beside the ring's slots
  // While the reader's steps go through a segment (next_to_take) read ahead: the next of its
  // packets.
  SegmentWalk walk;
  long long packet = 0;
  SegmentRing ring;  // last, so that its threads end first

  TransportSegment& kept_of(long long index) { return kept[slot_of(ring, index)]; }
  long long start_of(long long index) const { return first + index * segment_bytes; }
};

namespace {

// Sets a segment's reader to the tables of the model at the segment's start, its counters
// still to be taken from its packets, its video into the segment's buffer.
void begin_segment(const TransportSegments& segments, SegmentWorker& worker, Segment& segment,
                   TransportSegment& kept) {
  auto& reader = static_cast<TransportStream&>(*worker.reader);
  const TransportStream& model = *segments.model;
  reader.choice = model.choice;
  reader.chosen = model.chosen;
  reader.programs.resize(model.programs.size());
  for (std::size_t k = 0; k < model.programs.size(); ++k) {
    copy_program(reader.programs[k], model.programs[k]);
    if (reader.programs[k].pmt != nullptr) reader.programs[k].pmt->active = false;
  }
  reader.reach_passed = true;
  reader.video_pid = model.video_pid;
  reader.pat.active = false;
  reader.pes = PesState::payload;
  reader.pes_skip = 0;
  reader.carried = 0;
  reader.sync = SyncWatch{};
  reader.pat_continuity = Continuity{};
  reader.video_continuity = Continuity{};
  reader.video_fourth_byte = -1;
  kept.entry = SegmentEntry{};
  reader.entry = &kept.entry;
  begin_segment_reader(segments.ring, worker, segment,
                       static_cast<std::size_t>(segments.segment_bytes) + 2 * largest_packet_bytes);
  seek_byte_stream(reader.file, segment.start);
}

// Reads the segment `index` with the reader of the worker and marks it ready.
void read_segment(void* context, SegmentWorker& worker, long long index) {
  TransportSegments& segments = *static_cast<TransportSegments*>(context);
  Segment& segment = segment_slot(segments.ring, index);
  TransportSegment& kept = segments.kept_of(index);
  segment.start = segments.start_of(index);
  segment.end = segment.start + segments.segment_bytes;
  begin_segment(segments, worker, segment, kept);
  auto& reader = static_cast<TransportStream&>(*worker.reader);
  // The video after each packet noted, as the file's reader hands it on in the blocks that its
  // own steps would fill.
  const auto packets = static_cast<std::size_t>((segment.end - segment.start) / reader.packet_size);
  kept.ends.resize(packets);
  reader.packet_ends = kept.ends.data();
  reader.packet_room = packets;
  reader.packets_read = 0;
  // The video searched for code events piece by piece, by its bytes alone, while it is still in
  // this processor's cache: a prefix whose zero bytes lie before it is the file's reader's to
  // look for.
  while (room_left(reader.video) >= largest_packet_bytes && reader.step_recording()) {
    search_video(segment, reader.video.size, false);
  }
  end_segment_reader(worker, segment);
  // A wrong sync byte moves the packets off the segment's grid: the file's reader reads there.
  const Program& program = reader.programs[reader.chosen];
  segment.usable = position(reader.file) == segment.end && reader.packets_read == packets &&
                   reader.file.read_error.empty() && reader.carried == 0 &&
                   reader.sync.state == SyncState::in_sync && reader.sync.bad_at == 0 &&
                   !reader.pat.active && (program.pmt == nullptr || !program.pmt->active) &&
                   reader.choice == Choice::chosen;
  kept.exit = carry_of(reader);
  copy_program(kept.program, program);
  mark_ready(segments.ring, segment);
}

std::unique_ptr<ContainerReader> make_reader(const ContainerReader& like, ByteStream&& file) {
  const auto& ts = static_cast<const TransportStream&>(like);
  ContainerStart start;
  start.at = ts.first_packet;
  start.packet_bytes = ts.packet_size;
  start.program = ts.wanted;
  return std::make_unique<TransportStream>(ts.module, std::move(file), start);
}

// Starts the segments at the reader's position, which is plain: the model takes its tables.
void start_segments(TransportStream& ts) {
  TransportSegments& segments = *ts.segments;
  SegmentRing& ring = segments.ring;
  segments.started = true;
  segments.first = position(ts.file);
  const long long left = ring.split.size - segments.first;
  // The last stretch, less than two segments, is the file's reader's: it reads to the end as it
  // is then, grown or not.
  ring.count = left / segments.segment_bytes - 1;
  if (ring.count <= 0) {
    ring.count = 0;
    return;
  }
  segments.model = std::make_unique<TransportStream>(ts.module, ByteStream{}, ContainerStart{});
  TransportStream& model = *segments.model;
  std::vector<unsigned char>().swap(model.block);
  model.choice = ts.choice;
  model.chosen = ts.chosen;
  model.video_pid = ts.video_pid;
  model.programs.resize(ts.programs.size());
  for (std::size_t k = 0; k < ts.programs.size(); ++k) {
    copy_program(model.programs[k], ts.programs[k]);
  }
  // The pieces land where the file's offset and the buffer's address agree modulo 64: segments
  // begin a whole number of 64-byte steps after the first.
  start_ring(ring, ts, segments.first, make_reader, read_segment, &segments);
}

// True when the reader, at the segment's start, stands where the segment's reader assumed.
bool holds(TransportStream& ts, const TransportSegments& segments, const Segment& segment,
           const TransportSegment& kept) {
  if (!segment.usable || !plain(ts) || ts.video_pid != segments.model->video_pid ||
      !same_program(ts.programs[ts.chosen], segments.model->programs[ts.chosen])) {
    return false;
  }
  settle_video_continuity(ts);
  for (int k = 0; k < checked_pid_count; ++k) {
    if ((kept.entry.seen & 1 << k) == 0) continue;
    const Continuity& have = *checked_continuity(ts, k);
    const Continuity& assumed = kept.entry.continuity[k];
    if (have.last != assumed.last || have.repeated != assumed.repeated) return false;
  }
  return true;
}

// The reader takes the segment: its stamps and notes after its own, its state at the end.
void take_segment(TransportStream& ts, const Segment& segment, const TransportSegment& kept) {
  ++ts.segments_taken;
  take_segment_stamps(ts, segment);
  take_segment_notes(ts, segment);
  const Carry& exit = kept.exit;
  copy_pes(ts, exit);
  const Continuity own_pmt = ts.programs[ts.chosen].continuity;
  copy_program(ts.programs[ts.chosen], kept.program);
  ts.programs[ts.chosen].continuity = own_pmt;
  for (int k = 0; k < checked_pid_count; ++k) {
    if ((kept.entry.seen & 1 << k) != 0) *checked_continuity(ts, k) = exit.continuity[k];
  }
  // The video's counter is kept in video_fourth_byte where the packets go the short way.
  if ((kept.entry.seen & 1 << checked_video) != 0) {
    ts.video_fourth_byte = exit.video_fourth_byte;
  }
  ts.reset_stamps = exit.reset_stamps;
}

// Sets the steps to stand at the segment next_to_take, which begins where they stand, once it
// holds: its stamps, notes and state taken. Returns false, the segment passed over, where not.
bool take_next(TransportStream& ts, TransportSegments& segments) {
  const long long index = segments.ring.next_to_take;
  Segment& segment = wait_for_segment(segments.ring, index);
  const TransportSegment& kept = segments.kept_of(index);
  if (!holds(ts, segments, segment, kept)) {
    release_segment(segments.ring);
    return false;
  }
  take_segment(ts, segment, kept);
  segments.walk.taking = true;
  segments.packet = 0;
  return true;
}

// Where the steps stop reading on their own: the next segment's start, if any.
void stop_at_next(TransportStream& ts, const TransportSegments& segments) {
  const SegmentRing& ring = segments.ring;
  ts.stop_at = ring.next_to_take < ring.count ? segments.start_of(ring.next_to_take) : LLONG_MAX;
}

// The reader reads the file itself again, from where the steps stand.
void read_on_alone(TransportStream& ts, TransportSegments& segments) {
  read_file_on(ts, segments.walk);
  stop_at_next(ts, segments);
}

// What the steps through segments left the current step to.
enum class StepGoes { done, on_alone };

// The packets of the segment up to, from `first` on, the first after which the video block has
// less room than a packet's payload: a step's last, where the file's block allows.
long long packets_with_room(const TransportStream& ts, const TransportSegment& kept,
                            long long first) {
  const std::vector<std::uint32_t>& ends = kept.ends;
  const long long before = first == 0 ? 0 : ends[static_cast<std::size_t>(first - 1)];
  const long long most = static_cast<long long>(ts.video.capacity) - 4 - transport_packet_bytes -
                         static_cast<long long>(ts.video.size) + before;
  return std::upper_bound(ends.begin() + first, ends.end(),
                          static_cast<std::uint32_t>(std::max(0LL, most))) -
         ends.begin() + 1;
}

// Goes on with a step of the reader's through the segment it stands in, and the ones after it
// while they hold, as its own reading would have: the first packet of a step whatever the room,
// then each whose payload the video block has room for, all within the file's block; a packet
// that crosses its end, or begins where it ends, begins the next block. `starting` when no packet
// of the step has been read yet. The video is copied whole, from packet to packet.
StepGoes step_through_segments(TransportStream& ts, bool starting) {
  TransportSegments& segments = *ts.segments;
  SegmentWalk& walk = segments.walk;
  const long long size = ts.packet_size;
  const long long file_block = static_cast<long long>(ts.file.block_size);
  for (;;) {
    const long long index = segments.ring.next_to_take;
    const Segment& segment = segment_slot(segments.ring, index);
    const TransportSegment& kept = segments.kept_of(index);
    const auto packets = static_cast<long long>(kept.ends.size());
    if (segments.packet == packets) {
      // The segment has been read through: the next, where it holds and the step goes on.
      const bool going_on = starting || (room_left(ts.video) >= transport_packet_bytes &&
                                         walk.block_end - walk.at >= size);
      release_segment(segments.ring);
      if (segments.ring.next_to_take >= segments.ring.count ||
          segments.start_of(segments.ring.next_to_take) != walk.at || !take_next(ts, segments)) {
        read_on_alone(ts, segments);
        return going_on ? StepGoes::on_alone : StepGoes::done;
      }
      if (!going_on) break;
      continue;
    }
    if (starting && walk.at + size > walk.block_end) {
      walk.block_start = walk.block_end;
      walk.block_end += file_block;
    }
    // The packets of the step in this segment: up to the first after which the block has less
    // room than a packet's payload, and those wholly in the file's block.
    const long long first = segments.packet;
    const long long before = first == 0 ? 0 : kept.ends[static_cast<std::size_t>(first - 1)];
    const long long full = packets_with_room(ts, kept, first);
    const long long in_block = (walk.block_end - segment.start) / size;
    const long long last = std::max(first + 1, std::min({full, in_block, packets}));
    const long long after = kept.ends[static_cast<std::size_t>(last - 1)];
    hand_on_video(ts, walk, segment, before, after);
    segments.packet = last;
    walk.at = segment.start + last * size;
    starting = false;
    if (last < packets) break;
  }
  // The file stands where the steps do, for the bytes it has read.
  seek_byte_stream(ts.file, walk.at);
  return StepGoes::done;
}

// Starts the steps through the segment that begins where the reader stands, once it holds;
// returns false where the reader reads on alone.
bool begin_segments(TransportStream& ts, TransportSegments& segments, long long at) {
  SegmentRing& ring = segments.ring;
  // Segments that begin before the reader's position were passed over by its own reading.
  while (ring.next_to_take < ring.count && segments.start_of(ring.next_to_take) < at) {
    wait_for_segment(ring, ring.next_to_take);
    release_segment(ring);
  }
  stop_at_next(ts, segments);
  if (ring.next_to_take >= ring.count || ts.stop_at != at) return false;
  if (!take_next(ts, segments)) {
    stop_at_next(ts, segments);
    return false;
  }
  begin_walk(segments.walk, ts.file, at);
  return true;
}

}  // namespace

void EndSegments::operator()(TransportSegments* segments) const {
  delete segments;
}

TransportSegments* transport_segments_for(TransportStream& ts, const ContainerStart& start) {
  const SplitRead& split = start.split;
  TransportSegments* const segments = segments_for<TransportSegments>(ts, split);
  if (segments == nullptr) return nullptr;
  const long long wanted = split.segment_bytes > 0 ? split.segment_bytes : default_segment_bytes;
  // A whole number of packets, and by default of 64-byte steps too, for aligned reads.
  const long long step = split.segment_bytes > 0 ? ts.packet_size : 64LL * ts.packet_size;
  segments->segment_bytes = std::max(step, wanted / step * step);
  return segments;
}

bool hand_on_segment(TransportStream& ts) {
  TransportSegments& segments = *ts.segments;
  if (!segments.walk.taking) {
    if (!segments.started) {
      if (!plain(ts)) return false;
      start_segments(ts);
      ts.stop_at = segments.first;
    }
    const long long at = position(ts.file);
    if (at < ts.stop_at || !begin_segments(ts, segments, at)) return false;
  }
  return step_through_segments(ts, true) == StepGoes::done;
}

bool go_on_in_segment(TransportStream& ts) {
  TransportSegments& segments = *ts.segments;
  if (!begin_segments(ts, segments, position(ts.file))) return false;
  return step_through_segments(ts, false) == StepGoes::done;
}

const unsigned char* lend_segment_block(TransportStream& ts) {
  TransportSegments& segments = *ts.segments;
  if (!segments.walk.taking) return nullptr;
  const long long index = segments.ring.next_to_take;
  const Segment& segment = segment_slot(segments.ring, index);
  const TransportSegment& kept = segments.kept_of(index);
  const std::vector<std::uint32_t>& ends = kept.ends;
  const auto first = static_cast<std::size_t>(segments.packet);
  if (first >= ends.size()) return nullptr;
  // The block is full before the segment's last packet: its steps never reach the next.
  const std::uint32_t before = first == 0 ? 0 : ends[first - 1];
  if (packets_with_room(ts, kept, static_cast<long long>(first)) >=
      static_cast<long long>(ends.size())) {
    return nullptr;
  }
  segments.walk.lending = true;
  ts.fill_block();
  segments.walk.lending = false;
  return segment.video.data() + before;
}

void guess_continuity(TransportStream& ts, const unsigned char* header, int pid) {
  SegmentEntry& entry = *ts.entry;
  int which = -1;
  if (ts.choice == Choice::chosen && pid == ts.video_pid) {
    which = checked_video;
  } else if (pid == pat_pid) {
    which = checked_pat;
  } else if (ts.choice == Choice::chosen && pid == ts.programs[ts.chosen].pmt_pid) {
    which = checked_pmt;
  }
  if (which < 0 || (entry.seen & 1 << which) != 0) return;
  entry.seen |= 1 << which;
  // The counter before this packet's: one less where it has payload, the same where not.
  const int counter = header[3] & continuity_counter_bits;
  const bool payload = (header[3] & payload_bit) != 0;
  Continuity& continuity = *checked_continuity(ts, which);
  continuity.last =
      payload ? (counter + continuity_counter_bits) & continuity_counter_bits : counter;
  continuity.repeated = false;
  entry.continuity[which] = continuity;
}
