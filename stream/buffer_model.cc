// Running the buffer model picture by picture: pictures enter as their start codes pass and leave
// on the display schedule, each judged once what fills the buffer up to its time is known.
#include "stream/buffer_model.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "stream/display_time.h"
#include "stream/header_fields.h"

namespace {

long double seconds_of(long long ticks) {
  return static_cast<long double>(ticks) / ticks_per_second;
}

// Bits as the notes give them, rounded.
std::string bits_text(long double bits) {
  return std::to_string(std::llround(bits));
}

// Where the stream has entered up to at `time` in constant mode: within the segment between two
// start codes that holds it, or past the last at the header's rate, no further than `end`.
long double entered_by(const BufferModel& model, long double time, long long end) {
  std::size_t j = 0;
  while (j + 1 < model.pictures.size() && model.pictures[j + 1].enter <= time) ++j;
  const BufferPicture& from = model.pictures[j];
  const long double rate = from.rate > 0 ? from.rate : model.rate;
  const long double at = from.code_end + (time - from.enter) * rate / 8;
  return end >= 0 ? std::min<long double>(at, static_cast<long double>(end)) : at;
}

// The oldest picture leaves with `entered` bytes of the stream in: underflow where its last byte
// is not among them, overflow where the buffer held more than its size just before.
void leave(FileResult& result, NoteWatch& watch, BufferModel& model, long double entered) {
  const BufferPicture picture = model.pictures.front();
  model.pictures.pop_front();
  // A period of the 90 kHz clock's worth of bits: vbv_delay is rounded to it.
  const long double slack = model.rate / vbv_delay_clock;
  if (entered * 8 + slack < static_cast<long double>(picture.data_end) * 8) {
    add_note(result, watch, NoteKind::vbv_underflow, picture.index, picture.offset,
             "buffer underflow: " + bits_text(picture.data_end * 8 - entered * 8) +
                 " bits of the picture not yet in the buffer when it leaves");
    if (model.mode == BufferMode::variable) {
      // The decoder waits for them; the pictures after it leave as much later.
      model.waited += (picture.data_end - entered) * 8 / model.rate;
      entered = static_cast<long double>(picture.data_end);
    }
  }
  const long double before = (entered - static_cast<long double>(model.removed)) * 8;
  if (model.mode == BufferMode::constant && before > model.size + slack) {
    add_note(result, watch, NoteKind::vbv_overflow, picture.index, picture.offset,
             "buffer overflow: " + bits_text(before) + " bits held, over its " +
                 std::to_string(model.size));
  }
  model.removed = picture.data_end;
  // After an underflow the buffer is empty, not below.
  const long double held =
      std::max<long double>(0, (entered - static_cast<long double>(model.removed)) * 8);
  model.highest = std::max(model.highest, before);
  model.lowest = model.lowest < 0 ? held : std::min(model.lowest, held);
  model.time = picture.leave + model.waited;
  model.entered = entered;
}

// Constant mode: the pictures whose time the entering stream has reached leave; with `end`
// (the stream's end, or -1) all of them.
void leave_constant(FileResult& result, NoteWatch& watch, BufferModel& model, long long end) {
  while (!model.pictures.empty() && model.pictures.front().data_end >= 0) {
    const BufferPicture& picture = model.pictures.front();
    const bool reached = model.pictures.back().enter >= picture.leave && model.pictures.size() > 1;
    if (end < 0 && !reached && model.pictures.size() < most_buffer_pictures) return;
    leave(result, watch, model, entered_by(model, picture.leave, end));
  }
}

// Variable mode: bits enter at the header's rate while the buffer is not full; the first
// picture leaves once it fills or the stream is all in. A picture leaves once what has entered
// by its time is known, with `end` all of them.
void leave_variable(FileResult& result, NoteWatch& watch, BufferModel& model, long long end) {
  const long double bytes = static_cast<long double>(model.size) / 8;
  const long long known = end >= 0 ? end : model.known;
  while (!model.pictures.empty() && model.pictures.front().data_end >= 0) {
    if (model.base < 0) {
      // The first picture's time: when the buffer fills, or the stream's bits are all in.
      if (end < 0 && known < bytes) return;
      model.base = std::min<long double>(bytes, static_cast<long double>(known)) * 8 / model.rate;
      model.time = model.base;
      model.entered = std::min<long double>(bytes, static_cast<long double>(known));
    }
    const BufferPicture& picture = model.pictures.front();
    const long double time = model.base + picture.leave + model.waited;
    const long double entered =
        std::min(model.entered + (time - model.time) * model.rate / 8,
                 static_cast<long double>(model.removed) + bytes);
    if (end < 0 && entered > known && model.pictures.size() < most_buffer_pictures) return;
    model.pictures.front().leave = time - model.waited;
    leave(result, watch, model, std::min(entered, static_cast<long double>(known)));
  }
}

}  // namespace

