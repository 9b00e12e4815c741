// The record table, its totals and the printed summary.
#include "summary/summary.h"

#include <cstdio>
#include <utility>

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

void print_summary() {
  std::printf("\n*********************************************************\n\n");
  std::printf("MPEG Files (Ordered by Compression)\n");
  std::printf("-----------------------------------\n");
  std::printf("Filename        Filesize   Resolution  #Frames  Types  Compression\n");
  std::printf("--------        --------   ----------  -------  -----  -----------\n");
  sort_records(0, record_count() - 1);
  long long sum = 0;
  for (const FileRecord& row : file_records) {
    std::printf("%-17s%-10lld%-14s%-8lld%-10s%lld\n", row.name.c_str(), row.file_bytes,
                row.resolution.c_str(), row.frames, row.types.c_str(), row.ratio);
    sum += row.file_bytes;
  }
  std::printf("------------------------------------------------------------------\n");
  std::printf("Total Filesizes: %-10lldTotal Compression: %lld:%lld  or\n", sum, total_raw_bytes,
              sum);
  std::printf("                                              %lld to 1\n",
              sum == 0 ? 0 : total_raw_bytes / sum);
}
