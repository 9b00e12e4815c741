// The checks of ETSI TR 101 290 on transport packets: the sync byte and its loss, the continuity
// counter, the transport_error_indicator and the scrambling bits.
#pragma once

#include "source/container_notes.h"

// Where the sync of the packets stands.
enum class SyncState {
  in_sync,   // the packets follow one another
  bad_byte,  // a packet's sync byte was wrong, and no packet has come since
  lost,      // two or more in a row were wrong: sync is regained after five good packets
};

// The sync of the packets: a wrong sync byte, and a loss until it is regained.
struct SyncWatch {
  SyncState state = SyncState::in_sync;
  long long bad_at = 0;     // the first byte of the packet whose sync byte was wrong
  int bad_value = 0;        // the byte that stood there
  long long loss_at = 0;    // where sync was lost
  long long run_start = 0;  // the first of the good packets since, in a row
  int good_run = 0;
};

// How many good packets in a row regain sync.
constexpr int packets_that_regain_sync = 5;

// The packet that begins at the file's byte `at` has `value` where its sync byte should be.
void sync_byte_wrong(SyncWatch& watch, long long at, int value);

// A packet with its sync byte begins at `at`, after a wrong one while the state is not in_sync:
// a single wrong byte a packet before gives Sync_byte_error; more, TS_sync_loss once five good
// packets in a row have come.
void sync_byte_right(ContainerNotes& notes, SyncWatch& watch, long long at, int packet_bytes);

// The file has ended: a loss not regained is noted.
void end_sync(ContainerNotes& notes, SyncWatch& watch);

// transport_packet's fourth byte: adaptation_field_control's bits of an adaptation field and of a
// payload, and continuity_counter; the first flag of the field, after its length.
constexpr int adaptation_field_bit = 0x20;
constexpr int payload_bit = 0x10;
constexpr int continuity_counter_bits = 0x0F;
constexpr int discontinuity_bit = 0x80;

// True for a packet whose adaptation field sets discontinuity_indicator; `header` is its
// 4 bytes and what follows.
inline bool discontinuity_indicator(const unsigned char* header) {
  return (header[3] & adaptation_field_bit) != 0 && header[4] != 0 &&
         (header[5] & discontinuity_bit) != 0;
}

// The continuity counter of one PID.
struct Continuity {
  int last = -1;          // the last counter of a packet with payload; -1 before the first
  bool repeated = false;  // the last packet repeated the one before it
};

// Checks the counter of a packet on a checked PID, whose header (4 bytes and its adaptation
// field) begins at `header` and whose first byte is the file's `at`; `what` names the PID for
// the note. A packet with payload advances the counter by one, or repeats it once (a duplicate);
// one without does not advance it; a discontinuity_indicator starts it again. A duplicate's
// payload is read as any other's.
void check_continuity(ContainerNotes& notes, Continuity& continuity, const unsigned char* header,
                      long long at, const char* what);
