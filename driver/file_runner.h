// Several files analysed at once: regular files ahead of their turn on worker threads, their
// output held back and written in argument order.
#pragma once

#include <functional>
#include <string>
#include <vector>

// Calls process(files[i]) for every file in order, as if on one thread: what each writes reaches
// the streams in argument order, the standard output and standard error of each interleaved as
// they were written. With `threads` above 1, regular files up to a few ahead of the one being
// written are analysed by threads-1 worker threads into captures; the file whose turn it is, and
// every pipe, FIFO or device, is analysed on this thread when its turn comes. Stops when standard
// output has failed.
void run_files(const std::vector<std::string>& files,
               const std::function<void(const std::string& file)>& process, int threads);
