// The worker threads that analyse files ahead of their turn, and the order they are written in.
#include "driver/file_runner.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <thread>

#include "platform/platform.h"
#include "report/output.h"

namespace {

// How many files past the one being written the workers may take: enough that writing a run of
// small files never waits for a worker to be woken, few enough that what they hold stays small.
constexpr std::size_t ahead_files = 1024;

// A worker takes as many consecutive files at once as it analyses in about this time, at most
// max_batch_files: claiming a small file alone would cost as much as analysing it, and a large
// file goes alone, so that the files after it in the batch are not kept waiting behind it.
constexpr auto batch_time = std::chrono::microseconds(200);
constexpr std::size_t max_batch_files = 64;

// The largest file the main thread analyses ahead while it waits for a worker: one it gets
// through in well under a millisecond.
constexpr long long help_bytes = 1 << 20;

using Clock = std::chrono::steady_clock;

enum class JobState : std::size_t { waiting, running, held, here };

// A job's state and the file it is for, in one word: a worker that read an old `current` cannot
// take a job that has already moved on to a later file.
std::size_t tag(std::size_t file, JobState state) {
  return file << 2 | static_cast<std::size_t>(state);
}

struct Job {
  std::atomic<std::size_t> tag{0};
  Capture capture;
  std::size_t counted = 0;  // the bytes of the capture counted in Runner::committed
};

struct Runner {
  const std::vector<FileArgument>& files;
  const FileProcess& process;
  Output& output;  // the run's, which the captures are written to in turn
  // A ring: file i in jobs[i % jobs.size()], for file i + jobs.size() once file i is written.
  std::vector<Job> jobs;
  // The file whose turn it is; only the main thread moves it on.
  std::atomic<std::size_t> current{0};
  // The bytes of the captures held for files ahead of their turn, and the bytes set aside for
  // the files being analysed ahead; never more than max_held_output.
  std::atomic<std::size_t> committed{0};
  std::atomic<std::size_t> peak{0};
  // The file the main thread sleeps on, if it does.
  std::atomic<std::size_t> main_waits_for{SIZE_MAX};
  // Sleeping workers, and when they are woken: when the file whose turn it is reaches wake_at,
  // or the bytes committed fall below wake_below.
  std::atomic<int> sleepers{0};
  std::atomic<std::size_t> wake_at{SIZE_MAX};
  std::atomic<std::size_t> wake_below{0};
  std::mutex mutex{};
  std::condition_variable room{};   // workers sleep here for room ahead
  std::condition_variable ready{};  // the main thread sleeps here for its file
  std::size_t next = 1;             // the next file a worker may take; under the mutex
  bool stopping = false;            // under the mutex
};

// The job in the ring that holds `file` while it is within the window.
Job& job_of(Runner& runner, std::size_t file) {
  return runner.jobs[file % runner.jobs.size()];
}

// The size of a regular file, which can be read before its turn without waiting for anyone; -1
// for standard input, a FIFO, a pipe or a device, read only in their turn, and for a name that
// names no file.
long long size_ahead(const FileArgument& file) {
  if (file.standard_input) return -1;
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(native_path(file.name), error);
  return error ? -1 : static_cast<long long>(size);
}

// Raises the most bytes committed at once, for the figures, to `bytes` if that is more.
void note_peak(Runner& runner, std::size_t bytes) {
  std::size_t peak = runner.peak.load();
  while (bytes > peak && !runner.peak.compare_exchange_weak(peak, bytes)) {
  }
}

// Sets aside `each` bytes for as many of `count` files as fit under the cap. Returns for how
// many; all of them when nothing is expected.
std::size_t reserve(Runner& runner, std::size_t count, std::size_t each) {
  if (each == 0) return count;
  std::size_t have = runner.committed.load();
  std::size_t fit;
  do {
    fit = std::min(count, (max_held_output - have) / each);
    if (fit == 0) return 0;
  } while (!runner.committed.compare_exchange_weak(have, have + fit * each));
  note_peak(runner, have + fit * each);
  return fit;
}

// With the mutex held: takes up to `wanted` consecutive files for a worker, within the window
// ahead and with `expected` bytes set aside for each, into `taken`; none when there is no room.
void claim(Runner& runner, std::size_t wanted, std::size_t expected,
           std::vector<std::size_t>& taken) {
  // The files before the one being written are done, and their jobs may hold later files.
  const std::size_t current = runner.current.load();
  runner.next = std::max(runner.next, current + 1);
  const std::size_t end =
      std::min({runner.files.size(), current + ahead_files + 1, runner.next + wanted});
  if (runner.next >= end) return;
  const std::size_t reserved = reserve(runner, end - runner.next, expected);
  std::size_t claimed = 0;
  for (std::size_t i = 0; i < reserved; ++i) {
    const std::size_t file = runner.next++;
    // The main thread may have begun the file whose turn has come, or written it already.
    std::size_t now = tag(file, JobState::waiting);
    if (job_of(runner, file).tag.compare_exchange_strong(now, tag(file, JobState::running))) {
      taken.push_back(file);
      ++claimed;
    }
  }
  runner.committed -= (reserved - claimed) * expected;
}

// With the mutex held by `lock`: sleeps until there may be room ahead again. A worker that finds
// the window full waits for half of it to be written, one that finds no room under the cap waits
// until a quarter of the cap is free beside a file like its last: workers are woken now and then,
// not after every file.
void sleep_for_room(Runner& runner, std::unique_lock<std::mutex>& lock, std::size_t expected) {
  std::size_t at = SIZE_MAX;
  std::size_t below = 0;
  if (runner.next > runner.current.load() + ahead_files) {
    at = runner.next - ahead_files / 2;
    runner.wake_at = std::min(runner.wake_at.load(), at);
  } else {
    const std::size_t free_from = max_held_output / 4 * 3;
    below = expected < free_from ? free_from - expected + 1 : 1;
    runner.wake_below = std::max(runner.wake_below.load(), below);
  }
  ++runner.sleepers;
  // Checked after counting itself among the sleepers: either this sees the main thread's move,
  // or the main thread sees a sleeper and wakes it once it waits.
  if (!runner.stopping && runner.current.load() < at && runner.committed.load() >= below) {
    runner.room.wait(lock);
  }
  --runner.sleepers;
}

// Wakes the main thread if it sleeps on `file`.
void wake_main(Runner& runner, std::size_t file) {
  if (runner.main_waits_for.load() != file) return;
  { std::lock_guard<std::mutex> lock(runner.mutex); }
  runner.ready.notify_one();
}

// Gives a file back, unanalysed, to be analysed on the main thread in its turn.
void give_back(Runner& runner, std::size_t file, std::size_t expected) {
  runner.committed -= expected;
  job_of(runner, file).tag = tag(file, JobState::waiting);
  wake_main(runner, file);
}

// Hands a file's capture to the main thread, its bytes counted in place of the `expected` set
// aside; a capture that would take the bytes held ahead past the cap is dropped, and the file is
// analysed again in its turn. A file whose turn has come is not ahead, and is not counted.
void publish(Runner& runner, std::size_t file, std::size_t expected) {
  Job& job = job_of(runner, file);
  const std::size_t size = job.capture.text.size();
  bool keep = true;
  if (file == runner.current.load()) {
    runner.committed -= expected;
  } else {
    std::size_t have = runner.committed.load();
    do {
      keep = have - expected + size <= max_held_output;
    } while (!runner.committed.compare_exchange_weak(
        have, keep ? have - expected + size : have - expected));
    if (keep) {
      job.counted = size;
      note_peak(runner, have - expected + size);
    }
  }
  if (!keep) job.capture = Capture{};
  job.tag = tag(file, keep ? JobState::held : JobState::waiting);
  wake_main(runner, file);
}

// Analyses a file taken ahead into its capture and hands the capture to the main thread. Returns
// how many bytes the file wrote.
std::size_t analyse_ahead(Runner& runner, std::size_t file, std::size_t expected) {
  Job& job = job_of(runner, file);
  runner.process(runner.files[file], &job.capture);
  const std::size_t size = job.capture.text.size();
  publish(runner, file, expected);
  return size;
}

// A worker: takes batches of files ahead until there are none left to take or the run stops.
void work(Runner& runner) {
  std::vector<std::size_t> taken;
  // The first file goes alone, to learn how long one takes.
  std::size_t wanted = 1;
  // What one file is expected to write: the most any of the last batch wrote.
  std::size_t expected = 0;
  for (;;) {
    taken.clear();
    {
      std::unique_lock<std::mutex> lock(runner.mutex);
      for (;;) {
        if (runner.stopping || runner.next >= runner.files.size()) return;
        claim(runner, wanted, expected, taken);
        if (!taken.empty()) break;
        sleep_for_room(runner, lock, expected);
      }
    }
    const Clock::time_point start = Clock::now();
    std::size_t analysed = 0;
    std::size_t largest = 0;
    for (const std::size_t file : taken) {
      if (runner.output.failed || size_ahead(runner.files[file]) < 0) {
        give_back(runner, file, expected);
        continue;
      }
      ++analysed;
      largest = std::max(largest, analyse_ahead(runner, file, expected));
    }
    if (analysed == 0) continue;
    expected = std::min(largest, max_held_output);
    const Clock::duration each = (Clock::now() - start) / analysed;
    wanted = each.count() > 0 ? std::clamp<std::size_t>(batch_time / each, 1, max_batch_files)
                              : max_batch_files;
  }
}

// On the main thread: the file is written; its job is free for a later file. Wakes the sleeping
// workers when there is room enough for them.
void written(Runner& runner, std::size_t file) {
  Job& job = job_of(runner, file);
  runner.committed -= job.counted;
  job.counted = 0;
  job.capture = Capture{};
  job.tag = tag(file + runner.jobs.size(), JobState::waiting);
  runner.current = file + 1;
  if (runner.sleepers.load() == 0) return;
  if (file + 1 < runner.wake_at.load() && runner.committed.load() >= runner.wake_below.load()) {
    return;
  }
  {
    std::lock_guard<std::mutex> lock(runner.mutex);
    runner.wake_at = SIZE_MAX;
    runner.wake_below = 0;
  }
  runner.room.notify_all();
}

// On the main thread: sleeps until no worker has the file.
void wait_for(Runner& runner, std::size_t file) {
  Job& job = job_of(runner, file);
  std::unique_lock<std::mutex> lock(runner.mutex);
  // Set before looking at the file: either the worker sees it, or this sees the worker's change.
  runner.main_waits_for = file;
  runner.ready.wait(lock, [&] { return job.tag.load() != tag(file, JobState::running); });
  runner.main_waits_for = SIZE_MAX;
}

// On the main thread while a worker has the file whose turn it is: rather than sleep, analyses the
// next file ahead as a worker would, when it is a small regular file, so that on few processors
// this thread analyses files too; a larger file is left to the workers, so that writing is not
// kept waiting long. `expected` is what this thread's last such file wrote. Returns false when
// there is no such file to take.
bool help(Runner& runner, std::vector<std::size_t>& taken, std::size_t& expected) {
  std::size_t file;
  {
    std::lock_guard<std::mutex> lock(runner.mutex);
    file = std::max(runner.next, runner.current.load() + 1);
  }
  if (file >= runner.files.size() || runner.output.failed) return false;
  const long long size = size_ahead(runner.files[file]);
  if (size < 0 || size > help_bytes) return false;
  taken.clear();
  {
    std::lock_guard<std::mutex> lock(runner.mutex);
    // A worker took it meanwhile: the caller looks again.
    if (std::max(runner.next, runner.current.load() + 1) != file) return true;
    claim(runner, 1, expected, taken);
  }
  if (taken.empty()) return false;
  expected = std::min(analyse_ahead(runner, taken.front(), expected), max_held_output);
  return true;
}

// Writes every file in its turn: its capture if a worker made one, otherwise analysed here.
void write_in_order(Runner& runner) {
  std::vector<std::size_t> taken;
  std::size_t expected = 0;
  for (std::size_t file = 0; file < runner.files.size() && !runner.output.failed; ++file) {
    Job& job = job_of(runner, file);
    for (;;) {
      std::size_t now = job.tag.load();
      if (now == tag(file, JobState::held)) {
        replay_capture(runner.output, job.capture);
        break;
      }
      if (now == tag(file, JobState::waiting)) {
        if (!job.tag.compare_exchange_strong(now, tag(file, JobState::here))) continue;
        runner.process(runner.files[file], nullptr);
        break;
      }
      if (!help(runner, taken, expected)) wait_for(runner, file);
    }
    written(runner, file);
  }
}

// Analyses every file in turn on this thread, until standard output fails.
void run_in_turn(const std::vector<FileArgument>& files, const FileProcess& process,
                 const Output& output) {
  for (const FileArgument& file : files) {
    if (output.failed) return;
    process(file, nullptr);
  }
}

}  // namespace

