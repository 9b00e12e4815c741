// End-to-end tests of the long options and the formats for scripts on hand-built streams, with
// every expected line worked out by hand from the streams' layout (tests/expected_reports.h).
#include <gtest/gtest.h>

#include <string>

#include "tests/expected_reports.h"
#include "tests/json_reader.h"
#include "tests/run_binary.h"
#include "tests/stream_builder.h"

namespace {

// The long options of --help, after the usage text.
const std::string long_options =
    "\n"
    "Long options go before the first file name, before or after the switch; a value\n"
    "follows \"=\" or a space (--threads=2 or --threads 2):\n"
    "  --json      one JSON object per file (JSON Lines), then a summary object\n"
    "  --csv       a CSV header line, then one row per file\n"
    "  --pictures  CSV, one row per picture: offset, type, coded size, temporal reference\n"
    "  --gops      CSV, one row per GOP: offset, frames, pictures, flags, time code, bytes\n"
    "  --info      a block of facts per file, for people\n"
    "  --svg       a chart of the coded size of every picture, as an SVG document\n"
    "  --demux     the first video stream of a system, program or transport stream\n"
    "  --program=N with --demux, the video of a transport stream's program N\n"
    "  --check     a line per note on damage, then a verdict per file (with --json, the notes)\n"
    "  --profile=NAME as --check, and the rules of a delivery format: dvd, vcd, svcd or atsc\n"
    "  --threads=N the threads that read and search a large file (default: the processors)\n"
    "  --help      this text\n"
    "  --version   the program's name and version\n"
    "  --          ends the long options\n"
    "A file name of - reads standard input; ./- and ./--demux name files so called.\n";

TEST(pictally_scripts, command_lines_with_long_options) {
  ScratchFolder folder;
  folder.write("gops.m1v", gops_stream());
  struct Case {
    const char* arguments;
    std::string out;
    std::string err;
    int status;
  };
  const Case cases[] = {
      {"--help", usage_text + long_options, "", 0},
      {"--help gops.m1v", usage_text + long_options, "", 0},
      {"--version", "pictally 1.0\n", "", 0},
      {"--x gops.m1v", "", "Error: unknown option --x.\n" + usage_text, 2},
      {"--json --csv gops.m1v", "", "Error: --json and --csv cannot be combined.\n" + usage_text,
       2},
      // --check takes the place of a report: only JSON goes with it, in either order.
      {"--check --csv gops.m1v", "", "Error: --check and --csv cannot be combined.\n" + usage_text,
       2},
      {"--svg --check gops.m1v", "", "Error: --svg and --check cannot be combined.\n" + usage_text,
       2},
      {"--pictures --check gops.m1v", "",
       "Error: --pictures and --check cannot be combined.\n" + usage_text, 2},
      {"--csv", "", usage_text, 2},
      {"--json 'none*'", "", usage_text, 2},
      {"--json -4 gops.m1v", "", usage_text, 2},
      // A switch alone: the CSV header and nothing else.
      {"--csv -2", csv_header, "", 0},
      {"-- -2 gops.m1v", gops_level2("GOPS.M1V"), "", 0},
      {"-- 'none*' -2 --", "", "Error: Cannot open file --.\n", 1},
      // Not the first argument: a file name, as the switch would be.
      {"gops.m1v --json", gops_level3("GOPS.M1V"), "Error: Cannot open file --json.\n", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    expect_run(run_pictally_binary(folder.path(), c.arguments), c.out, c.err, c.status);
  }
}

// 176x144 pictures of 30000/1001 (frame_rate_code 4) at the variable rate 0x3FFFF, aspect 1; every
// GOP header closed (its 4th byte 0x40). 22 pictures take 22 x 1001 / 30000 = 0.73407 s, and
// 1148 x 8 bits over it are 12,511 bit/s; square pels give 176 / 144 = 1.222; the header's bytes
// E0 A0 after the bit rate hold vbv_buffer_size_value 20, 20 x 16,384 bits. GOPs of 7, 7, 7 and 1
// frames; temporal references 0 to 6 from each GOP header, so the anchors I, P, P come at display
// 0, 3, 6, 7, 10, 13, ...: distances 3, 3, 1 in each GOP, 3 in 6 of 9, too few for m. It ends
// with its end code, each GOP's references once each, and so holds no note. Its variable rate
// 0x3FFFF leaves the buffer model nothing to run at.
const std::string gops_json =
    "{\"file\": \"gops.m1v\", \"name\": \"GOPS.M1V\", \"level\": 3, \"bytes\": 1148, \"width\": "
    "176, \"height\": 144, \"pictures\": {\"I\": 4, \"P\": 6, \"B\": 12, \"D\": 0, \"other\": 0, "
    "\"total\": 22}, \"picture_bytes\": {\"I\": 200, \"P\": 324, \"B\": 600}, \"compression\": "
    "{\"I\": 1520, \"P\": 1408, \"B\": 1520, \"overall\": 1457}, \"raw_bytes\": 1672704, "
    "\"sequence\": \"IBBPBBPIBBPBBPIBBPBBPI\", \"pattern\": \"IBBPBBP\", \"premature_end\": false, "
    "\"read_error\": null, \"end_code\": true, \"mpeg\": 1, \"frame_rate\": \"30000/1001\", "
    "\"bit_rate\": null, \"aspect_ratio_code\": 1, \"profile_level\": null, \"chroma_format\": "
    "\"4:2:0\", \"display_aspect_ratio\": 1.222, \"vbv_buffer_size\": 327680, "
    "\"sequence_headers\": 1, \"gops\": 4, \"closed_gops\": 4, \"broken_links\": 0, "
    "\"duration\": 0.734, \"coded_width\": 176, \"coded_height\": 144, \"frames\": 22, "
    "\"field_pictures\": 0, \"progressive_frames\": 22, \"repeated_fields\": 0, "
    "\"field_order\": \"progressive\", \"pulldown\": null, \"average_bit_rate\": 12511, "
    "\"peak_bit_rate\": null, \"gop\": {\"min\": 1, \"max\": 7, \"n\": 7, \"m\": null, "
    "\"first_closed\": true, \"leading_b\": 0}, \"sequence_changes\": 0, \"vbv\": {\"mode\": "
    "null, \"lowest\": null, \"highest\": null}, \"notes\": []}\n";

// 352x240, 12 pictures of 100 bytes and no end code: 12 x 1001 / 30000 = 0.4004 s, and 1212 x 8
// bits over it 24,216 bit/s; 352 / 240 = 1.467; no GOP header; the rate 0x3FFFF, no buffer model.
const std::string twelve_json =
    "{\"file\": \"twelve.m1v\", \"name\": \"TWELVE.M1V\", \"level\": 2, \"bytes\": 1212, "
    "\"width\": 352, \"height\": 240, \"pictures\": {\"I\": 1, \"P\": 3, \"B\": 8, \"D\": 0, "
    "\"other\": 0, \"total\": 12}, \"picture_bytes\": {\"I\": 100, \"P\": 300, \"B\": 796}, "
    "\"compression\": {\"I\": 2534, \"P\": 2534, \"B\": 2547, \"overall\": 2509}, \"raw_bytes\": "
    "3041280, \"sequence\": \"IBBPBBPBBPBB\", \"pattern\": null, \"premature_end\": true, "
    "\"read_error\": null, \"end_code\": false, \"mpeg\": 1, \"frame_rate\": \"30000/1001\", "
    "\"bit_rate\": null, \"aspect_ratio_code\": 1, \"profile_level\": null, \"chroma_format\": "
    "\"4:2:0\", \"display_aspect_ratio\": 1.467, \"vbv_buffer_size\": 327680, "
    "\"sequence_headers\": 1, \"gops\": 0, \"closed_gops\": 0, \"broken_links\": 0, "
    "\"duration\": 0.4, \"coded_width\": 352, \"coded_height\": 240, \"frames\": 12, "
    "\"field_pictures\": 0, \"progressive_frames\": 12, \"repeated_fields\": 0, "
    "\"field_order\": \"progressive\", \"pulldown\": null, \"average_bit_rate\": 24216, "
    "\"peak_bit_rate\": null, \"gop\": null, \"sequence_changes\": 0, \"vbv\": {\"mode\": null, "
    "\"lowest\": null, \"highest\": null}, \"notes\": [{\"kind\": "
    "\"no_end_code\", \"severity\": \"warning\", \"picture\": 11, \"offset\": 1212, \"text\": "
    "\"no sequence-end code after the last picture\"}]}\n";

TEST(pictally_scripts, json_lines_per_file_then_the_summary) {
  ScratchFolder folder;
  folder.write("gops.m1v", gops_stream());
  folder.write("twelve.m1v", twelve_stream());
  folder.write("empty.m1v", "");
  expect_run(run_pictally_binary(folder.path(), "--json gops.m1v"), gops_json, "", 0);
  // The summary: the table's totals and order, twelve (2509 to 1) before gops (1457 to 1).
  expect_run(
      run_pictally_binary(folder.path(), "--json -2 twelve.m1v missing.m1v empty.m1v gops.m1v"),
      twelve_json + "{\"file\": \"missing.m1v\", \"error\": \"cannot open\"}\n" +
          "{\"file\": \"empty.m1v\", \"error\": \"not a video stream\"}\n" +
          std::string(gops_json).replace(gops_json.find("\"level\": 3"), 10, "\"level\": 2") +
          "{\"summary\": {\"files\": 2, \"bytes\": 2360, \"raw_bytes\": 4713984, \"compression\": "
          "1997, \"order\": [\"twelve.m1v\", \"gops.m1v\"]}}\n",
      "Error: Premature EOF in TWELVE.M1V.\n"
      "Error: Cannot open file missing.m1v.\n"
      "Error: empty.m1v is not a valid MPEG video stream.\n",
      1);
  expect_run(run_pictally_binary(folder.path(), "--json -1 gops.m1v twelve.m1v"),
             "{\"file\": \"gops.m1v\", \"name\": \"GOPS.M1V\", \"level\": 1, \"width\": 176, "
             "\"height\": 144, \"types\": \"IPB\", \"premature_end\": false, \"mpeg\": 1, "
             "\"frame_rate\": \"30000/1001\", \"bit_rate\": null, \"aspect_ratio_code\": 1, "
             "\"profile_level\": null, \"chroma_format\": \"4:2:0\", \"display_aspect_ratio\": "
             "1.222, \"vbv_buffer_size\": 327680, \"notes\": []}\n"
             "{\"file\": \"twelve.m1v\", \"name\": \"TWELVE.M1V\", \"level\": 1, \"width\": 352, "
             "\"height\": 240, \"types\": \"IPB\", \"premature_end\": false, \"mpeg\": 1, "
             "\"frame_rate\": \"30000/1001\", \"bit_rate\": null, \"aspect_ratio_code\": 1, "
             "\"profile_level\": null, \"chroma_format\": \"4:2:0\", \"display_aspect_ratio\": "
             "1.467, \"vbv_buffer_size\": 327680, \"notes\": []}\n",
             "", 0);
}

TEST(pictally_scripts, a_json_sequence_of_many_pictures_comes_out_whole) {
  ScratchFolder folder;
  folder.write("gops.m1v", gops_stream());
  // 40,005 pictures of 6 bytes, coding types 1, 3, 3, 2, 4, 0 and 7 in turn, and an end code:
  // letters written out in more than one piece.
  const std::string types = "IBBP407";    // as coding_type_of reads them
  const std::string letters = "IBBPD??";  // as JSON writes them
  std::string sequence;
  Bytes stream;
  add_sequence_header(stream, 352, 240);
  for (std::size_t i = 0; i < 40005; ++i) {
    add_picture(stream, coding_type_of(types[i % types.size()]), 6);
    sequence += letters[i % letters.size()];
  }
  add_sequence_end(stream);
  folder.write("long.m1v", as_string(stream));
  // With four threads the files after the first are analysed ahead of their turn, and what they
  // write is held back until then.
  for (const char* threads : {"--threads=1", "--threads=4"}) {
    SCOPED_TRACE(threads);
    const RunResult run = run_pictally_binary(
        folder.path(), std::string(threads) + " --json gops.m1v long.m1v long.m1v");
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.status, 0);
    std::size_t at = run.out.find('\n') + 1;
    EXPECT_EQ(run.out.substr(0, at), gops_json);
    for (int copy = 0; copy < 2; ++copy) {
      const std::size_t end = run.out.find('\n', at);
      ASSERT_NE(end, std::string::npos);
      JsonTable object;
      ASSERT_TRUE(read_json(run.out.substr(at, end - at), object));
      EXPECT_EQ(object["sequence"], sequence);
      EXPECT_EQ(object["pictures.total"], "40005");
      EXPECT_EQ(object["bytes"], std::to_string(12 + 6 * 40005 + 4));
      at = end + 1;
    }
  }
}

TEST(pictally_scripts, csv_rows_per_file) {
  ScratchFolder folder;
  folder.write("gops.m1v", gops_stream());
  folder.write("a,b.m1v", no_pictures_stream());
  expect_run(run_pictally_binary(folder.path(), "--csv gops.m1v 'a,b.m1v' missing.m1v"),
             csv_header +
                 "gops.m1v,GOPS.M1V,1148,176,144,30000/1001,IPB,22,4,6,12,200,324,600,1457,"
                 "IBBPBBP,false,,22,0.734,progressive,,,1.222,12511,,7,,7,0,0\n"
                 "\"a,b.m1v\",\"A,B.M1V\",16,720,576,30000/1001,,0,0,0,0,0,0,0,0,,false,,0,0,,,,"
                 "1.25,,,,,,0,0\n"
                 "missing.m1v,,,,,,,,,,,,,,,,,cannot open,,,,,,,,,,,,,\n",
             "Error: Cannot open file missing.m1v.\n", 1);
  // Level 1: no counts, bytes, compression or pattern; of the facts only the first sequence
  // header's.
  expect_run(run_pictally_binary(folder.path(), "--csv -1 gops.m1v"),
             csv_header + "gops.m1v,GOPS.M1V,,176,144,30000/1001,IPB,,,,,,,,,,false,,,,,,,1.222,,,,,,0,0\n",
             "", 0);
}

TEST(pictally_scripts, a_row_per_picture_whatever_the_level) {
  ScratchFolder folder;
  // Pictures of 100 bytes after a 12-byte sequence header, coding types 1, 0, 4, 7 and 2; each
  // header's bytes are 0x10 and type << 3 | 4, so temporal_reference is 0x10 << 2 = 64. No end
  // code: the last picture runs to the end, 4 bytes short. MPEG-1 pictures are progressive frames,
  // and without a GOP header they belong to none and have no place in display order.
  folder.write("odd.m1v", as_string(pictures_stream(352, 240, "I047P")));
  const std::string rows =
      "file,index,offset,type,bytes,temporal_reference,structure,top_field_first,"
      "repeat_first_field,progressive_frame,gop_index,display_index\n"
      "odd.m1v,0,12,I,100,64,frame,0,0,1,-1,\n"
      "odd.m1v,1,112,?,100,64,frame,0,0,1,-1,\n"
      "odd.m1v,2,212,D,100,64,frame,0,0,1,-1,\n"
      "odd.m1v,3,312,?,100,64,frame,0,0,1,-1,\n"
      "odd.m1v,4,412,P,96,64,frame,0,0,1,-1,\n";
  for (const char* level : {"", "-1 ", "-2 "}) {
    SCOPED_TRACE(level);
    expect_run(run_pictally_binary(folder.path(), std::string("--pictures ") + level + "odd.m1v"),
               rows, "Error: Premature EOF in ODD.M1V.\n", 1);
  }
}

}  // namespace

