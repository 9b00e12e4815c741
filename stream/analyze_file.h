// The scan of one valid stream: its code events taken by the accounting for the report level,
// filling the file's result and telling a writer about it.
#pragma once

#include "source/byte_stream.h"
#include "stream/file_result.h"
#include "stream/parallel_scan.h"

// Analyses a stream positioned just after its first sequence-header code, whose result names the
// file and the report level: sets the display name, reads the picture size, scans (at level 1
// only until the types present are known; over the threads of the plan, where it splits the
// scan), and tells the writer as it goes; the result says how the scan ended and holds the notes
// on what it found (those on the stream's end from its last picture's bytes, read again or kept
// as they passed), and the writer prints it. Slice codes, where the plan asks for them, are
// yielded only in MPEG-2, from the first picture on.
void analyze_file(FileResult& result, ByteStream& stream, FileObserver& writer,
                  const ScanPlan& plan = ScanPlan{});
