// The notes the pictures and GOPs give as the whole file's facts count them: temporal references
// that are not 0 to n-1 once each, unpaired fields, changes of sequence, broken links and the
// leading B pictures of an open first GOP.
#pragma once

#include <bitset>
#include <cstddef>
#include <string>

#include "stream/gop_facts.h"
#include "stream/header_fields.h"

struct FileResult;
struct NoteWatch;

// temporal_reference has 10 bits: a GOP of more frames than this wraps them, and is not checked.
constexpr std::size_t most_gop_references = 1024;

// The temporal references of the frames of the GOP being read: all the memory the check takes.
struct GopReferences {
  bool open = false;       // a GOP has begun: its frames' references are gathered
  bool checked = true;     // no low_delay sequence, no header cut short, not too many frames
  long long picture = -1;  // the GOP's first picture
  long long offset = 0;    // where its 00 00 01 B8 starts
  long long frames = 0;
  int highest = -1;  // the highest reference seen
  int distinct = 0;  // the different references seen
  std::bitset<most_gop_references> seen;
  std::bitset<most_gop_references> repeated;
};

// A GOP whose header starts at `offset` begins with picture `picture`: the one before is
// judged (temporal_reference), and the new one noted where it sets broken_link.
void begin_gop_references(FileResult& result, NoteWatch& watch, GopReferences& references,
                          const GopEvent& gop, long long picture);

// A frame of the open GOP, or the first field of a pair: its temporal_reference (-1 where its
// header was cut short); `low_delay` when its sequence sets low_delay, where gaps are legal.
inline void count_reference(GopReferences& references, int temporal_reference, bool low_delay) {
  if (!references.open) return;
  // Gaps are legal in a low_delay sequence; a header cut short says no reference; past 1,024
  // frames the references wrap.
  if (low_delay || temporal_reference < 0 ||
      ++references.frames > static_cast<long long>(most_gop_references)) {
    references.checked = false;
    return;
  }
  // Ten bits: within the bitsets.
  const std::size_t at = static_cast<std::size_t>(temporal_reference);
  if (references.seen[at]) {
    references.repeated[at] = true;
  } else {
    references.seen[at] = true;
    ++references.distinct;
  }
  if (temporal_reference > references.highest) references.highest = temporal_reference;
}

// The GOP being read ends with the scan: judged where the stream ended at its end code (a stream
// that ends before it is cut, which the notes of its end say).
void finish_gop_references(FileResult& result, NoteWatch& watch, GopReferences& references,
                           bool end_code);

// The first GOP has ended with `leading_b` B pictures shown before its first I picture: noted
// when there are any.
void note_leading_b(FileResult& result, NoteWatch& watch, const GopEvent& first, long long picture,
                    long long leading_b);

// A field picture (`structure` 1 top, 2 bottom) that no second field followed.
void note_unpaired_field(FileResult& result, NoteWatch& watch, long long picture, long long offset,
                         int structure);

// What a sequence header and its sequence extension say that a later one may change: size,
// aspect ratio, frame rate and bit rate.
struct SequenceSignature {
  SequenceHeaderFields header;
  SequenceExtensionFields extension;  // all 0 without one
};

// True when the two say the same of size, aspect ratio, frame rate and bit rate.
bool same_sequence(const SequenceSignature& a, const SequenceSignature& b);

// The sequence in force changed from `before` to `after` at the header at `offset`, which picture
// `picture` follows (-1 where none does); the text says what changed.
void note_sequence_change(FileResult& result, NoteWatch& watch, long long picture, long long offset,
                          const SequenceSignature& before, const SequenceSignature& after);
