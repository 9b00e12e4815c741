// Tests of the run-length record of coding types: what goes in comes out, at the stated cost.
#include "stream/type_runs.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

std::vector<int> read_back(const TypeRuns& runs, long long count) {
  TypeRunsCursor cursor;
  std::vector<int> types;
  for (long long i = 0; i < count; ++i) types.push_back(next_type(runs, cursor));
  return types;
}

TEST(type_runs, gives_back_what_was_recorded_then_zeros) {
  // Run lengths around each step of the encoding: one byte up to 31, then 7 bits at a time.
  std::vector<int> types;
  int type = 1;
  for (const long long length : {1, 2, 30, 31, 32, 33, 127, 128, 129, 16383, 16384, 70000}) {
    types.insert(types.end(), static_cast<std::size_t>(length), type);
    type = (type + 1) % 8;
  }
  std::mt19937 random(7);
  for (int i = 0; i < 3000; ++i) types.push_back(static_cast<int>(random() % 8));
  TypeRuns runs;
  for (int t : types) record_type(runs, t);
  EXPECT_EQ(runs.length, static_cast<long long>(types.size()));

  std::vector<int> expected = types;
  expected.insert(expected.end(), 5, 0);
  EXPECT_EQ(read_back(runs, static_cast<long long>(expected.size())), expected);
  EXPECT_EQ(read_back(TypeRuns{}, 3), (std::vector<int>{0, 0, 0}));
}

TEST(type_runs, a_long_uniform_run_takes_a_few_bytes_and_no_run_more_than_a_byte_a_picture) {
  TypeRuns uniform;
  record_type(uniform, 1);
  for (int i = 0; i < 20000000; ++i) record_type(uniform, 3);
  record_type(uniform, 1);
  // I, then 20,000,000 B (a first byte and 4 length bytes of 7 bits), then I.
  EXPECT_EQ(stored_bytes(uniform), 1u + 5u + 1u);

  TypeRuns alternating;
  for (int i = 0; i < 1000; ++i) record_type(alternating, 2 + i % 2);
  EXPECT_EQ(stored_bytes(alternating), 1000u);

  TypeRuns gops;  // I B B P B B P: 5 runs
  for (char letter : std::string("IBBPBBP"))
    record_type(gops, letter == 'I' ? 1 : letter == 'P' ? 2 : 3);
  EXPECT_EQ(stored_bytes(gops), 5u);
}

}  // namespace
