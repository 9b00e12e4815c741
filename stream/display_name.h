// The name a report prints for a file: the last component of its path, upper-cased.
#pragma once

#include <string>

// Rewrites a path in place into its last component after any "\", "/" or ":", with ASCII
// letters a to z upper-cased: "C:\VIDEO\clip.mpg" and "/clip.mpg" become "CLIP.MPG".
void display_name(std::string& file_name);
