// The interface of a writer of one output format, and what the writers share about a result.
#pragma once

#include <string>

#include "stream/file_result.h"

// A writer of one output format: what it is told, in order. Any entry may be null.
struct ReportWriter {
  FileObserver file;              // what the analysis of each file tells as it goes
  void (*begin_run)() = nullptr;  // before the first file
  // A file that got no analysis: its result names it and why.
  void (*failed_file)(const FileResult& result) = nullptr;
  void (*end_run)() = nullptr;  // after the last file
};

// The letter of a coding type in the writers for scripts: I, P, B, D for 4, "?" for 0 and 5 to 7.
inline char script_letter(int coding_type) {
  return coding_type >= 1 && coding_type <= 3 ? type_letters[coding_type]
         : coding_type == 4                   ? 'D'
                                              : '?';
}

// The letters of the picture types counted, in the order I, P, B.
std::string types_present(const FileResult& result);

// The size text of a result's picture size, "(352x240)", as every report prints it.
std::string size_text(const FileResult& result);

// How the formats for scripts name a failure: "cannot open", "not a video stream", "cannot read";
// empty for a file that was analysed.
const char* failure_text(FileEnd end);

// True when a recurring pattern was found: the third run matched, and a fourth I picture came.
bool pattern_found(const StreamStats& stats);

// The recurring pattern in the letters of the writers for scripts; empty where none was found.
std::string script_pattern(const StreamStats& stats);
