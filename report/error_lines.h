// The error lines on standard error that every format writes about a file, the same in each.
#pragma once

#include "report/output.h"
#include "stream/file_result.h"

// Writes the error line of a file, if it has one: "Cannot open", "not a valid MPEG video
// stream" or "Cannot read" for a file not analysed (named as given), and for one analysed whose
// scan ended early "Premature EOF" or "Cannot read" (named by its display name). A file that is
// no video stream but holds one in a container gets a line after its error that points to
// --demux. With `check` (the notes judge the file) no "Premature EOF": a note says it. Nothing
// once the report can no longer be written: that failure is the one line said.
void write_error_lines(Sink& sink, const FileResult& result, bool check = false);

// With `check`: a file whose notes hold an error makes the run's exit status 1, as an error line
// does.
void judge_notes(Sink& sink, const FileResult& result, bool check);
