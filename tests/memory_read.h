// A file held in memory read at offsets, as the threads of a scan or a demux read a regular file.
#pragma once

#include <cstddef>
#include <string>

#include "source/container.h"
#include "tests/stream_builder.h"

// Reads up to `size` bytes of `source`, the Bytes of a file, at `offset`: the bytes read, 0 at
// the end.
long long read_memory_at(void* source, unsigned char* buffer, std::size_t size, long long offset,
                         std::string& error);

// The stream that --demux reads of a file in memory, in blocks of `block` bytes, its reader split
// as `split` says (no threads: one thread), the threads reading the file at offsets.
ByteStream demux_memory(const Bytes& file, SplitRead split, std::size_t block);
