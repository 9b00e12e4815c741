// End-to-end tests of the chart: its panels, bars and columns against what the other formats and
// the decoder report, and names that must stay well-formed XML.
#include <gtest/gtest.h>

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
