// The directory search under the wildcard expansion: the regular files of a folder.
#pragma once

#include <string>
#include <vector>

// Returns the names of the regular files in folder (the empty string means the current folder),
// a symbolic link counting as what it points to and hidden and system files passed over, sorted
// byte by byte. A folder that cannot be read gives no names.
std::vector<std::string> regular_file_names(const std::string& folder);
