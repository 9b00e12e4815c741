// The per-file records of a run and the table, ordered by compression ratio, that ends it.
#pragma once

#include <string>
#include <vector>

// One row of the summary table.
struct FileRecord {
  std::string name;          // display name
  long long file_bytes = 0;  // bytes consumed by the scan of the file
  std::string resolution;    // the size text, "(352x240)"
  long long frames = 0;      // pictures in the file
  std::string types;         // the picture types present: some of "IPB", in that order
  long long ratio = 0;       // the file's compression ratio
  std::string file;          // the argument that named the file
};

// The table of a run: the records of every file analysed at level 2 or 3, in the order they were
// analysed, and the sum of their raw sizes.
struct SummaryTable {
  std::vector<FileRecord> file_records;
  long long total_raw_bytes = 0;
};

// Returns the number of records in the table.
inline long long record_count(const SummaryTable& table) {
  return static_cast<long long>(table.file_records.size());
}

// Appends a file's record and adds its raw size to total_raw_bytes.
void append_record(SummaryTable& table, FileRecord record, long long raw_bytes);

// Orders rows first to last (inclusive) by ratio, largest first, into exactly the order that a
// selection sort leaves: at each position the earliest row of largest ratio among the rest is
// exchanged with the row there, so equal rows do not keep their order. Costs O(n log n).
void sort_records(SummaryTable& table, long long first, long long last);

// The totals of the table: the file bytes of every row, their raw bytes, and the compression.
struct SummaryTotals {
  long long file_bytes = 0;
  long long raw_bytes = 0;
  long long ratio = 0;  // raw_bytes / file_bytes, truncated; 0 where there are no bytes
};

// Orders the table as the summary shows it and returns its totals: what the printed table and
// every format's summary are made from.
SummaryTotals order_summary(SummaryTable& table);

// Prints the ordered table and the totals to standard output.
void print_summary(SummaryTable& table);
