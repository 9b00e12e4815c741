// A transport stream's file read ahead in segments by other threads, each segment's video,
// stamps and notes taken by the file's own reader in file order where the segment was read from
// the state that reader stands in; elsewhere that reader reads the file itself.
#pragma once

#include <memory>

#include "source/container.h"
#include "source/packet_checks.h"

struct TransportStream;
struct TransportSegments;

// The checked PIDs whose counters a segment's reader takes on trust: the video's, the PAT's, the
// chosen program's PMT's.
enum CheckedPid { checked_video, checked_pat, checked_pmt, checked_pid_count };

// What a segment's reader took on trust from its first packet of each checked PID: the counter
// before it. The segment holds only where the file's reader, reaching the segment, has the same.
struct SegmentEntry {
  int seen = 0;  // a bit for each CheckedPid met
  Continuity continuity[checked_pid_count];
};

// The segments of the reader's file, where its start asks for threads and the file is a large one
// read at offsets; null otherwise.
TransportSegments* transport_segments_for(TransportStream& ts, const ContainerStart& start);

// At the start of a step of the file's reader: where the reader stands at a segment read ahead
// whose state holds, or is already going through one, the step goes through it, its video
// handed on as the reader's own steps would have handed it on. Returns false where the reader
// reads on itself (up to the next segment's start, ts.stop_at), from where the step left it.
bool hand_on_segment(TransportStream& ts);

// In a step of the file's reader that goes on at the start of a segment (ts.stop_at): the
// segment takes over, as hand_on_segment does. Returns false where the reader reads on itself.
bool go_on_in_segment(TransportStream& ts);

// For lend_block: where the steps go through a segment that holds the whole block they fill
// from here, those steps counted and the block's first byte in the segment; else null.
const unsigned char* lend_segment_block(TransportStream& ts);

// In a segment's reader, before the checks of a packet on a PID: the first packet of each
// checked PID sets that PID's counter to the one just before its own, noted in ts.entry.
void guess_continuity(TransportStream& ts, const unsigned char* header, int pid);
