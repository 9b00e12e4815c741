// The record table, its totals and the printed summary.
#include "summary/summary.h"

#include <cstdio>
#include <string>
#include <utility>

#include "summary/text.h"

// Gathers one record per file, then orders the rows and prints them with their totals. A raw size
// goes only into the table's running sum, not into its record, so that sum cannot be rebuilt from
// the rows.
void append_record(SummaryTable& table, FileRecord record, long long raw_bytes) {
  table.file_records.push_back(std::move(record));
  table.total_raw_bytes += raw_bytes;
}

SummaryTotals order_summary(SummaryTable& table) {
  // On an empty table last is -1, and sort_records returns at once.
  sort_records(table, 0, record_count(table) - 1);
  SummaryTotals totals;
  for (const FileRecord& row : table.file_records) totals.file_bytes += row.file_bytes;
  totals.raw_bytes = table.total_raw_bytes;
  // Divides the sums instead of averaging the rows' ratios: 4713984 / 2360 gives 1997, while rows
  // of 2509 and 1457 average 1983.
  totals.ratio = totals.file_bytes == 0 ? 0 : table.total_raw_bytes / totals.file_bytes;
  return totals;
}

void print_summary(SummaryTable& table) {
  std::printf("\n*********************************************************\n\n");
  std::printf("MPEG Files (Ordered by Compression)\n");
  std::printf("-----------------------------------\n");
  std::printf("Filename        Filesize   Resolution  #Frames  Types  Compression\n");
  std::printf("--------        --------   ----------  -------  -----  -----------\n");
  // Must come before the loop below, since this call is what puts the rows in order.
  const SummaryTotals totals = order_summary(table);
  // "%-17s%-10ld%-14s%-8d%-10s%d\n", each field followed by a space where it fills its column.
  for (const FileRecord& row : table.file_records) {
    // The padded temporaries live until printf returns, so their c_str() pointers stay valid.
    std::printf("%s%s%s%s%s%lld\n", pad_column(printable_name(row.name), 17).c_str(),
                pad_column(std::to_string(row.file_bytes), 10).c_str(),
                pad_column(row.resolution, 14).c_str(),
                pad_column(std::to_string(row.frames), 8).c_str(),
                pad_column(row.types, 10).c_str(), row.ratio);
  }
  std::printf("------------------------------------------------------------------\n");
  std::printf("Total Filesizes: %sTotal Compression: %lld:%lld  or\n",
              pad_column(std::to_string(totals.file_bytes), 10).c_str(), totals.raw_bytes,
              totals.file_bytes);
  std::printf("                                              %lld to 1\n", totals.ratio);
}
