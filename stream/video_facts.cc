// Counting what each picture shows, and the figures of time, rate, fields and GOPs at the end.
#include "stream/video_facts.h"

#include <algorithm>
#include <cmath>

#include "scan/code_values.h"
#include "stream/display_time.h"
#include "stream/file_result.h"
#include "stream/note_watch.h"

namespace {

// The sequence in force, whole once its first picture comes (its extension before it), compared
// with the one before: a change counted and noted at `picture`, -1 where no picture followed it.
void judge_sequence(FileResult& result, NoteWatch& watch, long long picture) {
  VideoFacts& video = result.video;
  if (!video.have_sequence || video.sequence_judged) return;
  video.sequence_judged = true;
  if (video.have_last_sequence && !same_sequence(video.sequence, video.last_sequence)) {
    ++video.sequence_changes;
    note_sequence_change(result, watch, picture, video.sequence_offset, video.last_sequence,
                         video.sequence);
  }
  video.last_sequence = video.sequence;
  video.have_last_sequence = true;
}

void take_sequence_header(FileResult& result, NoteWatch& watch, const HeaderBytes& header) {
  VideoFacts& video = result.video;
  judge_sequence(result, watch, -1);
  video.sequence_judged = false;
  video.sequence_offset = header.start - 4;
  video.sequence = SequenceSignature{};
  read_sequence_header(header.bytes, header.have, video.sequence.header);
  video.have_sequence = true;
  video.frame_rate_code = video.sequence.header.frame_rate_code;
  video.field_ticks = field_ticks(video.frame_rate_code, 0, 0);
}

void take_sequence_extension(VideoFacts& video, const HeaderBytes& header) {
  SequenceExtensionFields fields;
  if (!read_sequence_extension(header.bytes, header.have, fields)) return;
  video.progressive_sequence = fields.progressive_sequence;
  video.low_delay = fields.low_delay;
  video.field_ticks =
      field_ticks(video.frame_rate_code, fields.frame_rate_extension_n, fields.frame_rate_extension_d);
  video.sequence.extension = fields;
}

void take_picture_coding(FileResult& result, const HeaderBytes& header) {
  VideoFacts& video = result.video;
  // Only the first picture coding extension after a picture header is its own; one cut short
  // by a later code is taken after that code, and may belong to a picture before.
  if (!video.picture_open || video.coded || header.start < result.last_picture.offset) return;
  if (!read_picture_coding(header.bytes, header.have, video.coding)) return;
  video.coded = true;
  PictureEvent& picture = result.last_picture;
  picture.structure = video.coding.structure;
  picture.top_field_first = video.coding.top_field_first;
  picture.repeat_first_field = video.coding.repeat_first_field;
  picture.progressive_frame = video.coding.progressive_frame;
}

// The repeat_first_field of the frame pictures held, in display order, each against the one
// shown before it.
void count_display_group(VideoFacts& video) {
  std::stable_sort(video.display_group.begin(), video.display_group.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& [reference, repeat] : video.display_group) {
    if (video.last_repeat >= 0) {
      ++video.repeat_pairs;
      if (repeat != video.last_repeat) ++video.repeat_changes;
    }
    video.last_repeat = repeat;
  }
  video.display_group.clear();
}

// The GOP that has ended: the writer told, and the first GOP's leading B pictures noted.
void end_gop(FileResult& result, NoteWatch& watch, const GopEvent& ended, FileObserver& writer) {
  VideoFacts& video = result.video;
  if (ended.index == 0) {
    note_leading_b(result, watch, ended, video.references.picture, video.gops.leading_b);
  }
  writer.gop(result, ended);
}

// Begins the GOP whose header came, with the next picture, ending the one before.
void begin_gop(FileResult& result, NoteWatch& watch, FileObserver& writer) {
  VideoFacts& video = result.video;
  if (!video.gops.pending) return;
  count_display_group(video);
  GopEvent ended;
  if (begin_pending_gop(video.gops, video.frames, ended)) end_gop(result, watch, ended, writer);
  if (watch.on) {
    begin_gop_references(result, watch, video.references, video.gops.current,
                         result.stream_stats.total_pictures);
  }
}

// The fields a picture shows: a field picture one, a frame picture two and one more with
// repeat_first_field, in a progressive sequence a frame period (two fields), twice that with
// repeat_first_field and three times with top_field_first too; a picture without a coding
// extension, as MPEG-1's, a frame period.
long long fields_shown(const VideoFacts& video) {
  const PictureCodingFields& coding = video.coding;
  if (!video.coded) return 2;
  if (coding.structure != frame_picture) return 1;
  if (video.picture_progressive_sequence != 0) {
    return 2 * (1 + coding.repeat_first_field + (coding.repeat_first_field & coding.top_field_first));
  }
  return 2 + coding.repeat_first_field;
}

// Counts the frame that the picture held makes or completes; returns the frames it adds.
long long count_frame(VideoFacts& video) {
  const PictureCodingFields& coding = video.coding;
  if (video.coded && coding.structure != frame_picture) {
    ++video.field_pictures;
    // The second of two consecutive fields of opposite parity completes the first's frame.
    if (video.open_field != 0 && video.open_field != coding.structure) {
      video.open_field = 0;
      return 0;
    }
    video.open_field = coding.structure;
    ++(coding.structure == top_field ? video.top_first : video.bottom_first);
    ++video.frames;
    return 1;
  }
  video.open_field = 0;
  ++video.frames;
  const bool progressive =
      !video.coded || video.picture_progressive_sequence != 0 || coding.progressive_frame != 0;
  if (!video.coded || coding.progressive_frame != 0) ++video.progressive_frames;
  if (!progressive) ++(coding.top_field_first != 0 ? video.top_first : video.bottom_first);
  if (!video.coded) return 1;
  if (coding.repeat_first_field != 0) ++video.repeated_fields;
  if (video.picture_progressive_sequence != 0) {
    ++video.progressive_sequence_frames;
    video.progressive_sequence_repeats += coding.repeat_first_field;
  } else {
    if (video.display_group.size() == most_display_group) count_display_group(video);
    video.display_group.emplace_back(video.temporal_reference, coding.repeat_first_field);
  }
  return 1;
}

// Counts the picture held, whose bytes end at `here`.
void end_picture(FileResult& result, NoteWatch& watch, long long here) {
  VideoFacts& video = result.video;
  if (!video.picture_open) return;
  video.picture_open = false;
  const int open_field = video.open_field;
  const long long frames = count_frame(video);
  // A field left open by a frame, or by a field of its own parity, has no second field.
  if (open_field != 0 && frames != 0) {
    note_unpaired_field(result, watch, video.open_field_picture, video.open_field_offset,
                        open_field);
  }
  if (video.open_field != 0 && frames != 0) {
    video.open_field_picture = result.last_picture.index;
    video.open_field_offset = result.last_picture.offset;
  }
  // A frame's temporal_reference, or a pair's, given by its first field.
  if (frames != 0 && watch.on) {
    count_reference(video.references, video.temporal_reference, video.low_delay != 0);
  }
  count_gop_picture(video.gops, video.coding_type, video.temporal_reference, video.display_index,
                    frames);
  if (video.picture_field_ticks == 0) {
    video.time_unknown = true;
    return;
  }
  // The picture starts once those before it in bitstream order have been shown.
  add_to_window(video.window, video.elapsed_ticks, here - result.stream_stats.last_pos);
  video.elapsed_ticks += fields_shown(video) * video.picture_field_ticks;
}

// True when the frame rate num/den is from 24000/1001 to 60 frames/s.
bool film_to_video_rate(const HeaderFacts& facts) {
  long long numerator = 0;
  long long denominator = 0;
  if (!frame_rate(facts, numerator, denominator)) return false;
  return numerator * 1001 >= 24000 * denominator && numerator <= 60 * denominator;
}

}  // namespace

