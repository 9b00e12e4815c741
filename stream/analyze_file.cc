// The per-file pass: the start-code loop for the chosen level and the report it ends with.
#include "stream/analyze_file.h"

#include <cstdio>

#include "stream/display_name.h"
#include "stream/output.h"
#include "stream/picture_stats.h"
#include "stream/start_codes.h"
#include "stream/stream.h"
#include "summary/summary.h"
#include "summary/text.h"

bool header_pending = true;

namespace {

// Integer division that truncates, and gives 0 where the divisor is 0.
long long divide_or_zero(long long dividend, long long divisor) {
  return divisor == 0 ? 0 : dividend / divisor;
}

// The size text of the current picture size, "(352x240)".
std::string size_text() {
  char text[32];
  std::snprintf(text, sizeof text, "(%ldx%ld)", static_cast<long>(width),
                static_cast<long>(height));
  return text;
}

// The letters of the picture types counted in this file, in the order I, P, B.
std::string types_present() {
  std::string types;
  for (int t = 0; t < 3; ++t) {
    if (stream_stats.type_stats[t].pictures != 0) types += type_letters[t + 1];
  }
  return types;
}

// Uncompressed size of `pictures` pictures of the current size, three bytes per pixel.
long long raw_size(long long pictures) {
  return static_cast<long long>(width) * height * pictures * 3;
}

// Level 1: scans only until the types present are known. Returns true when the stream ended
// before the sequence-end code and before the answer was known.
bool scan_types_present(ByteStream& stream) {
  const TypeStats* stats = stream_stats.type_stats;
  bool eof_error = false;
  bool done = false;
  while (!done) {
    // Other start codes change nothing here: the counts that end the scan move only at pictures.
    const int code = next_picture_or_end_code(stream);
    if (code == -1) {
      eof_error = true;
      done = true;
    } else if (code == picture_start_code) {
      count_picture(1, stream);
    } else if (code == sequence_end_code) {
      eof_error = false;
      done = true;
    }
    // Three I pictures, or a P and a B picture, tell all that level 1 reports.
    if (stats[0].pictures == 3 || (stats[1].pictures != 0 && stats[2].pictures != 0)) done = true;
  }
  return eof_error;
}

void print_banner() {
  std::printf("\nPictally version 1.0\n");
  std::printf("--------------------\n");
}

void report_types_present(const std::string& name, const std::string& size) {
  if (header_pending) {
    header_pending = false;
    print_banner();
    std::printf("Filename                  Frame Resolution     Frame Types Present\n");
    std::printf("--------                  ----------------     -------------------\n");
  }
  // "%-29s%-26s%s\n", with a space after a field that fills its column.
  std::printf("%s%s%s\n", pad_column(name, 29).c_str(), pad_column(size, 26).c_str(),
              types_present().c_str());
}

// Levels 2 and 3: scans the whole stream, printing a letter per picture. Returns true when the
// stream ended before the sequence-end code.
bool scan_all_pictures(ByteStream& stream) {
  // A report that can no longer be written is not worth the rest of the scan.
  while (!output_failed) {
    const int code = next_picture_or_end_code(stream);
    if (code == -1) return true;
    if (code == picture_start_code) count_picture(1, stream);
    if (code == sequence_end_code) return false;
  }
  return false;
}

void print_pattern() {
  const StreamStats& stats = stream_stats;
  std::printf("\n\nRecursive frame type sequence : ");
  if (stats.pattern_recurs == 1 && stats.type_stats[0].pictures >= 4) {
    // The first pattern_index entries; those past the recorded run are 0, and print as such.
    TypeRunsCursor cursor;
    for (long long e = 0; e < stats.pattern_index; ++e) {
      std::putchar(type_letter(next_type(stats.gop_pattern, cursor)));
    }
    std::printf("\n                       Length : %lld\n\n", stats.pattern_index);
  } else {
    std::printf("None found.\n\n");
  }
}

// The lines of each type present, I, P and B in that order: the count alone at level 2, with the
// average size and compression at level 3.
void print_type_lines() {
  for (int t = 0; t < 3; ++t) {
    const TypeStats& type = stream_stats.type_stats[t];
    if (type.pictures == 0) continue;
    std::printf("# of %c Frames : %lld\n", type_letters[t + 1], type.pictures);
    if (report_level != 3) continue;
    const long long raw = raw_size(type.pictures);
    std::printf("Average Size  : %lld Bytes\n", type.bytes / type.pictures);
    std::printf("Compression   : %lld:%lld  or\n", raw, type.bytes);
    std::printf("                %lld to 1\n\n", divide_or_zero(raw, type.bytes));
  }
}

void report_pictures(const std::string& name, const std::string& size, long long file_bytes) {
  const long long total = stream_stats.total_pictures;
  const long long raw_bytes = raw_size(total);
  const long long ratio = divide_or_zero(raw_bytes, file_bytes);
  print_pattern();
  print_type_lines();
  if (report_level == 3) {
    std::printf("Total Frames        : %lld\n", total);
    std::printf("Overall Avg Size    : %lld Bytes\n", divide_or_zero(file_bytes, total));
  } else {
    std::printf("Total Frames  : %lld\n", total);
  }
  std::printf("Overall Compression : %lld:%lld  or\n", raw_bytes, file_bytes);
  std::printf("                      %lld to 1\n\n", ratio);
  append_record(FileRecord{name, file_bytes, size, total, types_present(), ratio}, raw_bytes);
}

}  // namespace

void analyze_file(std::string& file_name, ByteStream& stream) {
  reset_stream_stats();
  display_name(file_name);
  read_picture_size(stream);
  const std::string size = size_text();
  const std::string shown = printable_name(file_name);
  bool eof_error;
  if (report_level == 1) {
    eof_error = scan_types_present(stream);
    report_types_present(shown, size);
  } else {
    print_banner();
    std::printf("%s is (%ldx%ld)\n\n", shown.c_str(), static_cast<long>(width),
                static_cast<long>(height));
    std::printf("Sequence of Frames (Decoder's Viewpoint)\n");
    std::printf("----------------------------------------\n");
    eof_error = scan_all_pictures(stream);
    finish_progress();
    if (output_failed) return;
    count_picture(0, stream);
    report_pictures(file_name, size, position(stream));
  }
  if (!eof_error) return;
  // An end that a failed read caused says so, in place of the end it would otherwise seem.
  if (!stream.read_error.empty()) {
    print_error("Error: Cannot read %s: %s.\n", shown.c_str(), stream.read_error.c_str());
  } else {
    print_error("Error: Premature EOF in %s.\n", shown.c_str());
  }
}
