// JSON Lines: one object per file, in argument order, and the summary of the table.
#include <cstdio>
#include <deque>
#include <string>

#include "report/error_lines.h"
#include "report/escape.h"
#include "report/output.h"
#include "report/script_report.h"
#include "source/container.h"
#include "stream/buffer_model.h"
#include "summary/summary.h"

namespace {

// An object's members, written in order: "key": value, separated by ", ".
struct JsonObject {
  std::string text = "{";
  bool empty = true;
  void add(const char* key, const std::string& value) {
    if (!empty) text += ", ";
    empty = false;
    text += '"';
    text += key;
    text += "\": ";
    text += value;
  }
  void add(const char* key, long long value) { add(key, std::to_string(value)); }
  void add_flag(const char* key, bool value) { add(key, std::string(value ? "true" : "false")); }
  std::string close() { return text + "}"; }
};

std::string null_or(bool known, long long value) {
  return known ? std::to_string(value) : "null";
}

// A text as a JSON string, or null where it is empty.
std::string string_or_null(const std::string& text) {
  return text.empty() ? "null" : json_string(text);
}

// A number already written as text, or null where it is empty.
std::string number_or_null(const std::string& text) {
  return text.empty() ? "null" : text;
}

// The buffer model's mode and the fewest and most bits it held: {"mode": "constant", "lowest":
// 20000, "highest": 1800000}, all null where it was not run.
std::string vbv_text(const VideoFacts& video) {
  const bool run = video.buffer_lowest >= 0;
  return "{\"mode\": " + string_or_null(run ? buffer_mode_name(video.buffer_mode) : "") +
         ", \"lowest\": " + null_or(run, video.buffer_lowest) +
         ", \"highest\": " + null_or(run, video.buffer_highest) + "}";
}

// The GOPs' lengths in frames, and what they have in common; null without a GOP header.
std::string gop_text(const GopFacts& gops) {
  if (gops.count == 0) return "null";
  JsonObject gop;
  gop.add("min", gops.min_frames);
  gop.add("max", gops.max_frames);
  gop.add("n", null_or(gops.n >= 0, gops.n));
  gop.add("m", null_or(gops.m >= 0, gops.m));
  gop.add_flag("first_closed", gops.first_closed);
  gop.add("leading_b", gops.leading_b);
  return gop.close();
}

void add_facts(JsonObject& object, const FileResult& result, bool counts) {
  const HeaderFacts& facts = result.facts;
  const long long bits = bit_rate(facts);
  const long long buffer = vbv_buffer_size(facts);
  object.add("mpeg", facts.mpeg);
  object.add("frame_rate", string_or_null(frame_rate_text(facts)));
  object.add("bit_rate", null_or(bits >= 0, bits));
  object.add("aspect_ratio_code", null_or(facts.aspect_ratio_code >= 0, facts.aspect_ratio_code));
  object.add("profile_level", string_or_null(profile_level_text(facts)));
  object.add("chroma_format", string_or_null(chroma_format_text(facts)));
  object.add("display_aspect_ratio", number_or_null(thousandths_text(display_aspect_thousandths(
                                         result.width, result.height, facts))));
  object.add("vbv_buffer_size", null_or(buffer >= 0, buffer));
  if (!counts) return;
  const VideoFacts& video = result.video;
  object.add("sequence_headers", facts.sequence_headers);
  object.add("gops", facts.gops);
  object.add("closed_gops", facts.closed_gops);
  object.add("broken_links", facts.broken_links);
  object.add("duration", number_or_null(duration_text(result)));
  object.add("coded_width", coded_width(result.width, facts));
  object.add("coded_height", coded_height(result.height, facts));
  object.add("frames", video.frames);
  object.add("field_pictures", video.field_pictures);
  object.add("progressive_frames", video.progressive_frames);
  object.add("repeated_fields", video.repeated_fields);
  object.add("field_order", string_or_null(field_order_name(video.field_order)));
  object.add("pulldown", video.pulldown ? json_string("2:3") : "null");
  object.add("average_bit_rate", null_or(video.average_bit_rate >= 0, video.average_bit_rate));
  object.add("peak_bit_rate", null_or(video.peak_bit_rate >= 0, video.peak_bit_rate));
  object.add("gop", gop_text(video.gops));
  object.add("sequence_changes", video.sequence_changes);
  object.add("vbv", vbv_text(video));
  if (!result.profile.empty()) {
    object.add("delivery_profile", "{\"name\": " + json_string(result.profile) +
                                       ", \"pass\": " + (result.profile_pass ? "true" : "false") +
                                       "}");
  }
}

// With --demux: what held the video, and the bytes of the file read.
void add_container(JsonObject& object, const FileResult& result) {
  if (!result.container.has_value()) return;
  object.add("container", json_string(container_name(*result.container)));
  object.add("container_bytes", result.container_bytes);
  if (result.program >= 0) object.add("program", result.program);
}

// The notes of a file: an object each, in the order found.
void add_notes(JsonObject& object, const FileResult& result) {
  std::string list = "[";
  for (const Note& note : result.notes) {
    JsonObject item;
    item.add("kind", json_string(note.kind));
    item.add("severity", json_string(severity_name(note.severity)));
    item.add("picture", note.picture);
    item.add("offset", note.offset);
    item.add("text", json_string(note.text));
    if (list.size() > 1) list += ", ";
    list += item.close();
  }
  object.add("notes", list + "]");
}

// Writes the letters held and empties the sequence, a piece at a time: no copy of them all is
// made, and what is written is given back on the way.
void write_sequence(Sink& sink, std::deque<char>& sequence) {
  char piece[1 << 14];
  while (!sequence.empty()) {
    int held = 0;
    for (; held < static_cast<int>(sizeof piece) && !sequence.empty(); ++held) {
      piece[held] = sequence.front();
      sequence.pop_front();
    }
    report_printf(sink, "%.*s", held, piece);
  }
  sequence.shrink_to_fit();
}

// The object of an analysed file, with the letters of its pictures, which it empties; with
// `check`, its notes judge it.
void write_object(Sink& sink, const FileResult& result, std::deque<char>& sequence, bool check) {
  if (result.level != 1) record_result(sink, result);
  const StreamStats& stats = result.stream_stats;
  const FileFigures& figures = result.figures;
  JsonObject object;
  object.add("file", json_string(result.file));
  object.add("name", json_string(result.name));
  object.add("level", result.level);
  if (result.level != 1) object.add("bytes", result.file_bytes);
  object.add("width", result.width);
  object.add("height", result.height);
  if (result.level == 1) {
    object.add("types", json_string(types_present(result)));
    object.add_flag("premature_end", result.end == FileEnd::premature_end);
    add_facts(object, result, false);
    add_container(object, result);
    add_notes(object, result);
    report_printf(sink, "%s\n", object.close().c_str());
    write_error_lines(sink, result, check);
    judge_notes(sink, result, check);
    return;
  }
  JsonObject pictures;
  JsonObject bytes;
  JsonObject compression;
  for (int t = 0; t < 3; ++t) {
    const char key[2] = {type_letters[t + 1], '\0'};
    pictures.add(key, stats.type_stats[t].pictures);
    bytes.add(key, stats.type_stats[t].bytes);
    compression.add(key, null_or(stats.type_stats[t].pictures != 0, figures.type_ratio[t]));
  }
  pictures.add("D", result.d_pictures);
  pictures.add("other", result.other_pictures);
  pictures.add("total", stats.total_pictures);
  compression.add("overall", figures.ratio);
  object.add("pictures", pictures.close());
  object.add("picture_bytes", bytes.close());
  object.add("compression", compression.close());
  object.add("raw_bytes", figures.raw_bytes);
  // The letters go out from where they are held, between the quotes of "sequence", and the
  // members after them follow: letters need no escaping.
  object.add("sequence", "\"");
  report_printf(sink, "%s", object.text.c_str());
  write_sequence(sink, sequence);
  object.text = "\"";
  const std::string pattern = script_pattern(stats);
  object.add("pattern", pattern.empty() ? "null" : json_string(pattern));
  object.add_flag("premature_end", result.end == FileEnd::premature_end);
  object.add("read_error", result.read_error.empty() ? "null" : json_string(result.read_error));
  object.add_flag("end_code", result.end == FileEnd::end_code);
  add_facts(object, result, true);
  add_container(object, result);
  add_notes(object, result);
  report_printf(sink, "%s\n", object.close().c_str());
  write_error_lines(sink, result, check);
  judge_notes(sink, result, check);
}

void write_failure(Sink& sink, const FileResult& result) {
  JsonObject object;
  object.add("file", json_string(result.file));
  object.add("error", json_string(failure_text(result.end)));
  report_printf(sink, "%s\n", object.close().c_str());
  write_error_lines(sink, result);
}

// The summary of the text report's table: its totals and its order.
void write_summary(Sink& sink) {
  SummaryTable& table = sink.output.summary;
  if (record_count(table) < 2) return;
  const SummaryTotals totals = order_summary(table);
  std::string order = "[";
  for (const FileRecord& row : table.file_records) {
    if (order.size() > 1) order += ", ";
    order += json_string(row.file);
  }
  JsonObject summary;
  summary.add("files", record_count(table));
  summary.add("bytes", totals.file_bytes);
  summary.add("raw_bytes", totals.raw_bytes);
  summary.add("compression", totals.ratio);
  summary.add("order", order + "]");
  JsonObject object;
  object.add("summary", summary.close());
  report_printf(sink, "%s\n", object.close().c_str());
}

// The object of one file.
struct JsonFileWriter : FileWriter {
  JsonFileWriter(Sink where, bool judged) : FileWriter(where), check(judged) {}
  bool check;  // --check: the notes judge the file
  // The letters of the file, one a picture: a deque, which grows without copying what it holds,
  // and gives it back as it is written.
  std::deque<char> sequence;

  void picture(const FileResult&, const PictureEvent& event) override {
    sequence.push_back(script_letter(event.coding_type));
  }
  void end_file(const FileResult& result) override {
    write_object(sink, result, sequence, check);
  }
  void failed_file(const FileResult& result) override { write_failure(sink, result); }
};

struct JsonWriter : ReportWriter {
  JsonWriter(Output& run_output, bool judged) : ReportWriter(run_output), check(judged) {}
  bool check;
  std::unique_ptr<FileWriter> file_writer(Sink sink) override {
    return std::make_unique<JsonFileWriter>(sink, check);
  }
  void end_run() override {
    Sink sink = run_sink();
    write_summary(sink);
  }
};

}  // namespace

std::unique_ptr<ReportWriter> make_json_report(Output& output, bool check) {
  return std::make_unique<JsonWriter>(output, check);
}
