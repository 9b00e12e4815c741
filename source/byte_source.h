// The interface of what a byte stream reads its blocks from: a file, a pipe, memory, or the video
// inside a container.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "source/findings.h"

struct CodeEvent;
struct ContainerModule;

// Told before a read of an input, with true when the read may wait for a writer (a pipe, FIFO or
// terminal), so that the report shows what it holds before the program sleeps.
struct BeforeRead {
  void (*call)(void* context, bool may_wait) = nullptr;
  void* context = nullptr;
};

// Tells a hook, if there is one, of a read to come.
inline void tell_before_read(const BeforeRead& hook, bool may_wait) {
  if (hook.call != nullptr) hook.call(hook.context, may_wait);
}

// A source of bytes under a byte stream, asked for one block at a time. The stream counts the
// bytes itself; a source only fills the buffers it is given.
class ByteSource {
 public:
  virtual ~ByteSource() = default;

  // Reads up to `size` bytes into `buffer`: the source's bytes from stream position `at` on, the
  // count the stream has handed out before them (a regular file reads at that offset; the others
  // go on from where they stand). Returns how many it read, 0 at its end; when a read failed,
  // `error` holds the system's message and nothing more comes after the bytes returned with it.
  virtual std::size_t read(unsigned char* buffer, std::size_t size, long long at,
                           std::string& error) = 0;

  // A block of the source's bytes from stream position `at` on, as read would fill one of up to
  // `size` bytes, where the source holds it already: its first byte, with its length in `got`;
  // null where the source has none to lend, and read is asked instead. The bytes stay as they
  // are until the next block is asked for.
  virtual const unsigned char* lend(std::size_t size, long long at, std::size_t& got) {
    (void)size;
    (void)at;
    got = 0;
    return nullptr;
  }

  // Where the source found the code events of the block it read or lent last already: true, with
  // [first, last) every start-code prefix whose 0x01 lies from the block's third byte on (its
  // `at` a stream position), in order, but those whose value byte, in the block, no scan yields
  // (slice codes among them, where the scan wants none); an event carries its value
  // and header bytes as far as the source held them, and value -1 where it held none. False
  // where the block is to be searched.
  virtual bool block_events(const CodeEvent*& first, const CodeEvent*& last) {
    first = last = nullptr;
    return false;
  }

  // Told that the scan of the stream yields no slice codes from here on (an MPEG-1 stream): a
  // source that finds its blocks' events ahead looks for them no longer.
  virtual void scan_without_slices() {}

  // The regular file that the source reads at offsets, which other threads may read at offsets
  // as well; null for anything else (a pipe, memory, a container's video).
  virtual InputFile* regular_file() { return nullptr; }

  // True when a read may be asked for any position, an earlier one too (a regular file, memory);
  // false for a source that goes on from where it stands (a pipe, FIFO or terminal).
  virtual bool reads_at_offsets() const { return false; }

  // With --demux, the container the bytes come out of, as the table of containers lists it (the
  // elementary module for a stream read as it is); null without --demux.
  virtual const ContainerModule* container() const { return nullptr; }

  // The bytes of its file that a container's reader has read so far; none where the bytes handed
  // out are the file's own.
  virtual std::optional<long long> container_input_bytes() const { return std::nullopt; }

  // The program_number of the transport stream's program whose video the reader reads, once
  // chosen; none for anything else.
  virtual std::optional<int> program_number() const { return std::nullopt; }

  // True when --program asked for a program that the file does not hold: a transport stream whose
  // PAT lists no such program, or a file that is no transport stream.
  virtual bool program_missing() const { return false; }

  // Hands over the time stamps the source found in what it has read so far and has not yet
  // handed over, appending them in the order found: as the video is read, so that they stay few.
  virtual void take_stamps(std::vector<TimeStamp>& stamps) { (void)stamps; }

  // Hands over, once, the notes and time stamps the source found in what it has read so far,
  // appending them in the order found.
  virtual void take_findings(std::vector<Note>& notes, std::vector<TimeStamp>& stamps) {
    (void)notes;
    (void)stamps;
  }
};
