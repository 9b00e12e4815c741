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
    const char* duration;     // pictures / frame rate, by hand (mpeg2.m2v: progressive frames)
  };
  const Case cases[] = {
      {"bars.m1v", 1, "6", "1", "2"},     {"mandel.m1v", 1, "5", "1", "3"},
      {"testsrc.m1v", 1, "6", "1", "2"},  {"closed.m1v", 1, "5", "5", "2.002"},
      {"mpeg2.m2v", 2, "5", "1", "2"},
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
    EXPECT_EQ(line,
              "file,index,offset,type,bytes,temporal_reference,structure,top_field_first,"
              "repeat_first_field,progressive_frame,gop_index,display_index");
    std::map<std::string, long long> sums;
    std::string types;
    long long index = 0;
    while (std::getline(lines, line)) {
      const std::vector<std::string> f = csv_fields(line);
      ASSERT_EQ(f.size(), 12u) << line;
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
               csv_header + name + ",,,,,,,,,,,,,,,,,not a video stream,,,,,,,,,,,,,\n", lines, 1);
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

// A picture as libmpeg2's parser prints it (mpeg2dec/*.txt): "PICTURE B PROG fields 3 TFF
// time_ref 1".
struct ParsedPicture {
  std::string type;
  bool progressive = false;
  int fields = 0;
  bool top_first = false;
  std::string reference;
};

std::vector<ParsedPicture> parser_pictures(const std::string& stem) {
  std::ifstream in(testdata / "mpeg2dec" / (stem + ".txt"));
  EXPECT_TRUE(in) << stem;
  std::vector<ParsedPicture> pictures;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    ParsedPicture picture;
    std::string word;
    words >> word >> picture.type;
    while (words >> word) {
      if (word == "PROG") picture.progressive = true;
      if (word == "TFF") picture.top_first = true;
      if (word == "fields") words >> picture.fields;
      if (word == "time_ref") words >> picture.reference;
    }
    pictures.push_back(picture);
  }
  return pictures;
}

