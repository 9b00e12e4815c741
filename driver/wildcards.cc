// Wildcard patterns: the directory part, the name match and the expansion of the arguments.
#include "driver/wildcards.h"

#include <map>

#include "driver/dir_search.h"
#include "stream/display_name.h"

std::string& dir_prefix(std::string& s) {
  const std::size_t separator = s.find_last_of("\\/:");
  s.erase(separator == std::string::npos ? 0 : separator + 1);
  return s;
}

namespace {

// Length in bytes of the character at text[at]: a UTF-8 lead byte with its continuation bytes,
// or a single byte for ASCII and for bytes that start no well-formed sequence.
std::size_t char_length(std::string_view text, std::size_t at) {
  const unsigned char lead = static_cast<unsigned char>(text[at]);
  const std::size_t wanted = lead >= 0xF0 && lead <= 0xF7   ? 4
                             : lead >= 0xE0 && lead <= 0xEF ? 3
                             : lead >= 0xC2 && lead <= 0xDF ? 2
                                                            : 1;
  std::size_t length = 1;
  while (length < wanted && at + length < text.size() &&
         (static_cast<unsigned char>(text[at + length]) & 0xC0) == 0x80) {
    ++length;
  }
  return length;
}

// True when the characters of length `length` at pattern[p] and name[n] are the same,
// ASCII letters without regard to case.
bool same_char(std::string_view pattern, std::size_t p, std::string_view name, std::size_t n,
               std::size_t length) {
  if (length != char_length(pattern, p)) return false;
  if (length == 1) return ascii_upper(pattern[p]) == ascii_upper(name[n]);
  return pattern.substr(p, length) == name.substr(n, length);
}

// "*" and "?" matching with a single resumable star: when a literal fails after a "*", the
// star takes one more character of the name and matching goes on from just after it. The
// earliest resumption point is always the right one, so no deeper backtracking is needed.
bool match_characters(std::string_view pattern, std::string_view name) {
  std::size_t p = 0;
  std::size_t n = 0;
  std::size_t star = std::string_view::npos;  // position just after the last "*" seen
  std::size_t resume = 0;                     // where the name resumes after that "*"
  while (n < name.size()) {
    const std::size_t length = char_length(name, n);
    if (p < pattern.size() && pattern[p] == '*') {
      star = ++p;
      resume = n;
    } else if (p < pattern.size() &&
               (pattern[p] == '?' || same_char(pattern, p, name, n, length))) {
      p += pattern[p] == '?' ? 1 : length;
      n += length;
    } else if (star != std::string_view::npos) {
      p = star;
      resume += char_length(name, resume);
      n = resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

}  // namespace

bool wildcard_match(std::string_view pattern, std::string_view name) {
  if (!name.empty() && name[0] == '.' && (pattern.empty() || pattern[0] != '.')) return false;
  if (match_characters(pattern, name)) return true;
  // As under DOS, "NAME.*" also matches a NAME that has no extension at all.
  return pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == ".*" &&
         name.find('.') == std::string_view::npos &&
         match_characters(pattern.substr(0, pattern.size() - 2), name);
}

void expand_wildcards(std::vector<std::string>& arguments, std::vector<bool>& from_pattern) {
  std::vector<std::string> expanded;
  expanded.reserve(arguments.size());
  from_pattern.clear();
  // Each folder is listed once in a run, however many patterns search it.
  std::map<std::string, std::vector<std::string>> listings;
  for (std::string& argument : arguments) {
    if (argument.find('*') == std::string::npos) {
      expanded.push_back(std::move(argument));
      from_pattern.push_back(false);
      continue;
    }
    std::string prefix = argument;
    dir_prefix(prefix);
    const std::string_view pattern = std::string_view(argument).substr(prefix.size());
    auto listing = listings.find(prefix);
    if (listing == listings.end()) {
      listing = listings.emplace(prefix, regular_file_names(prefix)).first;
    }
    for (const std::string& name : listing->second) {
      if (!wildcard_match(pattern, name)) continue;
      expanded.push_back(prefix + name);
      from_pattern.push_back(true);
    }
  }
  arguments = std::move(expanded);
}

void expand_wildcards(std::vector<std::string>& arguments) {
  std::vector<bool> from_pattern;
  expand_wildcards(arguments, from_pattern);
}
