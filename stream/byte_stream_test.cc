// Tests of the byte stream: bytes, positions and the end, from memory and from a file.
#include "stream/byte_stream.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Reads a stream to its end, checking the position after every byte.
std::vector<int> read_all(ByteStream& stream) {
  std::vector<int> bytes;
  for (;;) {
    const int byte = read_byte(stream);
    if (byte == -1) break;
    bytes.push_back(byte);
    EXPECT_EQ(position(stream), static_cast<long long>(bytes.size()));
  }
  return bytes;
}

TEST(byte_stream, hands_out_every_byte_then_the_end) {
  const std::vector<unsigned char> data = {0x00, 0xFF, 0x01, 0x80, 0x7F};
  const std::vector<int> expected(data.begin(), data.end());
  for (std::size_t block = 1; block <= 6; ++block) {
    SCOPED_TRACE("block size " + std::to_string(block));
    ByteStream stream = memory_byte_stream(data.data(), data.size(), block);
    EXPECT_EQ(read_all(stream), expected);
    // The end stays the end, and the position stays at the size.
    EXPECT_EQ(read_byte(stream), -1);
    EXPECT_EQ(position(stream), 5);
  }
}

TEST(byte_stream, reads_a_file_larger_than_a_block) {
  const std::filesystem::path path =
      std::filesystem::temp_directory_path() / "pictally_byte_stream_test.bin";
  std::string content(file_block_size + 1000, '\0');
  for (std::size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 7);
  std::ofstream(path, std::ios::binary) << content;

  ByteStream stream;
  ASSERT_TRUE(open_byte_stream(stream, path.string().c_str()));
  const std::vector<int> bytes = read_all(stream);
  close_byte_stream(stream);
  std::filesystem::remove(path);
  ASSERT_EQ(bytes.size(), content.size());
  for (std::size_t i = 0; i < content.size(); ++i) {
    ASSERT_EQ(bytes[i], static_cast<unsigned char>(content[i])) << "at " << i;
  }
}

TEST(byte_stream, a_file_that_shrinks_while_read_ends_where_it_now_ends) {
  const std::filesystem::path path =
      std::filesystem::temp_directory_path() / "pictally_byte_stream_shrinks.bin";
  std::ofstream(path, std::ios::binary) << std::string(4 * file_block_size, 'x');

  ByteStream stream;
  ASSERT_TRUE(open_byte_stream(stream, path.string().c_str()));
  ASSERT_EQ(read_byte(stream), 'x');  // the first block is in
  const std::uintmax_t new_size = file_block_size + 1000;
  std::filesystem::resize_file(path, new_size);
  long long count = 1;
  while (read_byte(stream) != -1) ++count;
  close_byte_stream(stream);
  std::filesystem::remove(path);
  EXPECT_EQ(count, static_cast<long long>(new_size));
  EXPECT_EQ(position(stream), static_cast<long long>(new_size));
}

TEST(byte_stream, refuses_a_missing_file_and_a_directory) {
  ByteStream stream;
  EXPECT_FALSE(open_byte_stream(stream, "/nonexistent/pictally/file.m1v"));
  EXPECT_FALSE(open_byte_stream(stream, std::filesystem::temp_directory_path().string().c_str()));
}

}  // namespace
