// Turning a path into its display name.
#include "stream/display_name.h"

void display_name(std::string& file_name) {
  const std::size_t separator = file_name.find_last_of("\\/:");
  if (separator != std::string::npos) file_name.erase(0, separator + 1);
  for (char& c : file_name) c = ascii_upper(c);
}
