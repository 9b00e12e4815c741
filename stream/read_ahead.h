// A worker thread that reads a file's blocks ahead of the scan, so that copying them out of the
// operating system's cache overlaps the search through them.
#pragma once

#include <cstddef>
#include <cstdio>

// Starts reading `file` ahead from its current position. Only one file is read ahead at a time.
void start_read_ahead(std::FILE* file);

// Hands over the next block read ahead: sets data and returns its size, or 0 at the end of the
// file. The block stays valid until the next call or stop_read_ahead, whichever comes first.
std::size_t next_read_ahead(const unsigned char*& data);

// Stops reading ahead and returns once the worker no longer touches the file.
void stop_read_ahead();
