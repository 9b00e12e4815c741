// The name a report prints for a file: the last component of its path, upper-cased.
#pragma once

#include <string>

// The ASCII letters a to z upper-cased; every other byte as it is.
inline char ascii_upper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// Rewrites a path in place into its last component after any "\", "/" or ":", with ASCII
// letters a to z upper-cased: "C:\VIDEO\clip.mpg" and "/clip.mpg" become "CLIP.MPG".
void display_name(std::string& file_name);