TEST(pictally_testdata, the_facts_of_mpeg2_streams_agree_with_the_peers) {
  struct Case {
    const char* file;
    const char* profile_level;  // MediaInfo's Format_Profile, ffprobe's profile and level
    const char* chroma_format;  // MediaInfo's ChromaSubsampling
    const char* aspect;         // MediaInfo's DisplayAspectRatio, pel_aspect.m1v by hand
    const char* field_order;    // ffprobe's, pel_aspect.m1v (MPEG-1) by hand
    const char* frames;         // MediaInfo's FrameCount
    const char* pulldown;       // MediaInfo's ScanOrder "2:3 Pulldown"
    const char* gop_n;          // MediaInfo's N=, else by hand from the GOP headers
    const char* gop_m;          // MediaInfo's M=, else by hand from the types
    const char* duration;       // the fields libmpeg2 shows, by the frame rate, by hand
  };
  const Case cases[] = {
      {"top_first.m2v", "Main@Main", "4:2:0", "1.222", "tt", "30", "null", "12",
       "3", "1.2"},
      {"bottom_first.m2v", "Main@Main", "4:2:0", "1.222", "bb", "30", "null",
       "12", "3", "1.2"},
      {"wide.m2v", "Main@Main", "4:2:0", "1.778", "progressive", "30", "null",
       "12", "3", "1.2"},
      {"cinema.m2v", "Main@Main", "4:2:0", "2.21", "progressive", "30", "null",
       "12", "3", "1.2"},
      {"chroma422.m2v", "4:2:2@Main", "4:2:2", "1.222", "progressive", "30",
       "null", "12", "3", "1.2"},
      // (176 / 144) / 0.9157, pel_aspect_ratio code 8: ffprobe's 1958:1467 too; MediaInfo 1.304
      {"pel_aspect.m1v", "null", "4:2:0", "1.335", "progressive", "30", "null", "12",
       "3", "1.2"},
      // 96 frames, 48 of them with a third field: 240 fields of 1001/60000 s; MediaInfo 3.203 s
      {"pulldown.m2v", "Main@Main", "4:2:0", "0.733", "progressive", "96",
       "2:3", "15", "1", "4.004"},
      {"mpeg2.m2v", "Main@Main", "4:2:0", "1.333", "progressive", "50", "null",
       "12", "3", "2"},
      // libmpeg2's parser read the stream ffmpeg extracts (its own demultiplexer loses pictures)
      {"containers/pal_dvd.vob", "Main@Main", "4:2:0", "1.778", "tt", "30", "null",
       "15", "3", "1.2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string path = (testdata / c.file).string();
    const std::string stem = std::filesystem::path(c.file).stem().string();
    const ScratchFolder folder;
    const RunResult json = run_pictally_binary(folder.path(), "--demux --json '" + path + "'");
    JsonTable object;
    ASSERT_TRUE(read_json(json.out, object)) << json.out;
    EXPECT_EQ(object["profile_level"], c.profile_level);
    EXPECT_EQ(object["chroma_format"], c.chroma_format);
    EXPECT_EQ(object["display_aspect_ratio"], c.aspect);
    EXPECT_EQ(object["field_order"], c.field_order);
    EXPECT_EQ(object["frames"], c.frames);
    EXPECT_EQ(object["pulldown"], c.pulldown);
    EXPECT_EQ(object["gop.n"], c.gop_n);
    EXPECT_EQ(object["gop.m"], c.gop_m);
    EXPECT_EQ(object["duration"], c.duration);
    EXPECT_EQ(object["field_pictures"], "0");

    // Each picture's flags against libmpeg2's parser, in bitstream order.
    const std::vector<ParsedPicture> parsed = parser_pictures(stem);
    const RunResult pictures =
        run_pictally_binary(folder.path(), "--demux --pictures '" + path + "'");
    std::istringstream lines(pictures.out);
    std::string line;
    std::getline(lines, line);
    std::size_t index = 0;
    long long progressive = 0;
    long long repeated = 0;
    while (std::getline(lines, line)) {
      const std::vector<std::string> f = csv_fields(line);
      ASSERT_EQ(f.size(), 12u) << line;
      ASSERT_LT(index, parsed.size());
      const ParsedPicture& p = parsed[index++];
      SCOPED_TRACE(line);
      EXPECT_EQ(f[3], p.type);
      EXPECT_EQ(f[5], p.reference);
      EXPECT_EQ(f[6], "frame");
      EXPECT_EQ(f[7], p.top_first ? "1" : "0");
      EXPECT_EQ(f[8], p.fields == 3 ? "1" : "0");
      EXPECT_EQ(f[9], p.progressive ? "1" : "0");
      progressive += p.progressive;
      repeated += p.fields == 3;
    }
    EXPECT_EQ(index, parsed.size());
    EXPECT_EQ(object["progressive_frames"], std::to_string(progressive));
    EXPECT_EQ(object["repeated_fields"], std::to_string(repeated));

    // The rows of GOPs: each offset at a GOP header of the video (the first at the first GOP
    // header, which every stream here has before its first picture), their frames, pictures and
    // bytes adding up to the stream's, and one row for each GOP header.
    const RunResult gops = run_pictally_binary(folder.path(), "--demux --gops '" + path + "'");
    const std::string video = read_file(testdata / c.file);
    std::istringstream gop_lines(gops.out);
    std::getline(gop_lines, line);
    EXPECT_EQ(line, "file,index,offset,frames,pictures,closed,broken_link,time_code,bytes,I,P,B");
    long long frames = 0;
    long long gop_pictures = 0;
    long long gop_bytes = 0;
    long long rows = 0;
    long long first_offset = -1;
    while (std::getline(gop_lines, line)) {
      const std::vector<std::string> f = csv_fields(line);
      ASSERT_EQ(f.size(), 12u) << line;
      EXPECT_EQ(f[1], std::to_string(rows++));
      if (first_offset < 0) first_offset = std::stoll(f[2]);
      if (object["container"] == "elementary") {
        EXPECT_EQ(video.substr(std::stoull(f[2]), 4), std::string("\0\0\1\xB8", 4)) << line;
      }
      frames += std::stoll(f[3]);
      gop_pictures += std::stoll(f[4]);
      gop_bytes += std::stoll(f[8]);
      EXPECT_EQ(std::stoll(f[4]), std::stoll(f[9]) + std::stoll(f[10]) + std::stoll(f[11]));
    }
    EXPECT_EQ(std::to_string(rows), object["gops"]);
    EXPECT_EQ(std::to_string(frames), object["frames"]);
    EXPECT_EQ(std::to_string(gop_pictures), object["pictures.total"]);
    EXPECT_EQ(gop_bytes + first_offset, std::stoll(object["bytes"]));
  }
}

}  // namespace
