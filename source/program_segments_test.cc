// Tests of system and program streams read ahead in segments: whatever the segments' size and the
// threads, and however the file is damaged, the video, stamps and notes are those of the file
// read on one thread, each stamp handed over no later than the block that holds its byte.
#include "source/program_segments.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "tests/memory_read.h"
#include "tests/split_demux.h"

namespace {

// The encoder-made streams: an MPEG-1 system stream with an audio stream, and MPEG-2 program
// streams as DVDs hold them, one with audio, one of pictures of zeros.
constexpr const char* samples[] = {"bars.mpg", "bars.vob", "dvd.vob", "pal_dvd.vob", "zeros.vob"};

// A packet of the file as one thread reads it: where its start code begins, its value, and
// where the next begins.
struct Packet {
  std::size_t at;
  int code;
  std::size_t end;
};

// The packs and packets of an undamaged file, in order.
std::vector<Packet> packets_of(const Bytes& file) {
  std::vector<Packet> packets;
  for (std::size_t at = 0; at + 6 <= file.size();) {
    const int code = file[at + 3];
    std::size_t end = at + 6 + (file[at + 4] << 8 | file[at + 5]);
    // pack_header: MPEG-2's 14 bytes and its stuffing, or MPEG-1's 12.
    if (code == 0xBA) end = (file[at + 4] >> 6) == 0x1 ? at + 14 + (file[at + 13] & 0x07) : at + 12;
    packets.push_back({at, code, end});
    at = end;
  }
  return packets;
}

// The packets of the file whose code is `code`.
std::vector<Packet> packets_with(const Bytes& file, int code) {
  std::vector<Packet> found;
  for (const Packet& packet : packets_of(file)) {
    if (packet.code == code) found.push_back(packet);
  }
  return found;
}

// A pack start code with the marker bits of the file's own packs, its first.
Bytes pack_code_of(const Bytes& file) {
  return {0x00, 0x00, 0x01, 0xBA, file[4]};
}

// A kind of damage done to a whole file.
struct Damage {
  const char* name;
  std::function<void(Bytes& file)> make;
};

const Damage damages[] = {
    {"a pack start code in the payload of every packet but the video's",
     [](Bytes& file) {
       const Bytes code = pack_code_of(file);
       for (const Packet& packet : packets_of(file)) {
         if (packet.code < 0xBD || packet.code >= 0xE0 || packet.end - packet.at < 40) continue;
         std::copy(code.begin(), code.end(), file.begin() + static_cast<long>(packet.at + 20));
       }
     }},
    {"a pack start code in the payload of every video packet",
     [](Bytes& file) {
       const Bytes code = pack_code_of(file);
       for (const Packet& packet : packets_with(file, 0xE0)) {
         std::copy(code.begin(), code.end(), file.begin() + static_cast<long>(packet.end - 30));
       }
     }},
    {"the SCR of every third pack that of the first",
     [](Bytes& file) {
       const std::vector<Packet> packs = packets_with(file, 0xBA);
       for (std::size_t k = 3; k < packs.size(); k += 3) {
         std::copy(file.begin() + 4, file.begin() + 9,
                   file.begin() + static_cast<long>(packs[k].at + 4));
       }
     }},
    {"a video packet's length that runs into the next pack",
     [](Bytes& file) {
       const std::vector<Packet> video = packets_with(file, 0xE0);
       file[video[video.size() / 2].at + 4] ^= 0x01;
     }},
    {"a stray byte before every fifth pack",
     [](Bytes& file) {
       const std::vector<Packet> packs = packets_with(file, 0xBA);
       for (std::size_t k = packs.size() - 1; k >= 5; k -= 5) {
         file.insert(file.begin() + static_cast<long>(packs[k].at), 0x00);
       }
     }},
    {"the file written twice, a program end code between",
     [](Bytes& file) {
       const Bytes once = file;
       for (const unsigned char byte : {0x00, 0x00, 0x01, 0xB9}) file.push_back(byte);
       file.insert(file.end(), once.begin(), once.end());
     }},
    {"the file written twice, nothing between",
     [](Bytes& file) {
       const Bytes once = file;
       file.insert(file.end(), once.begin(), once.end());
     }},
};

TEST(program_segments, segments_of_any_size_read_as_one_thread_reads) {
  // Segments from a few packets' bytes to more than the file, each beginning at a pack, video
  // packets across their ends, on MPEG-1 system and MPEG-2 program streams.
  for (const char* name : samples) {
    SCOPED_TRACE(name);
    // Where no segment is taken, the comparison proves nothing of them.
    EXPECT_GT(expect_as_one_thread(container_testdata(name), 1,
                                   {300, 2047, 2048, 2049, 5000, 12345, 1 << 20}, {2, 5}),
              0);
  }
}

TEST(program_segments, damaged_files_read_as_one_thread_reads) {
  for (const char* name : samples) {
    for (const Damage& damage : damages) {
      SCOPED_TRACE(std::string(name) + ", " + damage.name);
      Bytes damaged = container_testdata(name);
      damage.make(damaged);
      expect_as_one_thread(damaged, 1, {700, 2048, 3001, 9000}, {2, 4});
    }
  }
}

TEST(program_segments, a_pack_start_code_in_video_payload_where_a_step_ends) {
  // Blocks of 1000 bytes end the reader's steps inside video payload; a pack start code put just
  // there begins a segment whose reader starts where the file's reader stands, between steps but
  // inside a PES packet.
  for (const char* name : {"bars.mpg", "dvd.vob"}) {
    SCOPED_TRACE(name);
    Bytes file = container_testdata(name);
    const Bytes code = pack_code_of(file);
    int put = 0;
    for (const Packet& packet : packets_with(file, 0xE0)) {
      for (std::size_t at = (packet.at + 20) / 1000 * 1000 + 1000; at + 5 < packet.end;
           at += 1000) {
        std::copy(code.begin(), code.end(), file.begin() + static_cast<long>(at));
        ++put;
      }
    }
    ASSERT_GT(put, 10);
    expect_as_one_thread(file, 1, {300, 700, 2048, 3001}, {2, 3}, 1000);
  }
}

// The notes and the bytes read once the first `blocks` blocks of the video have been read, as
// where the scan stops at a sequence-end code.
std::string findings_after(const Bytes& file, const SplitRead& split, int blocks) {
  ByteStream stream = demux_memory(file, split, 4096);
  for (int k = 0; k < blocks && (stream.cursor != stream.limit || refill(stream)); ++k) {
    stream.cursor = stream.limit;
  }
  std::vector<Note> notes;
  std::vector<TimeStamp> stamps;
  take_findings(stream, notes, stamps);
  std::string text = "read " + std::to_string(container_bytes(stream, -1)) + "\n";
  for (const Note& note : notes) text += std::to_string(note.offset) + " " + note.text + "\n";
  return text;
}

TEST(program_segments, a_scan_that_stops_early_has_the_notes_of_the_file_read_so_far) {
  // Copies of a stream back to back, each new copy's SCR going back: the notes of the segments
  // the reader has taken but not read through are not yet its own.
  const Bytes once = container_testdata("bars.mpg");
  Bytes file;
  for (int k = 0; k < 40; ++k) file.insert(file.end(), once.begin(), once.end());
  SplitRead split;
  split.threads = 3;
  for (const long long size : {5000LL, 300000LL}) {
    split.segment_bytes = size;
    for (const int blocks : {20, 45, 100}) {
      SCOPED_TRACE(std::to_string(size) + "-byte segments, " + std::to_string(blocks) + " blocks");
      const std::string one = findings_after(file, SplitRead{}, blocks);
      EXPECT_NE(one.find("SCR"), std::string::npos);
      EXPECT_EQ(findings_after(file, split, blocks), one);
    }
  }
}

TEST(program_segments, a_file_cut_inside_its_last_packs) {
  // Cut at every 7th byte of the last three packs: a pack, a header or a payload cut short.
  for (const char* name : {"bars.mpg", "dvd.vob"}) {
    const Bytes file = container_testdata(name);
    const std::vector<Packet> packs = packets_with(file, 0xBA);
    for (std::size_t at = packs[packs.size() - 3].at; at < file.size(); at += 7) {
      SCOPED_TRACE(std::string(name) + " cut at " + std::to_string(at));
      const Bytes cut(file.begin(), file.begin() + static_cast<long>(at));
      expect_as_one_thread(cut, 1, {1000, 2048}, {3});
    }
  }
}

TEST(program_segments, the_scr_back_and_the_stamps_reset_where_a_segment_begins) {
  // The file written twice with a program end code between: the SCR goes back and the stamps
  // start again at the second copy's first pack, which begins a segment of each size whose
  // nominal start lies just before it; and the same without the end code.
  const Bytes once = container_testdata("dvd.vob");
  for (const bool end_code : {true, false}) {
    SCOPED_TRACE(end_code ? "a program end code" : "no end code");
    Bytes twice = once;
    if (end_code) {
      for (const unsigned char byte : {0x00, 0x00, 0x01, 0xB9}) twice.push_back(byte);
    }
    twice.insert(twice.end(), once.begin(), once.end());
    const auto join = static_cast<int>(twice.size() - once.size());
    // Segments of a few sizes near fractions of the join's offset, so that nominal starts fall
    // a few bytes and a pack or so before it.
    for (const int before : {1, 2, 4, 2048, 2052}) {
      for (int count = 2; count <= 5; ++count) {
        expect_as_one_thread(twice, 1, {(join - before) / count}, {2});
      }
    }
  }
}

}  // namespace
