// A small JSON reader for the tests: one document into a flat table of paths and values.
#pragma once

#include <map>
#include <string>

// The scalars of a JSON document by path: "pictures.I", "order.0". Strings are decoded (with
// their quotes kept off); numbers, true, false and null stay as written.
using JsonTable = std::map<std::string, std::string>;

// Reads one JSON document, which must be the whole of `text` but for white space. Returns false
// when it is not well-formed JSON (RFC 8259), or when a string holds a raw control character.
bool read_json(const std::string& text, JsonTable& table);
