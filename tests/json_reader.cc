// A recursive-descent JSON reader for the tests.
#include "tests/json_reader.h"

#include <cctype>

namespace {

// Parses JSON by recursive descent and flattens it into a table keyed by dotted path:
// {"a":[1,"x"]} gives a.0 = 1 and a.1 = x. The methods share `at`, the next unread byte, and value
// calls itself for each member or element with a longer path. A false result passes straight up to
// read_json, leaving whatever entries were stored before it. Scalars are kept as text, so the
// string "true" and the literal true look alike.
struct Reader {
  const std::string& text;
  std::size_t at = 0;
  JsonTable& table;

  void skip_space() {
    while (at < text.size() &&
           (text[at] == ' ' || text[at] == '\t' || text[at] == '\n' || text[at] == '\r')) {
      ++at;
    }
  }

  bool literal(const char* word) {
    const std::string w = word;
    // A failed match leaves `at` unmoved, which lets value try one literal after another and then
    // a number. Near the end compare sees only the bytes left, so a cut-off word does not match.
    if (text.compare(at, w.size(), w) != 0) return false;
    at += w.size();
    return true;
  }

  // Splits the code into six-bit groups behind a lead byte that tells the length: 0xE9 becomes
  // 0xC3 0xA9.
  static void append_utf8(std::string& out, unsigned long code) {
    if (code < 0x80) {
      out += static_cast<char>(code);
    } else if (code < 0x800) {
      out += static_cast<char>(0xC0 | code >> 6);
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
      out += static_cast<char>(0xE0 | code >> 12);
      out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | code >> 18);
      out += static_cast<char>(0x80 | (code >> 12 & 0x3F));
      out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    }
  }

  bool hex4(unsigned long& code) {
    // Checked once here, so the loop can read four characters without testing the end.
    if (at + 4 > text.size()) return false;
    code = 0;
    for (int i = 0; i < 4; ++i) {
      const char c = text[at++];
      if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
      code = code * 16 + static_cast<unsigned long>(std::isdigit(static_cast<unsigned char>(c))
                                                        ? c - '0'
                                                        : std::tolower(c) - 'a' + 10);
    }
    return true;
  }

  bool string(std::string& out) {
    if (at >= text.size() || text[at] != '"') return false;
    ++at;
    while (at < text.size()) {
      const unsigned char c = static_cast<unsigned char>(text[at++]);
      if (c == '"') return true;
      // JSON allows control characters in strings only as escapes.
      if (c < 0x20) return false;
      if (c != '\\') {
        out += static_cast<char>(c);
        continue;
      }
      if (at >= text.size()) return false;
      const char e = text[at++];
      switch (e) {
        case '"':
          out += '"';
          break;
        case '\\':
          out += '\\';
          break;
        case '/':
          out += '/';
          break;
        case 'b':
          out += '\b';
          break;
        case 'f':
          out += '\f';
          break;
        case 'n':
          out += '\n';
          break;
        case 'r':
          out += '\r';
          break;
        case 't':
          out += '\t';
          break;
        case 'u': {
          unsigned long code = 0;
          if (!hex4(code)) return false;
          // Codes above 0xFFFF come as two escapes, and a high half must be followed directly by a
          // low one: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
          if (code >= 0xD800 && code <= 0xDBFF) {
            unsigned long low = 0;
            if (!literal("\\u") || !hex4(low) || low < 0xDC00 || low > 0xDFFF) return false;
            code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
          }
          append_utf8(out, code);
          break;
        }
        default:
          return false;
      }
    }
    return false;
  }

  bool number(std::string& out) {
    const std::size_t start = at;
    if (at < text.size() && text[at] == '-') ++at;
    const std::size_t digits = at;
    while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at]))) ++at;
    // Rejects a lone minus and leading zeros: 0 and -0 pass, 01 does not.
    if (at == digits || (text[digits] == '0' && at - digits > 1)) return false;
    if (at < text.size() && text[at] == '.') {
      const std::size_t fraction = ++at;
      while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at]))) ++at;
      if (at == fraction) return false;
    }
    if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
      ++at;
      if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
      const std::size_t exponent = at;
      while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at]))) ++at;
      if (at == exponent) return false;
    }
    // Keeps the number as spelled, so 1.50 stays 1.50 and no precision is lost.
    out = text.substr(start, at - start);
    return true;
  }

  bool value(const std::string& path) {
    skip_space();
    if (at >= text.size()) return false;
    const char c = text[at];
    if (c == '{' || c == '[') {
      const bool object = c == '{';
      ++at;
      skip_space();
      if (at < text.size() && text[at] == (object ? '}' : ']')) {
        ++at;
        // An empty container gets an entry of its own, as it has no members to show that it was
        // there.
        table[path] = object ? "{}" : "[]";
        return true;
      }
      for (int index = 0;; ++index) {
        std::string key = std::to_string(index);
        if (object) {
          skip_space();
          key.clear();
          if (!string(key)) return false;
          skip_space();
          if (at >= text.size() || text[at++] != ':') return false;
        }
        // The top level has an empty path, so its keys get no leading dot.
        if (!value(path.empty() ? key : path + "." + key)) return false;
        skip_space();
        if (at >= text.size()) return false;
        if (text[at] == ',') {
          // Another member must follow a comma: in [1,] the next value call meets the bracket and
          // fails.
          ++at;
          continue;
        }
        if (text[at++] != (object ? '}' : ']')) return false;
        return true;
      }
    }
    std::string scalar;
    if (c == '"') {
      if (!string(scalar)) return false;
    } else if (literal("true")) {
      scalar = "true";
    } else if (literal("false")) {
      scalar = "false";
    } else if (literal("null")) {
      scalar = "null";
    } else if (!number(scalar)) {
      return false;
    }
    table[path] = scalar;
    return true;
  }
};

}  // namespace

bool read_json(const std::string& text, JsonTable& table) {
  table.clear();
  // The initialisers follow the order in which Reader declares its fields.
  Reader reader{text, 0, table};
  if (!reader.value("")) return false;
  reader.skip_space();
  // Only white space may follow the top-level value, so {} {} fails.
  return reader.at == text.size();
}
