// Tests of telling whether a file that is no video stream holds video that --demux would read:
// the muxes of testdata/containers/ do, cut or without video in their first MiB they do not.
#include "driver/container_hint.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "source/container.h"
#include "tests/run_binary.h"

namespace {

using Bytes = std::vector<unsigned char>;

const std::filesystem::path containers = std::filesystem::path(PICTALLY_TESTDATA) / "containers";

Bytes file_bytes(const std::filesystem::path& path) {
  const std::string text = read_file(path);
  return Bytes(text.begin(), text.end());
}

Bytes from(const Bytes& bytes, std::size_t first) {
  return Bytes(bytes.begin() + static_cast<long>(first), bytes.end());
}

// The first MiB of the bytes, as the driver keeps it.
Bytes first_mib(const Bytes& bytes) {
  return Bytes(bytes.begin(),
               bytes.begin() + static_cast<long>(std::min(bytes.size(), container_hint_bytes)));
}

TEST(container_hint, the_muxes_hold_video_and_cut_they_do_not) {
  struct Case {
    const char* file;
    ContainerKind kind;
    std::vector<std::size_t> cuts;  // bytes cut off the front: a container cut mid-packet
  };
  // Cut a byte before its second pack (at 8,192 and 2,048), a stream's first start code is a pack
  // header all the same, one byte in.
  const Case cases[] = {
      {"bars.mpg", ContainerKind::system, {1, 4, 7, 8191}},
      {"bars.vob", ContainerKind::program, {1, 4, 7, 2047}},
      {"bars.ts", ContainerKind::transport, {1, 7, 100, 184, 571}},
      {"mpeg2.ts", ContainerKind::transport, {1, 7, 100, 184, 571}},
      {"mpeg2.m2ts", ContainerKind::transport, {1, 4, 7, 100, 571}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const Bytes bytes = file_bytes(containers / c.file);
    ASSERT_FALSE(bytes.empty());
    EXPECT_TRUE(may_begin_as_container(bytes.data(), bytes.size()));
    EXPECT_EQ(container_with_video(bytes), c.kind);
    for (const std::size_t cut : c.cuts) {
      SCOPED_TRACE("cut at " + std::to_string(cut));
      EXPECT_EQ(container_with_video(from(bytes, cut)), std::nullopt);
    }
    // Whole after a byte of junk, which --demux reads past: it does not begin as a container.
    Bytes after_junk(bytes.size() + 1, 0xFF);
    std::copy(bytes.begin(), bytes.end(), after_junk.begin() + 1);
    EXPECT_EQ(container_with_video(after_junk), std::nullopt);
  }
  // A bare stream is no container.
  EXPECT_EQ(container_with_video(file_bytes(std::filesystem::path(PICTALLY_TESTDATA) / "bars.m1v")),
            std::nullopt);
  EXPECT_EQ(container_with_video({}), std::nullopt);
}

TEST(container_hint, video_only_where_the_bytes_given_reach_it) {
  const Bytes vob = file_bytes(containers / "bars.vob");
  const Bytes ts = file_bytes(containers / "bars.ts");
  // A program stream: the first pack header of bars.vob (14 bytes, no stuffing), then padding
  // packets (stream 0xBE) of 65,535 bytes past the first MiB, then bars.vob.
  Bytes padded_vob(vob.begin(), vob.begin() + 14);
  while (padded_vob.size() <= container_hint_bytes) {
    padded_vob.insert(padded_vob.end(), {0x00, 0x00, 0x01, 0xBE, 0xFF, 0xFF});
    padded_vob.insert(padded_vob.end(), 0xFFFF, 0xFF);
  }
  padded_vob.insert(padded_vob.end(), vob.begin(), vob.end());
  // A transport stream: null packets (PID 0x1FFF, payload only) past the first MiB, then bars.ts.
  Bytes padded_ts;
  while (padded_ts.size() <= container_hint_bytes) {
    padded_ts.insert(padded_ts.end(), {0x47, 0x1F, 0xFF, 0x10});
    padded_ts.insert(padded_ts.end(), 184, 0xFF);
  }
  padded_ts.insert(padded_ts.end(), ts.begin(), ts.end());
  struct Case {
    const char* name;
    Bytes bytes;
    ContainerKind kind;
  };
  const Case cases[] = {
      {"program stream", padded_vob, ContainerKind::program},
      {"transport stream", padded_ts, ContainerKind::transport},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(container_with_video(first_mib(c.bytes)), std::nullopt);
    EXPECT_EQ(container_with_video(c.bytes), c.kind);
  }
  // A pack header and a padding packet of 16 bytes alone hold no video.
  Bytes no_video(14 + 6 + 16, 0xFF);
  std::copy(vob.begin(), vob.begin() + 14, no_video.begin());
  const Bytes padding_header = {0x00, 0x00, 0x01, 0xBE, 0x00, 0x10};
  std::copy(padding_header.begin(), padding_header.end(), no_video.begin() + 14);
  EXPECT_EQ(container_with_video(no_video), std::nullopt);
}

TEST(container_hint, only_a_pack_code_or_a_sync_byte_first_may_begin_a_container) {
  Bytes prefixed(200, 0x00);  // a 192-byte packet's prefix, its sync byte, the next one's
  prefixed[4] = prefixed[196] = 0x47;
  Bytes sync_at_4_alone(200, 0x00);  // a 188-byte stream cut 4 bytes before a packet
  sync_at_4_alone[4] = sync_at_4_alone[192] = 0x47;
  struct Case {
    const char* name;
    Bytes bytes;
    bool may;
  };
  const Case cases[] = {
      {"a pack start code", {0x00, 0x00, 0x01, 0xBA}, true},
      {"a sync byte", {0x47}, true},
      {"a 192-byte packet's prefix", prefixed, true},
      {"a sync byte after 4 bytes, not 196", sync_at_4_alone, false},
      {"a sequence header", {0x00, 0x00, 0x01, 0xB3, 0x16}, false},
      {"a pack start code after a zero", {0x00, 0x00, 0x00, 0x01, 0xBA}, false},
      {"a prefix alone", {0x00, 0x00, 0x01}, false},
      {"nothing", {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(may_begin_as_container(c.bytes.data(), c.bytes.size()), c.may);
  }
}

}  // namespace
