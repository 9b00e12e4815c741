// The file's reader going through segments read ahead, in file order: where its steps stand in
// the file, the video handed on from the segments with the code events found there, and the
// segments' stamps and notes taken after its own.
#pragma once

#include <cstddef>
#include <vector>

#include "source/container.h"
#include "source/segment_ring.h"

// While the reader's steps go through a segment read ahead: where they stand in the file, and
// the file's block that the reader's own reading would stand in there, none of which it reads;
// the code events of the video block being filled.
struct SegmentWalk {
  bool taking = false;
  bool lending = false;  // the steps count the video, which the stream reads where it lies
  long long at = 0;
  long long block_start = 0;
  long long block_end = 0;
  // The code events of the video block being filled (its fill), at stream positions, while all
  // of its bytes so far came out of segments whose events reach them.
  std::vector<CodeEvent> listed;
  long long listed_fill = -1;
  bool listing = false;
  std::size_t listed_bytes = 0;
};

// The reader takes the segment's stamps after its own, at the video's next byte.
void take_segment_stamps(ContainerReader& reader, const Segment& segment);

// The reader takes the segment's notes after its own, each kind counted on from the reader's own
// count.
void take_segment_notes(ContainerReader& reader, const Segment& segment);

// Begins the steps through segments at `at`, in the file's block the reader stands in.
void begin_walk(SegmentWalk& walk, const ByteStream& file, long long at);

// Hands on the segment's video [before, after) into the reader's block as its steps would have,
// with its code events listed; while lending, the block is where the video lies, not copied.
void hand_on_video(ContainerReader& reader, SegmentWalk& walk, const Segment& segment,
                   long long before, long long after);

// The reader reads the file itself again, from where the steps stand: the file's block they
// stand in is read, as its own reading would have read it.
void read_file_on(ContainerReader& reader, SegmentWalk& walk);

// For block_events: where every byte of the block last handed on came out of segments read
// ahead whose video was searched on their threads, true with the block's events.
bool walk_block_events(const ContainerReader& reader, const SegmentWalk& walk,
                       const CodeEvent*& first, const CodeEvent*& last);
