// Tests of keeping the first bytes of a stream: the copy is the stream's first bytes, however far
// the stream read and in whatever blocks, and the stream reads as it did without it.
#include "source/first_bytes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(first_bytes, the_copy_is_the_first_bytes_up_to_the_limit_and_the_stream_reads_on_as_before) {
  std::vector<unsigned char> data(1000);
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<unsigned char>(i * 7 + 3);
  struct Case {
    std::size_t block;
    std::size_t consumed;  // bytes the stream hands out before the copy is read on
    std::size_t limit;
  };
  const Case cases[] = {
      {1, 0, 10},      {1, 30, 10},    {7, 3, 100},     {7, 150, 100},
      {64, 0, 64},     {64, 65, 64},   {64, 999, 2000}, {1000, 0, 999},
      {1000, 0, 1000}, {300, 0, 5000}, {300, 1000, 1},  {13, 500, 501},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("block " + std::to_string(c.block) + ", consumed " + std::to_string(c.consumed) +
                 ", limit " + std::to_string(c.limit));
    ByteStream stream = memory_byte_stream(data.data(), data.size(), c.block);
    // The stream holds its first block, nothing consumed, as a file just looked at does.
    ASSERT_TRUE(refill(stream));
    std::vector<unsigned char> copy;
    keep_first_bytes(stream, copy, c.limit);
    std::vector<unsigned char> handed;
    for (std::size_t i = 0; i < c.consumed; ++i) {
      const int byte = read_byte(stream);
      ASSERT_NE(byte, -1);
      handed.push_back(static_cast<unsigned char>(byte));
    }
    EXPECT_EQ(handed, std::vector<unsigned char>(data.begin(), data.begin() + c.consumed));
    read_first_bytes(stream, copy, c.limit);
    const std::size_t expected = std::min(c.limit, data.size());
    EXPECT_EQ(copy, std::vector<unsigned char>(data.begin(), data.begin() + expected));
  }
}

TEST(first_bytes, a_read_that_fails_ends_the_copy_with_the_bytes_before_it) {
  const std::vector<unsigned char> data(600, 0x47);
  ByteStream stream = memory_byte_stream(data.data(), data.size(), 100, 250);
  ASSERT_TRUE(refill(stream));
  std::vector<unsigned char> copy;
  keep_first_bytes(stream, copy, 1000);
  read_first_bytes(stream, copy, 1000);
  EXPECT_EQ(copy, std::vector<unsigned char>(250, 0x47));
  EXPECT_EQ(stream.read_error, "Input/output error");
}

}  // namespace
