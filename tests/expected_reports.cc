// The reports of the end-to-end tests, worked out by hand from the streams' layout.
#include "tests/expected_reports.h"

#include <gtest/gtest.h>

#include "tests/stream_builder.h"

const std::string csv_header =
    "file,name,bytes,width,height,frame_rate,types,pictures,I,P,B,I_bytes,P_bytes,B_bytes,"
    "compression,pattern,premature_end,error,frames,duration,field_order,pulldown,profile_level,"
    "display_aspect_ratio,average_bit_rate,peak_bit_rate,gop_n,gop_m,gop_max,error_notes,"
    "warning_notes\n";

std::string spaces(int count) {
  return std::string(static_cast<std::size_t>(count), ' ');
}

const std::string usage_text =
    "\nUsage: Pictally [-123] filename.mpg [filename.mpg ...]\n\n"
    "       1 - Reports resolution and frame types(IPB) present(very fast)\n"
    "       2 - More detail than 1, including # of each frame type\n"
    "           present and overall compression\n"
    "       3 - (Default) Reports the most information\n\n"
    "Pictally by the Pictally developers\n";

const std::string level1_header =
    "\nPictally version 1.0\n"
    "--------------------\n"
    "Filename                  Frame Resolution     Frame Types Present\n"
    "--------                  ----------------     -------------------\n";

const std::string summary_header =
    "\n*********************************************************\n\n"
    "MPEG Files (Ordered by Compression)\n"
    "-----------------------------------\n"
    "Filename        Filesize   Resolution  #Frames  Types  Compression\n"
    "--------        --------   ----------  -------  -----  -----------\n";

namespace {

std::string field(const std::string& text, std::size_t width) {
  return text + (text.size() < width ? std::string(width - text.size(), ' ') : " ");
}

}  // namespace

std::string summary_row(const std::string& name, const std::string& bytes, const std::string& size,
                        const std::string& frames, const std::string& types,
                        const std::string& ratio) {
  return field(name, 17) + field(bytes, 10) + field(size, 14) + field(frames, 8) +
         field(types, 10) + ratio + "\n";
}

std::string summary_totals(const std::string& bytes, const std::string& raw,
                           const std::string& ratio) {
  return "------------------------------------------------------------------\n"
         "Total Filesizes: " +
         field(bytes, 10) + "Total Compression: " + raw + ":" + bytes + "  or\n" + spaces(46) +
         ratio + " to 1\n";
}

std::string report_header(const std::string& name, const std::string& size) {
  return "\nPictally version 1.0\n"
         "--------------------\n" +
         name + " is " + size + "\n\n" +
         "Sequence of Frames (Decoder's Viewpoint)\n"
         "----------------------------------------\n";
}

// 352x240, twelve pictures of 100 bytes, I B B P B B P B B P B B, no sequence-end code: 1212 bytes.
std::string twelve_stream() {
  return as_string(pictures_stream(352, 240, "IBBPBBPBBPBB"));
}

// 176x144, three runs I B B P B B P and a fourth I; a GOP header before each I, pictures of 50
// bytes whose temporal references count 0 to 6 from each GOP header, a sequence-end code:
// 12 + 4 * 8 + 22 * 50 + 4 = 1148 bytes.
std::string gops_stream() {
  Bytes stream;
  add_sequence_header(stream, 176, 144);
  int reference = 0;
  for (char letter : std::string("IBBPBBPIBBPBBPIBBPBBPI")) {
    if (letter == 'I') {
      add_gop_header(stream);
      reference = 0;
    }
    add_picture(stream, coding_type_of(letter), 50, reference++);
  }
  add_sequence_end(stream);
  return as_string(stream);
}

// 720x576, a sequence header and a sequence-end code only: 16 bytes.
std::string no_pictures_stream() {
  Bytes stream;
  add_sequence_header(stream, 720, 576);
  add_sequence_end(stream);
  return as_string(stream);
}

