// The text report: the level-1 table, the level-2 and level-3 reports with their live letters,
// and the summary table, byte for byte as they have always been printed.
#pragma once

#include "report/output.h"
#include "report/report_writer.h"

// A writer of the text report for a run.
std::unique_ptr<ReportWriter> make_text_report(Output& output);
