// End-to-end tests on the encoder-made streams of testdata/, against what an independent decoder
// (ffprobe) reports of each: the picture types, sorted by stream position into bitstream order.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/expected_reports.h"
#include "tests/json_reader.h"
#include "tests/run_binary.h"

namespace {

const std::filesystem::path testdata = PICTALLY_TESTDATA;

// The picture types of a stream in bitstream order, from the decoder's "position,type" lines.
std::string decoder_types(const std::string& stream) {
  std::ifstream in(testdata / "ffprobe" / (stream + ".csv"));
  EXPECT_TRUE(in) << stream;
  std::vector<std::pair<long long, char>> frames;
  std::string line;
  while (std::getline(in, line)) {
    const std::size_t comma = line.find(',');
    if (comma == std::string::npos || comma + 1 >= line.size()) continue;
    frames.emplace_back(std::stoll(line.substr(0, comma)), line[comma + 1]);
  }
  std::sort(frames.begin(), frames.end());
  std::string types;
  for (const auto& frame : frames) types += frame.second;
  return types;
}

// The letters as the report prints them: a new line after every 64.
std::string letter_lines(const std::string& types) {
  std::string lines;
  for (std::size_t i = 0; i < types.size(); ++i) {
    lines += types[i];
    if ((i + 1) % 64 == 0) lines += '\n';
  }
  return lines;
}

TEST(pictally_testdata, level_2_agrees_with_the_decoder) {
  struct Case {
    const char* stream;
    const char* size;
    const char* pattern;      // worked out by hand from the decoder's types
    const char* compression;  // width x height x pictures x 3 : file bytes, and the quotient
    bool ends_early;          // ffmpeg writes no sequence-end code
  };
  const Case cases[] = {
      {"bars", "(352x288)", "IBBPBBPBB\n                       Length : 9\n\n",
       "15206400:39331  or\n                      386 to 1\n\n", false},
      {"mandel", "(176x144)", "IPPPPPPPPPPPPPP\n                       Length : 15\n\n",
       "5702400:127165  or\n                      44 to 1\n\n", true},
      {"testsrc", "(352x240)", "IBBPBBPBBPBB\n                       Length : 12\n\n",
       "15206400:115064  or\n                      132 to 1\n\n", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stream);
    std::string name = c.stream;
    std::transform(name.begin(), name.end(), name.begin(), ::toupper);
    name += ".M1V";
    const std::string types = decoder_types(c.stream);
    ASSERT_FALSE(types.empty());
    std::string counts;
    for (char type : std::string("IPB")) {
      const auto count = std::count(types.begin(), types.end(), type);
      if (count != 0)
        counts += "# of " + std::string(1, type) + " Frames : " + std::to_string(count) + "\n";
    }
    const std::string expected = report_header(name, c.size) + letter_lines(types) +
                                 "\n\nRecursive frame type sequence : " + c.pattern + counts +
                                 "Total Frames  : " + std::to_string(types.size()) + "\n" +
                                 "Overall Compression : " + c.compression;
    const ScratchFolder folder;
    const RunResult result = run_pictally_binary(
        folder.path(), "-2 '" + (testdata / (std::string(c.stream) + ".m1v")).string() + "'");
    EXPECT_EQ(result.out, expected);
    EXPECT_EQ(result.err, c.ends_early ? "Error: Premature EOF in " + name + ".\n" : "");
    EXPECT_EQ(result.status, c.ends_early ? 1 : 0);
  }
}

// The number after `label` in a text report, or "" when the label is not there.
std::string number_after(const std::string& report, const std::string& label) {
  const std::size_t at = report.find(label);
  if (at == std::string::npos) return "";
  std::size_t end = at + label.size();
  while (end < report.size() && std::isdigit(static_cast<unsigned char>(report[end]))) ++end;
  return report.substr(at + label.size(), end - at - label.size());
}

// The decoder's frame rate and bit rate of a stream, from ffprobe/streams.csv.
std::pair<std::string, std::string> decoder_rates(const std::string& file) {
  std::ifstream in(testdata / "ffprobe" / "streams.csv");
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string name, rate, bits;
    std::getline(fields, name, ',');
    std::getline(fields, rate, ',');
    std::getline(fields, bits, ',');
    if (name == file) return {rate, bits};
  }
  ADD_FAILURE() << "no decoder facts for " << file;
  return {};
}

std::vector<std::string> csv_fields(const std::string& line) {
  std::vector<std::string> fields;
  std::istringstream in(line);
  std::string field;
  while (std::getline(in, field, ',')) fields.push_back(field);
  if (!line.empty() && line.back() == ',') fields.emplace_back();
  return fields;
}

