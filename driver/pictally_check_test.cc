// End-to-end tests of the notes and --check on damage made from the streams of testdata/: each
// case's notes worked out by hand from the positions of the start codes in a hex dump of the
// stream it was made from.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "tests/expected_reports.h"
#include "tests/run_binary.h"

namespace {

const std::filesystem::path testdata = PICTALLY_TESTDATA;

std::string stream_of(const std::string& name) {
  return read_file(testdata / name);
}

// The positions these cases cut and insert at, from a hex dump:
// closed.m1v (87,535 bytes, 176x120, so 8 rows of macroblocks; no end code): picture 9 at 35879,
// picture 10 at 37251 with slices 1 to 8 at 37259 to 41281 (slice 5 at 39795, slice 6 at 40289),
// picture 11 at 41525; the first and the last picture (47, at 85840) have slices 1 to 8.
// mpeg2.m2v (86,917 bytes, 320x240, progressive_sequence 1 and frame pictures, so 15 rows; no
// end code): picture 10 at 18228, its slice 7 at 22131 and slice 8 at 22658; 50 pictures. Its
// second GOP, from its header at 18220, holds pictures 10 to 21 of temporal references
// 2 0 1 5 3 4 8 6 7 11 9 10; picture 14, the B of reference 3, runs from 32578 to 32869.
// bars.m1v (39,331 bytes) and endcode.m2v (59,438 bytes) end with their end codes.
// vbr.m2v (28,299 bytes, 4,000,000 bit/s, vbv_delay 0xFFFF, vbv_buffer_size_value 112 in the
// low 5 bits of byte 10 and the top 5 of byte 11, 23 80): picture 0 at 30, the next code after
// it picture 1's at 6663; a sequence header at 17172 before picture 12 at 17202, whose data
// picture 13's code ends at 25940; 15 pictures.
// With vbv_buffer_size_value 2 (bytes 20 10), a buffer of 4,096 bytes filled at 500,000 a
// second: picture 0 leaves once it is full, 6,663 - 4,096 bytes (20,536 bits) short; the
// buffer refills (20,000 bytes a picture) with the P pictures, of 2,758 bytes at most, and is
// full, 4,096 bytes past 17,172, when picture 12 leaves: 25,940 - 21,268 bytes (37,376 bits)
// short.
std::string smaller_buffer(std::string bytes) {
  bytes[10] = '\x20';
  bytes[11] = '\x10';
  return bytes;
}
std::string cut(const std::string& bytes, std::size_t size) {
  return bytes.substr(0, size);
}

std::string insert(const std::string& bytes, std::size_t at, const std::string& what) {
  return bytes.substr(0, at) + what + bytes.substr(at);
}

TEST(pictally_check, damage_made_from_the_fixtures) {
  const std::string closed = stream_of("closed.m1v");
  const std::string mpeg2 = stream_of("mpeg2.m2v");
  const std::string bars = stream_of("bars.m1v");
  const std::string endcode = stream_of("endcode.m2v");
  const std::string top_first = stream_of("top_first.m2v");
  const std::string vbr = stream_of("vbr.m2v");
  struct Case {
    const char* name;
    std::string bytes;
    std::string out;
    int status;
  };
  const Case cases[] = {
      {"cut inside a picture: in slice row 5 of picture 10", cut(closed, 40000),
       "DAMAGED.M1V: picture 10, offset 40000: the stream ends in slice row 5 of 8\n"
       "DAMAGED.M1V: 1 error\n",
       1},
      {"cut in the header of picture 10, before its first slice", cut(closed, 37255),
       "DAMAGED.M1V: picture 10, offset 37255: the stream ends before the last picture's first "
       "slice\n"
       "DAMAGED.M1V: 1 error\n",
       1},
      {"cut just after picture 10, whole", cut(closed, 41525),
       "DAMAGED.M1V: picture 10, offset 41525: no sequence-end code after the last picture\n"
       "DAMAGED.M1V: 1 warning\n",
       0},
      {"ffmpeg's stream as it is", closed,
       "DAMAGED.M1V: picture 47, offset 87535: no sequence-end code after the last picture\n"
       "DAMAGED.M1V: 1 warning\n",
       0},
      {"two streams joined", bars + closed,
       "DAMAGED.M1V: offset 39331: 87535 bytes after the sequence-end code, starting with a "
       "sequence header\n"
       "DAMAGED.M1V: 1 warning\n",
       0},
      {"bytes after the end code", endcode + "trailing",
       "DAMAGED.M1V: offset 59438: 8 bytes after the sequence-end code\n"
       "DAMAGED.M1V: 1 warning\n",
       0},
      {"zero padding after the end code", endcode + std::string(100, '\0'), "DAMAGED.M1V: sound\n",
       0},
      {"a slice row removed from an MPEG-2 picture", mpeg2.substr(0, 22131) + mpeg2.substr(22658),
       "DAMAGED.M1V: picture 10, offset 18228: slice rows 1-15 lack 7\n"
       "DAMAGED.M1V: picture 49, offset 86390: no sequence-end code after the last picture\n"
       "DAMAGED.M1V: 1 error, 1 warning\n",
       1},
      // top_first.m2v (38,353 bytes, 176x144 interlaced, so 10 rows; 30 pictures, no end code)
      // after mpeg2.m2v's 50 pictures, and before them: each picture's rows are those of the
      // sequence it is in.
      {"two MPEG-2 streams of different sizes joined without an end code, the smaller last",
       mpeg2 + top_first,
       // mpeg2.m2v's header: 320x240, aspect ratio code 2, 400000 bit/s; top_first.m2v's:
       // 176x144, code 1, the 0x3FFFF mark's 104857200 bit/s; both 25 frames/s.
       "DAMAGED.M1V: picture 50, offset 86917: the sequence changes size 320x240 to 176x144, "
       "aspect ratio code 2 to 1, bit rate 400000 bit/s to 104857200 bit/s\n"
       "DAMAGED.M1V: picture 79, offset 125270: no sequence-end code after the last picture\n"
       "DAMAGED.M1V: 2 warnings\n",
       0},
      // bars.m1v's 50 pictures of 18 rows without its end code, then closed.m1v's of 8: the
      // last picture's rows are told against the first picture of its own size.
      {"two MPEG-1 streams of different sizes joined without an end code",
       cut(bars, 39327) + closed,
       // bars.m1v's header: 352x288 at 25 frames/s, 104857200 bit/s; closed.m1v's: 176x120 at
       // 24000/1001, 300000 bit/s; both of aspect ratio code 1.
       "DAMAGED.M1V: picture 50, offset 39327: the sequence changes size 352x288 to 176x120, "
       "frame rate 25 to 24000/1001, bit rate 104857200 bit/s to 300000 bit/s\n"
       "DAMAGED.M1V: picture 97, offset 126862: no sequence-end code after the last picture\n"
       "DAMAGED.M1V: 2 warnings\n",
       0},
      {"a picture cut out: the second GOP lacks reference 3",
       mpeg2.substr(0, 32578) + mpeg2.substr(32869),
       "DAMAGED.M1V: picture 10, offset 18220: temporal references 0-11 lack 3\n"
       "DAMAGED.M1V: picture 48, offset 86626: no sequence-end code after the last picture\n"
       "DAMAGED.M1V: 1 error, 1 warning\n",
       1},
      {"a picture doubled: the second GOP holds reference 3 twice",
       insert(mpeg2, 32869, mpeg2.substr(32578, 32869 - 32578)),
       "DAMAGED.M1V: picture 10, offset 18220: temporal references 0-11 repeat 3\n"
       "DAMAGED.M1V: picture 50, offset 87208: no sequence-end code after the last picture\n"
       "DAMAGED.M1V: 1 error, 1 warning\n",
       1},
      {"a constant rate, 2 Mbit/s, within its buffer", stream_of("cbr.m2v"),
       "DAMAGED.M1V: picture 14, offset 92656: no sequence-end code after the last picture\n"
       "DAMAGED.M1V: 1 warning\n",
       0},
      {"a variable rate, 4 Mbit/s at most, within its buffer", vbr,
       "DAMAGED.M1V: picture 14, offset 28299: no sequence-end code after the last picture\n"
       "DAMAGED.M1V: 1 warning\n",
       0},
      {"the variable rate's buffer made smaller: the I pictures late", smaller_buffer(vbr),
       "DAMAGED.M1V: picture 0, offset 30: buffer underflow: 20536 bits of the picture not yet "
       "in the buffer when it leaves\n"
       "DAMAGED.M1V: picture 12, offset 17202: buffer underflow: 37376 bits of the picture not "
       "yet in the buffer when it leaves\n"
       "DAMAGED.M1V: picture 14, offset 28299: no sequence-end code after the last picture\n"
       "DAMAGED.M1V: 3 warnings\n",
       0},
      {"a system code inserted before picture 10",
       insert(closed, 37251, std::string("\0\0\1\xB9", 4)),
       "DAMAGED.M1V: picture 9, offset 37251: system start code 0xB9 in the video\n"
       "DAMAGED.M1V: picture 47, offset 87539: no sequence-end code after the last picture\n"
       "DAMAGED.M1V: 2 warnings\n",
       0},
      {"a reserved code inserted before picture 10",
       insert(closed, 37251, std::string("\0\0\1\xB0", 4)),
       "DAMAGED.M1V: picture 9, offset 37251: reserved start code 0xB0 in the video\n"
       "DAMAGED.M1V: picture 47, offset 87539: no sequence-end code after the last picture\n"
       "DAMAGED.M1V: 2 warnings\n",
       0},
      {"a sequence error code inserted before picture 10",
       insert(closed, 37251, std::string("\0\0\1\xB4", 4)),
       "DAMAGED.M1V: picture 9, offset 37251: sequence error code\n"
       "DAMAGED.M1V: picture 47, offset 87539: no sequence-end code after the last picture\n"
       "DAMAGED.M1V: 1 error, 1 warning\n",
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder folder;
    folder.write("damaged.m1v", c.bytes);
    // --check on the file, and on a pipe, whose last slice codes are followed as the blocks pass
    // rather than its last picture read again: the same notes but data_after_end, which a pipe
    // cannot tell.
    expect_run(run_pictally_binary(folder.path(), "--check damaged.m1v"), c.out, "", c.status);
#if !defined(_WIN32)
    if (c.out.find("after the sequence-end code") != std::string::npos) continue;
    std::string piped = c.out;
    for (std::size_t at = 0; (at = piped.find("DAMAGED.M1V", at)) != std::string::npos;) {
      piped.replace(at, 11, "STDIN");
    }
    expect_run(
        run_pictally_binary(folder.path(), "--check /dev/stdin", false, "cat damaged.m1v | "),
        piped, "", c.status);
#endif
  }
}

#if !defined(_WIN32)
TEST(pictally_check, a_last_picture_over_4_mib_is_told_on_a_pipe_alone) {
  // closed.m1v cut at 40000, in slice row 5 of picture 10 (at 37251), then 4 MiB of filler: the
  // file's last picture is more than is read again, a pipe's last slice code was followed.
  const std::string bytes = cut(stream_of("closed.m1v"), 40000) + std::string(4 << 20, 'Z');
  ScratchFolder folder;
  folder.write("long.m1v", bytes);
  // A picture of 4 MiB cannot fit closed.m1v's buffer of 327,680 bits: it underflows, by the
  // buffer model's figure (its own tests check the figures), told here as N.
  const auto shortfall_as_n = [](RunResult result) {
    result.out =
        std::regex_replace(result.out, std::regex("underflow: [0-9]+ bits"), "underflow: N bits");
    return result;
  };
  const std::string underflow =
      ": picture 10, offset 37251: buffer underflow: N bits of the picture not yet in the buffer "
      "when it leaves\n";
  expect_run(shortfall_as_n(run_pictally_binary(folder.path(), "--check long.m1v")),
             "LONG.M1V" + underflow +
                 "LONG.M1V: picture 10, offset 4234304: no sequence-end code; the last picture is "
                 "too long to tell whether it is whole\n"
                 "LONG.M1V: 2 warnings\n",
             "", 0);
  expect_run(shortfall_as_n(run_pictally_binary(folder.path(), "--check /dev/stdin", false,
                                                "cat long.m1v | ")),
             "STDIN" + underflow +
                 "STDIN: picture 10, offset 4234304: the stream ends in slice row 5 of 8\n"
                 "STDIN: 1 error, 1 warning\n",
             "", 1);
}
#endif

TEST(pictally_check, a_larger_stream_joined_after_a_smaller_one_is_not_said_to_be_cut) {
  // top_first.m2v (176x144, 10 rows) then mpeg2.m2v (320x240): each picture's rows are those of
  // the sequence it is in, so no row is missing and the last picture is whole. The joined
  // stream also changes its sequence at mpeg2.m2v's header and its buffer runs short at some of
  // its pictures, warnings whose figures the buffer model's own tests check.
  ScratchFolder folder;
  folder.write("joined.m2v", stream_of("top_first.m2v") + stream_of("mpeg2.m2v"));
  const RunResult checked = run_pictally_binary(folder.path(), "--check joined.m2v");
  EXPECT_EQ(checked.status, 0);
  EXPECT_EQ(checked.err, "");
  EXPECT_NE(checked.out.find("JOINED.M2V: picture 30, offset 38353: the sequence changes size "
                             "176x144 to 320x240, aspect ratio code 1 to 2, bit rate 104857200 "
                             "bit/s to 400000 bit/s\n"),
            std::string::npos)
      << checked.out;
  EXPECT_NE(checked.out.find("JOINED.M2V: picture 79, offset 125270: no sequence-end code after "
                             "the last picture\n"),
            std::string::npos)
      << checked.out;
  EXPECT_EQ(checked.out.find(" error"), std::string::npos) << checked.out;
  EXPECT_EQ(checked.out.find("slice row"), std::string::npos) << checked.out;
}

TEST(pictally_check, notes_in_every_format_and_the_exit_status) {
  ScratchFolder folder;
  folder.write("cut.m1v", cut(stream_of("closed.m1v"), 40000));
  const std::string note =
      "{\"kind\": \"cut_picture\", \"severity\": \"error\", \"picture\": 10, \"offset\": 40000, "
      "\"text\": \"the stream ends in slice row 5 of 8\"}";
  // Without --check the report and its "Premature EOF" line as ever, the note beside them.
  const RunResult json = run_pictally_binary(folder.path(), "--json cut.m1v");
  EXPECT_NE(json.out.find(", \"notes\": [" + note + "]}\n"), std::string::npos) << json.out;
  EXPECT_EQ(json.err, "Error: Premature EOF in CUT.M1V.\n");
  EXPECT_EQ(json.status, 1);
  // With it, the notes judge the file: no "Premature EOF", the error note makes the status 1,
  // and whole files are read whatever the switch.
  const RunResult checked = run_pictally_binary(folder.path(), "--json --check -1 cut.m1v");
  EXPECT_EQ(checked.out.substr(0, 60), json.out.substr(0, 60));
  EXPECT_NE(checked.out.find("\"level\": 3"), std::string::npos);
  EXPECT_NE(checked.out.find(", \"notes\": [" + note + "]}\n"), std::string::npos);
  EXPECT_EQ(checked.err, "");
  EXPECT_EQ(checked.status, 1);
  // CSV counts the same notes: the row ends with premature_end, no error, 1 error note and no
  // warning. A level-1 row holds the notes of what it read: none, as it stops at the first P and
  // B. The chart marks the note.
  const RunResult csv = run_pictally_binary(folder.path(), "--csv cut.m1v");
  // Its row: premature_end (the 17th field) true, no error, then one error note and no warning.
  const std::string row = csv.out.substr(csv_header.size());
  std::vector<std::string> fields;
  for (std::size_t from = 0, comma = 0; comma != std::string::npos; from = comma + 1) {
    comma = row.find_first_of(",\n", from);
    if (comma != std::string::npos) fields.push_back(row.substr(from, comma - from));
  }
  ASSERT_EQ(fields.size(), 31u);
  EXPECT_EQ(fields[16], "true");
  EXPECT_EQ(fields[17], "");
  EXPECT_EQ(fields[29], "1");
  EXPECT_EQ(fields[30], "0");
  expect_run(
      run_pictally_binary(folder.path(), "--csv -1 cut.m1v"),
      csv_header +
          // 176 / 120 = 1.467 of square pels, the one fact of level 1 beside the size and rate
          "cut.m1v,CUT.M1V,,176,120,24000/1001,IPB,,,,,,,,,,false,,,,,,,1.467,,,,,,0,0\n",
      "", 0);
  // The view for people lists it under the verdict, last in the file's block.
  const RunResult info = run_pictally_binary(folder.path(), "--info cut.m1v");
  const std::string listed =
      "  notes     1 error\n"
      "            picture 10, offset 40000: the stream ends in slice row 5 of 8 (error)\n\n";
  ASSERT_GE(info.out.size(), listed.size());
  EXPECT_EQ(info.out.substr(info.out.size() - listed.size()), listed);
  const RunResult svg = run_pictally_binary(folder.path(), "--svg cut.m1v");
  EXPECT_NE(svg.out.find("<path class=\"note\" data-kind=\"cut_picture\" data-severity=\"error\""),
            std::string::npos);
  // Other error lines stay, and count: a file that cannot be opened beside a sound one.
  folder.write("bars.m1v", stream_of("bars.m1v"));
  expect_run(run_pictally_binary(folder.path(), "--check bars.m1v missing.m1v"),
             "BARS.M1V: sound\n", "Error: Cannot open file missing.m1v.\n", 1);
}

}  // namespace
