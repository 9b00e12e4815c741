// Benchmark of the summary's ordering on large tables of synthetic records.
#include <benchmark/benchmark.h>

#include <random>

#include "summary/summary.h"

namespace {

void fill_table(SummaryTable& table, std::size_t rows, unsigned distinct_ratios) {
  std::mt19937 random(1);
  table = SummaryTable{};
  for (std::size_t i = 0; i < rows; ++i) {
    FileRecord record;
    record.name = "CLIP" + std::to_string(i) + ".MPG";
    record.ratio = static_cast<long long>(random() % distinct_ratios);
    append_record(table, std::move(record), 0);
  }
}

void sort_records_table(benchmark::State& state) {
  const std::size_t rows = static_cast<std::size_t>(state.range(0));
  const unsigned distinct = static_cast<unsigned>(state.range(1));
  SummaryTable table;
  for (auto _ : state) {
    state.PauseTiming();
    fill_table(table, rows, distinct);
    state.ResumeTiming();
    sort_records(table, 0, record_count(table) - 1);
    benchmark::DoNotOptimize(table.file_records.data());
  }
}

// 100,000 records with many equal ratios, and with ratios nearly all different.
BENCHMARK(sort_records_table)
    ->Args({100000, 100})
    ->Args({100000, 1000000})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
