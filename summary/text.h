// Text of the printed reports and tables: names made safe to print, and columns that never touch.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// A name as the text report prints it: control characters (0x01 to 0x1F and 0x7F), which could
// forge a line or move the terminal's cursor, become "?"; every other byte is kept.
std::string printable_name(std::string_view name);

// A field of a column `width` bytes wide, as "%-*s" prints it, but followed by one space where the
// text fills the column or more, so that no field runs into the next.
std::string pad_column(std::string text, std::size_t width);
