// The sync byte, continuity counter and indicators of transport packets, checked.
#include "source/packet_checks.h"

#include <cstdio>
#include <string>

namespace {

// Makes the expected counter wrap: after 15 comes (15 + 1) % 16 = 0.
constexpr int continuity_modulus = 16;  // the counter's 4 bits

// "0x46".
std::string byte_text(int value) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%02X", value);
  return text;
}

}  // namespace

void sync_byte_wrong(SyncWatch& watch, long long at, int value) {
  // The first wrong byte is only remembered: whether it is a single error or a loss depends on
  // what comes next.
  if (watch.state == SyncState::in_sync) {
    watch.state = SyncState::bad_byte;
    watch.bad_at = at;
    watch.bad_value = value;
    return;
  }
  if (watch.state == SyncState::bad_byte) {
    watch.state = SyncState::lost;
    // The loss is dated from the first wrong byte, not from the second that proved it.
    watch.loss_at = watch.bad_at;
  }
  // While sync is lost, a wrong byte breaks the run, and five good packets are needed again.
  watch.good_run = 0;
}

void sync_byte_right(ContainerNotes& notes, SyncWatch& watch, long long at, int packet_bytes) {
  if (watch.state == SyncState::bad_byte) {
    // Exactly one packet on means that a single sync byte was wrong: with 188-byte packets, wrong
    // at 376 and right at 564.
    if (at - watch.bad_at == packet_bytes) {
      add_container_note(notes, ContainerNoteKind::sync_byte_error, watch.bad_at,
                         "sync byte " + byte_text(watch.bad_value));
      watch.state = SyncState::in_sync;
      return;
    }
    // The next packet is not where the wrong one said: its sync byte was wrong too.
    watch.state = SyncState::lost;
    watch.loss_at = watch.bad_at;
    // No return here: this packet has a right sync byte and begins the new run below.
    watch.good_run = 0;
  }
  if (watch.state != SyncState::lost) return;
  // The run goes on only where its next packet is due: from 752, with 2 good packets of 188 bytes,
  // that is 1128. A packet elsewhere begins a run of its own.
  if (watch.good_run != 0 && at == watch.run_start + watch.good_run * packet_bytes) {
    ++watch.good_run;
  } else {
    watch.run_start = at;
    watch.good_run = 1;
  }
  if (watch.good_run < packets_that_regain_sync) return;
  // The distance is to the run's first packet, not to the fifth that confirmed it.
  add_container_note(
      notes, ContainerNoteKind::ts_sync_loss, watch.loss_at,
      "sync lost, found again " + std::to_string(watch.run_start - watch.loss_at) + " bytes on");
  watch.state = SyncState::in_sync;
}

void end_sync(ContainerNotes& notes, SyncWatch& watch) {
  if (watch.state != SyncState::lost) return;
  add_container_note(notes, ContainerNoteKind::ts_sync_loss, watch.loss_at,
                     "sync lost, not found again");
  // Set back so that a second call adds no second note.
  watch.state = SyncState::in_sync;
}

void check_continuity(ContainerNotes& notes, Continuity& continuity, const unsigned char* header,
                      long long at, const char* what) {
  const int counter = header[3] & continuity_counter_bits;
  const bool payload = (header[3] & payload_bit) != 0;
  const bool discontinuity = discontinuity_indicator(header);
  const int last = continuity.last;
  // With nothing to compare to, or a jump announced, any counter is taken as the new base, payload
  // or not.
  if (last < 0 || discontinuity) {
    continuity.last = counter;
    continuity.repeated = false;
    return;
  }
  const int next = (last + 1) % continuity_modulus;
  if (payload && counter == next) {
    continuity.last = counter;
    continuity.repeated = false;
    return;
  }
  if (counter == last && (!payload || !continuity.repeated)) {
    // A packet without payload keeps the counter; one with payload may repeat it once.
    if (payload) continuity.repeated = true;
    // `last` stays, so the same next counter is still expected.
    return;
  }
  std::string text = std::string("continuity_counter ") + std::to_string(counter) + " on the " +
                     what + " PID after " + std::to_string(last);
  // An equal counter gets here only with a payload and one repeat already accepted.
  if (counter == last) text += ", a third time";
  add_container_note(notes, ContainerNoteKind::continuity_count_error, at, text);
  // Counting goes on from the wrong counter, so one gap gives one note: 3, 5, 6 is noted at 5
  // only.
  continuity.last = counter;
  continuity.repeated = false;
}
