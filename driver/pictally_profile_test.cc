// End-to-end tests of --profile on ffmpeg's streams of each delivery target, whose facts come from
// ffprobe and a hex dump of their headers (testdata/README.md): each passes its profile, and the
// same target with a GOP, a bit rate or a frame rate past the rules fails on it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/expected_reports.h"
#include "tests/run_binary.h"

namespace {

const std::filesystem::path testdata = PICTALLY_TESTDATA;

// The stream with the byte at `at` set to `value`.
std::string with_byte(std::string bytes, std::size_t at, char value) {
  bytes[at] = value;
  return bytes;
}

// A scratch folder holding the fixtures the runs read: the binary's output goes beside them.
struct Fixtures {
  ScratchFolder folder;
  Fixtures() {
    for (const char* name : {"dvd_43.m2v", "vcd.m1v", "svcd.m2v", "dvd_gop30.m2v", "dvd_12m.m2v",
                             "vbr.m2v", "svcd_3m.m2v", "atsc_720p.m2v", "atsc_1080i.m2v"}) {
      folder.write(name, read_file(testdata / name));
    }
    // Byte 7 of atsc_720p.m2v's sequence header, 37, holds aspect code 3 and frame_rate_code 7
    // (60000/1001); 36 is frame_rate_code 6, 50 frames/s, which ATSC takes at no size.
    folder.write("atsc_50.m2v", with_byte(read_file(testdata / "atsc_720p.m2v"), 7, '\x36'));
    // Its bytes 8 to 10, 2F 5D 2F, begin with bit_rate_value 48,500 (19,400,000 bit/s) in 18 bits;
    // 6F for the third makes it 48,501, 19,400,400 bit/s, one step past ATSC's 19.4 Mbit/s.
    folder.write("atsc_rate.m2v", with_byte(read_file(testdata / "atsc_720p.m2v"), 10, '\x6f'));
    // Byte 7 of atsc_1080i.m2v's, 34, holds aspect code 3 and frame_rate_code 4 (30000/1001); 37
    // is frame_rate_code 7, 60000/1001, which ATSC takes at 720 lines and 480 but not at 1080.
    folder.write("atsc_1080_60.m2v", with_byte(read_file(testdata / "atsc_1080i.m2v"), 7, '\x37'));
  }
};

TEST(pictally_profile, each_target_passes_its_profile_and_fails_on_what_it_breaks) {
  struct Case {
    const char* file;
    const char* options;
    std::string out;
    int status;
  };
  // The atsc rule on sizes and frame rates, as a note names it.
  const std::string atsc_formats =
      "1920 x 1080 at 24000/1001, 24, 30000/1001 or 30, 1280 x 720, 704 x 480 or 640 x 480 at "
      "those, 60000/1001 or 60";
  // dvd_43.m2v: 720x576 at 25, aspect code 2, Main@Main, 9,000,000 bit/s, a buffer of 1,835,008
  // bits, one GOP of 5 pictures after a sequence header, 161,312 bytes; vcd.m1v: MPEG-1, 352x240
  // at 30000/1001, aspect code 1, 1,150,000 bit/s, 327,680 bits, 9 pictures, 61,337 bytes;
  // svcd.m2v: 480x480 at 30000/1001, 2,516,000 bit/s, 6 pictures, 102,430 bytes. Each stream is
  // shorter than its buffer: the model's first picture leaves once all is in, and none is late.
  const Case cases[] = {
      {"dvd_43.m2v", "--profile dvd",
       "DVD_43.M2V: picture 4, offset 161312: no sequence-end code after the last picture\n"
       "DVD_43.M2V: 1 warning\n",
       0},
      {"vcd.m1v", "--profile=vcd",
       "VCD.M1V: picture 8, offset 61337: no sequence-end code after the last picture\n"
       "VCD.M1V: 1 warning\n",
       0},
      {"svcd.m2v", "--profile svcd",
       "SVCD.M2V: picture 5, offset 102430: no sequence-end code after the last picture\n"
       "SVCD.M2V: 1 warning\n",
       0},
      // 17 pictures in its one GOP, over the 15 of 25 frames/s; 247,176 bytes.
      {"dvd_gop30.m2v", "--profile dvd",
       "DVD_GOP30.M2V: picture 16, offset 247176: no sequence-end code after the last picture\n"
       "DVD_GOP30.M2V: offset 0: dvd: GOPs of at most 15 frames at 25 frames/s, one of 17 found\n"
       "DVD_GOP30.M2V: 1 error, 1 warning\n",
       1},
      // The header's bit_rate_value 30,000, 12,000,000 bit/s; 3 pictures, 95,658 bytes.
      {"dvd_12m.m2v", "--profile dvd",
       "DVD_12M.M2V: picture 2, offset 95658: no sequence-end code after the last picture\n"
       "DVD_12M.M2V: offset 0: dvd: header bit rate at most 9800000 bit/s, 12000000 found\n"
       "DVD_12M.M2V: 1 error, 1 warning\n",
       1},
      // svcd.m2v's first 3 pictures (53,320 bytes) at a header rate of 3,000,000 bit/s (ffprobe's
      // max_bitrate; bit_rate_value 7,500), over the 2,600,000 of Super Video CD; shorter than its
      // buffer, as the streams above.
      {"svcd_3m.m2v", "--profile svcd",
       "SVCD_3M.M2V: picture 2, offset 53320: no sequence-end code after the last picture\n"
       "SVCD_3M.M2V: offset 0: svcd: header bit rate at most 2600000 bit/s, 3000000 found\n"
       "SVCD_3M.M2V: 1 error, 1 warning\n",
       1},
      // atsc_720p.m2v: 1280x720 at 60000/1001, progressive, Main@High, 19,400,000 bit/s, a buffer
      // of 7,995,392 bits, 6 pictures, 32,896 bytes; atsc_1080i.m2v: 1920x1080 at 30000/1001,
      // interlaced, the same level, rate and buffer, 3 pictures, 55,470 bytes; both far shorter
      // than their buffer.
      {"atsc_720p.m2v", "--profile atsc",
       "ATSC_720P.M2V: picture 5, offset 32896: no sequence-end code after the last picture\n"
       "ATSC_720P.M2V: 1 warning\n",
       0},
      {"atsc_1080i.m2v", "--profile=atsc",
       "ATSC_1080I.M2V: picture 2, offset 55470: no sequence-end code after the last picture\n"
       "ATSC_1080I.M2V: 1 warning\n",
       0},
      {"atsc_50.m2v", "--profile atsc",
       "ATSC_50.M2V: picture 5, offset 32896: no sequence-end code after the last picture\n"
       "ATSC_50.M2V: offset 0: atsc: " + atsc_formats + ", 1280x720 at 50 found\n"
       "ATSC_50.M2V: 1 error, 1 warning\n",
       1},
      {"atsc_1080_60.m2v", "--profile atsc",
       "ATSC_1080_60.M2V: picture 2, offset 55470: no sequence-end code after the last picture\n"
       "ATSC_1080_60.M2V: offset 0: atsc: " + atsc_formats + ", 1920x1080 at 60000/1001 found\n"
       "ATSC_1080_60.M2V: 1 error, 1 warning\n",
       1},
      {"atsc_rate.m2v", "--profile atsc",
       "ATSC_RATE.M2V: picture 5, offset 32896: no sequence-end code after the last picture\n"
       "ATSC_RATE.M2V: offset 0: atsc: header bit rate at most 19400000 bit/s, 19400400 found\n"
       "ATSC_RATE.M2V: 1 error, 1 warning\n",
       1},
      // The Video CD stream against the DVD's rules: MPEG-1, and square samples; its size, rate,
      // buffer and GOP fit.
      {"vcd.m1v", "--profile dvd",
       "VCD.M1V: picture 8, offset 61337: no sequence-end code after the last picture\n"
       "VCD.M1V: offset 0: dvd: MPEG-2 Main@Main, MPEG-1 found\n"
       "VCD.M1V: offset 0: dvd: aspect 4:3, or 16:9 at 720 and 704, aspect code 1 at 352 found\n"
       "VCD.M1V: 2 errors, 1 warning\n",
       1},
  };
  const Fixtures fixtures;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " " + c.options);
    expect_run(run_pictally_binary(fixtures.folder.path(), std::string(c.options) + " " + c.file), c.out, "",
               c.status);
  }
}

