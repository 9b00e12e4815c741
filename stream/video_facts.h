// What a stream's pictures show over the whole file: frames and fields, the displayed time, the
// measured bit rates, the field order, 2:3 pulldown, the GOPs and the changes of sequence.
#pragma once

#include <utility>
#include <vector>

#include "stream/gop_facts.h"
#include "stream/header_facts.h"
#include "stream/header_fields.h"
#include "stream/peak_window.h"
#include "stream/picture_notes.h"

struct FileResult;
struct FileObserver;
struct NoteWatch;

// Which field the interlaced frames of a stream show first.
enum class FieldOrder { unknown, progressive, top_first, bottom_first, mixed };

// How the model of the decoder's buffer fills it: at the rates the pictures' vbv_delay values
// set, or at the header's rate while it is not full (vbv_delay 0xFFFF); none where the rate, the
// buffer size or the times of the pictures are unknown, or MPEG-1 marks its rate variable.
enum class BufferMode { unknown, none, constant, variable };

// The most frame pictures of one GOP held for its display order: temporal_reference has 10 bits.
constexpr std::size_t most_display_group = 1024;

// The whole file's facts, counted picture by picture as the accounting meets them (levels 2 and
// 3); the figures at the end are worked out once the scan has ended.
struct VideoFacts {
  // The sequence in force.
  int frame_rate_code = -1;
  long long field_ticks = 0;  // 0 where the frame rate is unknown
  int progressive_sequence = 1;
  bool have_sequence = false;
  SequenceSignature sequence;
  int low_delay = 0;
  bool have_last_sequence = false;
  SequenceSignature last_sequence;
  long long sequence_changes = 0;
  bool sequence_judged = true;  // the sequence in force has been compared with the one before
  long long sequence_offset = 0;  // where the header of the sequence in force starts

  // The picture being counted, until the next picture or the end of the scan.
  bool picture_open = false;
  bool coded = false;  // its picture coding extension has been read
  PictureCodingFields coding;
  int coding_type = 0;
  int temporal_reference = -1;
  long long display_index = -1;
  long long picture_field_ticks = 0;
  int picture_progressive_sequence = 1;

  // Counts.
  long long frames = 0;
  long long field_pictures = 0;
  long long progressive_frames = 0;
  long long repeated_fields = 0;
  int open_field = 0;  // the structure of a field picture still waiting for its partner, or 0
  long long open_field_picture = -1;  // that field picture, and where it starts
  long long open_field_offset = 0;
  long long top_first = 0;  // interlaced frames that show the top field first
  long long bottom_first = 0;
  long long elapsed_ticks = 0;  // the pictures counted, shown one after another
  bool time_unknown = false;    // a picture came without a known frame rate
  PeakWindow window;

  // 2:3 pulldown: repeat_first_field of the frame pictures of interlaced sequences in display
  // order, a GOP at a time; and that of the frames of progressive sequences.
  std::vector<std::pair<int, int>> display_group;  // temporal_reference, repeat_first_field
  int last_repeat = -1;
  long long repeat_pairs = 0;
  long long repeat_changes = 0;
  long long progressive_sequence_frames = 0;
  long long progressive_sequence_repeats = 0;

  GopFacts gops;
  GopReferences references;  // the temporal references of the GOP being read
  bool sequence_since_gop = false;  // a sequence header came since the last GOP header
  long long gops_without_sequence = 0;  // GOP headers that no sequence header came before

  // Worked out when the scan has ended; -1 where unknown.
  long long duration_ticks = -1;
  long long average_bit_rate = -1;
  long long peak_bit_rate = -1;
  FieldOrder field_order = FieldOrder::unknown;
  bool pulldown = false;
  BufferMode buffer_mode = BufferMode::unknown;
  long long buffer_lowest = -1;  // bits just after a picture leaves the buffer, the fewest
  long long buffer_highest = -1;  // bits just before, the most
};

// Takes a header's bytes as far as they lie before `end`: the first sequence header's facts, and
// at levels 2 and 3 the sequence in force, a picture's coding extension and the GOP headers; the
// writer is told of each GOP as it ends, and the notes of sequences and GOPs go to `watch`.
void take_header_bytes(FileResult& result, NoteWatch& watch, const HeaderBytes& header,
                       long long end, FileObserver& writer);

// Before a picture start code whose code ends at `here`: counts the picture before it, whose
// bytes end there, and begins a GOP whose header came since.
void end_picture_facts(FileResult& result, NoteWatch& watch, long long here, FileObserver& writer);

// After count_picture has counted a picture: notes it, its GOP, display_index and start, and
// compares the sequence it is the first picture of with the one before.
void begin_picture_facts(FileResult& result, NoteWatch& watch);

// Once the scan has ended at `end`: counts the last picture, ends the last GOP and works out
// the figures.
void finish_video_facts(FileResult& result, NoteWatch& watch, long long end, FileObserver& writer);

// The names JSON and CSV give a field order: "progressive", "tt", "bb", "mixed"; empty when
// unknown.
const char* field_order_name(FieldOrder order);
