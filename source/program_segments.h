// A system or program stream's file read ahead in segments by other threads, each beginning at a
// pack, each segment's video, stamps and notes taken by the file's own reader in file order where
// that reader stands between packets at the segment's first pack; elsewhere that reader reads the
// file itself.
#pragma once

#include "source/container.h"

struct ProgramStream;
struct ProgramSegments;

// The segments of the reader's file, where its start asks for threads and the file is a large one
// read at offsets; null otherwise.
ProgramSegments* program_segments_for(ProgramStream& ps, const ContainerStart& start);

// At the start of a step of the file's reader: where the reader stands at a segment read ahead
// that holds, or is already going through one, the step is one of the segment's, its video
// handed on as the reader's own step would have handed it on. Returns false where the reader
// steps on itself, from where it stands.
bool hand_on_pack_segment(ProgramStream& ps);

// For lend_block: where the steps go through a segment that holds the whole block they fill
// from here, those steps counted and the block's first byte in the segment; else null.
const unsigned char* lend_pack_segment_block(ProgramStream& ps);
