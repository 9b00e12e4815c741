// End-to-end tests of the container checks of --demux: transport packets dropped, doubled and
// flipped, time stamps moved and SCRs set back in ffmpeg's muxes of testdata/containers; each
// case's notes worked out by hand from the packet layout.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/expected_reports.h"
#include "tests/run_binary.h"

namespace {

const std::filesystem::path containers = std::filesystem::path(PICTALLY_TESTDATA) / "containers";

constexpr std::size_t packet_bytes = 188;

// The layout, from a dump of their headers:
// dvd.ts: 1,139 packets; packet 0 the SDT, 1 the PAT (PID 0), 2 the PMT (PID 0x1000), then the
// video on PID 0x100 from packet 3 on, packets 4 to 30 without adaptation field and with the
// counters 1 to 15 and 0 to 11. 100 PES packets, one a picture: PES k holds picture k. Packet 73
// begins PES 2, its header after an adaptation field of 7 bytes, at byte 12: PTS only, 133200.
// Decode stamps go 126000, 129600 (PES 1's DTS), 133200, 136800 (PES 3, packet 97, PTS only):
// 3600 a picture, 25 pictures a second.
// dvd.vob: 2048-byte packs, SCR bases 0, 3, 6, 9 (pack 3 at 6144); the PES packet at 8206 gives
// PTS 59400 and DTS 48600 and holds picture 1's code first, the one at 14350 PTS 52200 only
// (picture 2); picture 0's DTS is 45000.
// bars.mpg: packs at 0, 8192 (SCR 45001) and 18432 (SCR 49583).
std::string packet(const std::string& ts, std::size_t index) {
  return ts.substr(index * packet_bytes, packet_bytes);
}

std::string without_packet(const std::string& ts, std::size_t index) {
  return ts.substr(0, index * packet_bytes) + ts.substr((index + 1) * packet_bytes);
}

std::string with_packet_again(const std::string& ts, std::size_t index, int times) {
  std::string copies;
  for (int k = 0; k < times; ++k) copies += packet(ts, index);
  return ts.substr(0, (index + 1) * packet_bytes) + copies + ts.substr((index + 1) * packet_bytes);
}

// The bits `mask` of byte `at` set, or a byte flipped by `mask`.
std::string with_bits(std::string bytes, std::size_t at, int mask) {
  // Written through replace: GCC's 32-bit -O2 takes an index into a copied string for an overflow.
  bytes.replace(at, 1, 1, static_cast<char>(bytes[at] | mask));
  return bytes;
}
std::string flipped(std::string bytes, std::size_t at, int mask) {
  bytes.replace(at, 1, 1, static_cast<char>(bytes[at] ^ mask));
  return bytes;
}

// A PTS or DTS field at `at` written anew with `value`, its 4 first bits and markers kept.
std::string with_stamp(std::string bytes, std::size_t at, long long value) {
  const auto put = [&](std::size_t k, long long byte) {
    bytes.replace(at + k, 1, 1, static_cast<char>(byte & 0xFF));
  };
  put(0, (static_cast<unsigned char>(bytes[at]) & 0xF1) | (value >> 29 & 0x0E));
  put(1, value >> 22);
  put(2, (value >> 14 & 0xFE) | 1);
  put(3, value >> 7);
  put(4, (value << 1 & 0xFE) | 1);
  return bytes;
}

// The lines of a --check output that are not the video's notes on how it ends, its slices or its
// buffer, which a lost packet's bytes also change, nor the verdict.
std::string container_lines(const std::string& out) {
  std::istringstream lines(out);
  std::string kept;
  for (std::string line; std::getline(lines, line);) {
    if (line.find(": offset ") == std::string::npos &&
        line.find(", offset ") == std::string::npos) {
      continue;  // the verdict
    }
    if (line.find("no sequence-end code") != std::string::npos ||
        line.find("slice rows") != std::string::npos ||
        line.find(": buffer underflow: ") != std::string::npos ||
        line.find(": buffer overflow: ") != std::string::npos) {
      continue;
    }
    kept += line + "\n";
  }
  return kept;
}

// A --check output without the buffer model's notes (warnings on the video's own buffer, which
// ffmpeg's small buffer size brings about in these muxes, damaged or not) and without the count
// of warnings in its verdict, which holds them: every other line, and the errors, as they are.
std::string without_buffer_notes(const std::string& out) {
  std::istringstream lines(out);
  std::vector<std::string> kept;
  for (std::string line; std::getline(lines, line);) {
    if (line.find(": buffer underflow: ") != std::string::npos ||
        line.find(": buffer overflow: ") != std::string::npos) {
      continue;
    }
    kept.push_back(line);
  }
  std::string text;
  for (std::size_t k = 0; k < kept.size(); ++k) {
    std::string line = kept[k];
    if (k + 1 == kept.size()) {
      // "NAME: 1 error, 3 warnings" to "NAME: 1 error"; "NAME: 4 warnings" to "NAME:".
      const std::size_t warnings = line.find(" warning");
      if (warnings != std::string::npos) {
        const std::size_t count = line.rfind(' ', warnings - 1);
        const std::size_t from = line.compare(count - 1, 1, ",") == 0 ? count - 1 : count;
        line.erase(from);
      }
    }
    text += line + "\n";
  }
  return text;
}

struct Case {
  const char* name;
  std::string bytes;
  std::string notes;    // the container's lines
  std::string verdict;  // where the video is untouched, the last line; else empty
  int status;
};

// Runs each case as `file`; where the video is untouched, the whole output is the video's
// `end_line` and the container's lines, or with `as_pictures_pass` (time stamps, noted at their
// pictures) the other way round, then the verdict.
void expect_cases(const std::vector<Case>& cases, const std::string& file,
                  const std::string& end_line, bool as_pictures_pass = false) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder folder;
    folder.write(file, c.bytes);
    const RunResult run = run_pictally_binary(folder.path(), "--demux --check " + file);
    EXPECT_EQ(container_lines(run.out), c.notes) << run.out;
    if (!c.verdict.empty()) {
      EXPECT_EQ(without_buffer_notes(run.out),
                without_buffer_notes((as_pictures_pass ? c.notes + end_line : end_line + c.notes) +
                                     c.verdict));
    }
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.status, c.status);
  }
}

