// End-to-end tests of --demux on containers as people hold them (cut anywhere, with damaged or
// late tables, of several programs, through slow pipes): each report is held to the report on
// what ffmpeg extracts from the same file.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "source/table_section.h"
#include "tests/expected_reports.h"
#include "tests/json_reader.h"
#include "tests/run_binary.h"

namespace {

const std::filesystem::path testdata = PICTALLY_TESTDATA;
const std::filesystem::path containers = testdata / "containers";

constexpr std::size_t packet_bytes = 188;

// The PID of a transport stream's packet.
int pid_of(const std::string& ts, std::size_t packet) {
  const auto byte = [&](std::size_t k) {
    return static_cast<unsigned char>(ts[packet * packet_bytes + k]);
  };
  return (byte(1) & 0x1F) << 8 | byte(2);
}

// The first packet of a PID; ffmpeg's tables stand alone in theirs, without adaptation field,
// their section just after the pointer_field.
std::size_t first_packet_of(const std::string& ts, int pid) {
  std::size_t packet = 0;
  while (pid_of(ts, packet) != pid) ++packet;
  return packet;
}

// Where the section of a table's packet begins in the file.
std::size_t section_at(std::size_t packet) {
  return packet * packet_bytes + 5;
}

// The figures ffmpeg's extraction of a cut or damaged file gives are a stretch of the extraction
// of the whole file: `from` bytes passed over at its start, `short_by` missing at its end.
struct Extraction {
  std::filesystem::path stream;
  std::size_t from = 0;
  std::size_t short_by = 0;
};

// Writes the container's bytes as `name` in the scratch folder and the extraction as
// extracted/`name`, so that both reports print the same display name; then checks that --demux
// (and `options`) on the one reports as the other, at levels 1 and 3.
void expect_report_of_extraction(const ScratchFolder& folder, const std::string& name,
                                 const std::string& container, const Extraction& extraction,
                                 const std::string& options = "--demux") {
  const std::string whole = read_file(extraction.stream);
  folder.write(name, container);
  folder.write("extracted/" + name, whole.substr(extraction.from, whole.size() - extraction.from -
                                                                      extraction.short_by));
  for (const char* level : {"-1", "-3"}) {
    SCOPED_TRACE(level);
    const RunResult expected =
        run_pictally_binary(folder.path(), std::string(level) + " 'extracted/" + name + "'");
    expect_run(run_pictally_binary(folder.path(), options + " " + level + " '" + name + "'"),
               expected.out, expected.err, expected.status);
  }
}

TEST(pictally_containers, a_cut_or_damaged_container_reports_as_what_ffmpeg_extracts) {
  const std::string vob = read_file(containers / "dvd.vob");
  const std::string ts = read_file(containers / "dvd.ts");
  const std::size_t pat = first_packet_of(ts, 0x0000);
  const std::size_t pmt = first_packet_of(ts, 0x1000);
  const std::size_t last_video = [&] {
    std::size_t last = 0;
    for (std::size_t packet = 0; packet < ts.size() / packet_bytes; ++packet) {
      if (pid_of(ts, packet) == 0x100) last = packet;
    }
    return last;
  }();
  // Cut where a bare stream would seem to begin: at a sequence-header code.
  const auto from_sequence_header = [](const std::string& bytes) {
    return bytes.substr(bytes.find(std::string("\0\0\1\xB3", 4), 100000));
  };
  // A bit flipped in a table's field, its CRC_32 left as it was.
  const auto flipped = [](std::string bytes, std::size_t at) {
    bytes[at] = static_cast<char>(bytes[at] ^ 0x01);
    return bytes;
  };
  // The first packet (ffmpeg's SDT) made a PAT that is not yet in force (current_next_indicator
  // 0), naming PMT PID 0x1FF0, with its CRC_32 made right.
  const auto pat_not_in_force_first = [&] {
    std::string bytes = ts;
    std::string packet = ts.substr(pat * packet_bytes, packet_bytes);
    std::string section = packet.substr(5, 3 + 13);
    section[5] = static_cast<char>(section[5] & 0xFE);
    section[10] = static_cast<char>(0xFF);
    section[11] = static_cast<char>(0xF0);
    const auto* data = reinterpret_cast<const unsigned char*>(section.data());
    const unsigned long crc = section_crc(data, section.size() - 4);
    for (int k = 0; k < 4; ++k) section[12 + k] = static_cast<char>(crc >> (24 - 8 * k));
    packet.replace(5, section.size(), section);
    bytes.replace(0, packet_bytes, packet);
    return bytes;
  };
  // 204-byte packets: 16 bytes of parity after each.
  const auto with_parity = [](const std::string& bytes) {
    std::string out;
    for (std::size_t at = 0; at < bytes.size(); at += packet_bytes) {
      out += bytes.substr(at, packet_bytes) + std::string(16, '\x5A');
    }
    return out;
  };
  // bars.m1v in an MPEG-1 system stream of packs of one PES packet of 2,000 bytes of video,
  // each header with 20 stuffing bytes.
  const auto stuffed = [](const std::string& stream) {
    std::string out;
    for (std::size_t at = 0; at < stream.size(); at += 2000) {
      const std::string piece = stream.substr(at, 2000);
      const std::size_t length = 21 + piece.size();
      out += std::string("\0\0\1\xBA\x21\0\1\0\1\x80\x1B\x83\0\0\1\xE0", 16);
      out += static_cast<char>(length >> 8);
      out += static_cast<char>(length & 0xFF);
      out += std::string(20, '\xFF') + '\x0F' + piece;
    }
    return out;
  };
  // The bytes of the streams that `ffmpeg -i F -map 0:v:0 -c:v copy -f mpeg2video` extracts
  // from each file, as stretches of containers/dvd.m2v (and of bars.m1v, with -f mpeg1video).
  struct Case {
    const char* name;
    std::string container;
    Extraction extraction;
  };
  const std::filesystem::path dvd = containers / "dvd.m2v";
  const Case cases[] = {
      {"vob_from_sequence_header.vob", from_sequence_header(vob), {dvd, 107624}},
      {"ts_from_sequence_header.ts", from_sequence_header(ts), {dvd, 107624}},
      {"vob_cut_at_7.vob", vob.substr(7), {dvd}},
      {"ts_cut_at_1.ts", ts.substr(1), {dvd}},
      {"ts_cut_at_7.ts", ts.substr(7), {dvd}},
      {"ts_cut_at_100.ts", ts.substr(100), {dvd}},
      // The first video packet cut: its PES packet, and the first GOP with it, are lost.
      {"ts_cut_at_571.ts", ts.substr(571), {dvd, 45470}},
      {"ts_first_tables_lost.ts", ts.substr((pmt + 1) * packet_bytes), {dvd}},
      {"ts_first_pmt_damaged.ts", flipped(ts, section_at(pmt) + 12 + 2), {dvd}},
      {"ts_first_pat_damaged.ts", flipped(ts, section_at(pat) + 11), {dvd}},
      {"ts_pat_not_in_force_first.ts", pat_not_in_force_first(), {dvd}},
      {"ts_last_video_packet_cut.ts", ts.substr(0, (last_video + 1) * packet_bytes - 1),
       {dvd, 0, 33}},
      {"bars_204.ts", with_parity(read_file(containers / "bars.ts")), {testdata / "bars.m1v"}},
      {"bars_stuffed.mpg", stuffed(read_file(testdata / "bars.m1v")), {testdata / "bars.m1v"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ScratchFolder folder;
    expect_report_of_extraction(folder, c.name, c.container, c.extraction);
  }
}

TEST(pictally_containers, zero_bytes_before_the_first_sequence_header_belong_to_the_video) {
  // ffmpeg extracts the zero bytes it was given before the stream (testdata/README.md).
  const std::string stream = read_file(testdata / "mpeg2.m2v");
  struct Case {
    const char* file;
    std::size_t zeros;
  };
  for (const Case& c : {Case{"zeros.ts", 1}, Case{"zeros.vob", 3}}) {
    SCOPED_TRACE(c.file);
    const ScratchFolder folder;
    folder.write("zeros.m2v", std::string(c.zeros, '\0') + stream);
    expect_report_of_extraction(folder, c.file, read_file(containers / c.file),
                                {folder.path() / "zeros.m2v"});
  }
}

TEST(pictally_containers, the_video_is_that_of_the_first_program_that_has_video) {
  // The first program of radio_first.ts is a radio service: audio only.
  const std::string radio = read_file(containers / "radio_first.ts");
  const Extraction program2{containers / "radio_first.m2v"};
  {
    const ScratchFolder folder;
    expect_report_of_extraction(folder, "radio_first.ts", radio, program2);
  }
  {
    const ScratchFolder folder;
    expect_report_of_extraction(folder, "radio_first.ts", radio, program2, "--program=2");
  }
  // JSON gives the program's number.
  const ScratchFolder folder;
  folder.write("radio_first.ts", radio);
  for (const char* options : {"--json --demux", "--json --program=2"}) {
    SCOPED_TRACE(options);
    JsonTable object;
    const RunResult json =
        run_pictally_binary(folder.path(), std::string(options) + " -1 radio_first.ts");
    ASSERT_TRUE(read_json(json.out, object)) << json.out;
    EXPECT_EQ(object["program"], "2");
    EXPECT_EQ(object["container"], "transport");
  }
  // So does the view for people, on the line of the container: all of the file is read.
  for (const char* options : {"--info --demux", "--info --program=2"}) {
    SCOPED_TRACE(options);
    const RunResult info =
        run_pictally_binary(folder.path(), std::string(options) + " radio_first.ts");
    std::string bytes = std::to_string(radio.size());
    for (int at = static_cast<int>(bytes.size()) - 3; at > 0; at -= 3) {
      bytes.insert(static_cast<std::size_t>(at), ",");
    }
    EXPECT_NE(
        info.out.find("\n  container transport stream, program 2, " + bytes + " bytes read\n"),
        std::string::npos)
        << info.out;
  }
}

TEST(pictally_containers, a_program_not_in_the_file_is_said_and_the_run_goes_on) {
  const ScratchFolder folder;
  folder.write("radio_first.ts", read_file(containers / "radio_first.ts"));
  folder.write("dvd.vob", read_file(containers / "dvd.vob"));
  folder.write("two.ts", read_file(containers / "dvd.ts"));
  const RunResult two = run_pictally_binary(folder.path(), "--demux -1 two.ts");
  // Program 1, the radio service, has no video; there is no program 3, nor any program in a
  // program stream; the next file is read all the same.
  expect_run(run_pictally_binary(folder.path(),
                                 "--program=1 -1 radio_first.ts dvd.vob two.ts"),
             two.out,
             "Error: radio_first.ts is not a valid MPEG video stream.\n"
             "Error: no program 1 in dvd.vob.\n",
             1);
  expect_run(run_pictally_binary(folder.path(), "--json --program=3 radio_first.ts dvd.vob"),
             "{\"file\": \"radio_first.ts\", \"error\": \"no program\"}\n"
             "{\"file\": \"dvd.vob\", \"error\": \"no program\"}\n",
             "Error: no program 3 in radio_first.ts.\nError: no program 3 in dvd.vob.\n", 1);
  expect_run(run_pictally_binary(folder.path(), "--csv --program=3 radio_first.ts"),
             csv_header + "radio_first.ts,,,,,,,,,,,,,,,,,no program,,,,,,,,,,,,,\n",
             "Error: no program 3 in radio_first.ts.\n", 1);
}

}  // namespace