namespace {

// An MPEG-2 sequence header and extension (22 bytes); a closed GOP with the drop-frame time code
// 01:02:03;04 and two top-first interlaced frame pictures of 40 bytes (8 + 80 bytes to the next
// GOP header); a GOP with broken_link and 00:00:00:02 whose two fields of opposite parity, top
// first, make one frame, then the end code (8 + 80 + 4 bytes to the end of the scan).
std::string two_gops_stream() {
  Bytes stream;
  add_mpeg2_sequence(stream, 176, 144, 2, 3, false);
  add_timed_gop(stream, true, 1, 2, 3, 4, true, false);
  add_coded_picture(stream, 1, 0, {3, true, false, false}, 40);
  add_coded_picture(stream, 2, 1, {3, true, false, false}, 40);
  add_timed_gop(stream, false, 0, 0, 0, 2, false, true);
  add_coded_picture(stream, 1, 0, {1, false, false, false}, 40);
  add_coded_picture(stream, 2, 0, {2, false, false, false}, 40);
  add_sequence_end(stream);
  return as_string(stream);
}

TEST(pictally_scripts, a_row_per_gop_whatever_the_level) {
  ScratchFolder folder;
  folder.write("g.m2v", two_gops_stream());
  const std::string rows =
      "file,index,offset,frames,pictures,closed,broken_link,time_code,bytes,I,P,B\n"
      "g.m2v,0,22,2,2,1,0,01:02:03;04,88,1,1,0\n"
      "g.m2v,1,110,1,2,0,1,00:00:00:02,92,1,1,0\n";
  for (const char* level : {"", "-1 ", "-2 "}) {
    SCOPED_TRACE(level);
    expect_run(run_pictally_binary(folder.path(), std::string("--gops ") + level + "g.m2v"), rows,
               "", 0);
  }
  // Its pictures: the two frames of the first GOP, then a pair of fields sharing one place in
  // display order, frames before their GOP plus temporal_reference: 2 + 0.
  expect_run(run_pictally_binary(folder.path(), "--pictures g.m2v"),
             "file,index,offset,type,bytes,temporal_reference,structure,top_field_first,"
             "repeat_first_field,progressive_frame,gop_index,display_index\n"
             "g.m2v,0,30,I,40,0,frame,1,0,0,0,0\n"
             "g.m2v,1,70,P,48,1,frame,1,0,0,0,1\n"
             "g.m2v,2,118,I,40,0,top,0,0,0,1,2\n"
             "g.m2v,3,158,P,40,0,bottom,0,0,0,1,2\n",
             "", 0);
  // A stream without GOP headers has no rows; the format is one of a kind.
  folder.write("twelve.m1v", twelve_stream());
  expect_run(run_pictally_binary(folder.path(), "--gops twelve.m1v"),
             "file,index,offset,frames,pictures,closed,broken_link,time_code,bytes,I,P,B\n",
             "Error: Premature EOF in TWELVE.M1V.\n", 1);
  expect_run(run_pictally_binary(folder.path(), "--gops --pictures g.m2v"), "",
             "Error: --gops and --pictures cannot be combined.\n" + usage_text, 2);
}

}  // namespace