void take_header_bytes(FileResult& result, NoteWatch& watch, const HeaderBytes& bytes,
                       long long end, FileObserver& writer) {
  const HeaderBytes header = header_before(bytes, end);
  take_header(result.facts, header);
  if (result.level == 1) return;
  VideoFacts& video = result.video;
  if (header.code == sequence_header_code) {
    take_sequence_header(result, watch, header);
    video.sequence_since_gop = true;
  } else if (header.code == group_start_code) {
    // A GOP header that no picture followed begins a GOP of its own.
    begin_gop(result, watch, writer);
    if (!video.sequence_since_gop) ++video.gops_without_sequence;
    video.sequence_since_gop = false;
    note_gop_header(video.gops, header.start - 4, header.bytes, header.have);
  } else if (header.code == extension_start_code && header.have >= 1) {
    const int id = extension_id(header.bytes[0]);
    if (id == sequence_extension_id) take_sequence_extension(video, header);
    if (id == picture_coding_extension_id) take_picture_coding(result, header);
  }
}

void end_picture_facts(FileResult& result, NoteWatch& watch, long long here, FileObserver& writer) {
  if (result.level == 1) return;
  end_picture(result, watch, here);
  begin_gop(result, watch, writer);
}

void begin_picture_facts(FileResult& result, NoteWatch& watch) {
  if (result.level == 1) return;
  VideoFacts& video = result.video;
  PictureEvent& picture = result.last_picture;
  judge_sequence(result, watch, picture.index);
  video.picture_open = true;
  video.coded = false;
  video.coding = PictureCodingFields{};
  video.coding_type = picture.coding_type;
  video.temporal_reference = picture.temporal_reference;
  video.picture_field_ticks = video.field_ticks;
  video.picture_progressive_sequence = video.progressive_sequence;
  const GopFacts& gops = video.gops;
  picture.structure = frame_picture;
  picture.top_field_first = 0;
  picture.repeat_first_field = 0;
  picture.progressive_frame = 1;
  picture.gop_index = gops.open ? gops.current.index : -1;
  video.display_index = gops.open && picture.temporal_reference >= 0
                            ? gops.frames_before + picture.temporal_reference
                            : -1;
  picture.display_index = video.display_index;
  picture.start_ticks = video.time_unknown || video.field_ticks == 0 ? -1 : video.elapsed_ticks;
}

