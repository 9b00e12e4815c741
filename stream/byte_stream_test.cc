// Tests of the byte stream: bytes, positions and the end, from memory and from a file.
#include "stream/byte_stream.h"

#include <gtest/gtest.h>

#include <algorithm>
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

TEST(byte_stream, reads_a_file_over_several_blocks_and_windows) {
  const std::filesystem::path path =
      std::filesystem::temp_directory_path() / "pictally_byte_stream_test.bin";
  // A first block, two whole mapped windows and part of a third.
  std::string content(file_block_size + 2 * map_window_size + 1000, '\0');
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
  const std::size_t old_size = file_block_size + map_window_size + 3 * 4096;
  std::ofstream(path, std::ios::binary) << std::string(old_size, 'x');

  // Into the second block: where files can be mapped, its window is mapped now.
  ByteStream stream;
  ASSERT_TRUE(open_byte_stream(stream, path.string().c_str()));
  std::vector<int> bytes;
  while (bytes.size() <= file_block_size) bytes.push_back(read_byte(stream));
  const bool mapped = stream.mapped;
#if !defined(_WIN32)
  EXPECT_TRUE(mapped);  // a regular file is mapped on POSIX systems
#endif
  const std::size_t new_size = file_block_size + 5000;
  std::filesystem::resize_file(path, new_size);
  for (int byte = read_byte(stream); byte != -1; byte = read_byte(stream)) bytes.push_back(byte);
  const long long end = position(stream);
  close_byte_stream(stream);
  std::filesystem::remove(path);

  // A mapped file ends where the file now ends, every byte before that as it was written; it may
  // hand out the zeros of the rest of its last page before it learns of the cut. A file read in
  // blocks hands out the block it had read before the cut, then ends.
  const std::size_t kept = mapped ? new_size : 2 * file_block_size;
  EXPECT_EQ(end, static_cast<long long>(kept));
  ASSERT_GE(bytes.size(), kept);
  EXPECT_LT(bytes.size(), kept + 4096);
  EXPECT_EQ(std::count(bytes.begin(), bytes.begin() + static_cast<long>(kept), 'x'),
            static_cast<long>(kept));
  EXPECT_EQ(std::count(bytes.begin() + static_cast<long>(kept), bytes.end(), 0),
            static_cast<long>(bytes.size() - kept));
}

TEST(byte_stream, refuses_a_missing_file_and_a_directory) {
  ByteStream stream;
  EXPECT_FALSE(open_byte_stream(stream, "/nonexistent/pictally/file.m1v"));
  EXPECT_FALSE(open_byte_stream(stream, std::filesystem::temp_directory_path().string().c_str()));
}

}  // namespace