namespace {

TEST(pictally_scripts, a_block_of_facts_per_file_for_people) {
  ScratchFolder folder;
  // The stream of the GOP rows above: 22 + 88 + 92 = 202 bytes. Four pictures (I 2, P 2) in three
  // frames, two interlaced top-first frames and a top-first pair of fields: 2 + 2 + 1 + 1 fields
  // of 1/50 s, 0.12 s, and 202 x 8 bits over it 13,467 bit/s. Raw 176 x 144 x 4 x 3 = 304,128
  // bytes, 1,505 to 1; the I pictures 40 + 40 bytes (152,064 raw, 1,900 to 1), the P 48 (with the
  // GOP header after it) + 40 (1,728 to 1). Two GOPs, of 2 frames and 1: N is the first's; the
  // anchors 0, 1 and 2 in display order are 1 apart. bit_rate_value 0x3FFFF x 400 bit/s,
  // vbv_buffer_size_value 112 x 16,384 bits. The second GOP, at 110 with picture 2, sets
  // broken_link: a note, the last lines.
  folder.write("g.m2v", two_gops_stream());
  const std::string block =
      "g.m2v\n"
      "  video     MPEG-2 Main@Main, 176x144, 4:2:0, display 1.333 (4:3)\n"
      "  pictures  4 (I 2, P 2, B 0) in 3 frames, interlaced, top field first\n"
      "  fields    2 field pictures, 0 progressive frames, 0 with a repeated field\n"
      "  coded     202 bytes, 1,505 to 1 of 304,128 raw; I 80 (1,900 to 1), P 88 (1,728 to 1)\n"
      "  pattern   none found\n"
      "  time      25 frames/s, 0.120 s\n"
      "  bit rate  13.5 kbit/s average, no peak (under 1 s), header 105 Mbit/s, buffer 1,835,008 "
      "bits\n"
      "  GOPs      2, M=1 N=2, 1 to 2 frames, 1 closed (the first too), 1 broken link\n"
      "  sequence  1 header, 0 changes\n"
      "  end       sequence-end code\n";
  const std::string notes =
      "  notes     1 warning\n"
      "            picture 2, offset 110: GOP 1 sets broken_link: its leading B pictures cannot be "
      "shown (warning)\n";
  expect_run(run_pictally_binary(folder.path(), "--info -1 g.m2v"), block + notes + "\n", "", 0);
  // Its notes as --check words them: without its end code, the fourth picture is the last, and
  // its one slice, in row 1, is not all of a field's 144 / 32 rows, rounded up (5); the broken
  // link of GOP 1 is said before it, as it was found first.
  const std::string stream = two_gops_stream();
  folder.write("no_end.m2v", stream.substr(0, stream.size() - 4));
  const RunResult no_end = run_pictally_binary(folder.path(), "--info no_end.m2v");
  EXPECT_NE(no_end.out.find("  end       premature end\n"
                            "  notes     1 error, 1 warning\n"
                            "            picture 2, offset 110: GOP 1 sets broken_link: its "
                            "leading B pictures cannot be shown (warning)\n"
                            "            picture 3, offset 198: the stream ends in slice row 1 "
                            "of 5 (error)\n\n"),
            std::string::npos)
      << no_end.out;
  // A reserved frame rate code (9): no time, so neither an average nor a peak can be told.
  Bytes untimed;
  add_mpeg2_sequence(untimed, 176, 144, 2, 9, false);
  add_timed_gop(untimed, true, 0, 0, 0, 0, true, false);
  add_coded_picture(untimed, 1, 0, {3, true, false, false}, 40);
  add_sequence_end(untimed);
  folder.write("untimed.m2v", as_string(untimed));
  const RunResult no_rate = run_pictally_binary(folder.path(), "--info untimed.m2v");
  EXPECT_NE(no_rate.out.find("  time      an unknown frame rate, unknown duration\n"
                             "  bit rate  unknown average, unknown peak, header "),
            std::string::npos)
      << no_rate.out;
  // A GOP of a thousand I frames: its lengths are counts with commas like the others.
  Bytes long_gop;
  add_mpeg2_sequence(long_gop, 176, 144, 2, 3, true);
  add_timed_gop(long_gop, false, 0, 0, 0, 0, true, false);
  for (int k = 0; k < 1000; ++k) add_coded_picture(long_gop, 1, k, {3, false, false, true}, 40);
  add_sequence_end(long_gop);
  folder.write("long_gop.m2v", as_string(long_gop));
  const RunResult gop_lengths = run_pictally_binary(folder.path(), "--info long_gop.m2v");
  EXPECT_NE(gop_lengths.out.find("  GOPs      1, M=1 N=1,000, 1,000 to 1,000 frames, 1 closed "),
            std::string::npos)
      << gop_lengths.out;
  // With --demux, the container; a file that fails, its error; two files, the table's totals.
  expect_run(run_pictally_binary(folder.path(), "--info --demux g.m2v missing.m1v g.m2v"),
             block + "  container elementary stream, 202 bytes read\n" + notes + "\n" +
                 "missing.m1v\n  error     cannot open\n\n" + block +
                 "  container elementary stream, 202 bytes read\n" + notes + "\n" +
                 "all files\n"
                 "  files     2, 404 bytes, 1,505 to 1 of 608,256 raw\n"
                 "  order     g.m2v, g.m2v\n",
             "Error: Cannot open file missing.m1v.\n", 1);
  expect_run(run_pictally_binary(folder.path(), "--info --json g.m2v"), "",
             "Error: --info and --json cannot be combined.\n" + usage_text, 2);
}

}  // namespace
