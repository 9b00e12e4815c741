// The time stamps of the video joined to its pictures and compared from picture to picture.
#include "stream/stamp_watch.h"

#include <cstdio>
#include <string>

#include "source/time_stamps.h"
#include "stream/display_time.h"

namespace {

// A stamp's 90 kHz tick in the ticks of the displayed time, a whole number of them.
constexpr long long display_ticks_per_stamp_tick = ticks_per_second / stamp_ticks_per_second;
static_assert(display_ticks_per_stamp_tick * stamp_ticks_per_second == ticks_per_second,
              "a stamp tick is a whole number of display ticks");

// "1.234 s" from 90 kHz ticks, to the millisecond.
std::string seconds_text(long long ticks) {
  char text[32];
  const long long millis = ticks * 1000 / stamp_ticks_per_second;
  std::snprintf(text, sizeof text, "%lld.%03lld s", millis / 1000, millis % 1000);
  return text;
}

}  // namespace

void drop_passed_stamps(StampWatch& watch, long long start) {
  const long long before = watch.block_start;
  watch.block_start = start;
  std::size_t last = watch.next;
  bool reset = false;
  while (last < watch.pending.size() && watch.pending[last].offset < before) {
    reset = reset || watch.pending[last].reset;
    ++last;
  }
  // pending[next, last) lie before the block before: the last of them stands for them all.
  if (last - watch.next < 2) return;
  TimeStamp kept = watch.pending[last - 1];
  kept.reset = reset;
  watch.pending.erase(watch.pending.begin() + static_cast<std::ptrdiff_t>(watch.next),
                      watch.pending.begin() + static_cast<std::ptrdiff_t>(last - 1));
  watch.pending[watch.next] = kept;
}

void watch_picture_stamp(FileResult& result, NoteWatch& notes, StampWatch& watch, long long picture,
                         long long offset) {
  // The pictures since the one that took the reference are displayed for `elapsed` ticks.
  const long long elapsed = result.video.elapsed_ticks - watch.reference_ticks;
  const TimeStamp* stamp = nullptr;
  bool reset = false;
  for (; watch.next < watch.pending.size() && watch.pending[watch.next].offset <= offset;
       ++watch.next) {
    stamp = &watch.pending[watch.next];
    reset = reset || stamp->reset;
  }
  if (stamp != nullptr) {
    const bool decode = stamp->dts >= 0;
    const long long value = decode ? stamp->dts : stamp->pts;
    if (watch.has_reference && !reset) {
      const long long difference = stamp_difference(watch.reference, value);
      // The text is made only for a note: this runs at every picture.
      const auto said = [&] {
        return std::string(decode ? "DTS " : "PTS ") + std::to_string(value) + " after " +
               std::to_string(watch.reference) + ": ";
      };
      const bool back = difference < 0;
      const bool jump =
          !back && difference * display_ticks_per_stamp_tick > elapsed + ticks_per_second;
      if ((back || jump) && !note_not_kept(notes, NoteKind::timestamp_gap, stamp->file_offset)) {
        add_note(
            result, notes, NoteKind::timestamp_gap, picture, stamp->file_offset,
            said() + (back ? "back " + seconds_text(-difference)
                           : seconds_text(difference) + " on, where the pictures between take " +
                                 seconds_text(elapsed / display_ticks_per_stamp_tick)));
      }
    }
    watch.has_reference = true;
    watch.reference = value;
    watch.reference_ticks = result.video.elapsed_ticks;
  }
  // The stamps passed are dropped once they are half of those held: each moves once on average.
  if (watch.next > watch.pending.size() / 2) {
    watch.pending.erase(watch.pending.begin(),
                        watch.pending.begin() + static_cast<std::ptrdiff_t>(watch.next));
    watch.next = 0;
  }
}
