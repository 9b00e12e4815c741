// The worker threads that analyse files ahead of their turn, and the order they are written in.
#include "driver/file_runner.h"

#include <algorithm>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <thread>

#include "platform/platform.h"
#include "stream/output.h"

namespace {

enum class JobState { waiting, running, held, here };

struct Job {
  JobState state = JobState::waiting;
  Capture capture;
};

struct Runner {
  const std::vector<std::string>& files;
  const std::function<void(const std::string& file)>& process;
  std::vector<Job> jobs;
  std::size_t ahead;  // how many files past the current one the workers may take
  std::mutex mutex;
  std::condition_variable changed;
  std::size_t current = 0;  // the file whose turn it is
  std::size_t next = 1;     // the next file a worker may take
  bool stopping = false;
};

// True for a regular file, which can be read before its turn without waiting for anyone; a
// FIFO, a pipe or a device is read only in its turn.
bool readable_ahead(const std::string& name) {
  std::error_code error;
  return std::filesystem::is_regular_file(native_path(name), error);
}

void work(Runner& runner) {
  for (;;) {
    std::size_t index;
    {
      std::unique_lock<std::mutex> lock(runner.mutex);
      runner.changed.wait(lock, [&] {
        return runner.stopping ||
               (runner.next < runner.files.size() && runner.next <= runner.current + runner.ahead);
      });
      if (runner.stopping) return;
      index = runner.next++;
      if (runner.jobs[index].state != JobState::waiting) continue;
      runner.jobs[index].state = JobState::running;
    }
    Job& job = runner.jobs[index];
    const bool ahead = readable_ahead(runner.files[index]) && !output_failed;
    if (ahead) {
      capture_output(&job.capture);
      runner.process(runner.files[index]);
      capture_output(nullptr);
    }
    {
      std::lock_guard<std::mutex> lock(runner.mutex);
      job.state = ahead ? JobState::held : JobState::waiting;
    }
    runner.changed.notify_all();
  }
}

void run_in_turn(const std::vector<std::string>& files,
                 const std::function<void(const std::string& file)>& process) {
  for (const std::string& file : files) {
    if (output_failed) return;
    process(file);
  }
}

}  // namespace

RunFigures run_files(const std::vector<std::string>& files,
                     const std::function<void(const std::string& file)>& process, int threads) {
  RunFigures figures;
  // The first file is this thread's: a worker can only take those after it.
  const std::size_t wanted =
      threads > 1 && files.size() > 1
          ? std::min({static_cast<std::size_t>(threads - 1), files.size() - 1, max_file_workers})
          : 0;
  if (wanted == 0) {
    run_in_turn(files, process);
    return figures;
  }
  Runner runner{files, process, std::vector<Job>(files.size()), 2 * wanted, {}, {}, 0, 1, false};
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
    run_in_turn(files, process);
    return figures;
  }
  for (std::size_t i = 0; i < files.size() && !output_failed; ++i) {
    Job& job = runner.jobs[i];
    bool held;
    {
      std::unique_lock<std::mutex> lock(runner.mutex);
      runner.current = i;
      runner.changed.notify_all();
      runner.changed.wait(lock, [&] { return job.state != JobState::running; });
      held = job.state == JobState::held;
      if (!held) job.state = JobState::here;
    }
    if (held) {
      replay_capture(job.capture);
      job.capture = Capture{};
    } else {
      process(files[i]);
    }
  }
  {
    std::lock_guard<std::mutex> lock(runner.mutex);
    runner.stopping = true;
  }
  runner.changed.notify_all();
  for (std::thread& worker : pool) worker.join();
  return figures;
}
