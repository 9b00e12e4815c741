// The ring of segments read ahead by threads, the files their readers read, and the search of
// their video for code events on the thread that read it.
#include "source/segment_ring.h"

#include <algorithm>
#include <cstdint>
#include <system_error>

#include "source/segment_walk.h"

namespace {

// Slots freed in the ring for each thread woken to read into them.
constexpr long long wake_every = 4;
// The most code events a segment's video keeps (24 bytes each): past them, the file's reader
// searches the video itself.
constexpr std::size_t most_segment_events = 8192;

// True when a slot of the ring is free for the next segment to read.
bool room_to_read(const SegmentRing& ring) {
  return ring.next_to_read < ring.count &&
         ring.next_to_read < ring.next_to_take + static_cast<long long>(ring.slots.size());
}

void work(SegmentRing& ring, SegmentWorker& worker) {
  for (;;) {
    long long index;
    {
      std::unique_lock<std::mutex> lock(ring.mutex);
      ring.room.wait(lock, [&] { return ring.stopping || room_to_read(ring); });
      if (ring.stopping) return;
      index = ring.next_to_read++;
    }
    ring.read(ring.context, worker, index);
  }
}

// The file a segment's reader reads, in pieces through `source`, into `buffer`, laid out so that
// the pieces land where the file's offset and the buffer's address agree modulo 64 for reads
// from `aligned_at` plus whole 64-byte steps.
ByteStream segment_file(const SplitRead& split, long long aligned_at,
                        std::vector<unsigned char>& buffer, SegmentSource*& source) {
  auto own = std::make_unique<SegmentSource>(split);
  source = own.get();
  buffer.resize(segment_piece_bytes + 128);
  const auto address = reinterpret_cast<std::uintptr_t>(buffer.data());
  const auto lead = static_cast<std::size_t>(
      (static_cast<std::uintptr_t>(aligned_at % 64) - address % 64 + 64) % 64);
  return source_byte_stream(std::move(own), buffer.data() + lead, segment_piece_bytes);
}

}  // namespace

std::size_t SegmentSource::read(unsigned char* buffer, std::size_t size, long long at,
                                std::string& error) {
  if (at >= end_) return 0;
  const auto wanted =
      static_cast<std::size_t>(std::min<long long>(static_cast<long long>(size), end_ - at));
  const long long got = split_.read_at(split_.source, buffer, wanted, at, error);
  return got > 0 ? static_cast<std::size_t>(got) : 0;
}

SegmentRing::~SegmentRing() {
  {
    std::lock_guard<std::mutex> lock(mutex);
    stopping = true;
  }
  room.notify_all();
  for (std::thread& thread : threads) thread.join();
}

bool reads_ahead(const SplitRead& split) {
  return split.threads > 1 && split.read_at != nullptr;
}

void ready_ring(ContainerReader& reader, SegmentRing& ring, SegmentWalk& walk,
                const SplitRead& split) {
  ring.split = split;
  ring.slices = split.slices;
  reader.ring = &ring;
  reader.walk = &walk;
}

void start_ring(SegmentRing& ring, const ContainerReader& like, long long aligned_at,
                MakeSegmentReader make, ReadSegment read, void* context) {
  const int threads =
      std::clamp(ring.split.threads, 1, static_cast<int>(most_segments_in_flight / 2));
  for (int i = 0; i < threads; ++i) {
    ring.workers.push_back(std::make_unique<SegmentWorker>());
    SegmentWorker& worker = *ring.workers.back();
    worker.reader = make(like, segment_file(ring.split, aligned_at, worker.buffer, worker.source));
    // Its video goes to the segments' buffers: it is the source of no stream.
    std::vector<unsigned char>().swap(worker.reader->block);
  }
  // Two segments in flight a thread, the ring moving on only as the file's reader takes them;
  // their video, a segment's each, bounds the memory.
  ring.slots.resize(std::min(2 * static_cast<std::size_t>(threads), most_segments_in_flight));
  ring.read = read;
  ring.context = context;
  for (int i = 1; i < threads; ++i) {
    try {
      SegmentWorker& worker = *ring.workers[static_cast<std::size_t>(i)];
      ring.threads.emplace_back([&ring, &worker] { work(ring, worker); });
    } catch (const std::system_error&) {
      break;
    }
  }
}

Segment& wait_for_segment(SegmentRing& ring, long long index) {
  Segment& segment = segment_slot(ring, index);
  for (;;) {
    std::unique_lock<std::mutex> lock(ring.mutex);
    if (segment.ready) return segment;
    if (room_to_read(ring)) {
      const long long mine = ring.next_to_read++;
      lock.unlock();
      ring.read(ring.context, *ring.workers.front(), mine);
      continue;
    }
    ring.ready.wait(lock, [&] { return segment.ready; });
  }
}

void mark_ready(SegmentRing& ring, Segment& segment) {
  {
    std::lock_guard<std::mutex> lock(ring.mutex);
    segment.ready = true;
  }
  ring.ready.notify_one();
}

void release_segment(SegmentRing& ring) {
  long long free = 0;
  {
    std::lock_guard<std::mutex> lock(ring.mutex);
    segment_slot(ring, ring.next_to_take).ready = false;
    ++ring.next_to_take;
    free = ring.next_to_take + static_cast<long long>(ring.slots.size()) - ring.next_to_read;
  }
  // A thread woken reads while there is room: waking one for every few slots freed spares this
  // thread most of the wake-ups, and the ring still holds segments read ahead meanwhile.
  if (free % wake_every == 0) ring.room.notify_one();
}

void begin_segment_reader(const SegmentRing& ring, SegmentWorker& worker, Segment& segment,
                          std::size_t room) {
  ContainerReader& reader = *worker.reader;
  reader.notes = ContainerNotes{};
  reader.stamps.clear();
  reader.reset_stamps = false;
  if (segment.video.size() < room) segment.video.resize(room);
  reader.video = VideoBlock{};
  reader.video.started = true;
  reader.video.bytes = segment.video.data();
  reader.video.capacity = room;
  reader.video_at = 0;
  worker.source->cover(segment.end);
  segment.events.clear();
  segment.filter.slices = ring.slices.load(std::memory_order_relaxed);
  segment.events_reach = 2;
  segment.events_full = false;
}

void end_segment_reader(SegmentWorker& worker, Segment& segment) {
  ContainerReader& reader = *worker.reader;
  search_video(segment, reader.video.size, true);
  segment.stamps.swap(reader.stamps);
  segment.notes = std::move(reader.notes);
}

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
