// The chart of picture sizes: one SVG document, a panel per analysed file.
#pragma once

#include "report/report_writer.h"

// The writer of the chart.
extern const ReportWriter svg_report;
