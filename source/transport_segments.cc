// Segments of a transport stream read on other threads by readers of their own, each started
// from the file's reader's tables and taking its counters on trust, then taken in file order
// by the file's reader where its state at the segment's start is the one the segment assumed.
#include "source/transport_segments.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "source/transport_reader.h"
#include "stream/code_scan.h"

namespace {

// About 1 MiB of packets a segment, read in pieces that stay in the processor's cache.
constexpr long long default_segment_bytes = 1LL << 20;
constexpr std::size_t piece_bytes = std::size_t{128} << 10;
// The most segments read ahead at once, whatever the threads.
constexpr int most_segments_in_flight = 16;
// Slots freed in the ring for each thread woken to read into them.
constexpr long long wake_every = 4;
// The most code events a segment's video keeps (24 bytes each): past them, the file's reader
// searches the video itself.
constexpr std::size_t most_segment_events = 8192;

// Reads [at, end) of the file for a segment's reader; nothing past the segment's end.
class SegmentSource final : public ByteSource {
 public:
  explicit SegmentSource(const SplitRead& split) : split_(split) {}
  void cover(long long end) { end_ = end; }

  std::size_t read(unsigned char* buffer, std::size_t size, long long at,
                   std::string& error) override {
    if (at >= end_) return 0;
    const auto wanted =
        static_cast<std::size_t>(std::min<long long>(static_cast<long long>(size), end_ - at));
    const long long got = split_.read_at(split_.source, buffer, wanted, at, error);
    return got > 0 ? static_cast<std::size_t>(got) : 0;
  }

 private:
  SplitRead split_;
  long long end_ = 0;
};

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

// One segment in flight: read by one of the threads, then taken by the file's reader.
struct Segment {
  long long start = 0;
  long long end = 0;
  std::vector<unsigned char> video;
  std::vector<std::uint32_t> ends;  // the segment's video bytes after each of its packets
  std::vector<TimeStamp> stamps;    // at offsets in the segment's video
  // The code events of its video, at offsets in it, for each prefix whose 0x01 lies before
  // events_reach from the video's third byte on.
  std::vector<CodeEvent> events;
  CodeFilter filter;  // the codes the video was searched for
  long long events_reach = 0;
  bool events_full = false;  // as many as it keeps: the search is not taken up again
  ContainerNotes notes;
  SegmentEntry entry;
  Carry exit;
  Program program;      // the chosen program as the segment's reader left it
  bool usable = false;  // read whole, in sync, no section left half gathered
  bool ready = false;
};

// The reader of one thread, and the buffer its pieces are read into.
struct Worker {
  std::unique_ptr<TransportStream> reader;
  SegmentSource* source = nullptr;
  std::vector<unsigned char> buffer;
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
  SplitRead split;
  // A segment's video is searched for slice codes too until the scan yields none: as it stands
  // when the segment begins.
  std::atomic<bool> slices{false};
  long long first = 0;          // the file's offset of the first segment
  long long segment_bytes = 0;  // a whole number of packets
  long long count = 0;          // segments in all; none once the reader reads on alone
  bool started = false;
  std::unique_ptr<TransportStream> model;  // the tables every segment's reader starts from
  std::vector<Segment> ring;
  std::mutex mutex;
  std::condition_variable room;   // the threads wait here for a slot to read a segment into
  std::condition_variable ready;  // the file's reader waits here for its next segment
  long long next_to_read = 0;
  long long next_to_take = 0;
  bool stopping = false;
  std::vector<std::thread> threads;
  Worker own;  // this thread's, for the segments it reads while it would wait
  // While the reader's steps go through a segment (next_to_take) read ahead: the next of its
  // packets, where the steps stand in the file, and the file's block that the reader's own
  // reading would stand in there, none of which it reads.
  bool taking = false;
  bool lending = false;  // the steps count the video, which the stream reads where it lies
  long long packet = 0;
  long long at = 0;
  long long block_start = 0;
  long long block_end = 0;
  // The code events of the video block being filled (its fill), at stream positions, while all
  // of its bytes so far came out of segments whose events reach them.
  std::vector<CodeEvent> listed;
  long long listed_fill = -1;
  bool listing = false;
  std::size_t listed_bytes = 0;

