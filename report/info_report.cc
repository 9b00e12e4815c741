// The view for people: a block per file, a fact a line, in human units.
#include <cstdio>
#include <string>

#include "report/error_lines.h"
#include "report/output.h"
#include "report/script_report.h"
#include "source/container.h"
#include "stream/display_time.h"
#include "summary/summary.h"

namespace {

// A count with a comma between each three digits: 1,835,008.
std::string grouped(long long value) {
  // The sign is set aside so that only digits are counted. Commas go in from the right, which
  // keeps the positions still to come valid: 1835008 becomes 1835,008 and then 1,835,008. The loop
  // stops before position 0, so 835 gets no leading comma.
  std::string digits = std::to_string(value < 0 ? -value : value);
  for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3) {
    digits.insert(static_cast<std::size_t>(at), ",");
  }
  return value < 0 ? "-" + digits : digits;
}

// A rate in bit/s in three significant figures, in bit/s, kbit/s or Mbit/s: 5.73 Mbit/s.
std::string rate_text(long long bits) {
  const char* units[] = {"bit/s", "kbit/s", "Mbit/s", "Gbit/s"};
  double value = static_cast<double>(bits);
  int unit = 0;
  // The limit is 999.5, not 1000, because the value is printed rounded: 999700 bit/s would read
  // "1000 kbit/s", but moves up a unit to 0.9997 and reads "1.00 Mbit/s". The test on unit keeps
  // the index inside the table, so larger rates stay in Gbit/s.
  while (unit < 3 && value >= 999.5) {
    value /= 1000;
    ++unit;
  }
  char text[32];
  // The limits sit just under 100 and 10 for the same reason: 9.996 rounds up to 10, so it takes
  // one decimal and reads "10.0", not "10.00". Plain bit/s are whole numbers and take no decimals.
  const int decimals = unit == 0 || value >= 99.95 ? 0 : value >= 9.995 ? 1 : 2;
  std::snprintf(text, sizeof text, "%.*f %s", decimals, value, units[unit]);
  return text;
}

// The frame rate: "25 frames/s", "29.97 frames/s (30000/1001)"; "an unknown frame rate".
std::string frame_rate_line(const HeaderFacts& facts) {
  long long numerator = 0;
  long long denominator = 0;
  // The two numbers are filled in by the call and used only when it returns true.
  if (!frame_rate(facts, numerator, denominator)) return "an unknown frame rate";
  if (denominator == 1) return std::to_string(numerator) + " frames/s";
  char text[64];
  // 30000/1001 gives "29.970", which the trimming below shortens to "29.97"; 24000/1001 gives
  // "23.976" and loses nothing.
  std::snprintf(text, sizeof text, "%.3f", static_cast<double>(numerator) / denominator);
  std::string value = text;
  while (value.back() == '0') value.pop_back();
  return value + " frames/s (" + frame_rate_text(facts) + ")";
}

// What the aspect ratio code says: MPEG-2's display ratios by name or square samples, MPEG-1's
// pel aspect code.
std::string aspect_text(const FileResult& result) {
  const HeaderFacts& facts = result.facts;
  // Indexed by the aspect ratio code, 0 to 4.
  static const char* const ratios[5] = {"forbidden code", "square samples", "4:3", "16:9",
                                        "2.21:1"};
  const int code = facts.aspect_ratio_code;
  const std::string ratio =
      thousandths_text(display_aspect_thousandths(result.width, result.height, facts));
  // MPEG-1 is tested first, since these names do not apply to its codes. The range test then
  // guards the table: a negative code or one above 4 is given as its number.
  const std::string named = facts.mpeg == 1  ? "pel aspect code " + std::to_string(code)
                            : code >= 0 && code <= 4 ? std::string(ratios[code])
                                                   : "aspect code " + std::to_string(code);
  return "display " + (ratio.empty() ? std::string("unknown") : ratio) + " (" + named + ")";
}

// A count and its noun, "1 header", "3 headers".
std::string counted(long long count, const std::string& noun) {
  // Only a count of exactly 1 takes the singular, so 0 reads "0 headers". The noun must be one
  // that forms its plural with an "s".
  return grouped(count) + " " + noun + (count == 1 ? "" : "s");
}

// The coded size appears only where it differs from the picture size in either direction, as in
// "1920x1080 (coded 1920x1088)". An empty profile is left out, while an empty chroma format is
// named as reserved.
std::string video_line(const FileResult& result) {
  const HeaderFacts& facts = result.facts;
  std::string line = "MPEG-" + std::to_string(facts.mpeg);
  const std::string profile = profile_level_text(facts);
  if (!profile.empty()) line += " " + profile;
  line += ", " + std::to_string(result.width) + "x" + std::to_string(result.height);
  const int width = coded_width(result.width, facts);
  const int height = coded_height(result.height, facts);
  if (width != result.width || height != result.height) {
    line += " (coded " + std::to_string(width) + "x" + std::to_string(height) + ")";
  }
  const std::string chroma = chroma_format_text(facts);
  line += ", " + (chroma.empty() ? std::string("reserved chroma format") : chroma) + ", " +
          aspect_text(result);
  return line;
}

