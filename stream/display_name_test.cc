// Tests of the display name.
#include "stream/display_name.h"

#include <gtest/gtest.h>

namespace {

TEST(display_name, keeps_the_last_component_upper_cased) {
  struct Case {
    const char* path;
    const char* expected;
  };
  // Whichever separator comes last decides the cut, so "videos/" leaves an empty name; the bytes
  // C3 A9 lie outside a to z and pass unchanged.
  const Case cases[] = {
      {"C:\\VIDEO\\clip.mpg", "CLIP.MPG"},
      {"b:x.mpg", "X.MPG"},
      {"clip.mpg", "CLIP.MPG"},
      {"\\MOVIE.MPG", "MOVIE.MPG"},
      {"/MOVIE.MPG", "MOVIE.MPG"},
      {"dir/sub\\Mixed.M1v", "MIXED.M1V"},
      {"videos/", ""},
      {"caf\xC3\xA9 z.mpg", "CAF\xC3\xA9 Z.MPG"},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    // display_name rewrites its argument in place, so each case needs a string of its own.
    std::string name = c.path;
    display_name(name);
    EXPECT_EQ(name, c.expected);
  }
}

}  // namespace
