// A file argument: a file to open by its name, or standard input.
#pragma once

#include <string>

struct FileArgument {
  std::string name;             // as typed, or as a wildcard found it; "-" for standard input
  bool standard_input = false;  // "-" as typed, never a name that a wildcard found
};
