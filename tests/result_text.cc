// Results as text, and the recording writer.
#include "tests/result_text.h"

#include "stream/header_facts.h"

std::vector<std::string> told;

namespace {

struct Recorder : FileObserver {
  void picture(const FileResult&, const PictureEvent& picture) override {
    told.push_back("picture " + std::to_string(picture.index) + " at " +
                   std::to_string(picture.offset) + " type " + std::to_string(picture.coding_type) +
                   " reference " + std::to_string(picture.temporal_reference));
  }
  void picture_bytes(const FileResult&, const PictureEvent& picture, long long bytes) override {
    told.push_back("bytes " + std::to_string(picture.index) + ": " + std::to_string(bytes));
  }
};

Recorder the_recorder;

}  // namespace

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
  TypeRunsCursor cursor;
  for (long long e = 0; e < stats.pattern_index; ++e) {
    text += static_cast<char>('0' + next_type(stats.gop_pattern, cursor));
  }
  text += " ratio " + std::to_string(result.figures.ratio) + " eof " +
          std::to_string(static_cast<int>(result.end)) + " error " + result.read_error;
  const HeaderFacts& facts = result.facts;
  text += " facts " + std::to_string(facts.mpeg) + " " + frame_rate_text(facts) + " " +
          std::to_string(bit_rate(facts)) + " " + std::to_string(facts.aspect_ratio_code) + " " +
          std::to_string(facts.sequence_headers) + " " + std::to_string(facts.gops) + " " +
          std::to_string(facts.closed_gops) + " " + std::to_string(facts.broken_links);
  return text;
}

std::string describe_notes(const FileResult& result) {
  std::string text;
  for (const Note& note : result.notes) {
    text += "\nnote " + note.kind + (note.severity == Severity::error ? " error " : " warning ") +
            std::to_string(note.picture) + " at " + std::to_string(note.offset) + ": " + note.text;
  }
  return text;
}
