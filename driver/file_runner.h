// Several files analysed at once: regular files ahead of their turn on worker threads, their
// output held back and written in argument order.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

// The most worker threads that analyse files ahead of their turn, however many threads are asked
// for: past this many, a run of files waits on its writing and its reading, not on analysis.
constexpr std::size_t max_file_workers = 64;

// What a run of files did beside its output, for its tests.
struct RunFigures {
  std::size_t workers = 0;  // the worker threads that started
};

// Calls process(files[i]) for every file in order, as if on one thread: what each writes reaches
// the streams in argument order, the standard output and standard error of each interleaved as
// they were written. With `threads` above 1, up to threads-1 worker threads (at most one a file
// after the first, and at most max_file_workers; fewer when the system starts no more) analyse
// regular files ahead of their turn into captures, several small files at a time. This thread
// writes them in turn, analyses the file whose turn it is when no worker has taken it, and every
// pipe, FIFO or device, and rather than wait for a worker analyses a small file ahead itself.
// With no worker the files run one after the other on this thread. Stops when standard output
// has failed. Returns how many workers started.
RunFigures run_files(const std::vector<std::string>& files,
                     const std::function<void(const std::string& file)>& process, int threads);