TEST(pictally_profile, json_says_the_profile_and_an_unknown_one_is_a_usage_error) {
  const Fixtures fixtures;
  const std::filesystem::path& folder = fixtures.folder.path();
  const RunResult passed = run_pictally_binary(folder, "--json --profile dvd dvd_43.m2v");
  EXPECT_NE(passed.out.find(", \"delivery_profile\": {\"name\": \"dvd\", \"pass\": true}, "),
            std::string::npos)
      << passed.out;
  EXPECT_EQ(passed.err, "");
  EXPECT_EQ(passed.status, 0);
  const RunResult failed = run_pictally_binary(folder, "--json --profile dvd dvd_gop30.m2v");
  EXPECT_NE(failed.out.find(", \"delivery_profile\": {\"name\": \"dvd\", \"pass\": false}, "),
            std::string::npos);
  EXPECT_NE(failed.out.find("{\"kind\": \"profile\", \"severity\": \"error\", \"picture\": -1, "
                            "\"offset\": 0, \"text\": \"dvd: GOPs of at most 15 frames at 25 "
                            "frames/s, one of 17 found\"}"),
            std::string::npos);
  EXPECT_EQ(failed.status, 1);
  // The Video CD stream's pictures carry vbv_delay values (19218 in its first): the constant mode,
  // at 1.15 Mbit/s, which the stream fits.
  const RunResult vcd = run_pictally_binary(folder, "--json --profile vcd vcd.m1v");
  EXPECT_NE(vcd.out.find("\"vbv\": {\"mode\": \"constant\", "), std::string::npos);
  EXPECT_NE(vcd.out.find("\"delivery_profile\": {\"name\": \"vcd\", \"pass\": true}"),
            std::string::npos);
  // vbr.m2v, 28,299 bytes, is shorter than its buffer of 1,835,008 bits: its first picture leaves
  // with all of it in, 226,392 bits, the most; after picture 13, whose data ends at 27,439 (the
  // last's code), 860 bytes are left, 6,880 bits, the fewest.
  const RunResult vbr = run_pictally_binary(folder, "--json vbr.m2v");
  EXPECT_NE(vbr.out.find("\"vbv\": {\"mode\": \"variable\", \"lowest\": 6880, \"highest\": "
                         "226392}"),
            std::string::npos);
  expect_run(run_pictally_binary(folder, "--profile bluray dvd_43.m2v"), "",
             "Error: unknown profile bluray (dvd, vcd, svcd or atsc).\n" + usage_text, 2);
  expect_run(run_pictally_binary(folder, "--profile dvd --csv dvd_43.m2v"), "",
             "Error: --profile and --csv cannot be combined.\n" + usage_text, 2);
  expect_run(run_pictally_binary(folder, "--info --profile=dvd dvd_43.m2v"), "",
             "Error: --info and --profile cannot be combined.\n" + usage_text, 2);
}

}  // namespace
