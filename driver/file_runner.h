// Several files analysed at once: regular files ahead of their turn on worker threads, their
// output held back and written in argument order.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "driver/file_argument.h"
#include "report/output.h"

// The most worker threads that analyse files ahead of their turn, however many threads are asked
// for: past this many, a run of files waits on its writing and its reading, not on analysis.
constexpr std::size_t max_file_workers = 64;

// The most output the files ahead of their turn hold back together, in bytes. A worker takes a
// file only while there is room under it for what the file is expected to write, and sleeps
// until the main thread has written enough when there is none; a file that writes more than the
// room left is given back, and analysed again in its turn.
constexpr std::size_t max_held_output = std::size_t{16} << 20;

// What a run of files did beside its output, for its tests.
struct RunFigures {
  std::size_t workers = 0;    // the worker threads that started
  std::size_t peak_held = 0;  // the most bytes held back (or set aside) at once for files ahead
};

// Analyses one file, writing what it writes into `capture` to be written in its turn, or with
// null to the streams now.
using FileProcess = std::function<void(const FileArgument& file, Capture* capture)>;

// Calls process(files[i], ...) for every file in order, as if on one thread: what each writes
// reaches the streams in argument order, the standard output and standard error of each interleaved
// as they were written. With `threads` above 1, up to threads-1 worker threads (at most one a file
// after the first, and at most max_file_workers; fewer when the system starts no more) analyse
// regular files ahead of their turn into captures, several small files at a time. This thread
// writes them in turn, analyses the file whose turn it is when no worker has taken it, and every
// pipe, FIFO or device, and standard input, and rather than wait for a worker analyses a small
// file ahead itself.
// With no worker the files run one after the other on this thread. Stops when standard output
// has failed. Returns how many workers started and the most output they held back.
RunFigures run_files(const std::vector<FileArgument>& files, const FileProcess& process,
                     Output& output, int threads);
