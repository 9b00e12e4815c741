// A file held in memory read at offsets, as the threads of a scan or a demux read a regular file.
#pragma once

#include <cstddef>
#include <string>

// Reads up to `size` bytes of `source`, the Bytes of a file, at `offset`: the bytes read, 0 at
// the end.
long long read_memory_at(void* source, unsigned char* buffer, std::size_t size, long long offset,
                         std::string& error);