  Segment& slot(long long index) { return ring[static_cast<std::size_t>(index) % ring.size()]; }
  long long start_of(long long index) const { return first + index * segment_bytes; }

  ~TransportSegments() {
    {
      std::lock_guard<std::mutex> lock(mutex);
      stopping = true;
    }
    room.notify_all();
    for (std::thread& thread : threads) thread.join();
  }
};

namespace {

// Sets a segment's reader to the tables of the model at the segment's start, its counters
// still to be taken from its packets, its video into the segment's buffer.
void begin_segment(const TransportSegments& segments, Worker& worker, Segment& segment) {
  TransportStream& reader = *worker.reader;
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
  reader.notes = ContainerNotes{};
  reader.stamps.clear();
  reader.reset_stamps = false;
  segment.entry = SegmentEntry{};
  reader.entry = &segment.entry;
  // The video: every byte passed on as it comes, into the segment's own buffer.
  const auto room = static_cast<std::size_t>(segments.segment_bytes) + 2 * largest_packet_bytes;
  if (segment.video.size() < room) segment.video.resize(room);
  reader.video = VideoBlock{};
  reader.video.started = true;
  reader.video.bytes = segment.video.data();
  reader.video.capacity = room;
  reader.video_at = 0;
  worker.source->cover(segment.end);
  seek_byte_stream(reader.file, segment.start);
}

// Searches the segment's video of `size` bytes so far on from events_reach: up to where a code's
// header bytes are all there, or with `whole` to its end. Once its events are as many as it
// keeps, they reach no further.
void search_video(Segment& segment, std::size_t size, bool whole) {
  const long long from = segment.events_reach;
  const auto end = static_cast<long long>(size);
  const long long to = whole ? end : end - 1 - event_header_capacity;
  if (to <= from || segment.events_full) return;
  const long long resume =
      find_code_events(segment.video.data() + (from - 2), from - 2, from, to, end, segment.filter,
                       segment.events, most_segment_events);
  if (resume < 0) {
    segment.events_reach = to;
    return;
  }
  segment.events_reach = resume;
  segment.events_full = true;
}

// Reads the segment `index` with the worker's reader and marks it ready.
void read_segment(TransportSegments& segments, Worker& worker, long long index) {
  Segment& segment = segments.slot(index);
  segment.start = segments.start_of(index);
  segment.end = segment.start + segments.segment_bytes;
  begin_segment(segments, worker, segment);
  TransportStream& reader = *worker.reader;
  // The video after each packet noted, as the file's reader hands it on in the blocks that its
  // own steps would fill.
  const auto packets = static_cast<std::size_t>((segment.end - segment.start) / reader.packet_size);
  segment.ends.resize(packets);
  reader.packet_ends = segment.ends.data();
  reader.packet_room = packets;
  reader.packets_read = 0;
  // The video searched for code events piece by piece, by its bytes alone, while it is still in
  // this processor's cache: a prefix whose zero bytes lie before it is the file's reader's to
  // look for.
  segment.events.clear();
  segment.filter.slices = segments.slices.load(std::memory_order_relaxed);
  segment.events_reach = 2;
  segment.events_full = false;
  while (room_left(reader.video) >= largest_packet_bytes && reader.step_recording()) {
    search_video(segment, reader.video.size, false);
  }
  search_video(segment, reader.video.size, true);
  segment.stamps.swap(reader.stamps);
  segment.notes = std::move(reader.notes);
  // A wrong sync byte moves the packets off the segment's grid: the file's reader reads there.
  const Program& program = reader.programs[reader.chosen];
  segment.usable = position(reader.file) == segment.end && reader.packets_read == packets &&
                   reader.file.read_error.empty() && reader.carried == 0 &&
                   reader.sync.state == SyncState::in_sync && reader.sync.bad_at == 0 &&
                   !reader.pat.active && (program.pmt == nullptr || !program.pmt->active) &&
                   reader.choice == Choice::chosen;
  segment.exit = carry_of(reader);
  copy_program(segment.program, program);
  {
    std::lock_guard<std::mutex> lock(segments.mutex);
    segment.ready = true;
  }
  segments.ready.notify_one();
}

// True when a slot of the ring is free for the next segment to read.
bool room_to_read(const TransportSegments& segments) {
  return segments.next_to_read < segments.count &&
         segments.next_to_read <
             segments.next_to_take + static_cast<long long>(segments.ring.size());
}

void make_worker(const TransportStream& ts, const SplitRead& split, Worker& worker) {
  auto source = std::make_unique<SegmentSource>(split);
  worker.source = source.get();
  // The pieces land where the file's offset and the buffer's address agree modulo 64: segments
  // begin a whole number of 64-byte steps after the first.
  worker.buffer.resize(piece_bytes + 128);
  const auto address = reinterpret_cast<std::uintptr_t>(worker.buffer.data());
  const auto lead = static_cast<std::size_t>(
      (static_cast<std::uintptr_t>(ts.segments->first % 64) - address % 64 + 64) % 64);
  ByteStream file = source_byte_stream(std::move(source), worker.buffer.data() + lead, piece_bytes);
  ContainerStart start;
  start.at = ts.first_packet;
  start.packet_bytes = ts.packet_size;
  start.program = ts.wanted;
  worker.reader = std::make_unique<TransportStream>(ts.module, std::move(file), start);
  // Its video goes to the segments' buffers: it is the source of no stream.
  std::vector<unsigned char>().swap(worker.reader->block);
}

void work(TransportSegments& segments, Worker& worker) {
  for (;;) {
    long long index;
    {
      std::unique_lock<std::mutex> lock(segments.mutex);
      segments.room.wait(lock, [&] { return segments.stopping || room_to_read(segments); });
      if (segments.stopping) return;
      index = segments.next_to_read++;
    }
    read_segment(segments, worker, index);
  }
}

// Starts the segments at the reader's position, which is plain: the model takes its tables.
void start_segments(TransportStream& ts) {
  TransportSegments& segments = *ts.segments;
  segments.started = true;
  segments.first = position(ts.file);
  const long long left = segments.split.size - segments.first;
  // The last stretch, less than two segments, is the file's reader's: it reads to the end as it
  // is then, grown or not.
  segments.count = left / segments.segment_bytes - 1;
  if (segments.count <= 0) {
    segments.count = 0;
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
  const int threads = std::clamp(segments.split.threads, 1, most_segments_in_flight / 2);
  // Two segments in flight a thread, the ring moving on only as the file's reader takes them;
  // their video, a segment's each, bounds the memory.
  segments.ring.resize(static_cast<std::size_t>(std::min(2 * threads, most_segments_in_flight)));
  make_worker(ts, segments.split, segments.own);
  for (int i = 1; i < threads; ++i) {
    try {
      auto worker = std::make_unique<Worker>();
      make_worker(ts, segments.split, *worker);
      segments.threads.emplace_back(
          [&segments, worker = std::move(worker)] { work(segments, *worker); });
    } catch (const std::system_error&) {
      break;
    }
  }
}

// Waits for the segment `index`, reading one more meanwhile where there is room.
Segment& wait_for(TransportSegments& segments, long long index) {
  Segment& segment = segments.slot(index);
  for (;;) {
    std::unique_lock<std::mutex> lock(segments.mutex);
    if (segment.ready) return segment;
    if (room_to_read(segments)) {
      const long long mine = segments.next_to_read++;
      lock.unlock();
      read_segment(segments, segments.own, mine);
      continue;
    }
    segments.ready.wait(lock, [&] { return segment.ready; });
  }
}

// Frees the slot of the segment taken last.
void release(TransportSegments& segments) {
  long long free = 0;
  {
    std::lock_guard<std::mutex> lock(segments.mutex);
    segments.slot(segments.next_to_take).ready = false;
    ++segments.next_to_take;
    free = segments.next_to_take + static_cast<long long>(segments.ring.size()) -
           segments.next_to_read;
  }
  // A thread woken reads while there is room: waking one for every few slots freed spares this
  // thread most of the wake-ups, and the ring still holds segments read ahead meanwhile.
  if (free % wake_every == 0) segments.room.notify_one();
}

// True when the reader, at the segment's start, stands where the segment's reader assumed.
bool holds(TransportStream& ts, const TransportSegments& segments, const Segment& segment) {
  if (!segment.usable || !plain(ts) || ts.video_pid != segments.model->video_pid ||
      !same_program(ts.programs[ts.chosen], segments.model->programs[ts.chosen])) {
    return false;
  }
  settle_video_continuity(ts);
  for (int k = 0; k < checked_pid_count; ++k) {
    if ((segment.entry.seen & 1 << k) == 0) continue;
    const Continuity& have = *checked_continuity(ts, k);
    const Continuity& assumed = segment.entry.continuity[k];
    if (have.last != assumed.last || have.repeated != assumed.repeated) return false;
  }
  return true;
}

// The reader takes the segment: its stamps and notes after its own, its state at the end.
void take_segment(TransportStream& ts, Segment& segment) {
  const long long at = ts.video_at + static_cast<long long>(ts.video.size);
  for (TimeStamp stamp : segment.stamps) {
    stamp.offset += at;
    ts.stamps.push_back(stamp);
  }
  // The notes in the order found, each kind counted on from the reader's own.
  long long kept[container_note_kind_count] = {};
  for (const Note& note : segment.notes.notes) {
    for (int k = 0; k < container_note_kind_count; ++k) {
      if (note.kind != container_note_name(static_cast<ContainerNoteKind>(k))) continue;
      add_capped_note(ts.notes.notes, ts.notes.tallies[k], note);
      ++kept[k];
      break;
    }
  }
  for (int k = 0; k < container_note_kind_count; ++k) {
    const NoteTally& tally = segment.notes.tallies[k];
    if (tally.found == kept[k]) continue;
    ts.notes.tallies[k].found += tally.found - kept[k];
    ts.notes.tallies[k].last_offset = tally.last_offset;
  }
  const Carry& exit = segment.exit;
  copy_pes(ts, exit);
  const Continuity own_pmt = ts.programs[ts.chosen].continuity;
  copy_program(ts.programs[ts.chosen], segment.program);
  ts.programs[ts.chosen].continuity = own_pmt;
  for (int k = 0; k < checked_pid_count; ++k) {
    if ((segment.entry.seen & 1 << k) != 0) *checked_continuity(ts, k) = exit.continuity[k];
  }
  // The video's counter is kept in video_fourth_byte where the packets go the short way.
  if ((segment.entry.seen & 1 << checked_video) != 0) {
    ts.video_fourth_byte = exit.video_fourth_byte;
  }
  ts.reset_stamps = exit.reset_stamps;
}

// Sets the steps to stand at the segment next_to_take, which begins where they stand, once it
// holds: its stamps, notes and state taken. Returns false, the segment passed over, where not.
bool take_next(TransportStream& ts, TransportSegments& segments) {
  Segment& segment = wait_for(segments, segments.next_to_take);
  if (!holds(ts, segments, segment)) {
    release(segments);
    return false;
  }
  take_segment(ts, segment);
  segments.taking = true;
  segments.packet = 0;
  return true;
}

// Where the steps stop reading on their own: the next segment's start, if any.
void stop_at_next(TransportStream& ts, const TransportSegments& segments) {
  ts.stop_at =
      segments.next_to_take < segments.count ? segments.start_of(segments.next_to_take) : LLONG_MAX;
}

// The reader reads the file itself again, from where the steps stand: the file's block they
// stand in is read, as its own reading would have read it.
void read_on_alone(TransportStream& ts, TransportSegments& segments) {
  segments.taking = false;
  ByteStream& file = ts.file;
  if (segments.at == segments.block_end) {
    seek_byte_stream(file, segments.at);
  } else {
    seek_byte_stream(file, segments.block_start);
    const long long into = segments.at - segments.block_start;
    if (!refill(file) || file.limit - file.block <= into) {
      seek_byte_stream(file, segments.at);
    } else {
      file.cursor = file.block + into;
    }
  }
  stop_at_next(ts, segments);
}

// What the steps through segments left the current step to.
enum class StepGoes { done, on_alone };

// Lists the code events of the segment's video [before, after), about to be handed on at the
// block's end: the segment's own, and those that end in the video's first two bytes, whose zero
// bytes may lie before it, looked for in the block. A piece the events do not reach, or any
// byte of the block from elsewhere, leaves the block to be searched.
void list_events(const TransportStream& ts, TransportSegments& segments, const Segment& segment,
                 long long before, long long after) {
  if (segments.listed_fill != ts.fills) {
    segments.listed_fill = ts.fills;
    segments.listed.clear();
    segments.listing = ts.video.size == 0;
    segments.listed_bytes = 0;
  }
  if (!segments.listing || after > segment.events_reach) {
    segments.listing = false;
    return;
  }
  const auto offset = static_cast<long long>(ts.video.size);
  const long long to_block = ts.video_at + offset - before;
  // A join: the block holds the bytes before the segment's video, once past its own first two.
  const unsigned char* const bytes = ts.video.bytes;
  for (long long k = before; k < std::min(after, 2LL); ++k) {
    const long long in_block = offset + k - before;
    if (bytes == nullptr || in_block < 2 || bytes[in_block] != 0x01 ||
        bytes[in_block - 1] != 0x00 || bytes[in_block - 2] != 0x00) {
      continue;
    }
    CodeEvent joined;
    joined.at = to_block + k;
    segments.listed.push_back(joined);
  }
  const auto first =
      std::lower_bound(segment.events.begin(), segment.events.end(), before,
                       [](const CodeEvent& event, long long at) { return event.at < at; });
  for (auto event = first; event != segment.events.end() && event->at < after; ++event) {
    segments.listed.push_back(*event);
    segments.listed.back().at += to_block;
  }
  segments.listed_bytes += static_cast<std::size_t>(after - before);
}

// The packets of the segment up to, from `first` on, the first after which the video block has
// less room than a packet's payload: a step's last, where the file's block allows.
long long packets_with_room(const TransportStream& ts, const Segment& segment, long long first) {
  const std::vector<std::uint32_t>& ends = segment.ends;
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
  const long long size = ts.packet_size;
  const long long file_block = static_cast<long long>(ts.file.block_size);
  for (;;) {
    Segment& segment = segments.slot(segments.next_to_take);
    const auto packets = static_cast<long long>(segment.ends.size());
    if (segments.packet == packets) {
      // The segment has been read through: the next, where it holds and the step goes on.
      const bool going_on = starting || (room_left(ts.video) >= transport_packet_bytes &&
                                         segments.block_end - segments.at >= size);
      release(segments);
      if (segments.next_to_take >= segments.count ||
          segments.start_of(segments.next_to_take) != segments.at || !take_next(ts, segments)) {
        read_on_alone(ts, segments);
        return going_on ? StepGoes::on_alone : StepGoes::done;
      }
      if (!going_on) break;
      continue;
    }
    if (starting && segments.at + size > segments.block_end) {
      segments.block_start = segments.block_end;
      segments.block_end += file_block;
    }
    // The packets of the step in this segment: up to the first after which the block has less
    // room than a packet's payload, and those wholly in the file's block.
    const long long first = segments.packet;
    const long long before = first == 0 ? 0 : segment.ends[static_cast<std::size_t>(first - 1)];
    const long long full = packets_with_room(ts, segment, first);
    const long long in_block = (segments.block_end - segment.start) / size;
    const long long last = std::max(first + 1, std::min({full, in_block, packets}));
    const long long after = segment.ends[static_cast<std::size_t>(last - 1)];
    if (!segments.lending) {
      std::memcpy(ts.video.bytes + ts.video.size, segment.video.data() + before,
                  static_cast<std::size_t>(after - before));
    }
    list_events(ts, segments, segment, before, after);
    ts.video.size += static_cast<std::size_t>(after - before);
    segments.packet = last;
    segments.at = segment.start + last * size;
    starting = false;
    if (last < packets) break;
  }
  // The file stands where the steps do, for the bytes it has read.
  seek_byte_stream(ts.file, segments.at);
  return StepGoes::done;
}

// Starts the steps through the segment that begins where the reader stands, once it holds;
// returns false where the reader reads on alone.
bool begin_segments(TransportStream& ts, TransportSegments& segments, long long at) {
  // Segments that begin before the reader's position were passed over by its own reading.
  while (segments.next_to_take < segments.count && segments.start_of(segments.next_to_take) < at) {
    wait_for(segments, segments.next_to_take);
    release(segments);
  }
  stop_at_next(ts, segments);
  if (segments.next_to_take >= segments.count || ts.stop_at != at) return false;
  const ByteStream& file = ts.file;
  const long long block_start = file.block_start;
  const long long block_end = block_start + (file.limit - file.block);
  if (!take_next(ts, segments)) {
    stop_at_next(ts, segments);
    return false;
  }
  segments.at = at;
  segments.block_start = block_start;
  segments.block_end = block_end;
  return true;
}

}  // namespace

void EndSegments::operator()(TransportSegments* segments) const {
  delete segments;
}

TransportSegments* transport_segments_for(TransportStream& ts, const ContainerStart& start) {
  const SplitRead& split = start.split;
  if (split.threads <= 1 || split.read_at == nullptr) return nullptr;
  auto segments = std::make_unique<TransportSegments>();
  segments->split = split;
  segments->slices = split.slices;
  const long long wanted = split.segment_bytes > 0 ? split.segment_bytes : default_segment_bytes;
  // A whole number of packets, and by default of 64-byte steps too, for aligned reads.
  const long long step = split.segment_bytes > 0 ? ts.packet_size : 64LL * ts.packet_size;
  segments->segment_bytes = std::max(step, wanted / step * step);
  return segments.release();
}

bool hand_on_segment(TransportStream& ts) {
  TransportSegments& segments = *ts.segments;
  if (!segments.taking) {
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
  if (!segments.taking) return nullptr;
  const Segment& segment = segments.slot(segments.next_to_take);
  const std::vector<std::uint32_t>& ends = segment.ends;
  const auto first = static_cast<std::size_t>(segments.packet);
  if (first >= ends.size()) return nullptr;
  // The block is full before the segment's last packet: its steps never reach the next.
  const std::uint32_t before = first == 0 ? 0 : ends[first - 1];
  if (packets_with_room(ts, segment, static_cast<long long>(first)) >=
      static_cast<long long>(ends.size())) {
    return nullptr;
  }
  segments.lending = true;
  ts.fill_block();
  segments.lending = false;
  return segment.video.data() + before;
}

void search_segments_without_slices(TransportStream& ts) {
  // Slice codes are only ever left out, never looked for again: a segment that has them serves
  // the scan as well.
  ts.segments->slices.store(false, std::memory_order_relaxed);
}

bool listed_block_events(const TransportStream& ts, const CodeEvent*& first,
                         const CodeEvent*& last) {
  const TransportSegments& segments = *ts.segments;
  first = segments.listed.data();
  last = first + segments.listed.size();
  return segments.listed_fill == ts.fills && segments.listing &&
         segments.listed_bytes == ts.video.size;
}

bool segment_block_end(const TransportStream& ts) {
  const TransportSegments& segments = *ts.segments;
  return segments.taking ? segments.at == segments.block_end : ts.file.cursor == ts.file.limit;
}

void guess_continuity(TransportStream& ts, const unsigned char* header, int pid) {
  SegmentEntry& entry = *ts.entry;
  int which = -1;
  if (ts.choice == Choice::chosen && pid == ts.video_pid) {
    which = checked_video;
  } else if (pid == 0) {
    which = checked_pat;
  } else if (ts.choice == Choice::chosen && pid == ts.programs[ts.chosen].pmt_pid) {
    which = checked_pmt;
  }
  if (which < 0 || (entry.seen & 1 << which) != 0) return;
  entry.seen |= 1 << which;
  // The counter before this packet's: one less where it has payload, the same where not.
  const int counter = header[3] & continuity_counter_bits;
  const bool payload = (header[3] & 0x10) != 0;
  Continuity& continuity = *checked_continuity(ts, which);
  continuity.last =
      payload ? (counter + continuity_counter_bits) & continuity_counter_bits : counter;
  continuity.repeated = false;
  entry.continuity[which] = continuity;
}
