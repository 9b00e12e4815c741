// What --demux takes out of a file in memory, read on one thread or ahead in segments by
// threads, as text to compare whole.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <string>

#include "source/container.h"
#include "tests/stream_builder.h"

// Everything --demux takes out of a file: the video and its blocks, with the file's bytes read
// for each, the stamps, the notes, the bytes read and the program.
struct Demuxed {
  Bytes video;
  std::string findings;
  long long segments_taken = 0;  // read ahead by threads, as the reader counts them
};

// Reads the file's video, the file in blocks of `block` bytes, its reader split as `split` says
// (no threads: one thread). A stamp handed over after a block that begins past its byte came
// late, and fails the test.
Demuxed demux(const Bytes& file, SplitRead split, std::size_t block = 4096);

// Expects the file, read in blocks of `block` bytes, read in segments of each size (in units of
// `unit` bytes) by each count of threads to give what one thread gives. Returns the segments that
// the split readings took in all.
long long expect_as_one_thread(const Bytes& file, int unit, std::initializer_list<int> sizes,
                               std::initializer_list<int> threads, std::size_t block = 4096);

// A container file of testdata/.
Bytes container_testdata(const char* name);
