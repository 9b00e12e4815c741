// Tests of the summary's ordering: the exact order a selection sort on the ratio leaves.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

#include "summary/summary.h"

namespace {

// Checks the order sort_records leaves by naming each row after its starting position, so the
// names read back show where it went even among equal ratios. One test compares them with orders
// written out by hand, the other with a plain quadratic selection sort run on the same ratios.
SummaryTable filled_table(const std::vector<long long>& ratios) {
  SummaryTable table;
  for (std::size_t i = 0; i < ratios.size(); ++i) {
    FileRecord record;
    record.name = "row" + std::to_string(i);
    record.ratio = ratios[i];
    append_record(table, record, 0);
  }
  return table;
}

std::vector<std::string> sorted_names(const std::vector<long long>& ratios) {
  SummaryTable table = filled_table(ratios);
  sort_records(table, 0, record_count(table) - 1);
  std::vector<std::string> names;
  for (const FileRecord& record : table.file_records) names.push_back(record.name);
  return names;
}

// The selection sort as defined, for comparison.
std::vector<std::string> selection_sorted_names(const std::vector<long long>& ratios) {
  SummaryTable table = filled_table(ratios);
  std::vector<FileRecord>& rows = table.file_records;
  // Written as i + 1 < size because size() - 1 would wrap round on an empty table.
  for (std::size_t i = 0; i + 1 < rows.size(); ++i) {
    std::size_t best = i;
    for (std::size_t j = i + 1; j < rows.size(); ++j) {
      // The strict comparison keeps the earliest of equal ratios, and a row already largest stays
      // put.
      if (rows[j].ratio > rows[best].ratio) best = j;
    }
    std::swap(rows[i], rows[best]);
  }
  std::vector<std::string> names;
  for (const FileRecord& record : rows) names.push_back(record.name);
  return names;
}

TEST(sort_records, orders_equal_ratios_as_the_exchanges_leave_them) {
  struct Case {
    const char* name;
    std::vector<long long> ratios;
    std::vector<std::string> expected;
  };
  // In 3, 3, 5 the first step exchanges row0 with row2, and the two 3s are then equal and stay:
  // row2, row1, row0, where a stable sort would give row2, row0, row1.
  const std::vector<Case> cases = {
      {"3, 3, 5", {3, 3, 5}, {"row2", "row1", "row0"}},
      {"5, 9, 9, 1", {5, 9, 9, 1}, {"row1", "row2", "row0", "row3"}},
      {"two, larger second", {1, 2}, {"row1", "row0"}},
      {"two equal", {4, 4}, {"row0", "row1"}},
      {"one", {7}, {"row0"}},
      {"negative ratios", {-5, 0, -1}, {"row1", "row2", "row0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(sorted_names(c.ratios), c.expected);
  }
}

TEST(sort_records, matches_a_selection_sort_on_random_tables) {
  // The fixed seed gives the same 200 tables on every run, so a failing round can be repeated.
  std::mt19937 random(77);
  for (int round = 0; round < 200; ++round) {
    std::vector<long long> ratios(1 + random() % 70);
    const unsigned spread = 1 + random() % 10;  // few distinct values, so many ties
    for (long long& ratio : ratios) ratio = static_cast<long long>(random() % spread);
    SCOPED_TRACE("round " + std::to_string(round));
    EXPECT_EQ(sorted_names(ratios), selection_sorted_names(ratios));
  }
}

}  // namespace