void finish_video_facts(FileResult& result, NoteWatch& watch, long long end, FileObserver& writer) {
  VideoFacts& video = result.video;
  end_picture(result, watch, end);
  begin_gop(result, watch, writer);
  count_display_group(video);
  GopEvent ended;
  if (finish_gops(video.gops, end, ended)) end_gop(result, watch, ended, writer);
  if (watch.on) {
    finish_gop_references(result, watch, video.references, result.end == FileEnd::end_code);
  }
  if (video.open_field != 0) {
    note_unpaired_field(result, watch, video.open_field_picture, video.open_field_offset,
                        video.open_field);
  }
  judge_sequence(result, watch, -1);
  const bool timed = !video.time_unknown && (video.frames != 0 || video.field_ticks != 0);
  video.duration_ticks = timed ? video.elapsed_ticks : -1;
  if (video.duration_ticks > 0) {
    const long double bits = static_cast<long double>(end) * 8 * ticks_per_second;
    video.average_bit_rate = std::llround(bits / static_cast<long double>(video.duration_ticks));
  }
  if (video.duration_ticks >= ticks_per_second) video.peak_bit_rate = window_peak(video.window) * 8;
  if (video.frames != 0) {
    video.field_order = video.top_first == 0 && video.bottom_first == 0 ? FieldOrder::progressive
                        : video.bottom_first == 0                      ? FieldOrder::top_first
                        : video.top_first == 0                         ? FieldOrder::bottom_first
                                                                       : FieldOrder::mixed;
  }
  // 2:3 pulldown: in an interlaced sequence repeat_first_field alternates frame by frame in
  // display order; in a progressive one it is set on (nearly) every frame.
  const bool alternating = video.repeat_pairs != 0 && video.repeat_changes * 10 >= video.repeat_pairs * 9;
  const bool repeating = video.progressive_sequence_frames != 0 &&
                         video.progressive_sequence_repeats * 10 >=
                             video.progressive_sequence_frames * 9 &&
                         film_to_video_rate(result.facts);
  video.pulldown = alternating || repeating;
}

const char* field_order_name(FieldOrder order) {
  switch (order) {
    case FieldOrder::progressive:
      return "progressive";
    case FieldOrder::top_first:
      return "tt";
    case FieldOrder::bottom_first:
      return "bb";
    case FieldOrder::mixed:
      return "mixed";
    default:
      return "";
  }
}
