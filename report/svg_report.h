// The chart of picture sizes: one SVG document, a panel per analysed file.
#pragma once

#include "report/report_writer.h"

// A writer of the chart for a run.
std::unique_ptr<ReportWriter> make_svg_report(Output& output);
