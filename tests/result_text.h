// A file's result as text, and a writer that records what it is told: for tests that compare
// two ways of analysing the same stream.
#pragma once

#include <string>
#include <vector>

#include "stream/file_result.h"
#include "stream/parallel_scan.h"
#include "tests/stream_builder.h"

// Every figure of a result: counts, bytes, pattern, ends and header facts, as text to compare.
std::string describe_result(const FileResult& result);

// The notes of a result, a line each after a line end: "\nnote cut_picture error 12 at 3456: text".
std::string describe_notes(const FileResult& result);

// The notes of a level-3 scan of `input` in blocks of `block` bytes, as `plan` says, as
// describe_notes gives them.
std::string notes_of_scan(const Bytes& input, std::size_t block, const ScanPlan& plan);

// What the recorder was told, a line an event, in order; cleared by the tests.
extern std::vector<std::string> told;

// A writer that appends a line to `told` for each picture and each picture's bytes.
extern FileObserver& recorder;
