// Tests of wildcard patterns: directory part, name matching and the expansion of arguments.
#include "driver/wildcards.h"

#include <gtest/gtest.h>

#if defined(_WIN32)
#include <windows.h>
#endif

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/run_binary.h"

namespace {

TEST(wildcards, dir_prefix_keeps_the_directory_part) {
  struct Case {
    const char* argument;
    const char* expected;
  };
  const Case cases[] = {
      {"C:\\VIDEO\\*.MPG", "C:\\VIDEO\\"}, {"B:*.MPG", "B:"}, {"*.MPG", ""},
      {"dir/sub/*.m1v", "dir/sub/"},       {"/*", "/"},       {"a\\b/c:*", "a\\b/c:"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.argument);
    std::string s = c.argument;
    // dir_prefix cuts its argument and returns a reference to it, so both the result and s are
    // checked; expand_wildcards drops the result and relies on the cut alone. In "a\b/c:*" the
    // colon is the last separator of the three kinds, so just the "*" goes.
    EXPECT_EQ(dir_prefix(s), c.expected);
    EXPECT_EQ(s, c.expected);
  }
}

TEST(wildcards, matches_names_as_dos_does) {
  struct Case {
    const char* pattern;
    const char* name;
    bool matches;
  };
  // An empty name skips the matching loop, and the trailing star is then stepped over. "clip.*"
  // gets a second try without its ".*", which must fit the whole name: "clip" passes, "clipper"
  // fails. "*.m*" does not end in ".*" and gets no such try. With "*ab" against "aab" the star
  // first takes nothing, "b" fails at the second "a", then the star takes one "a" and the rest
  // fits.
  const Case cases[] = {
      {"*.MPG", "clip.mpg", true},
      {"*.mpg", "CLIP.MPG", true},
      {"*.MPG", "clip.mpeg", false},
      {"*", "anything", true},
      {"*", "", true},
      {"a*", "a", true},
      {"*a", "ba", true},
      {"*a", "ab", false},
      {"A?C*", "abc", true},
      {"A?C*", "ac", false},
      {"?.m1v", "\xC3\xA9.m1v", true},  // a two-byte character is one character
      {"??.m1v", "\xC3\xA9.m1v", false},
      {"?.m1v", "\xE2\x82\xAC.m1v", true},  // and so is a three-byte one
      {"\xC3\xA9*", "\xC3\xA9t\xC3\xA9", true},
      {"\xC3\xA9*", "\xC3\x89t\xC3\xA9", false},  // no case folding beyond ASCII
      {"*.*", "README", true},
      {"*.*", "a.b.c", true},
      {"clip.*", "clip", true},
      {"clip.*", "clipper", false},
      {"clip.*", "clip.mpg", true},
      {"*.m*", "clip", false},
      {"*", ".hidden", false},
      {"*.m1v", ".hidden.m1v", false},
      {".*", ".hidden", true},
      {".h*", ".hidden", true},
      {"a*b*c", "aXbYc", true},
      {"a*b*c", "aXcYb", false},
      {"*ab*ab", "abab", true},
      {"*ab", "aab", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.pattern) + " against " + c.name);
    EXPECT_EQ(wildcard_match(c.pattern, c.name), c.matches);
  }
}

TEST(wildcards, many_stars_against_a_long_name_take_no_exponential_time) {
  const std::string name(5000, 'a');
  const auto start = std::chrono::steady_clock::now();
  // The name holds no "c", so the last star is stepped on to the end of the name before the match
  // fails. Just the latest star is ever resumed, which keeps the work within the product of the
  // two lengths.
  EXPECT_FALSE(wildcard_match("*a*a*a*a*a*a*a*a*a*a*c", name));
  EXPECT_TRUE(wildcard_match("*a*a*a*a*a*a*a*a*a*a*", name));
  // Not a benchmark: a backtracking matcher would take longer than the age of the universe.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

class wildcards_in_a_folder : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = scratch_.path();
    // A folder whose name fits "*.mpg": its absence from the expected lists shows that a fitting
    // name is not enough, the entry must be a regular file.
    std::filesystem::create_directories(folder_ / "sub.mpg");
    // B.MPG is created before A.MPG, so creation order cannot pass for sorted order.
    for (const char* name : {"B.MPG", "A.MPG", "c.mpg", "notes.txt", ".hidden.mpg"}) {
      std::ofstream(folder_ / name) << "x";
    }
#if !defined(_WIN32)
    std::filesystem::create_symlink(folder_ / "A.MPG", folder_ / "link.mpg");
    std::filesystem::create_symlink(folder_ / "missing", folder_ / "dangling.mpg");
#endif
  }
  // The slash makes the whole folder path the directory part of a pattern. Expansion puts that
  // part back unchanged, so expected names are built from the same string.
  std::string prefix() const {
    return folder_.string() + "/";
  }

#if defined(_WIN32)
  static constexpr bool has_links = false;  // symbolic links need rights Windows rarely grants