// The text brings its own leading comma, so the caller can append it as it is; an order not listed
// here adds nothing to the line.
std::string scan_text(FieldOrder order) {
  switch (order) {
    case FieldOrder::progressive:
      return ", progressive";
    case FieldOrder::top_first:
      return ", interlaced, top field first";
    case FieldOrder::bottom_first:
      return ", interlaced, bottom field first";
    case FieldOrder::mixed:
      return ", interlaced, mixed field order";
    default:
      return "";
  }
}

// The I, P and B counts are given even when 0; D and other pictures show only when there are some.
// An example is "1,200 (I 100, P 300, B 800) in 1,200 frames, progressive".
std::string pictures_line(const FileResult& result) {
  const StreamStats& stats = result.stream_stats;
  const VideoFacts& video = result.video;
  std::string line = grouped(stats.total_pictures) + " (I " + grouped(stats.type_stats[0].pictures) +
                     ", P " + grouped(stats.type_stats[1].pictures) + ", B " +
                     grouped(stats.type_stats[2].pictures);
  if (result.d_pictures != 0) line += ", D " + grouped(result.d_pictures);
  if (result.other_pictures != 0) line += ", other " + grouped(result.other_pictures);
  line += ") in " + grouped(video.frames) + " frames" + scan_text(video.field_order);
  if (video.pulldown) line += ", 2:3 pulldown";
  return line;
}

std::string fields_line(const VideoFacts& video) {
  return grouped(video.field_pictures) + " field pictures, " + grouped(video.progressive_frames) +
         " progressive frames, " + grouped(video.repeated_fields) + " with a repeated field";
}

std::string coded_line(const FileResult& result) {
  const StreamStats& stats = result.stream_stats;
  const FileFigures& figures = result.figures;
  std::string line = grouped(result.file_bytes) + " bytes, " + grouped(figures.ratio) +
                     " to 1 of " + grouped(figures.raw_bytes) + " raw";
  for (int t = 0; t < 3; ++t) {
    // A type without pictures has no size or ratio worth giving, so it is left out.
    if (stats.type_stats[t].pictures == 0) continue;
    line += std::string(t == 0 || line.back() != ')' ? "; " : ", ") + type_letters[t + 1] + " " +
            grouped(stats.type_stats[t].bytes) + " (" + grouped(figures.type_ratio[t]) + " to 1)";
  }
  return line;
}

std::string time_line(const FileResult& result) {
  std::string line = frame_rate_line(result.facts) + ", ";
  // A negative duration means unknown; it must not reach the division below.
  if (result.video.duration_ticks < 0) return line + "unknown duration";
  char text[32];
  // Seconds and remainder come from the same rounded count, so they agree: 61005 milliseconds give
  // "61.005 s", the padding keeping the zeros.
  std::snprintf(text, sizeof text, "%lld.%03lld s",
                rounded_milliseconds(result.video.duration_ticks) / 1000,
                rounded_milliseconds(result.video.duration_ticks) % 1000);
  return line + text;
}

// Each figure is negative when it is not known, and 0 counts as known. The parts are judged one by
// one, so a missing average does not hide the header's rate or the buffer size.
std::string bit_rate_line(const FileResult& result) {
  const VideoFacts& video = result.video;
  const long long header = bit_rate(result.facts);
  const long long buffer = vbv_buffer_size(result.facts);
  std::string line = video.average_bit_rate < 0 ? "unknown average"
                                                : rate_text(video.average_bit_rate) + " average";
  // Without a duration there is no second to measure a peak over.
  line += video.peak_bit_rate >= 0   ? ", " + rate_text(video.peak_bit_rate) + " peak over 1 s"
          : video.duration_ticks < 0 ? ", unknown peak"
                                     : ", no peak (under 1 s)";
  line += header < 0 ? ", header variable or unknown" : ", header " + rate_text(header);
  line += buffer < 0 ? ", buffer unknown" : ", buffer " + grouped(buffer) + " bits";
  return line;
}

std::string gops_line(const FileResult& result) {
  const HeaderFacts& facts = result.facts;
  const GopFacts& gops = result.video.gops;
  // Without a GOP the lengths and the M and N below would say nothing, so the line ends here.
  if (gops.count == 0) return "none";
  std::string line = grouped(facts.gops) + ", ";
  // M and N are each negative when the GOPs do not share one value. Both known read "M=3 N=12";
  // with one missing, a comma parts them: "M=3, no common N".
  if (gops.m >= 0 && gops.n >= 0) {
    line += "M=" + grouped(gops.m) + " N=" + grouped(gops.n);
  } else {
    line += (gops.m < 0 ? std::string("no common M") : "M=" + grouped(gops.m)) + ", " +
            (gops.n < 0 ? std::string("no common N") : "N=" + grouped(gops.n));
  }
  line += ", " + grouped(gops.min_frames) + " to " + grouped(gops.max_frames) + " frames, " +
          grouped(facts.closed_gops) + " closed";
  line += gops.first_closed ? " (the first too), " : " (not the first), ";
  line += facts.broken_links == 0 ? "no broken links" : counted(facts.broken_links, "broken link");
  if (gops.leading_b != 0) {
    line += ", " + counted(gops.leading_b, "leading B picture") + " before the first I";
  }
  return line;
}

