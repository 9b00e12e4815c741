// Text made safe for the formats for scripts and the chart: valid UTF-8, JSON strings, CSV fields
// and XML text.
#pragma once

#include <string>
#include <string_view>

// The text as valid UTF-8: each maximal ill-formed subsequence (as the Unicode Standard defines
// it for U+FFFD substitution) becomes U+FFFD; well-formed text is unchanged.
std::string valid_utf8(std::string_view text);

// A JSON string: the text as valid UTF-8, in quotes, with quotes, backslashes and control
// characters (0x00 to 0x1F and 0x7F) escaped.
std::string json_string(std::string_view text);

// A CSV field (RFC 4180): the text as valid UTF-8, in quotes with its quotes doubled when it holds
// a comma, a quote, CR or LF; as it is otherwise.
std::string csv_field(std::string_view text);

// Text for XML content and attribute values: valid UTF-8, with U+FFFD for each control character
// (0x00 to 0x1F and 0x7F) and for U+FFFE and U+FFFF, which covers every character XML forbids
// even escaped, and <, >, &, quotes escaped.
std::string xml_text(std::string_view text);
