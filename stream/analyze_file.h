// The scan of one valid stream: its code events taken by the accounting for the report level,
// filling the file's result and telling a writer about it.
#pragma once

#include "source/byte_stream.h"
#include "stream/file_result.h"
#include "stream/parallel_scan.h"

// Analyses a stream positioned just after its first sequence-header code, whose result names the
// file and the report level: sets the display name, reads the picture size, scans (at level 1
// only until the types present are known; over the threads of the plan, where it splits the
// scan), and tells the writer as it goes; the result says how the scan ended, and the writer prints
// it.
void analyze_file(FileResult& result, ByteStream& stream, FileObserver& writer,
                  const ScanPlan& plan = ScanPlan{});