RunFigures run_files(const std::vector<FileArgument>& files, const FileProcess& process,
                     Output& output, int threads) {
  RunFigures figures;
  // The first file is this thread's: a worker can only take those after it.
  const std::size_t wanted =
      threads > 1 && files.size() > 1
          ? std::min({static_cast<std::size_t>(threads - 1), files.size() - 1, max_file_workers})
          : 0;
  if (wanted == 0) {
    run_in_turn(files, process, output);
    return figures;
  }
  Runner runner{.files = files,
                .process = process,
                .output = output,
                .jobs = std::vector<Job>(std::min(files.size(), ahead_files + 1))};
  for (std::size_t i = 0; i < runner.jobs.size(); ++i)
    runner.jobs[i].tag = tag(i, JobState::waiting);
  std::vector<std::thread> pool;
  pool.reserve(wanted);
  for (std::size_t i = 0; i < wanted; ++i) {
    try {
      pool.emplace_back(work, std::ref(runner));
    } catch (const std::system_error&) {
      // The system starts no more threads: those that started take the files ahead.
      break;
    }
  }
  figures.workers = pool.size();
  if (pool.empty()) {
    run_in_turn(files, process, output);
    return figures;
  }
  write_in_order(runner);
  {
    std::lock_guard<std::mutex> lock(runner.mutex);
    runner.stopping = true;
  }
  runner.room.notify_all();
  for (std::thread& worker : pool) worker.join();
  figures.peak_held = runner.peak;
  return figures;
}
