// Results as text, and the recording writer.
#include "tests/result_text.h"

#include <gtest/gtest.h>

#include "stream/analyze_file.h"
#include "stream/header_facts.h"
#include "stream/start_codes.h"

// Turns what an analysis yields into plain text, so that a test can compare two runs of a stream
// as strings. The recorder appends a line to `told` for each event it is handed while a run goes
// on; describe_result and describe_notes write out the finished result. `told` is shared and
// nothing here empties it, so a test has to clear it before each run it wants to record.
std::vector<std::string> told;

namespace {

// The callbacks append to `told` without a lock, so they must not run on two threads at once. The
// order of the lines is the order of the calls, which makes a change in event order show up as a
// difference.
struct Recorder : FileObserver {
  void picture(const FileResult&, const PictureEvent& picture) override {
    told.push_back("picture " + std::to_string(picture.index) + " at " +
                   std::to_string(picture.offset) + " type " + std::to_string(picture.coding_type) +
                   " reference " + std::to_string(picture.temporal_reference));
  }
  // The three flags are written with no space between them: "flags 101" is top field first, no
  // repeated field, progressive frame.
  void picture_bytes(const FileResult&, const PictureEvent& picture, long long bytes) override {
    told.push_back("bytes " + std::to_string(picture.index) + ": " + std::to_string(bytes) +
                   " structure " + std::to_string(picture.structure) + " flags " +
                   std::to_string(picture.top_field_first) +
                   std::to_string(picture.repeat_first_field) +
                   std::to_string(picture.progressive_frame) + " gop " +
                   std::to_string(picture.gop_index) + " display " +
                   std::to_string(picture.display_index) + " start " +
                   std::to_string(picture.start_ticks));
  }
  void gop(const FileResult&, const GopEvent& gop) override {
    told.push_back("gop " + std::to_string(gop.index) + " at " + std::to_string(gop.offset) +
                   " frames " + std::to_string(gop.frames) + " pictures " +
                   std::to_string(gop.pictures) + " bytes " + std::to_string(gop.bytes) +
                   " closed " + std::to_string(gop.header.closed) + " time " +
                   std::to_string(gop.header.seconds) + ":" + std::to_string(gop.header.pictures));
  }
};

Recorder the_recorder;

}  // namespace

// Tests reach the recorder only as a FileObserver; the object itself stays local to this file.
FileObserver& recorder = the_recorder;

std::string describe_result(const FileResult& result) {
  const StreamStats& stats = result.stream_stats;
  std::string text = std::to_string(result.width) + "x" + std::to_string(result.height);
  for (const TypeStats& type : stats.type_stats) {
    text += " " + std::to_string(type.pictures) + "/" + std::to_string(type.bytes);
  }
  text += " total " + std::to_string(stats.total_pictures) + " d " +
          std::to_string(result.d_pictures) + " other " + std::to_string(result.other_pictures) +
          " bytes " + std::to_string(result.file_bytes) + " recurs " +
          std::to_string(stats.pattern_recurs) + " index " + std::to_string(stats.pattern_index) +
          " pattern ";
  // The pattern is stored as runs of types, and the cursor carries the place from one next_type
  // call to the next. It has to start fresh here and the calls have to be made in order. Each type
  // becomes one digit, so the types 1, 3, 3, 2 read "1332"; an index of 0 leaves the pattern
  // empty.
  TypeRunsCursor cursor;
  for (long long e = 0; e < stats.pattern_index; ++e) {
    text += static_cast<char>('0' + next_type(stats.gop_pattern, cursor));
  }
  // The end is written as the number of its enumerator, and an empty read error leaves nothing
  // between "error " and " facts".
  text += " ratio " + std::to_string(result.figures.ratio) + " eof " +
          std::to_string(static_cast<int>(result.end)) + " error " + result.read_error;
  const HeaderFacts& facts = result.facts;
  text += " facts " + std::to_string(facts.mpeg) + " " + frame_rate_text(facts) + " " +
          std::to_string(bit_rate(facts)) + " " + std::to_string(facts.aspect_ratio_code) + " " +
          std::to_string(facts.sequence_headers) + " " + std::to_string(facts.gops) + " " +
          std::to_string(facts.closed_gops) + " " + std::to_string(facts.broken_links) + " " +
          profile_level_text(facts) + " " + std::to_string(vbv_buffer_size(facts)) + " " +
          std::to_string(display_aspect_thousandths(result.width, result.height, facts));
  const VideoFacts& video = result.video;
  const GopFacts& gops = video.gops;
  text += " video " + std::to_string(video.frames) + " " + std::to_string(video.field_pictures) +
          " " + std::to_string(video.progressive_frames) + " " +
          std::to_string(video.repeated_fields) + " " + field_order_name(video.field_order) +
          " pulldown " + std::to_string(video.pulldown) + " time " +
          std::to_string(video.duration_ticks) + " rates " +
          std::to_string(video.average_bit_rate) + " " + std::to_string(video.peak_bit_rate) +
          " gop " + std::to_string(gops.min_frames) + " " + std::to_string(gops.max_frames) + " " +
          std::to_string(gops.n) + " " + std::to_string(gops.m) + " " +
          std::to_string(gops.first_closed) + " " + std::to_string(gops.leading_b) + " changes " +
          std::to_string(video.sequence_changes);
  return text;
}

// Each note brings its own leading line end, so a result without notes gives an empty string and
// the text can be put straight after that of describe_result.
std::string describe_notes(const FileResult& result) {
  std::string text;
  for (const Note& note : result.notes) {
    text += "\nnote " + note.kind + (note.severity == Severity::error ? " error " : " warning ") +
            std::to_string(note.picture) + " at " + std::to_string(note.offset) + ": " + note.text;
  }
  return text;
}

std::string notes_of_scan(const Bytes& input, std::size_t block, const ScanPlan& plan) {
  ByteStream stream = memory_byte_stream(input.data(), input.size(), block);
  // analyze_file is handed the stream just after the first start code, so the prefix and the
  // code's value are consumed here first. The expectation records a failure but does not stop the
  // scan.
  skip_to_prefix(stream);
  EXPECT_EQ(read_byte(stream), sequence_header_code);
  FileResult result;
  // A plain base observer, so this scan adds nothing to `told`.
  FileObserver unwatched;
  analyze_file(result, stream, unwatched, plan);
  return describe_notes(result);
}
