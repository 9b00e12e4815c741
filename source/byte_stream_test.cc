// Tests of the byte stream: bytes, positions, the end and failed reads, from memory and from files.
#include "source/byte_stream.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/run_binary.h"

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
    EXPECT_EQ(regular_file(stream), nullptr);  // memory is never read by other threads
    EXPECT_EQ(read_all(stream), expected);
    // The end stays the end, and the position stays at the size.
    EXPECT_EQ(read_byte(stream), -1);
    EXPECT_EQ(position(stream), 5);
    EXPECT_EQ(stream.read_error, "");
  }
}

TEST(byte_stream, a_failed_read_ends_the_stream_where_it_failed_and_says_why) {
  const std::vector<unsigned char> data(100, 0x5A);
  for (const long long fails_at : {0LL, 1LL, 7LL, 64LL, 99LL}) {
    for (std::size_t block : {std::size_t{1}, std::size_t{8}, std::size_t{1000}}) {
      SCOPED_TRACE("fails at " + std::to_string(fails_at) + ", block " + std::to_string(block));
      ByteStream stream = memory_byte_stream(data.data(), data.size(), block, fails_at);
      EXPECT_EQ(read_all(stream).size(), static_cast<std::size_t>(fails_at));
      EXPECT_EQ(position(stream), fails_at);
      EXPECT_EQ(stream.read_error, "Input/output error");
      EXPECT_EQ(read_byte(stream), -1);
    }
  }
}

TEST(byte_stream, reads_a_file_over_several_blocks) {
  ScratchFolder folder;
  std::string content(3 * file_block_size + 1000, '\0');
  for (std::size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 7);
  const std::filesystem::path path = folder.write("blocks.bin", content);

  ByteStream stream;
  ASSERT_TRUE(open_byte_stream(stream, path.string().c_str()));
  EXPECT_NE(regular_file(stream), nullptr);
  // Each block is read to an address that agrees with its offset in the file modulo 64.
  std::vector<int> bytes;
  for (int byte = read_byte(stream); byte != -1; byte = read_byte(stream)) {
    if (stream.cursor == stream.block + 1) {
      EXPECT_EQ(reinterpret_cast<std::uintptr_t>(stream.block) % 64,
                static_cast<std::uintptr_t>(stream.block_start) % 64);
    }
    bytes.push_back(byte);
  }
  close_byte_stream(stream);
  ASSERT_EQ(bytes.size(), content.size());
  for (std::size_t i = 0; i < content.size(); ++i) {
    ASSERT_EQ(bytes[i], static_cast<unsigned char>(content[i])) << "at " << i;
  }
  EXPECT_EQ(stream.read_error, "");
}

TEST(byte_stream, a_file_that_shrinks_while_read_counts_exactly_what_it_handed_out) {
  // Cut below the position reached, and inside a block not read yet.
  for (const std::size_t new_size : {std::size_t{0}, std::size_t{1000}, 2 * file_block_size + 5}) {
    SCOPED_TRACE("cut to " + std::to_string(new_size));
    ScratchFolder folder;
    const std::filesystem::path path =
        folder.write("shrinks.bin", std::string(4 * file_block_size, 'x'));
    ByteStream stream;
    ASSERT_TRUE(open_byte_stream(stream, path.string().c_str()));
    // Into the second block, so that the whole of it has been read.
    std::vector<int> bytes;
    while (bytes.size() <= file_block_size) bytes.push_back(read_byte(stream));
    std::filesystem::resize_file(path, new_size);
    for (int byte = read_byte(stream); byte != -1; byte = read_byte(stream)) bytes.push_back(byte);
    close_byte_stream(stream);

    // What was read before the cut is handed out, and what lies past the new end is not.
    const std::size_t kept = std::max(2 * file_block_size, new_size);
    EXPECT_EQ(position(stream), static_cast<long long>(kept));
    EXPECT_EQ(bytes, std::vector<int>(kept, 'x'));
  }
}

TEST(byte_stream, refuses_a_missing_file_and_a_folder) {
  ScratchFolder folder;
  ByteStream stream;
  EXPECT_FALSE(open_byte_stream(stream, (folder.path() / "missing.m1v").string().c_str()));
  EXPECT_FALSE(open_byte_stream(stream, folder.path().string().c_str()));
}

#if defined(__linux__)
TEST(byte_stream, a_read_that_the_system_fails_is_an_error_not_an_end) {
  // Offset 0 of a process's own memory is never mapped: reading it fails with EIO.
  ByteStream stream;
  ASSERT_TRUE(open_byte_stream(stream, "/proc/self/mem"));
  EXPECT_EQ(read_byte(stream), -1);
  EXPECT_EQ(stream.read_error, "Input/output error");
  EXPECT_EQ(position(stream), 0);
  close_byte_stream(stream);
}
#endif

}  // namespace
