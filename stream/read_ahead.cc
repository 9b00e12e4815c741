// The read-ahead worker: a small ring of blocks between one reading thread and the scan.
#include "stream/read_ahead.h"

#include <condition_variable>
#include <mutex>
#include <thread>

#include "stream/byte_stream.h"

namespace {

constexpr int slot_count = 8;

unsigned char slot_bytes[slot_count][file_block_size];

// State shared with the worker, guarded by `mutex`. Slots are filled in ring order; the scan
// takes them in the same order and holds the one it reads until it asks for the next.
struct ReadAhead {
  std::mutex mutex;
  std::condition_variable changed;
  std::thread worker;
  std::FILE* file = nullptr;  // the file being read ahead, or null
  std::size_t sizes[slot_count] = {};
  int ready = 0;             // filled slots the scan has not taken
  int next_fill = 0;         // slot the worker fills next
  int next_take = 0;         // slot the scan takes next
  bool held = false;         // the scan is reading the slot before next_take
  bool at_end = false;       // the worker has read the end of the file
  bool reading = false;      // the worker is inside a read of the file
  bool quit = false;

  ~ReadAhead() {
    {
      std::lock_guard<std::mutex> lock(mutex);
      quit = true;
    }
    changed.notify_all();
    if (worker.joinable()) worker.join();
  }

  void run() {
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
      changed.wait(lock, [this] {
        return quit || (file != nullptr && !at_end && ready + (held ? 1 : 0) < slot_count);
      });
      if (quit) return;
      std::FILE* const reading_file = file;
      const int slot = next_fill;
      reading = true;
      lock.unlock();
      const std::size_t got = std::fread(slot_bytes[slot], 1, file_block_size, reading_file);
      lock.lock();
      reading = false;
      // A stop while the read ran discards it.
      if (file == reading_file) {
        if (got == 0) {
          at_end = true;
        } else {
          sizes[slot] = got;
          next_fill = (slot + 1) % slot_count;
          ++ready;
        }
      }
      changed.notify_all();
    }
  }
};

ReadAhead read_ahead;

}  // namespace

void start_read_ahead(std::FILE* file) {
  {
    std::lock_guard<std::mutex> lock(read_ahead.mutex);
    if (!read_ahead.worker.joinable()) read_ahead.worker = std::thread([] { read_ahead.run(); });
    read_ahead.file = file;
    read_ahead.ready = read_ahead.next_fill = read_ahead.next_take = 0;
    read_ahead.held = read_ahead.at_end = false;
  }
  read_ahead.changed.notify_all();
}

std::size_t next_read_ahead(const unsigned char*& data) {
  std::unique_lock<std::mutex> lock(read_ahead.mutex);
  if (read_ahead.held) {
    read_ahead.held = false;
    read_ahead.changed.notify_all();
  }
  read_ahead.changed.wait(lock, [] { return read_ahead.ready > 0 || read_ahead.at_end; });
  if (read_ahead.ready == 0) return 0;
  const int slot = read_ahead.next_take;
  read_ahead.next_take = (slot + 1) % slot_count;
  --read_ahead.ready;
  read_ahead.held = true;
  read_ahead.changed.notify_all();
  data = slot_bytes[slot];
  return read_ahead.sizes[slot];
}

void stop_read_ahead() {
  std::unique_lock<std::mutex> lock(read_ahead.mutex);
  read_ahead.file = nullptr;
  read_ahead.changed.wait(lock, [] { return !read_ahead.reading; });
}
