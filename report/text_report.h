// The text report: the level-1 table, the level-2 and level-3 reports with their live letters,
// and the summary table, byte for byte as they have always been printed.
#pragma once

#include "stream/file_result.h"

// True until the first level-1 report of a run has printed the table header.
extern bool header_pending;

// The writer of the text report.
extern const ReportWriter text_report;
