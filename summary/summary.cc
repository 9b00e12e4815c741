// The record table, its totals and the printed summary.
#include "summary/summary.h"

#include <cstdio>
#include <string>
#include <utility>

#include "summary/text.h"

std::vector<FileRecord> file_records;
long long total_raw_bytes = 0;

void reset_summary() {
  file_records.clear();
  total_raw_bytes = 0;
}

void append_record(FileRecord record, long long raw_bytes) {
  file_records.push_back(std::move(record));
  total_raw_bytes += raw_bytes;
}

SummaryTotals order_summary() {
  sort_records(0, record_count() - 1);
  SummaryTotals totals;
  for (const FileRecord& row : file_records) totals.file_bytes += row.file_bytes;
  totals.raw_bytes = total_raw_bytes;
  totals.ratio = totals.file_bytes == 0 ? 0 : total_raw_bytes / totals.file_bytes;
  return totals;
}

void print_summary() {
  std::printf("\n*********************************************************\n\n");
  std::printf("MPEG Files (Ordered by Compression)\n");
  std::printf("-----------------------------------\n");
  std::printf("Filename        Filesize   Resolution  #Frames  Types  Compression\n");
  std::printf("--------        --------   ----------  -------  -----  -----------\n");
  const SummaryTotals totals = order_summary();
  // "%-17s%-10ld%-14s%-8d%-10s%d\n", each field followed by a space where it fills its column.
  for (const FileRecord& row : file_records) {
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
