// A plan that scans a stream held in memory over threads, for tests of the threaded scan.
#pragma once

#include <cstddef>

#include "stream/parallel_scan.h"
#include "tests/stream_builder.h"

// A plan of `threads` threads reading `input` in segments and pieces of `block` bytes.
ScanPlan threaded_plan(const Bytes& input, std::size_t block, int threads);