// Raw size of one 352x240 picture: 84480 pixels, 253440 bytes; the file holds 1212 bytes.
// Picture k's bytes run to just after picture k+1's start code: 100 each, the last 96.
// I: 100; P: 3 x 100; B: 7 x 100 + 96 = 796.
std::string twelve_level3(const std::string& name) {
  return report_header(name, "(352x240)") +
         "IBBPBBPBBPBB"
         "\n\nRecursive frame type sequence : None found.\n\n"
         "# of I Frames : 1\n"
         "Average Size  : 100 Bytes\n"
         "Compression   : 253440:100  or\n"
         "                2534 to 1\n\n"
         "# of P Frames : 3\n"
         "Average Size  : 100 Bytes\n"
         "Compression   : 760320:300  or\n"
         "                2534 to 1\n\n"
         "# of B Frames : 8\n"
         "Average Size  : 99 Bytes\n"
         "Compression   : 2027520:796  or\n"
         "                2547 to 1\n\n"
         "Total Frames        : 12\n"
         "Overall Avg Size    : 101 Bytes\n"
         "Overall Compression : 3041280:1212  or\n"
         "                      2509 to 1\n\n";
}

std::string twelve_level2(const std::string& name) {
  return report_header(name, "(352x240)") +
         "IBBPBBPBBPBB"
         "\n\nRecursive frame type sequence : None found.\n\n"
         "# of I Frames : 1\n"
         "# of P Frames : 3\n"
         "# of B Frames : 8\n"
         "Total Frames  : 12\n"
         "Overall Compression : 3041280:1212  or\n"
         "                      2509 to 1\n\n";
}

// One 176x144 picture is 76032 raw bytes. The P pictures before each GOP header get 58 bytes,
// every other picture 50: I 4 x 50; P 3 x 58 + 3 x 50 = 324; B 12 x 50 = 600.
std::string gops_level3(const std::string& name) {
  return report_header(name, "(176x144)") +
         "IBBPBBPIBBPBBPIBBPBBPI"
         "\n\nRecursive frame type sequence : IBBPBBP\n"
         "                       Length : 7\n\n"
         "# of I Frames : 4\n"
         "Average Size  : 50 Bytes\n"
         "Compression   : 304128:200  or\n"
         "                1520 to 1\n\n"
         "# of P Frames : 6\n"
         "Average Size  : 54 Bytes\n"
         "Compression   : 456192:324  or\n"
         "                1408 to 1\n\n"
         "# of B Frames : 12\n"
         "Average Size  : 50 Bytes\n"
         "Compression   : 912384:600  or\n"
         "                1520 to 1\n\n"
         "Total Frames        : 22\n"
         "Overall Avg Size    : 52 Bytes\n"
         "Overall Compression : 1672704:1148  or\n"
         "                      1457 to 1\n\n";
}

std::string gops_level2(const std::string& name) {
  return report_header(name, "(176x144)") +
         "IBBPBBPIBBPBBPIBBPBBPI"
         "\n\nRecursive frame type sequence : IBBPBBP\n"
         "                       Length : 7\n\n"
         "# of I Frames : 4\n"
         "# of P Frames : 6\n"
         "# of B Frames : 12\n"
         "Total Frames  : 22\n"
         "Overall Compression : 1672704:1148  or\n"
         "                      1457 to 1\n\n";
}

// The table after the twelve-picture file (ratio 2509) and the GOP file (1457), in either
// order of analysis: 1212 + 1148 = 2360 bytes, 3041280 + 1672704 = 4713984 raw bytes.
std::string twelve_and_gops_summary(const std::string& twelve, const std::string& gops) {
  return summary_header + summary_row(twelve, "1212", "(352x240)", "12", "IPB", "2509") +
         summary_row(gops, "1148", "(176x144)", "22", "IPB", "1457") +
         summary_totals("2360", "4713984", "1997");
}

// The report on the 720x576 stream without pictures, for a file of `bytes` bytes.
std::string no_pictures_report(const std::string& name, int level, const std::string& bytes) {
  return report_header(name, "(720x576)") + "\n\nRecursive frame type sequence : None found.\n\n" +
         (level == 2 ? "Total Frames  : 0\n"
                     : "Total Frames        : 0\n"
                       "Overall Avg Size    : 0 Bytes\n") +
         "Overall Compression : 0:" + bytes + "  or\n" + "                      0 to 1\n\n";
}

void expect_run(const RunResult& result, const std::string& out, const std::string& err,
                int status) {
  EXPECT_EQ(result.out, out);
  EXPECT_EQ(result.err, err);
  EXPECT_EQ(result.status, status);
}

std::string replaced(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at)) {
    text.replace(at, from.size(), to);
    at += to.size();
  }
  return text;
}