// Every end but the two named reads as premature. Files that could not be analysed go through
// write_failure instead.
std::string end_line(const FileResult& result) {
  switch (result.end) {
    case FileEnd::end_code:
      return "sequence-end code";
    case FileEnd::read_error:
      return "read error: " + result.read_error;
    default:
      return "premature end";
  }
}

// Labels are padded to nine characters, the length of "container", the longest in use; a longer
// one would push its text out of the column.
void write_line(Sink& sink, const char* label, const std::string& text) {
  report_printf(sink, "  %-9s %s\n", label, text.c_str());
}

// The file is recorded as well as printed: write_summary works from the recorded files at the end
// of the run. The error lines come last, after the whole block.
void write_block(Sink& sink, const FileResult& result) {
  record_result(sink, result);
  report_printf(sink, "%s\n", result.file.c_str());
  write_line(sink, "video", video_line(result));
  write_line(sink, "pictures", pictures_line(result));
  write_line(sink, "fields", fields_line(result.video));
  write_line(sink, "coded", coded_line(result));
  const std::string pattern = script_pattern(result.stream_stats);
  write_line(sink, "pattern", pattern.empty() ? "none found" : pattern);
  write_line(sink, "time", time_line(result));
  write_line(sink, "bit rate", bit_rate_line(result));
  write_line(sink, "GOPs", gops_line(result));
  write_line(sink, "sequence", counted(result.facts.sequence_headers, "header") + ", " +
                                   counted(result.video.sequence_changes, "change"));
  write_line(sink, "end", end_line(result));
  // Set only when the video was taken out of a container. A negative program number means there is
  // none to name.
  if (result.container.has_value()) {
    // A transport stream's program too, as JSON gives it.
    const std::string program =
        result.program >= 0 ? "program " + std::to_string(result.program) + ", " : "";
    write_line(sink, "container",
               std::string(container_name(*result.container)) +
                   " stream, " + program + grouped(result.container_bytes) + " bytes read");
  }
  // The verdict, then a line a note under it as --check words it, its severity after it.
  write_line(sink, "notes", notes_verdict(result));
  // The empty label still fills its column, which lines the notes up under the verdict.
  for (const Note& note : result.notes) {
    write_line(sink, "", note_line(note) + " (" + severity_name(note.severity) + ")");
  }
  report_printf(sink, "\n");
  write_error_lines(sink, result);
}

// The failed file keeps a block of its own, with the reason as its single fact. It is not
// recorded, so it does not count towards the files in the summary.
void write_failure(Sink& sink, const FileResult& result) {
  report_printf(sink, "%s\n", result.file.c_str());
  write_line(sink, "error", failure_text(result.end));
  report_printf(sink, "\n");
  write_error_lines(sink, result);
}

// The table's totals and order, once two or more files were analysed.
void write_summary(Sink& sink) {
  SummaryTable& table = sink.output.summary;
  // With a single file the totals would only repeat its own block.
  if (record_count(table) < 2) return;
  // This call must come before the loop over the rows: the order line lists them as they stand
  // after it.
  const SummaryTotals totals = order_summary(table);
  std::string order;
  for (const FileRecord& row : table.file_records) order += (order.empty() ? "" : ", ") + row.file;
  report_printf(sink, "all files\n");
  write_line(sink, "files", grouped(record_count(table)) + ", " + grouped(totals.file_bytes) +
                                " bytes, " + grouped(totals.ratio) + " to 1 of " +
                                grouped(totals.raw_bytes) + " raw");
  write_line(sink, "order", order);
}

// Nothing is written while a file is being read: the block needs the finished result, so only the
// two closing calls are overridden.
struct InfoFileWriter : FileWriter {
  using FileWriter::FileWriter;
  void end_file(const FileResult& result) override { write_block(sink, result); }
  void failed_file(const FileResult& result) override { write_failure(sink, result); }
};

// The summary waits for the end of the run, when every file has been recorded, and goes to the
// run's sink, not to that of a file.
struct InfoWriter : FileWriterMaker<InfoFileWriter> {
  using FileWriterMaker::FileWriterMaker;
  void end_run() override {
    Sink sink = run_sink();
    write_summary(sink);
  }
};

}  // namespace

// The writer types are local to this file, so callers get one only through here, and own what is
// returned.
std::unique_ptr<ReportWriter> make_info_report(Output& output) {
  return std::make_unique<InfoWriter>(output);
}
