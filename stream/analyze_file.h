// The scan of one valid stream: the start-code loop for the report level, filling the file's
// result and telling a writer about it.
#pragma once

#include "stream/byte_stream.h"
#include "stream/file_result.h"

// Analyses a stream positioned just after its first sequence-header code, whose result names the
// file: sets the display name, reads the picture size, scans for report_level (at level 1 only
// until the types present are known), appends a record to the summary table at levels 2 and 3,
// and tells the writer as it goes. Then reports an end of stream before the sequence-end code, or
// a failed read, on standard error.
void analyze_file(FileResult& result, ByteStream& stream, const ReportWriter& writer);