void watch_buffer_code(BufferModel& model, const CodeEvent& event) {
  const int value = event.value;
  if (value != picture_start_code && value != sequence_header_code && value != group_start_code &&
      value != sequence_end_code) {
    return;
  }
  model.known = event.at - 2;
  if (!model.pictures.empty() && model.pictures.back().data_end < 0) {
    model.pictures.back().data_end = event.at - 2;
  }
}

void buffer_picture(FileResult& result, NoteWatch& watch, BufferModel& model,
                    const CodeEvent& event) {
  if (result.level == 1 || model.mode == BufferMode::none) return;
  const PictureEvent& picture = result.last_picture;
  const int delay = event.have >= 4 ? vbv_delay_of(event.after[1], event.after[2], event.after[3])
                                    : -1;
  if (model.mode == BufferMode::unknown) {
    const long long rate = model.given_rate >= 0 ? model.given_rate : bit_rate(result.facts);
    const long long size = model.given_size >= 0 ? model.given_size : vbv_buffer_size(result.facts);
    if (rate <= 0 || size <= 0 || delay < 0 || picture.start_ticks < 0) {
      model.mode = BufferMode::none;
      return;
    }
    model.mode = delay == variable_vbv_delay ? BufferMode::variable : BufferMode::constant;
    model.rate = static_cast<long double>(rate);
    model.size = size;
    model.first_ticks = picture.start_ticks;
    model.base = -1;
  }
  if (picture.start_ticks < 0) {
    // The schedule is lost: no more pictures are modelled.
    model.mode = BufferMode::none;
    model.pictures.clear();
    return;
  }
  BufferPicture entering;
  entering.index = picture.index;
  entering.offset = picture.offset;
  entering.code_end = event.at + 2;
  model.known = entering.code_end;
  const long long start = picture.start_ticks - model.first_ticks;
  if (model.mode == BufferMode::variable) {
    // Its time from the first picture's, which the filling of the buffer sets.
    entering.leave = seconds_of(start);
  } else {
    if (model.base < 0) {
      // The first start code enters at the header's rate after the bytes before it, and its
      // picture leaves vbv_delay later.
      entering.enter = entering.code_end * 8 / model.rate;
      model.base = entering.enter + static_cast<long double>(delay) / vbv_delay_clock;
    }
    entering.leave = model.base + seconds_of(start);
    BufferPicture* last = model.pictures.empty() ? nullptr : &model.pictures.back();
    if (last != nullptr) {
      const long double bits = static_cast<long double>(entering.code_end - last->code_end) * 8;
      entering.enter = delay >= 0 && delay != variable_vbv_delay
                           ? entering.leave - static_cast<long double>(delay) / vbv_delay_clock
                           : last->enter + bits / model.rate;
      last->rate = entering.enter > last->enter ? bits / (entering.enter - last->enter) : model.rate;
    }
  }
  model.pictures.push_back(entering);
  if (model.mode == BufferMode::constant) {
    leave_constant(result, watch, model, -1);
  } else {
    leave_variable(result, watch, model, -1);
  }
}

void finish_buffer(FileResult& result, NoteWatch& watch, BufferModel& model, long long end) {
  if (result.level == 1) return;
  if (!model.pictures.empty() && model.pictures.back().data_end < 0) {
    model.pictures.back().data_end = end;
  }
  if (model.mode == BufferMode::constant) leave_constant(result, watch, model, end);
  if (model.mode == BufferMode::variable) leave_variable(result, watch, model, end);
  VideoFacts& video = result.video;
  video.buffer_mode = model.mode == BufferMode::unknown ? BufferMode::none : model.mode;
  if (model.highest >= 0) {
    video.buffer_lowest = std::llround(model.lowest);
    video.buffer_highest = std::llround(model.highest);
  }
}

const char* buffer_mode_name(BufferMode mode) {
  return mode == BufferMode::constant ? "constant" : mode == BufferMode::variable ? "variable" : "";
}
