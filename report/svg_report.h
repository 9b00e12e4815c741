// The chart of picture sizes: one SVG document, a panel per analysed file.
#pragma once

#include <string>
#include <string_view>

#include "stream/file_result.h"

// The writer of the chart.
extern const ReportWriter svg_report;

// Text for XML content and attribute values: valid UTF-8, with control characters (which XML
// forbids even escaped) as U+FFFD, and <, >, &, quotes escaped.
std::string xml_text(std::string_view text);