TEST(pictally_testdata, the_formats_for_scripts_agree_with_the_text_report_and_the_decoder) {
  struct Case {
    const char* file;
    int mpeg;
    const char* gops;         // the GOP headers, and those whose 4th byte after the code has
    const char* closed_gops;  // bit 0x40 (closed_gop) set, counted by hand in a hex dump
    const char* duration;     // pictures / frame rate, by hand
  };
  const Case cases[] = {
      {"bars.m1v", 1, "6", "1", "2"},     {"mandel.m1v", 1, "5", "1", "3"},
      {"testsrc.m1v", 1, "6", "1", "2"},  {"closed.m1v", 1, "5", "5", "2.002"},
      {"mpeg2.m2v", 2, "5", "1", "null"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string path = (testdata / c.file).string();
    const std::string stem = std::string(c.file).substr(0, std::string(c.file).find('.'));
    const ScratchFolder folder;
    const RunResult text = run_pictally_binary(folder.path(), "-3 '" + path + "'");
    const RunResult json = run_pictally_binary(folder.path(), "--json -3 '" + path + "'");
    const RunResult csv = run_pictally_binary(folder.path(), "--csv '" + path + "'");
    const RunResult pictures = run_pictally_binary(folder.path(), "--pictures -2 '" + path + "'");
    for (const RunResult* run : {&json, &csv, &pictures}) {
      EXPECT_EQ(run->err, text.err);
      EXPECT_EQ(run->status, text.status);
    }

    // Every figure of the JSON object is the text report's.
    JsonTable object;
    ASSERT_EQ(json.out.back(), '\n');
    ASSERT_TRUE(read_json(json.out, object)) << json.out;
    const std::string& report = text.out;
    EXPECT_EQ(object["file"], path);
    EXPECT_EQ(object["level"], "3");
    EXPECT_EQ(object["bytes"],
              number_after(report, "Overall Compression : " + object["raw_bytes"] + ":"));
    EXPECT_EQ(object["pictures.total"], number_after(report, "Total Frames        : "));
    EXPECT_EQ(object["compression.overall"],
              number_after(report, "Overall Compression : " + object["raw_bytes"] + ":" +
                                       object["bytes"] + "  or\n" + spaces(22)));
    for (const char* type : {"I", "P", "B"}) {
      SCOPED_TRACE(type);
      const std::string count = number_after(report, std::string("# of ") + type + " Frames : ");
      EXPECT_EQ(object[std::string("pictures.") + type], count.empty() ? "0" : count);
      if (count.empty()) {
        EXPECT_EQ(object[std::string("compression.") + type], "null");
        continue;
      }
      const std::string block = report.substr(report.find(std::string("# of ") + type));
      const std::string raw = number_after(block, "Compression   : ");
      const std::string bytes = number_after(block, "Compression   : " + raw + ":");
      EXPECT_EQ(object[std::string("picture_bytes.") + type], bytes);
      EXPECT_EQ(
          object[std::string("compression.") + type],
          number_after(block, "Compression   : " + raw + ":" + bytes + "  or\n" + spaces(16)));
    }
    const std::string pattern_line = report.substr(report.find("sequence : ") + 11);
    const std::string pattern = pattern_line.substr(0, pattern_line.find('\n'));
    EXPECT_EQ(object["pattern"], pattern == "None found." ? "null" : pattern);
    EXPECT_EQ(object["sequence"], decoder_types(stem));
    const bool premature = text.err.find("Premature EOF") != std::string::npos;
    EXPECT_EQ(object["premature_end"], premature ? "true" : "false");
    EXPECT_EQ(object["end_code"], premature ? "false" : "true");
    EXPECT_EQ(object["read_error"], "null");

    // The header facts, against the decoder where it gives them and by hand where not. Its bit
    // rate 104857200 is 0x3FFFF x 400, MPEG-1's mark of a variable rate, which JSON gives as null.
    const auto [rate, bits] = decoder_rates(c.file);
    EXPECT_EQ(object["mpeg"], std::to_string(c.mpeg));
    EXPECT_EQ(object["frame_rate"], rate);
    if (bits != "N/A") {
      EXPECT_EQ(object["bit_rate"], bits == "104857200" ? "null" : bits);
    }
    EXPECT_EQ(object["gops"], c.gops);
    EXPECT_EQ(object["closed_gops"], c.closed_gops);
    EXPECT_EQ(object["broken_links"], "0");
    EXPECT_EQ(object["duration"], c.duration);

    // The CSV row holds the same figures.
    const std::size_t header_end = csv.out.find('\n');
    ASSERT_NE(header_end, std::string::npos);
    const std::vector<std::string> names = csv_fields(csv.out.substr(0, header_end));
    const std::vector<std::string> row =
        csv_fields(csv.out.substr(header_end + 1, csv.out.size() - header_end - 2));
    ASSERT_EQ(row.size(), names.size());
    const std::map<std::string, std::string> expected_row = {
        {"file", path},
        {"name", object["name"]},
        {"bytes", object["bytes"]},
        {"width", object["width"]},
        {"height", object["height"]},
        {"frame_rate", rate},
        {"pictures", object["pictures.total"]},
        {"I", object["pictures.I"]},
        {"P", object["pictures.P"]},
        {"B", object["pictures.B"]},
        {"I_bytes", object["picture_bytes.I"]},
        {"P_bytes", object["picture_bytes.P"]},
        {"B_bytes", object["picture_bytes.B"]},
        {"compression", object["compression.overall"]},
        {"pattern", pattern == "None found." ? "" : pattern},
        {"premature_end", object["premature_end"]},
        {"error", ""},
    };
    for (std::size_t i = 0; i < names.size(); ++i) {
      if (expected_row.count(names[i]) != 0) {
        EXPECT_EQ(row[i], expected_row.at(names[i])) << names[i];
      }
    }

    // The rows of pictures: each offset at a picture start code, the temporal reference as its
    // header bytes hold it, the types in the decoder's order, and the bytes of each type summing
    // to the report's.
    const std::string bytes = read_file(testdata / c.file);
    std::istringstream lines(pictures.out);
    std::string line;
    std::getline(lines, line);
    EXPECT_EQ(line, "file,index,offset,type,bytes,temporal_reference");
    std::map<std::string, long long> sums;
    std::string types;
    long long index = 0;
    while (std::getline(lines, line)) {
      const std::vector<std::string> f = csv_fields(line);
      ASSERT_EQ(f.size(), 6u) << line;
      EXPECT_EQ(f[0], path);
      EXPECT_EQ(f[1], std::to_string(index++));
      const std::size_t offset = std::stoull(f[2]);
      ASSERT_LT(offset + 5, bytes.size());
      EXPECT_EQ(bytes.substr(offset, 4), std::string("\0\0\1\0", 4)) << "at " << offset;
      const int reference = static_cast<unsigned char>(bytes[offset + 4]) << 2 |
                            static_cast<unsigned char>(bytes[offset + 5]) >> 6;
      EXPECT_EQ(f[5], std::to_string(reference));
      types += f[3];
      sums[f[3]] += std::stoll(f[4]);
    }
    EXPECT_EQ(types, object["sequence"]);
    for (const char* type : {"I", "P", "B"}) {
      EXPECT_EQ(std::to_string(sums[type]), object[std::string("picture_bytes.") + type]) << type;
    }
  }
}

TEST(pictally_testdata, demux_gives_the_report_of_the_elementary_stream_inside) {
  // Muxed by ffmpeg from the streams of testdata/ (commands in testdata/README.md); what ffmpeg
  // extracts from each again is byte for byte the stream it was muxed from.
  // The rest are muxed or made by ffmpeg with the stream it extracts from them beside them.
  struct Case {
    const char* container;
    const char* stream;
    const char* kind;
    const char* program;  // JSON's, for a transport stream
  };
  const Case cases[] = {
      {"bars.mpg", "bars.m1v", "system", ""},
      {"bars.vob", "bars.m1v", "program", ""},
      {"bars.ts", "bars.m1v", "transport", "1"},
      {"mpeg2.ts", "mpeg2.m2v", "transport", "1"},
      {"mpeg2.m2ts", "mpeg2.m2v", "transport", "1"},
      {"bars.m2ts", "bars.m1v", "transport", "1"},  // MPEG-1 video of stream type 0x06
      {"dvd.vob", "containers/dvd.m2v", "program", ""},
      {"dvd.ts", "containers/dvd.m2v", "transport", "1"},
      {"radio_first.ts", "containers/radio_first.m2v", "transport", "2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.container);
    const ScratchFolder folder;
    const std::string container = (testdata / "containers" / c.container).string();
    const std::string stream = (testdata / c.stream).string();
    std::string container_name = c.container;
    std::string stream_name = std::filesystem::path(c.stream).filename().string();
    for (std::string* name : {&container_name, &stream_name}) {
      std::transform(name->begin(), name->end(), name->begin(), ::toupper);
    }
    const RunResult elementary = run_pictally_binary(folder.path(), "-3 '" + stream + "'");
    const RunResult demuxed = run_pictally_binary(folder.path(), "--demux -3 '" + container + "'");
    EXPECT_EQ(demuxed.out, replaced(elementary.out, stream_name, container_name));
    EXPECT_EQ(demuxed.err, replaced(elementary.err, stream_name, container_name));
    EXPECT_EQ(demuxed.status, elementary.status);

    // JSON tells the container and the bytes of the file; its video bytes are the stream's.
    JsonTable object;
    const RunResult json = run_pictally_binary(folder.path(), "--json --demux '" + container + "'");
    ASSERT_TRUE(read_json(json.out, object)) << json.out;
    EXPECT_EQ(object["container"], c.kind);
    EXPECT_EQ(object["program"], c.program);
    EXPECT_EQ(object["container_bytes"],
              std::to_string(std::filesystem::file_size(testdata / "containers" / c.container)));
    EXPECT_EQ(object["bytes"], std::to_string(std::filesystem::file_size(testdata / c.stream)));

    // Without --demux a container is refused, as ever, and the line after says what it holds.
    expect_run(run_pictally_binary(folder.path(), "-3 '" + container + "'"), "",
               "Error: " + container + " is not a valid MPEG video stream.\n" + "It holds a " +
                   c.kind + " stream: pictally --demux reads the video inside.\n",
               1);
  }
  // An elementary stream reads the same with --demux, and says so in JSON.
  const ScratchFolder folder;
  const std::string bars = (testdata / "bars.m1v").string();
  const RunResult plain = run_pictally_binary(folder.path(), "-2 '" + bars + "'");
  expect_run(run_pictally_binary(folder.path(), "--demux -2 '" + bars + "'"), plain.out, plain.err,
             plain.status);
  JsonTable object;
  ASSERT_TRUE(read_json(run_pictally_binary(folder.path(), "--demux --json -1 '" + bars + "'").out,
                        object));
  EXPECT_EQ(object["container"], "elementary");
}

// The line after the error of a container read without --demux.
std::string demux_hint(const std::string& kind) {
  return "It holds a " + kind + " stream: pictally --demux reads the video inside.\n";
}

TEST(pictally_testdata, a_container_read_without_demux_is_pointed_to_it_in_every_format) {
  struct Case {
    const char* container;
    const char* kind;
  };
  const Case cases[] = {
      {"bars.mpg", "system"},    {"bars.vob", "program"},     {"bars.ts", "transport"},
      {"mpeg2.ts", "transport"}, {"mpeg2.m2ts", "transport"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.container);
    const ScratchFolder folder;
    const std::string name = c.container;
    folder.write(name, read_file(testdata / "containers" / name));
    const std::string lines =
        "Error: " + name + " is not a valid MPEG video stream.\n" + demux_hint(c.kind);
    expect_run(run_pictally_binary(folder.path(), "-1 " + name), "", lines, 1);
    expect_run(run_pictally_binary(folder.path(), "--json " + name),
               "{\"file\": \"" + name + "\", \"error\": \"not a video stream\"}\n", lines, 1);
    expect_run(run_pictally_binary(folder.path(), "--csv -2 " + name),
               csv_header + name + ",,,,,,,,,,,,,,,,,not a video stream,,\n", lines, 1);
    // Standard input, read as it comes, is told the same.
    expect_run(run_pictally_binary_on_input(folder.path(), "-2 -", name), "",
               "Error: - is not a valid MPEG video stream.\n" + demux_hint(c.kind), 1);
  }
}

TEST(pictally_testdata, no_pointer_to_demux_for_a_cut_container_or_video_past_the_first_mib) {
  const std::string vob = read_file(testdata / "containers" / "bars.vob");
  const std::string ts = read_file(testdata / "containers" / "bars.ts");
  // Null transport packets (PID 0x1FFF) past the first MiB before bars.ts, whose tables and
  // video come after them: --demux reads its video, but not within the first MiB.
  std::string late_ts;
  while (late_ts.size() <= (std::size_t{1} << 20)) {
    late_ts += std::string("\x47\x1F\xFF\x10", 4) + std::string(184, '\xFF');
  }
  late_ts += ts;
  struct Case {
    const char* name;
    std::string bytes;
  };
  const Case cases[] = {
      {"cut_at_7.vob", vob.substr(7)},
      {"junk_first.vob", "\xFF" + vob},  // --demux reads past the junk: not a container at byte 0
      {"cut_at_100.ts", ts.substr(100)},
      {"cut_at_571.ts", ts.substr(571)},
      {"late.ts", late_ts},
      {"text.txt", "GIF89a, and no container"},
  };
  const ScratchFolder folder;
  for (const Case& c : cases) folder.write(c.name, c.bytes);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    expect_run(run_pictally_binary(folder.path(), std::string("-2 ") + c.name), "",
               std::string("Error: ") + c.name + " is not a valid MPEG video stream.\n", 1);
  }
  // --demux finds the video of the late one, so the first MiB is what stops the pointer.
  JsonTable object;
  ASSERT_TRUE(
      read_json(run_pictally_binary(folder.path(), "--json --demux -1 late.ts").out, object));
  EXPECT_EQ(object["types"], "IPB");
}

}  // namespace
