// A model of the video buffering verifier (ISO/IEC 13818-2 and 11172-2, Annex C): the buffer a
// decoder fills from the stream and empties a picture at a time, run as the pictures pass.
#pragma once

#include <cstddef>
#include <vector>

#include "scan/code_values.h"
#include "stream/code_event.h"
#include "stream/file_result.h"
#include "stream/note_watch.h"

// The most pictures the model holds at once, those in the buffer: past it the oldest is judged
// on what is known.
constexpr std::size_t most_buffer_pictures = 4096;

// A picture in the buffer, from its start code's last byte, as Annex C counts it.
struct BufferPicture {
  long long index = 0;
  long long offset = 0;     // where its 00 00 01 00 starts
  long long code_end = 0;   // the stream position after its start code
  long long data_end = -1;  // after its last byte of data, before the headers of the next; -1
                            // until known
  double enter = 0;         // when its start code has entered, in seconds (constant mode)
  // When it leaves: in constant mode on the schedule; in variable mode its start after the
  // first picture's, to which the filling of the buffer (`base`) and the waits are added.
  double leave = 0;
  double rate = -1;  // bit/s from its start code to the next one's; -1 until known
};

// The pictures in the buffer, oldest first, in a ring that grows to what the stream needs (a
// power of two of slots): no allocation from picture to picture.
struct BufferRing {
  std::vector<BufferPicture> slots;
  std::size_t mask = 0;  // the slots less one: a position wraps by it
  std::size_t head = 0;
  std::size_t count = 0;
};

inline BufferPicture& ring_at(BufferRing& ring, std::size_t i) {
  return ring.slots[(ring.head + i) & ring.mask];
}

// Moves the pictures, in order, into twice the slots.
void grow_ring(BufferRing& ring);

// Adds a picture after the others.
inline void ring_push(BufferRing& ring, const BufferPicture& picture) {
  if (ring.slots.empty() || ring.count == ring.mask + 1) [[unlikely]]
    grow_ring(ring);
  ring_at(ring, ring.count++) = picture;
}

// What the pictures that leave change. A run of them works on a copy, which the writes to the
// ring's slots cannot touch, and stores it back once.
struct BufferLevel {
  long long removed = 0;  // bytes of the pictures that have left, headers before them included
  // Variable mode: the time of the last removal, the bytes entered by then, the waits for
  // pictures late in the buffer.
  double time = 0;
  double entered = 0;
  double waited = 0;
  double lowest = -1;  // bits: just after a picture leaves, and just before
  double highest = -1;
};

// The model's state, from picture to picture.
struct BufferModel {
  BufferMode mode = BufferMode::unknown;
  double rate = 0;     // the header's bit/s, or a delivery profile's
  double slack = 0;    // a period of the 90 kHz clock's worth of bytes: vbv_delay is rounded to it
  long long size = 0;  // vbv_buffer_size in bits, or a profile's
  long long given_rate = -1;  // where given (a delivery profile), in place of the header's
  long long given_size = -1;
  long long first_ticks = 0;  // the first picture's start in the display schedule
  // The first picture leaves at base + its start: vbv_delay after its code entered (constant
  // mode), or once the buffer first fills (variable); -1 until known.
  double base = 0;
  BufferRing pictures;  // those that have not left, oldest first
  BufferLevel level;
  // What the oldest picture waits for before it can leave: the time the stream must have entered
  // up to (constant mode), or the bytes the stream must be known to (variable).
  double waiting_for = 0;
  bool ending = false;  // the stream has ended: the pictures left are leaving
};

// Looks at an event the accounting takes: a sequence header, GOP header, picture code or end
// code ends the data of the picture being read.
inline void watch_buffer_code(BufferModel& model, const CodeEvent& event) {
  const int value = event.value;
  BufferRing& ring = model.pictures;
  if (ring.count == 0 || (value != picture_start_code && !ends_picture(value))) return;
  BufferPicture& last = ring_at(ring, ring.count - 1);
  if (last.data_end < 0) last.data_end = event.at - 2;
}

// A picture counted (result.last_picture), whose start code's event is `event`: it enters the
// model, and those it tells enough about leave it, with their notes.
void buffer_picture(FileResult& result, NoteWatch& watch, BufferModel& model,
                    const CodeEvent& event);

// The stream ended at `end`: the pictures left leave, with their notes.
void finish_buffer(FileResult& result, NoteWatch& watch, BufferModel& model, long long end);

// "constant", "variable", or null where the model was not run.
const char* buffer_mode_name(BufferMode mode);
