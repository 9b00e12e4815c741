// Printable names and padded columns.
#include "summary/text.h"

// Replaces control bytes one for one, so a name keeps its length, and pads fields by bytes, not
// characters.
std::string printable_name(std::string_view name) {
  std::string text(name);
  for (char& c : text) {
    if ((c >= 0x01 && c <= 0x1F) || c == 0x7F) c = '?';
  }
  return text;
}

std::string pad_column(std::string text, std::size_t width) {
  text.resize(text.size() < width ? width : text.size() + 1, ' ');
  return text;
}