#else
  // Has to agree with the condition in SetUp that creates the links, as the expected lists depend
  // on it.
  static constexpr bool has_links = true;
#endif

  ScratchFolder scratch_;  // a folder of this test's own, removed at its end
  std::filesystem::path folder_;
};

TEST_F(wildcards_in_a_folder, expands_to_sorted_regular_files_with_the_prefix) {
  // "FILE?.MPG" has no "*" and is kept as typed, while "*.none" matches nothing and vanishes. The
  // others keep their relative order around the names put in.
  std::vector<std::string> arguments = {"pictally",          "-2",  prefix() + "*.mpg", "FILE?.MPG",
                                        prefix() + "*.none", "last"};
  expand_wildcards(arguments);
  std::vector<std::string> expected = {"pictally", "-2", prefix() + "A.MPG", prefix() + "B.MPG",
                                       prefix() + "c.mpg"};
  if (has_links)
    expected.push_back(prefix() + "link.mpg");  // a link to a file; not the dangling one
  expected.insert(expected.end(), {"FILE?.MPG", "last"});
  EXPECT_EQ(arguments, expected);
}

TEST_F(wildcards_in_a_folder, dot_star_matches_names_without_a_dot) {
  std::ofstream(folder_ / "README") << "x";
  std::vector<std::string> arguments = {prefix() + "*.*"};
  expand_wildcards(arguments);
  // Sorting is by byte value, so capitals come first and README lands between B.MPG and c.mpg. It
  // matches through the second try, where "*.*" is cut to "*".
  std::vector<std::string> expected = {prefix() + "A.MPG", prefix() + "B.MPG", prefix() + "README",
                                       prefix() + "c.mpg"};
  if (has_links) expected.push_back(prefix() + "link.mpg");
  expected.push_back(prefix() + "notes.txt");
  EXPECT_EQ(arguments, expected);
}

#if defined(_WIN32)
TEST_F(wildcards_in_a_folder, hidden_and_system_files_are_passed_over) {
  // As the DOS search with its attribute mask: ordinary and read-only files only.
  for (const char* name : {"h.mpg", "s.mpg", "r.mpg"}) std::ofstream(folder_ / name) << "x";
  // Without the attributes the search would be tested on ordinary files, so a failure here ends
  // the test.
  ASSERT_TRUE(SetFileAttributesW((folder_ / "h.mpg").c_str(), FILE_ATTRIBUTE_HIDDEN));
  ASSERT_TRUE(SetFileAttributesW((folder_ / "s.mpg").c_str(), FILE_ATTRIBUTE_SYSTEM));
  ASSERT_TRUE(SetFileAttributesW((folder_ / "r.mpg").c_str(), FILE_ATTRIBUTE_READONLY));
  // The "*" is needed for the argument to be expanded at all; "?" limits the matches to one
  // character before ".mpg".
  std::vector<std::string> arguments = {prefix() + "?.mpg*"};
  expand_wildcards(arguments);
  // The read-only file is left read-only no longer, so that the folder can be removed.
  SetFileAttributesW((folder_ / "r.mpg").c_str(), FILE_ATTRIBUTE_NORMAL);
  SetFileAttributesW((folder_ / "h.mpg").c_str(), FILE_ATTRIBUTE_NORMAL);
  SetFileAttributesW((folder_ / "s.mpg").c_str(), FILE_ATTRIBUTE_NORMAL);
  EXPECT_EQ(arguments, (std::vector<std::string>{prefix() + "A.MPG", prefix() + "B.MPG",
                                                 prefix() + "c.mpg", prefix() + "r.mpg"}));
}

TEST_F(wildcards_in_a_folder, drive_relative_and_backslash_patterns) {
  // "C:*.MPG" searches the current folder of drive C:, "C:\DIR\*.MPG" the folder named.
  const std::filesystem::path before = std::filesystem::current_path();
  // The current folder belongs to the whole process, so it is put back right after the expansion,
  // before the check and before the scratch folder is removed.
  std::filesystem::current_path(folder_);
  const std::string drive = folder_.root_name().string();
  const std::string backslashed = folder_.string() + "\\";
  std::vector<std::string> arguments = {drive + "*.MPG", backslashed + "B*.MPG"};
  expand_wildcards(arguments);
  std::filesystem::current_path(before);
  const std::vector<std::string> expected = {drive + "A.MPG", drive + "B.MPG", drive + "c.mpg",
                                             backslashed + "B.MPG"};
  EXPECT_EQ(arguments, expected);
}
#endif

TEST_F(wildcards_in_a_folder, a_missing_folder_matches_nothing) {
  // The folder "nowhere" is not created, so its listing gives no names and the argument disappears
  // like any pattern without a match.
  std::vector<std::string> arguments = {"pictally", prefix() + "nowhere/*.mpg"};
  expand_wildcards(arguments);
  EXPECT_EQ(arguments, std::vector<std::string>{"pictally"});
}

}  // namespace