TEST(pictally_container_checks, transport_packets_dropped_doubled_and_flipped) {
  const std::string ts = read_file(containers / "dvd.ts");
  const std::string end_line =
      "D.TS: picture 99, offset 167754: no sequence-end code after the last picture\n";
  // Packet 10 of the video (counter 7) begins at 1880; its sync byte is 1880, its second byte
  // (transport_error_indicator 0x80) 1881, its fourth (transport_scrambling_control 0xC0) 1883.
  const std::string bad_sync_10 = flipped(ts, 10 * packet_bytes, 0x01);
  const std::string bad_sync_10_11 = flipped(bad_sync_10, 11 * packet_bytes, 0x01);
  const std::vector<Case> cases = {
      {"the undamaged file", ts, "", "D.TS: 1 warning\n", 0},
      {"video packet 10 dropped: packet 11 takes its place, counter 8 after 6",
       without_packet(ts, 10), "D.TS: offset 1880: continuity_counter 8 on the video PID after 6\n",
       "", 1},
      {"video packet 10 twice: a duplicate, allowed once", with_packet_again(ts, 10, 1), "", "", 0},
      {"video packet 10 three times: the third copy at packet 12", with_packet_again(ts, 10, 2),
       "D.TS: offset 2256: continuity_counter 7 on the video PID after 7, a third time\n", "", 1},
      {"transport_error_indicator on packet 10", with_bits(ts, 10 * packet_bytes + 1, 0x80),
       "D.TS: offset 1880: transport_error_indicator set on the video PID\n",
       "D.TS: 1 error, 1 warning\n", 1},
      {"scrambling bits '10' on packet 10", with_bits(ts, 10 * packet_bytes + 3, 0x80),
       "D.TS: offset 1880: transport_scrambling_control 2 on the video PID\n", "D.TS: 2 warnings\n",
       0},
      {"a byte of the PAT's section (packet 1, from byte 5) flipped",
       flipped(ts, packet_bytes + 10, 0x01), "D.TS: offset 188: PAT section fails its CRC_32\n",
       "D.TS: 1 error, 1 warning\n", 1},
      {"a byte of the first PMT's section (packet 2) flipped",
       flipped(ts, 2 * packet_bytes + 12, 0x01), "D.TS: offset 376: PMT section fails its CRC_32\n",
       "D.TS: 1 error, 1 warning\n", 1},
      {"the last byte of the first PMT's CRC_32 flipped: the section's length 0x17 + 3 bytes",
       flipped(ts, 2 * packet_bytes + 5 + 3 + 0x17 - 1, 0x01),
       "D.TS: offset 376: PMT section fails its CRC_32\n", "D.TS: 1 error, 1 warning\n", 1},
      {"packet 10's sync byte: that packet lost, then counter 8 after 6 at packet 11", bad_sync_10,
       "D.TS: offset 1880: sync byte 0x46\n"
       "D.TS: offset 2068: continuity_counter 8 on the video PID after 6\n",
       "", 1},
      {"the sync bytes of packets 10 and 11: lost at 1880, packets 12 to 16 regain it",
       bad_sync_10_11,
       "D.TS: offset 2256: continuity_counter 9 on the video PID after 6\n"
       "D.TS: offset 1880: sync lost, found again 376 bytes on\n",
       "", 1},
      {"and packet 14's, two packets after: regained from packet 15 (2820) on",
       flipped(bad_sync_10_11, 14 * packet_bytes, 0x01),
       "D.TS: offset 2256: continuity_counter 9 on the video PID after 6\n"
       "D.TS: offset 2820: continuity_counter 12 on the video PID after 10\n"
       "D.TS: offset 1880: sync lost, found again 940 bytes on\n",
       "", 1},
  };
  expect_cases(cases, "d.ts", end_line);
  // mpeg2.m2ts: 192-byte packets, the video on PID 0x1011 from packet 3 on, packet 10 (at
  // 10 x 192 = 1920) of counter 7.
  const std::string m2ts = read_file(containers / "mpeg2.m2ts");
  const std::string dropped = m2ts.substr(0, 1920) + m2ts.substr(1920 + 192);
  expect_cases({{"a 192-byte packet dropped: the offset counts 192 bytes a packet", dropped,
                 "D.M2TS: offset 1920: continuity_counter 8 on the video PID after 6\n", "", 1}},
               "d.m2ts", "");
}

