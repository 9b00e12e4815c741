// The segments of a container's file read ahead by threads: the ring they are read into, the
// threads that read them, the file each segment's reader reads, and the search of their video.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "source/byte_source.h"
#include "source/container.h"
#include "stream/code_scan.h"

struct SegmentWalk;

// About 1 MiB a segment, read in pieces that stay in the processor's cache.
constexpr long long default_segment_bytes = 1LL << 20;
constexpr std::size_t segment_piece_bytes = std::size_t{128} << 10;
// The most segments read ahead at once, whatever the threads.
constexpr std::size_t most_segments_in_flight = 16;

// One segment in flight: read by one of the threads, then taken by the file's reader.
struct Segment {
  long long start = 0;
  long long end = 0;
  std::vector<unsigned char> video;
  std::vector<TimeStamp> stamps;  // at offsets in the segment's video
  // The code events of its video, at offsets in it, for each prefix whose 0x01 lies before
  // events_reach from the video's third byte on.
  std::vector<CodeEvent> events;
  CodeFilter filter;  // the codes the video was searched for
  long long events_reach = 0;
  bool events_full = false;  // as many as it keeps: the search is not taken up again
  ContainerNotes notes;
  bool usable = false;  // read whole, its reader's state at its end one the file's reader takes
  bool ready = false;
};

// Reads [at, end) of the file for a segment's reader; nothing past the segment's end.
class SegmentSource final : public ByteSource {
 public:
  explicit SegmentSource(const SplitRead& split) : split_(split) {}
  void cover(long long end) { end_ = end; }
  std::size_t read(unsigned char* buffer, std::size_t size, long long at,
                   std::string& error) override;

 private:
  SplitRead split_;
  long long end_ = 0;
};

// The reader of one thread, the buffer its pieces are read into, and bytes for a search of its
// own.
struct SegmentWorker {
  std::unique_ptr<ContainerReader> reader;
  SegmentSource* source = nullptr;
  std::vector<unsigned char> buffer;
  std::vector<unsigned char> search;
};

// A reader of the kind of the file's reader `like`, reading `file`, for a segment's worker.
using MakeSegmentReader = std::unique_ptr<ContainerReader> (*)(const ContainerReader& like,
                                                               ByteStream&& file);
// Reads the segment `index` into its slot with the worker's reader, then marks it ready.
using ReadSegment = void (*)(void* context, SegmentWorker& worker, long long index);

// The segments in flight and the threads that read them, one slot of the ring for each segment,
// handed out in file order and taken by the file's reader in file order.
struct SegmentRing {
  SplitRead split;
  // A segment's video is searched for slice codes too until the scan yields none: as it stands
  // when the segment begins.
  std::atomic<bool> slices{false};
  long long count = 0;  // segments in all; none once the reader reads on alone
  std::vector<Segment> slots;
  std::mutex mutex;
  std::condition_variable room;   // the threads wait here for a slot to read a segment into
  std::condition_variable ready;  // the file's reader waits here for its next segment
  long long next_to_read = 0;
  long long next_to_take = 0;
  bool stopping = false;
  std::vector<std::thread> threads;
  std::vector<std::unique_ptr<SegmentWorker>> workers;  // the first the file reader's thread's
  ReadSegment read = nullptr;
  void* context = nullptr;

  ~SegmentRing();
};

// Where the segment `index` is held: its slot, and the same place among most_segments_in_flight
// of a kind's own for what else its reader keeps.
inline std::size_t slot_of(const SegmentRing& ring, long long index) {
  return static_cast<std::size_t>(index) % ring.slots.size();
}
inline Segment& segment_slot(SegmentRing& ring, long long index) {
  return ring.slots[slot_of(ring, index)];
}

// True when the split asks for the file to be read ahead by threads.
bool reads_ahead(const SplitRead& split);

// Makes the reader's file to be read ahead as `split` says, through the ring and the walk.
void ready_ring(ContainerReader& reader, SegmentRing& ring, SegmentWalk& walk,
                const SplitRead& split);

// A kind's segments (a record with its `ring` and `walk`) for the reader's file, where `split`
// asks for threads; else null.
template <typename Segments>
Segments* segments_for(ContainerReader& reader, const SplitRead& split) {
  if (!reads_ahead(split)) return nullptr;
  auto segments = std::make_unique<Segments>();
  ready_ring(reader, segments->ring, segments->walk, split);
  return segments.release();
}

// Starts the ring of the file's reader `like` once it has its count: a worker for each thread
// that reads (up to 8, the reader's own among them), their readers made by `make`, whose pieces
// land where the file's offset and the buffer's address agree modulo 64 for reads from
// `aligned_at` on in whole 64-byte steps; two slots a thread; the threads but the reader's own
// started, a thread the system will not start one fewer.
void start_ring(SegmentRing& ring, const ContainerReader& like, long long aligned_at,
                MakeSegmentReader make, ReadSegment read, void* context);

// Waits for the segment `index`, reading one more meanwhile where there is room.
Segment& wait_for_segment(SegmentRing& ring, long long index);

// Marks a segment read, for the file's reader.
void mark_ready(SegmentRing& ring, Segment& segment);

// Frees the slot of the segment taken last.
void release_segment(SegmentRing& ring);

// Sets the worker's reader to begin the segment: no notes or stamps yet, its video started and
// passed on as it comes into the segment's own buffer of `room` bytes, its file read no further
// than the segment's end; the search of the video begun, slice codes as the ring asks for them.
void begin_segment_reader(const SegmentRing& ring, SegmentWorker& worker, Segment& segment,
                          std::size_t room);

// The segment read by the worker's reader: the rest of its video searched, its stamps and notes
// kept in the segment.
void end_segment_reader(SegmentWorker& worker, Segment& segment);

// Searches the segment's video of `size` bytes so far on from events_reach: up to where a code's
// header bytes are all there, or with `whole` to its end. Once its events are as many as it
// keeps, they reach no further.
void search_video(Segment& segment, std::size_t size, bool whole);
