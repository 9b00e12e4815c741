// Tests of transport streams read ahead in segments: whatever the segments' size and the threads,
// and however the file is damaged, the video, stamps and notes are those of the file read on one
// thread, each stamp handed over no later than the block that holds its byte.
#include "source/transport_segments.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "source/container.h"
#include "source/table_section.h"
#include "tests/split_demux.h"

namespace {

// The encoder-made transport streams, of each packet size: MPEG-1 and MPEG-2 video, each beside
// an audio stream, one with its video's program listed second.
struct Sample {
  const char* name;
  int packet;  // bytes
  int sync_at;
};
constexpr Sample samples[] = {
    {"bars.ts", 188, 0},
    {"mpeg2.m2ts", 192, 4},
    {"dvd.ts", 188, 0},
    {"radio_first.ts", 188, 0},
};

// The PID of a packet whose sync byte is at `sync`.
int pid_of(const Bytes& file, std::size_t sync) {
  return (file[sync + 1] & 0x1F) << 8 | file[sync + 2];
}

// The first packet at or after `from` on the PID, by its sync byte; the file's size where none.
std::size_t packet_on(const Bytes& file, const Sample& sample, int pid, std::size_t from) {
  for (std::size_t at = from; at + static_cast<std::size_t>(sample.packet) <= file.size();
       at += static_cast<std::size_t>(sample.packet)) {
    if (pid_of(file, at + static_cast<std::size_t>(sample.sync_at)) == pid) return at;
  }
  return file.size();
}

// The PID of the PMT of the first program of the file's first PAT, whose section begins after
// pointer_field.
int pmt_pid_of(const Bytes& file, const Sample& sample) {
  const std::size_t pat = packet_on(file, sample, 0, 0) + static_cast<std::size_t>(sample.sync_at);
  const std::size_t section = pat + 5 + file[pat + 4];
  return (file[section + 10] & 0x1F) << 8 | file[section + 11];
}

// The video's PID: that of most packets.
int video_pid_of(const Bytes& file, const Sample& sample) {
  std::vector<int> counts(8192);
  for (std::size_t at = 0; at + static_cast<std::size_t>(sample.packet) <= file.size();
       at += static_cast<std::size_t>(sample.packet)) {
    ++counts[static_cast<std::size_t>(pid_of(file, at + static_cast<std::size_t>(sample.sync_at)))];
  }
  return static_cast<int>(std::max_element(counts.begin(), counts.end()) - counts.begin());
}

// A kind of damage done to the packet that begins at `at`.
struct Damage {
  const char* name;
  std::function<void(Bytes& file, const Sample& sample, std::size_t at)> make;
};

const Damage damages[] = {
    {"a packet dropped",
     [](Bytes& file, const Sample& sample, std::size_t at) {
       file.erase(file.begin() + static_cast<long>(at),
                  file.begin() + static_cast<long>(at) + sample.packet);
     }},
    {"a packet doubled",
     [](Bytes& file, const Sample& sample, std::size_t at) {
       const Bytes packet(file.begin() + static_cast<long>(at),
                          file.begin() + static_cast<long>(at) + sample.packet);
       file.insert(file.begin() + static_cast<long>(at), packet.begin(), packet.end());
     }},
    {"a wrong sync byte",
     [](Bytes& file, const Sample& sample, std::size_t at) { file[at + sample.sync_at] = 0x46; }},
    {"sync lost for three packets",
     [](Bytes& file, const Sample& sample, std::size_t at) {
       for (int k = 0; k < 3; ++k) file[at + sample.sync_at + k * sample.packet] = 0x00;
     }},
    {"a stray byte",
     [](Bytes& file, const Sample& sample, std::size_t at) {
       file.insert(file.begin() + static_cast<long>(at) + sample.packet / 2, 0x47);
     }},
    {"transport_error_indicator set",
     [](Bytes& file, const Sample& sample, std::size_t at) {
       file[at + sample.sync_at + 1] |= 0x80;
     }},
    {"scrambling bits set", [](Bytes& file, const Sample& sample,
                               std::size_t at) { file[at + sample.sync_at + 3] |= 0x80; }},
    {"a counter skipped",
     [](Bytes& file, const Sample& sample, std::size_t at) {
       unsigned char& fourth = file[at + sample.sync_at + 3];
       fourth = static_cast<unsigned char>((fourth & 0xF0) | ((fourth + 3) & 0x0F));
     }},
    {"a payload byte changed", [](Bytes& file, const Sample& sample,
                                  std::size_t at) { file[at + sample.sync_at + 40] ^= 0x5A; }},
};

TEST(transport_segments, segments_of_any_size_read_as_one_thread_reads) {
  for (const Sample& sample : samples) {
    SCOPED_TRACE(sample.name);
    // Where no segment is taken, the comparison proves nothing of them.
    EXPECT_GT(expect_as_one_thread(container_testdata(sample.name), sample.packet,
                                   {1, 2, 3, 7, 64, 100000}, {2, 5}),
              0);
  }
}

TEST(transport_segments, damaged_files_read_as_one_thread_reads) {
  // Each damage to a packet of the video's PID, of the PAT's and of the PMT's, early, in the
  // middle and near the end.
  for (const Sample& sample : samples) {
    const Bytes file = container_testdata(sample.name);
    const std::size_t middle = file.size() / 2 / sample.packet * sample.packet;
    const std::size_t video = packet_on(file, sample, video_pid_of(file, sample), middle);
    const int pmt_pid = pmt_pid_of(file, sample);
    const std::size_t places[] = {static_cast<std::size_t>(sample.packet) * 12, video,
                                  packet_on(file, sample, 0, middle),
                                  packet_on(file, sample, pmt_pid, middle),
                                  file.size() - 3 * static_cast<std::size_t>(sample.packet)};
    for (const Damage& damage : damages) {
      for (const std::size_t at : places) {
        if (at + 4 * static_cast<std::size_t>(sample.packet) > file.size()) continue;
        SCOPED_TRACE(std::string(sample.name) + ", " + damage.name + " at " + std::to_string(at));
        Bytes damaged = file;
        damage.make(damaged, sample, at);
        expect_as_one_thread(damaged, sample.packet, {1, 3, 16}, {2, 4});
      }
    }
  }
}

TEST(transport_segments, a_file_cut_or_a_byte_put_in_at_every_offset_of_a_packet) {
  const Sample& sample = samples[0];
  const Bytes file = container_testdata(sample.name);
  const std::size_t middle = file.size() / 2 / sample.packet * sample.packet;
  for (int offset = 0; offset < sample.packet; ++offset) {
    SCOPED_TRACE(offset);
    const std::size_t at = middle + static_cast<std::size_t>(offset);
    const Bytes cut(file.begin(), file.begin() + static_cast<long>(at));
    expect_as_one_thread(cut, sample.packet, {2, 5}, {3});
    Bytes put_in = file;
    put_in.insert(put_in.begin() + static_cast<long>(at), 0x47);
    expect_as_one_thread(put_in, sample.packet, {2, 5}, {3});
  }
}

TEST(transport_segments, the_first_tables_lost_are_read_from_the_first_packet_again) {
  // The first PAT and PMT dropped: the program is chosen at the next, and the file read again
  // from its first packet.
  for (const Sample& sample : samples) {
    SCOPED_TRACE(sample.name);
    Bytes file = container_testdata(sample.name);
    const int pmt_pid = pmt_pid_of(file, sample);
    for (const int pid : {0, pmt_pid}) {
      const std::size_t at = packet_on(file, sample, pid, 0);
      file.erase(file.begin() + static_cast<long>(at),
                 file.begin() + static_cast<long>(at) + sample.packet);
    }
    expect_as_one_thread(file, sample.packet, {1, 5}, {2, 3});
  }
}

TEST(transport_segments, a_pmt_that_moves_the_video_or_fails_its_crc) {
  // The PMT in the middle names the audio stream's PID as the video's, its CRC_32 made again,
  // and then the same with the CRC_32 left as it was.
  const Sample& sample = samples[0];
  const Bytes file = container_testdata(sample.name);
  const int pmt_pid = pmt_pid_of(file, sample);
  const std::size_t at =
      packet_on(file, sample, pmt_pid, file.size() / 2 / sample.packet * sample.packet);
  ASSERT_LT(at, file.size());
  const std::size_t section = at + 5 + file[at + 4];
  const int length = (file[section + 1] & 0x0F) << 8 | file[section + 2];
  const std::size_t entries =
      section + 12 + ((file[section + 10] & 0x0F) << 8 | file[section + 11]);
  for (const bool crc_made : {true, false}) {
    SCOPED_TRACE(crc_made ? "CRC made again" : "CRC as it was");
    Bytes moved = file;
    // The first entry's PID, given the second entry's.
    const std::size_t second =
        entries + 5 + ((moved[entries + 3] & 0x0F) << 8 | moved[entries + 4]);
    moved[entries + 1] = moved[second + 1];
    moved[entries + 2] = moved[second + 2];
    if (crc_made) {
      const std::size_t crc = section + 3 + static_cast<std::size_t>(length) - 4;
      const std::uint32_t value = section_crc(moved.data() + section, crc - section);
      for (int k = 0; k < 4; ++k)
        moved[crc + k] = static_cast<unsigned char>(value >> (24 - 8 * k));
    }
    expect_as_one_thread(moved, sample.packet, {1, 4, 30}, {2, 3});
  }
}

}  // namespace
