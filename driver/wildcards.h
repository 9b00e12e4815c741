// Expansion of wildcard arguments into the names of the files they match.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// Replaces every argument that holds a "*" by the names of the regular files it matches, sorted
// byte by byte, each with the argument's directory part in front; other arguments, a lone "?"
// among them, are kept. A pattern that matches nothing leaves no argument behind.
void expand_wildcards(std::vector<std::string>& arguments);

// The same, and sets from_pattern[i] to true when arguments[i] is a name that a pattern produced
// rather than an argument as typed.
void expand_wildcards(std::vector<std::string>& arguments, std::vector<bool>& from_pattern);

// Cuts s in place back to its directory part, through the last "\", "/" or ":", and returns it:
// "C:\VIDEO\*.MPG" gives "C:\VIDEO\", "B:*.MPG" gives "B:" and "*.MPG" the empty string.
std::string& dir_prefix(std::string& s);

// True when name matches pattern: "*" matches any run of characters, "?" exactly one (a UTF-8
// sequence is one character), ASCII letters match without regard to case, and a pattern ending in
// ".*" also matches a name without a dot that matches the part before ".*". A name beginning with
// "." matches only a pattern beginning with ".". Takes time proportional to the product of the
// lengths at worst.
bool wildcard_match(std::string_view pattern, std::string_view name);
