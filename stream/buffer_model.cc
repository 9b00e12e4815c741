// Running the buffer model picture by picture: pictures enter as their start codes pass and leave
// on the display schedule, each judged once what fills the buffer up to its time is known.
#include "stream/buffer_model.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "stream/display_time.h"
#include "stream/header_fields.h"

namespace {

double seconds_of(long long ticks) {
  return static_cast<double>(ticks) / ticks_per_second;
}

// Bits as the notes give them, rounded.
std::string bits_text(double bits) {
  return std::to_string(std::llround(bits));
}

// Where the stream has entered up to at `time` in constant mode: within the segment between two
// start codes that holds it, or past the last at the header's rate, no further than `end`.
double entered_by(BufferModel& model, double time, long long end) {
  std::size_t j = 0;
  BufferRing& ring = model.pictures;
  while (j + 1 < ring.count && ring_at(ring, j + 1).enter <= time) ++j;
  const BufferPicture& from = ring_at(ring, j);
  const double rate = from.rate > 0 ? from.rate : model.rate;
  const double at = from.code_end + (time - from.enter) * rate / 8;
  return end >= 0 ? std::min<double>(at, static_cast<double>(end)) : at;
}

// The notes, out of the way of the model's steps: made only for a fault.
[[gnu::noinline, gnu::cold]] void note_underflow(FileResult& result, NoteWatch& watch,
                                                 const BufferPicture& picture, double entered) {
  if (note_not_kept(watch, NoteKind::vbv_underflow, picture.offset)) return;
  add_note(result, watch, NoteKind::vbv_underflow, picture.index, picture.offset,
           "buffer underflow: " + bits_text(picture.data_end * 8 - entered * 8) +
               " bits of the picture not yet in the buffer when it leaves");
}

[[gnu::noinline, gnu::cold]] void note_overflow(FileResult& result, NoteWatch& watch,
                                                const BufferPicture& picture, double held,
                                                long long size) {
  if (note_not_kept(watch, NoteKind::vbv_overflow, picture.offset)) return;
  add_note(result, watch, NoteKind::vbv_overflow, picture.index, picture.offset,
           "buffer overflow: " + bits_text(held) + " bits held, over its " + std::to_string(size));
}

// The oldest picture leaves at `at` (its time before the waits of variable mode) with `entered`
// bytes of the stream in: underflow where its last byte is not among them, overflow where the
// buffer held more than its size just before.
void leave(FileResult& result, NoteWatch& watch, BufferModel& model, BufferLevel& level,
           double entered, double at) {
  BufferRing& ring = model.pictures;
  const BufferPicture& picture = ring_at(ring, 0);
  const double data_end = static_cast<double>(picture.data_end);
  const double slack = model.slack;
  if (entered + slack < data_end) [[unlikely]] {
    note_underflow(result, watch, picture, entered);
    if (model.mode == BufferMode::variable) {
      // The decoder waits for them; the pictures after it leave as much later.
      level.waited += (data_end - entered) * 8 / model.rate;
      entered = data_end;
    }
  }
  const double before = (entered - static_cast<double>(level.removed)) * 8;
  if (model.mode == BufferMode::constant && before > model.size + 8 * slack) [[unlikely]] {
    note_overflow(result, watch, picture, before, model.size);
  }
  // After an underflow the buffer is empty, not below.
  const double held = std::max(0.0, (entered - data_end) * 8);
  level.highest = std::max(level.highest, before);
  // After the last picture the buffer is empty whatever the stream: the fewest bits are those
  // after the others.
  if (ring.count > 1 || !model.ending) {
    level.lowest = level.lowest < 0 ? held : std::min(level.lowest, held);
  }
  level.removed = picture.data_end;
  level.time = at + level.waited;
  level.entered = entered;
  ring.head = (ring.head + 1) & ring.mask;
  --ring.count;
}

// Constant mode: the pictures whose time the entering stream has reached leave; with `end`
// (the stream's end, or -1) all of them.
void leave_constant(FileResult& result, NoteWatch& watch, BufferModel& model, long long end) {
  BufferRing& ring = model.pictures;
  BufferLevel level = model.level;
  while (ring.count != 0 && ring_at(ring, 0).data_end >= 0) {
    const BufferPicture& picture = ring_at(ring, 0);
    const bool reached = ring.count > 1 && ring_at(ring, ring.count - 1).enter >= picture.leave;
    if (end < 0 && !reached && ring.count < most_buffer_pictures) {
      model.waiting_for = picture.leave;
      break;
    }
    leave(result, watch, model, level, entered_by(model, picture.leave, end), picture.leave);
  }
  model.level = level;
}

// Variable mode: bits enter at the header's rate while the buffer is not full; the first
// picture leaves once it fills or the stream is all in. A picture leaves once what has entered
// by its time is known, the stream known up to `known`; with `end` all of them.
void leave_variable(FileResult& result, NoteWatch& watch, BufferModel& model, long long end,
                    long long known) {
  const double bytes = static_cast<double>(model.size) / 8;
  BufferRing& ring = model.pictures;
  BufferLevel level = model.level;
  while (ring.count != 0 && ring_at(ring, 0).data_end >= 0) {
    if (model.base < 0) [[unlikely]] {
      // The first picture's time: when the buffer fills, or the stream's bits are all in.
      if (end < 0 && known < bytes) break;
      model.base = std::min<double>(bytes, static_cast<double>(known)) * 8 / model.rate;
      level.time = model.base;
      level.entered = std::min<double>(bytes, static_cast<double>(known));
    }
    const double time = model.base + ring_at(ring, 0).leave + level.waited;
    const double entered = std::min(level.entered + (time - level.time) * model.rate / 8,
                                    static_cast<double>(level.removed) + bytes);
    if (end < 0 && entered > known && ring.count < most_buffer_pictures) {
      model.waiting_for = entered;
      break;
    }
    leave(result, watch, model, level, std::min(entered, static_cast<double>(known)),
          time - level.waited);
  }
  model.level = level;
}

// The first picture the model takes: its mode, from the picture's vbv_delay, and its rate and
// size; false where it cannot be run.
[[gnu::noinline]] bool start_buffer(const FileResult& result, BufferModel& model, int delay) {
  const long long rate = model.given_rate >= 0 ? model.given_rate : bit_rate(result.facts);
  const long long size = model.given_size >= 0 ? model.given_size : vbv_buffer_size(result.facts);
  if (rate <= 0 || size <= 0 || delay < 0 || result.last_picture.start_ticks < 0) {
    model.mode = BufferMode::none;
    return false;
  }
  model.mode = delay == variable_vbv_delay ? BufferMode::variable : BufferMode::constant;
  model.rate = static_cast<double>(rate);
  model.slack = model.rate / (8 * vbv_delay_clock);
  model.size = size;
  model.first_ticks = result.last_picture.start_ticks;
  model.base = -1;
  return true;
}

// The picture's vbv_delay, or -1 where its header was cut short.
int delay_of(const CodeEvent& event) {
  return event.have >= 4 ? vbv_delay_of(event.after[1], event.after[2], event.after[3]) : -1;
}

}  // namespace

