// Listing a folder's regular files with std::filesystem.
#include "driver/dir_search.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "platform/platform.h"

std::vector<std::string> regular_file_names(const std::string& folder) {
  namespace fs = std::filesystem;
  std::vector<std::string> names;
  std::error_code error;
  fs::directory_iterator entry(folder.empty() ? fs::path(".") : native_path(folder), error);
  // A folder that stops being readable part way gives the names read until then.
  for (; !error && entry != fs::directory_iterator(); entry.increment(error)) {
    std::error_code kind_error;
    // is_regular_file follows a symbolic link; a dangling one is no file at all. Hidden and
    // system files, where the platform has them, are not for the search either.
    if (entry->is_regular_file(kind_error) && !hidden_from_search(entry->path())) {
      names.push_back(utf8_name(entry->path().filename()));
    }
  }
  std::sort(names.begin(), names.end());
  return names;
}
