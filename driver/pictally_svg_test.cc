// End-to-end tests of the chart: its panels, bars and columns against what the other formats and
// the decoder report, and names that must stay well-formed XML.
#include <gtest/gtest.h>

#include <cstdio>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/expected_reports.h"
#include "tests/json_reader.h"
#include "tests/run_binary.h"
#include "tests/stream_builder.h"

namespace {

const std::filesystem::path testdata = PICTALLY_TESTDATA;

// The value of attribute `name` in the element that starts at `at`.
std::string attribute(const std::string& svg, std::size_t at, const std::string& name) {
  const std::size_t end = svg.find('>', at);
  const std::size_t found = svg.find(" " + name + "=\"", at);
  if (found == std::string::npos || found > end) return "";
  const std::size_t value = found + name.size() + 3;
  return svg.substr(value, svg.find('"', value) - value);
}

// Where each element that begins with `opening` starts.
std::vector<std::size_t> elements(const std::string& svg, const std::string& opening) {
  std::vector<std::size_t> found;
  for (std::size_t at = svg.find(opening); at != std::string::npos;
       at = svg.find(opening, at + 1)) {
    found.push_back(at);
  }
  return found;
}

TEST(pictally_svg, a_bar_per_picture_as_the_other_formats_count_them) {
  const ScratchFolder folder;
  const std::string bars = (testdata / "bars.m1v").string();
  const std::string closed = (testdata / "closed.m1v").string();
  const RunResult chart =
      run_pictally_binary(folder.path(), "--svg -1 '" + bars + "' missing.m1v '" + closed + "'");
  EXPECT_EQ(chart.err,
            "Error: Cannot open file missing.m1v.\nError: Premature EOF in CLOSED.M1V.\n");
  EXPECT_EQ(chart.status, 1);
  const std::string& svg = chart.out;
  ASSERT_EQ(
      svg.rfind(
          "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\"",
          0),
      0u);
  EXPECT_EQ(svg.substr(svg.size() - 7), "</svg>\n");

  // A panel for each analysed file, in argument order, each with its pictures.
  const std::vector<std::size_t> panels = elements(svg, "<g class=\"panel\"");
  ASSERT_EQ(panels.size(), 2u);
  const std::string files[] = {bars, closed};
  for (std::size_t p = 0; p < panels.size(); ++p) {
    SCOPED_TRACE(files[p]);
    EXPECT_EQ(attribute(svg, panels[p], "data-file"), files[p]);
    const std::size_t end = p + 1 < panels.size() ? panels[p + 1] : svg.size();
    const std::string panel = svg.substr(panels[p], end - panels[p]);
    JsonTable object;
    ASSERT_TRUE(
        read_json(run_pictally_binary(folder.path(), "--json '" + files[p] + "'").out, object));
    std::string types;
    std::map<std::string, long long> sums;
    std::size_t index = 0;
    for (const std::size_t at : elements(panel, "<rect class=\"picture\"")) {
      const std::string type = attribute(panel, at, "data-type");
      const std::string bytes = attribute(panel, at, "data-bytes");
      types += type;
      sums[type] += std::stoll(bytes);
      const std::size_t title = panel.find("<title>", at);
      EXPECT_EQ(
          panel.substr(title, panel.find("</title>", title) - title),
          "<title>picture " + std::to_string(index++) + ": " + type + ", " + bytes + " bytes");
    }
    EXPECT_EQ(types, object["sequence"]);
    for (const char* type : {"I", "P", "B"}) {
      EXPECT_EQ(std::to_string(sums[type]), object[std::string("picture_bytes.") + type]);
    }
    EXPECT_TRUE(elements(panel, "<g class=\"column\"").empty());
  }
}

TEST(pictally_svg, more_than_2000_pictures_become_columns_covering_each_picture_once) {
  ScratchFolder folder;
  Bytes stream;
  add_sequence_header(stream, 64, 64);
  for (int i = 0; i < 4501; ++i) add_picture(stream, 1 + i % 3, 6 + i % 50);
  add_sequence_end(stream);
  folder.write("many.m1v", as_string(stream));
  const RunResult chart = run_pictally_binary(folder.path(), "--svg many.m1v");
  EXPECT_EQ(chart.err, "");
  EXPECT_EQ(chart.status, 0);
  EXPECT_TRUE(elements(chart.out, "<rect class=\"picture\"").empty());
  const std::vector<std::size_t> columns = elements(chart.out, "<g class=\"column\"");
  ASSERT_LE(columns.size(), 2000u);
  long long next = 0;
  for (const std::size_t at : columns) {
    EXPECT_EQ(attribute(chart.out, at, "data-first"), std::to_string(next));
    next = std::stoll(attribute(chart.out, at, "data-last")) + 1;
  }
  EXPECT_EQ(next, 4501);
  // The legend tells what a column holds: 4,501 pictures in columns of 3.
  EXPECT_NE(chart.out.find(">Each column holds 3 pictures: the pale bar of a type reaches its "
                           "largest, the solid mark is its mean."),
            std::string::npos);
}

// The number in the element that starts at `at`, attribute `name`.
double number_in(const std::string& svg, std::size_t at, const std::string& name) {
  return std::stod(attribute(svg, at, name));
}

TEST(pictally_svg, mpeg2_in_time_with_the_bit_rate_of_each_second) {
  ScratchFolder folder;
  // A progressive MPEG-2 sequence at 25 frames/s: 25 pictures of 200 bytes, then 25 of 100 (the
  // last running on through the end code), each shown for a frame period: 2 s, 40,000 bits in the first second
  // and 20,000 in the second, on an axis of kbit/s up to 40.
  Bytes stream;
  add_mpeg2_sequence(stream, 64, 64, 2, 3, true);
  for (int i = 0; i < 50; ++i) {
    add_coded_picture(stream, i % 10 == 0 ? 1 : 2, i % 10, {3, false, false, true},
                      i < 25 ? 200 : 100);
  }
  add_sequence_end(stream);
  folder.write("rate.m2v", as_string(stream));
  const RunResult chart = run_pictally_binary(folder.path(), "--svg rate.m2v");
  EXPECT_EQ(chart.err, "");
  const std::string& svg = chart.out;
  ASSERT_NE(svg.find(">time, each picture from when those before it have been shown</text>"),
            std::string::npos);
  const std::size_t zero = svg.find("text-anchor=\"middle\">0 s</text>");
  const std::size_t two = svg.find("text-anchor=\"middle\">2 s</text>");
  ASSERT_NE(zero, std::string::npos);
  ASSERT_NE(two, std::string::npos);
  const double x0 = number_in(svg, svg.rfind("<text", zero), "x");
  const double x2 = number_in(svg, svg.rfind("<text", two), "x");
  const std::size_t axis = svg.find("<g class=\"bitrate-axis\"");
  ASSERT_NE(axis, std::string::npos);
  const double bottom = number_in(svg, svg.find("<line", axis), "y1");
  EXPECT_NE(svg.find(">40</text>", axis), std::string::npos);
  EXPECT_NE(svg.find(">kbit/s</text>", axis), std::string::npos);
  const std::vector<std::size_t> paths = elements(svg, "<path class=\"bitrate\"");
  ASSERT_EQ(paths.size(), 1u);
  double x[2] = {};
  double y[2] = {};
  ASSERT_EQ(std::sscanf(attribute(svg, paths[0], "d").c_str(), "M%lf %lf L%lf %lf", &x[0], &y[0],
                        &x[1], &y[1]),
            4);
  // Each second's point at its middle, a quarter and three quarters along; the first twice as
  // high above the axis as the second.
  EXPECT_NEAR(x[0], x0 + (x2 - x0) / 4, 0.2);
  EXPECT_NEAR(x[1], x0 + (x2 - x0) * 3 / 4, 0.2);
  EXPECT_NEAR(bottom - y[0], 2 * (bottom - y[1]), 0.2);
  EXPECT_GT(bottom - y[1], 1);
}

TEST(pictally_svg, a_title_too_long_is_shortened_inside_the_width) {
  ScratchFolder folder;
  const std::string name = std::string(150, 'w') + ".m1v";
  folder.write(name, no_pictures_stream());
  const RunResult chart = run_pictally_binary(folder.path(), "--svg " + name);
  const std::size_t bold = chart.out.find("font-weight=\"bold\">");
  ASSERT_NE(bold, std::string::npos);
  const std::size_t from = chart.out.find('>', bold) + 1;
  const std::string title = chart.out.substr(from, chart.out.find("</text>", from) - from);
  // W is the widest letter: 16 px bold, 7/12 of the size and a tenth more a character, between
  // the left edge of the plot (72) and 8 px before the right edge of the chart (960).
  ASSERT_GE(title.size(), 4u);
  EXPECT_EQ(title.substr(title.size() - 3), "\xE2\x80\xA6");
  const double characters = static_cast<double>(title.size() - 3 + 1);
  EXPECT_LE(characters * 16 * 7 / 12 * 1.1, 960 - 8 - 72);
  EXPECT_EQ(title.substr(0, 10), "WWWWWWWWWW");
  // Chinese characters are each as wide as the font size: 60 of them, 960 px, are too many.
  std::string chinese;
  for (int k = 0; k < 60; ++k) chinese += "\xE4\xB8\xAD";
  folder.write(chinese + ".m1v", no_pictures_stream());
  const RunResult wide = run_pictally_binary(folder.path(), "--svg " + chinese + ".m1v");
  const std::size_t wide_bold = wide.out.find("font-weight=\"bold\">");
  ASSERT_NE(wide_bold, std::string::npos);
  const std::size_t wide_from = wide.out.find('>', wide_bold) + 1;
  const std::string wide_title =
      wide.out.substr(wide_from, wide.out.find("</text>", wide_from) - wide_from);
  ASSERT_GE(wide_title.size(), 6u);
  EXPECT_EQ(wide_title.substr(wide_title.size() - 3), "\xE2\x80\xA6");
  EXPECT_EQ(wide_title.substr(0, 3), "\xE4\xB8\xAD");
  const double wide_characters = static_cast<double>(wide_title.size() - 3) / 3;
  EXPECT_LE(wide_characters * 16 + 16 * 7 / 12.0 * 1.1, 960 - 8 - 72);
}

TEST(pictally_svg, a_run_without_a_chart_is_still_a_document_and_a_usage_error_is_none) {
  const ScratchFolder folder;
  const RunResult none = run_pictally_binary(folder.path(), "--svg missing.m1v");
  EXPECT_EQ(none.out.rfind("<?xml", 0), 0u);
  EXPECT_EQ(none.out.substr(none.out.size() - 7), "</svg>\n");
  EXPECT_TRUE(elements(none.out, "<g class=\"panel\"").empty());
  EXPECT_EQ(none.status, 1);
  expect_run(run_pictally_binary(folder.path(), "--svg --json x.m1v"), "",
             "Error: --svg and --json cannot be combined.\n" + usage_text, 2);
}

#if !defined(_WIN32)
TEST(pictally_svg, odd_names_stay_well_formed) {
  ScratchFolder folder;
  folder.write("a<b&\"c'\xFF\x1B.m1v", no_pictures_stream());
  const RunResult chart =
      run_pictally_binary(folder.path(), "--svg \"$(printf 'a<b&\\042c\\047\\377\\033.m1v')\"");
  EXPECT_EQ(chart.status, 0);
  const std::size_t panel = chart.out.find("<g class=\"panel\"");
  ASSERT_NE(panel, std::string::npos);
  EXPECT_EQ(attribute(chart.out, panel, "data-file"),
            "a&lt;b&amp;&quot;c&apos;\xEF\xBF\xBD\xEF\xBF\xBD.m1v");
  EXPECT_NE(chart.out.find(">A&lt;B&amp;&quot;C&apos;\xEF\xBF\xBD\xEF\xBF\xBD.M1V</text>"),
            std::string::npos);
}
#endif

}  // namespace
