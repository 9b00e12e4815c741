// What the writers share about a result: letters, texts and the pattern.
#include "report/report_writer.h"

#include <cstdio>

#include "report/error_lines.h"
#include "stream/display_time.h"
#include "summary/text.h"

// The default for writers that put nothing of their own in the report for such a file; a format
// that does can override it.
void FileWriter::failed_file(const FileResult& result) {
  write_error_lines(sink, result);
}

std::string types_present(const FileResult& result) {
  std::string types;
  for (int t = 0; t < 3; ++t) {
    if (result.stream_stats.type_stats[t].pictures != 0) types += type_letters[t + 1];
  }
  return types;
}

std::string size_text(const FileResult& result) {
  char text[32];
  std::snprintf(text, sizeof text, "(%ldx%ld)", static_cast<long>(result.width),
                static_cast<long>(result.height));
  return text;
}

const char* failure_text(FileEnd end) {
  switch (end) {
    case FileEnd::cannot_open:
      return "cannot open";
    case FileEnd::not_video:
      return "not a video stream";
    case FileEnd::cannot_read:
    case FileEnd::read_error:
      return "cannot read";
    case FileEnd::no_program:
      return "no program";
    // Every other end gives the empty text, so a new failure added to FileEnd needs its own case
    // here or it reads as success.
    default:
      break;
  }
  return "";
}

bool pattern_found(const StreamStats& stats) {
  return stats.pattern_recurs == 1 && stats.type_stats[0].pictures >= 4;
}

const char* severity_name(Severity severity) {
  return severity == Severity::error ? "error" : "warning";
}

long long count_notes(const FileResult& result, Severity severity) {
  long long count = 0;
  for (const Note& note : result.notes) count += note.severity == severity ? 1 : 0;
  return count;
}

namespace {

// "1 error", "2 warnings".
std::string counted(long long count, const char* what) {
  return std::to_string(count) + " " + what + (count == 1 ? "" : "s");
}

}  // namespace

std::string notes_verdict(const FileResult& result) {
  const long long errors = count_notes(result, Severity::error);
  const long long warnings = count_notes(result, Severity::warning);
  std::string verdict;
  if (errors != 0) verdict = counted(errors, "error");
  // The comma goes in only after an error count: 2 errors and 1 warning give "2 errors, 1
  // warning", no errors just "1 warning".
  if (warnings != 0) verdict += (verdict.empty() ? "" : ", ") + counted(warnings, "warning");
  return verdict.empty() ? "sound" : verdict;
}

std::string note_line(const Note& note) {
  // Picture 0 is a real picture; only a negative number means the note belongs to none.
  const std::string place = note.picture >= 0 ? "picture " + std::to_string(note.picture) + ", "
                                              : std::string();
  return place + "offset " + std::to_string(note.offset) + ": " + printable_name(note.text);
}

std::string script_pattern(const StreamStats& stats) {
  if (!pattern_found(stats)) return std::string();
  // The first pattern_index entries; those past the recorded run are 0.
  std::string letters;
  // The cursor keeps the place in the runs from one call to the next, so it must outlive the loop.
  TypeRunsCursor cursor;
  for (long long e = 0; e < stats.pattern_index; ++e) {
    letters += script_letter(next_type(stats.gop_pattern, cursor));
  }
  return letters;
}

std::string thousandths_text(long long value) {
  if (value < 0) return std::string();
  std::string text = std::to_string(value / 1000);
  const long long rest = value % 1000;
  // Returning here for whole numbers leaves a nonzero digit in the fraction, which stops the loop
  // that strips zeros below.
  if (rest == 0) return text;
  char digits[8];
  // Padding to three digits keeps the place value: 1050 gives ".050", stripped to ".05", so "1.05"
  // and not "1.5".
  std::snprintf(digits, sizeof digits, ".%03lld", rest);
  std::string fraction = digits;
  while (fraction.back() == '0') fraction.pop_back();
  return text + fraction;
}

std::string duration_text(const FileResult& result) {
  const long long ticks = result.video.duration_ticks;
  // The unknown duration is caught in ticks, before any rounding.
  return ticks < 0 ? std::string() : thousandths_text(rounded_milliseconds(ticks));
}
