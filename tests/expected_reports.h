// Hand-built streams of the end-to-end tests and the reports on them, worked out by hand.
#pragma once

#include <string>

#include "tests/run_binary.h"

std::string spaces(int count);

extern const std::string usage_text;
extern const std::string level1_header;
// The lines that open the summary table, down to the rule under the column names.
extern const std::string summary_header;
// The header line of --csv, its columns as the manual page lists them.
extern const std::string csv_header;

// One row of the summary table: each field padded to its column (17, 10, 14, 8 and 10 bytes), or
// followed by a single space where it fills the column or more.
std::string summary_row(const std::string& name, const std::string& bytes, const std::string& size,
                        const std::string& frames, const std::string& types,
                        const std::string& ratio);

// The rule under the rows of the summary table and the totals below it.
std::string summary_totals(const std::string& bytes, const std::string& raw,
                           const std::string& ratio);

// The lines that open a level-2 or level-3 report.
std::string report_header(const std::string& name, const std::string& size);

// 352x240, twelve pictures of 100 bytes, I B B P B B P B B P B B, no sequence-end code: 1212 bytes.
std::string twelve_stream();
std::string twelve_level2(const std::string& name);
std::string twelve_level3(const std::string& name);

// 176x144, three runs I B B P B B P and a fourth I; a GOP header before each I, pictures of 50
// bytes, a sequence-end code: 1148 bytes.
std::string gops_stream();
std::string gops_level2(const std::string& name);
std::string gops_level3(const std::string& name);

// The table after the twelve-picture file and the GOP file, in either order of analysis.
std::string twelve_and_gops_summary(const std::string& twelve, const std::string& gops);

// 720x576, a sequence header and a sequence-end code only: 16 bytes.
std::string no_pictures_stream();
// The report on it at level 2 or 3, for a file of `bytes` bytes.
std::string no_pictures_report(const std::string& name, int level, const std::string& bytes);

// Every occurrence of `from` in `text` replaced by `to`.
std::string replaced(std::string text, const std::string& from, const std::string& to);

// Checks a whole run: standard output, standard error and the exit status.
void expect_run(const RunResult& result, const std::string& out, const std::string& err,
                int status);
