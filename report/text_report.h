// The text report: the level-1 table, the level-2 and level-3 reports with their live letters,
// and the summary table, byte for byte as they have always been printed.
#pragma once

#include "report/output.h"
#include "report/report_writer.h"

// The writer of the text report.
extern const ReportWriter text_report;