void grow_ring(BufferRing& ring) {
  std::vector<BufferPicture> slots(ring.slots.empty() ? 64 : 2 * ring.slots.size());
  for (std::size_t i = 0; i < ring.count; ++i) slots[i] = ring_at(ring, i);
  ring.slots.swap(slots);
  ring.mask = ring.slots.size() - 1;
  ring.head = 0;
}

void buffer_picture(FileResult& result, NoteWatch& watch, BufferModel& model,
                    const CodeEvent& event) {
  if (result.level == 1 || model.mode == BufferMode::none) return;
  if (model.mode == BufferMode::unknown && !start_buffer(result, model, delay_of(event))) return;
  const PictureEvent& picture = result.last_picture;
  if (picture.start_ticks < 0) [[unlikely]] {
    // The schedule is lost: no more pictures are modelled.
    model.mode = BufferMode::none;
    model.pictures = BufferRing{};
    return;
  }
  BufferPicture entering;
  entering.index = picture.index;
  entering.offset = picture.offset;
  entering.code_end = event.at + 2;
  const long long start = picture.start_ticks - model.first_ticks;
  if (model.mode == BufferMode::variable) {
    // Its time from the first picture's, which the filling of the buffer sets.
    entering.leave = seconds_of(start);
    ring_push(model.pictures, entering);
    // Nothing leaves before the stream is known as far as the oldest picture waits for.
    if (static_cast<double>(entering.code_end) >= model.waiting_for) {
      leave_variable(result, watch, model, -1, entering.code_end);
    }
    return;
  }
  const int delay = delay_of(event);
  if (model.base < 0) {
    // The first start code enters at the header's rate after the bytes before it, and its
    // picture leaves vbv_delay later.
    entering.enter = entering.code_end * 8 / model.rate;
    model.base = entering.enter + static_cast<double>(delay) / vbv_delay_clock;
  }
  entering.leave = model.base + seconds_of(start);
  BufferRing& ring = model.pictures;
  BufferPicture* last = ring.count == 0 ? nullptr : &ring_at(ring, ring.count - 1);
  if (last != nullptr) {
    const double bits = static_cast<double>(entering.code_end - last->code_end) * 8;
    entering.enter = delay >= 0 && delay != variable_vbv_delay
                         ? entering.leave - static_cast<double>(delay) / vbv_delay_clock
                         : last->enter + bits / model.rate;
    last->rate = entering.enter > last->enter ? bits / (entering.enter - last->enter) : model.rate;
  }
  ring_push(model.pictures, entering);
  // Nothing leaves before the stream has entered as far as the oldest picture waits for.
  if (entering.enter >= model.waiting_for) leave_constant(result, watch, model, -1);
}

void finish_buffer(FileResult& result, NoteWatch& watch, BufferModel& model, long long end) {
  if (result.level == 1) return;
  BufferRing& ring = model.pictures;
  if (ring.count != 0 && ring_at(ring, ring.count - 1).data_end < 0) {
    ring_at(ring, ring.count - 1).data_end = end;
  }
  model.ending = true;
  if (model.mode == BufferMode::constant) leave_constant(result, watch, model, end);
  if (model.mode == BufferMode::variable) leave_variable(result, watch, model, end, end);
  VideoFacts& video = result.video;
  video.buffer_mode = model.mode == BufferMode::unknown ? BufferMode::none : model.mode;
  BufferLevel& level = model.level;
  if (level.highest >= 0) {
    if (level.lowest < 0) level.lowest = 0;  // one picture alone
    video.buffer_lowest = std::llround(level.lowest);
    video.buffer_highest = std::llround(level.highest);
  }
}

const char* buffer_mode_name(BufferMode mode) {
  return mode == BufferMode::constant ? "constant" : mode == BufferMode::variable ? "variable" : "";
}
