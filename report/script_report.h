// The writers for scripts: JSON Lines, CSV of files, and CSV of pictures.
#pragma once

#include "report/report_writer.h"

// One JSON object per file argument, then at levels 2 and 3 a summary object.
extern const ReportWriter json_report;

// A header line, then one CSV row per file argument.
extern const ReportWriter csv_report;

// A header line, then one CSV row per picture of every analysed file.
extern const ReportWriter pictures_report;
