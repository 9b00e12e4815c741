// The whole treatment of one valid stream: the scan, the report and the summary record.
#pragma once

#include <string>

#include "stream/byte_stream.h"

// True until the first level-1 report of a run has printed the table header.
extern bool header_pending;

// Analyses a stream positioned just after its first sequence-header code. Rewrites file_name
// into its display name, prints the report for report_level, appends a record to the summary
// table at levels 2 and 3, and reports an end of stream before the sequence-end code.
void analyze_file(std::string& file_name, ByteStream& stream);
