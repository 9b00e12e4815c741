// The lines of --check: a line per note of each file, then the file's verdict.
#pragma once

#include "report/report_writer.h"

// A writer of --check's lines for a run.
std::unique_ptr<ReportWriter> make_check_report(Output& output);