TEST(pictally_container_checks, time_stamps_moved_and_scrs_set_back) {
  const std::string ts = read_file(containers / "dvd.ts");
  const std::string vob = read_file(containers / "dvd.vob");
  const std::string mpg = read_file(containers / "bars.mpg");
  const std::string ts_end =
      "D.TS: picture 99, offset 167754: no sequence-end code after the last picture\n";
  // PES 2's PTS field: packet 73 (13724), its header at byte 12, the field 9 bytes into it.
  const std::size_t pes2_pts = 73 * packet_bytes + 12 + 9;
  // 1.2 s is 108000 ticks: 133200 becomes 25200 or 241200.
  const std::vector<Case> ts_cases = {
      {"PES 2's PTS 1.2 s back: back from picture 1's DTS, then picture 3's jumps",
       with_stamp(ts, pes2_pts, 25200),
       "D.TS: picture 2, offset 13724: PTS 25200 after 129600: back 1.160 s\n"
       "D.TS: picture 3, offset 18236: PTS 136800 after 25200: 1.240 s on, where the pictures "
       "between take 0.040 s\n",
       "", 1},
      {"PES 2's PTS 1.2 s on", with_stamp(ts, pes2_pts, 241200),
       "D.TS: picture 2, offset 13724: PTS 241200 after 129600: 1.240 s on, where the pictures "
       "between take 0.040 s\n"
       "D.TS: picture 3, offset 18236: PTS 136800 after 241200: back 1.160 s\n",
       "", 1},
      {"the same with discontinuity_indicator in packet 73's adaptation field: the check starts "
       "again at picture 2",
       with_bits(with_stamp(ts, pes2_pts, 25200), 73 * packet_bytes + 5, 0x80),
       "D.TS: picture 3, offset 18236: PTS 136800 after 25200: 1.240 s on, where the pictures "
       "between take 0.040 s\n",
       "", 1},
      {"PES 2's PTS half a second on: within a second of what the pictures take, but picture 3's "
       "goes back from it",
       with_stamp(ts, pes2_pts, 133200 + 45000),
       "D.TS: picture 3, offset 18236: PTS 136800 after 178200: back 0.460 s\n",
       "D.TS: 1 error, 1 warning\n", 1},
  };
  expect_cases(ts_cases, "d.ts", ts_end, true);
  // The DTS of the PES packet at 8206, 14 bytes into it, 1.2 s on: 48600 becomes 156600.
  const std::string vob_end =
      "D.VOB: picture 99, offset 167754: no sequence-end code after the last picture\n";
  std::string scr_back = vob;
  // Pack 3's SCR (its 6 bytes after the code, at 6148) made base 0: '01' 000 1 00, 0, 00000 1
  // 00, 0, 00000 1 and the extension's bits kept.
  scr_back[6148] = 0x44;
  scr_back[6149] = 0x00;
  scr_back[6150] = 0x04;
  scr_back[6151] = 0x00;
  scr_back[6152] = static_cast<char>(0x04 | (static_cast<unsigned char>(vob[6152]) & 0x03));
  const std::vector<Case> vob_cases = {
      {"the undamaged file", vob, "", "D.VOB: 1 warning\n", 0},
      {"picture 1's DTS 1.2 s on", with_stamp(vob, 8206 + 14, 156600),
       "D.VOB: picture 1, offset 8206: DTS 156600 after 45000: 1.240 s on, where the pictures "
       "between take 0.040 s\n"
       "D.VOB: picture 2, offset 14350: PTS 52200 after 156600: back 1.160 s\n",
       "", 1},
      {"pack 3's SCR set to 0", scr_back, "D.VOB: offset 6144: SCR 0 after 6\n",
       "D.VOB: 2 warnings\n", 0},
      {"and a program end code just before that pack: the clock starts anew",
       scr_back.substr(0, 6144) + std::string("\0\0\1\xB9", 4) + scr_back.substr(6144), "",
       "D.VOB: 1 warning\n", 0},
  };
  expect_cases(vob_cases, "d.vob", vob_end);
  std::string mpg_back = mpg;
  // The third pack's SCR (at 18436) made 0: '0010' 000 1, 0, 0000000 1, 0, 0000000 1.
  const char zero_scr[] = {0x21, 0x00, 0x01, 0x00, 0x01};
  mpg_back.replace(18436, 5, zero_scr, 5);
  expect_cases({{"an MPEG-1 system stream's third SCR set to 0", mpg_back,
                 "D.MPG: offset 18432: SCR 0 after 45001\n", "", 0}},
               "d.mpg", "");
}

}  // namespace
