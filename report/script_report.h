// The writers for scripts: JSON Lines, CSV of files, CSV of pictures and of GOPs.
#pragma once

#include "report/report_writer.h"

// One JSON object per file argument, then at levels 2 and 3 a summary object; with `check`
// (--check), each file's notes judge it.
std::unique_ptr<ReportWriter> make_json_report(Output& output, bool check = false);

// A header line, then one CSV row per file argument.
std::unique_ptr<ReportWriter> make_csv_report(Output& output);

// A header line, then one CSV row per picture of every analysed file.
std::unique_ptr<ReportWriter> make_pictures_report(Output& output);

// A header line, then one CSV row per GOP of every analysed file.
std::unique_ptr<ReportWriter> make_gops_report(Output& output);

// A block of facts per file for people, then the table's totals and order.
std::unique_ptr<ReportWriter> make_info_report(Output& output);
