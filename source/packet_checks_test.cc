// Tests of the checks on transport packets: sync lost and regained, and the continuity counter.
#include "source/packet_checks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Both the spacing of the offsets that the tests make up and the packet length given to
// sync_byte_right.
constexpr int packet = 188;

// The notes as "kind@offset: text" lines.
std::string lines_of(ContainerNotes& notes) {
  // The notes are compared as handed over, so a note that counts the rest would show as a line
  // too. Severity and picture are not in the lines.
  std::vector<Note> found;
  hand_over_container_notes(notes, found);
  std::string lines;
  for (const Note& note : found) {
    lines += note.kind + "@" + std::to_string(note.offset) + ": " + note.text + "\n";
  }
  return lines;
}

// Each letter is fed at its own offset and the notes compared after end_sync. In "ggb_ggggg" the
// wrong byte is at 376 and the next right one at 752, more than one packet on, so sync counts as
// lost. The run from 752 reaches five at the last packet, and the note gives 752 - 376 = 376
// bytes.
TEST(packet_checks, sync_is_lost_after_two_wrong_bytes_and_regained_after_five_good_packets) {
  struct Case {
    const char* name;
    std::string syncs;  // a packet a letter: g a right sync byte, b a wrong one, _ bytes skipped
    std::string notes;
  };
  // Packet k begins at k × 188; a skipped packet is one the search for sync passed over (its
  // sync byte wrong too, but never looked at as a packet's).
  const Case cases[] = {
      {"all good", "gggggggg", ""},
      {"one wrong byte", "ggbgggg", "Sync_byte_error@376: sync byte 0x46\n"},
      {"one wrong byte at the end: nothing after it tells", "gggb", ""},
      {"two in a row, then five good", "ggbbggggg",
       "TS_sync_loss@376: sync lost, found again 376 bytes on\n"},
      {"a wrong byte and a packet skipped", "ggb_ggggg",
       "TS_sync_loss@376: sync lost, found again 376 bytes on\n"},
      {"two in a row, then four good: not regained", "ggbbgggg",
       "TS_sync_loss@376: sync lost, not found again\n"},
      {"two in a row, two good, a wrong one, five good: regained from packet 7 (1316) on",
       "ggbbggbggggg", "TS_sync_loss@376: sync lost, found again 940 bytes on\n"},
      {"two single wrong bytes", "gbggbgg",
       "Sync_byte_error@188: sync byte 0x46\nSync_byte_error@752: sync byte 0x46\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ContainerNotes notes;
    SyncWatch sync;
    for (std::size_t k = 0; k < c.syncs.size(); ++k) {
      // A skipped packet makes no call but still moves the offset on, which is how the gap reaches
      // the watch.
      const long long at = static_cast<long long>(k) * packet;
      if (c.syncs[k] == 'b') sync_byte_wrong(sync, at, 0x46);
      // sync_byte_right is called only after a wrong byte, as its declaration expects; good
      // packets in sync need no call.
      if (c.syncs[k] == 'g' && sync.state != SyncState::in_sync) {
        sync_byte_right(notes, sync, at, packet);
      }
    }
    // Without this a loss still open at the end, as in "ggbbgggg", would leave no note.
    end_sync(notes, sync);
    EXPECT_EQ(lines_of(notes), c.notes);
  }
}

// A packet header's first 6 bytes: PID 0x100, the fourth byte as given, an adaptation field of
// one flag byte where `field`.
std::vector<unsigned char> header(int counter, bool payload, bool field = false,
                                  bool discontinuity = false) {
  // Shifted left by 4 below, these become adaptation_field_bit (0x20) and payload_bit (0x10):
  // counter 9 with both gives 0x39. The counter must stay within 0 to 15 or it would spill into
  // them.
  const int control = (field ? 0x2 : 0) | (payload ? 0x1 : 0);
  // The fifth byte is the field's length. It must not be 0 where a field is meant to carry the
  // flag, since discontinuity_indicator looks at the flag byte only past a length that is not 0.
  return {0x47,
          0x01,
          0x00,
          static_cast<unsigned char>(control << 4 | counter),
          static_cast<unsigned char>(field ? 1 : 0),
          static_cast<unsigned char>(discontinuity ? 0x80 : 0x00)};
}

// Each case is one PID's packets in order, and the first is never noted, having nothing before it.
// Counter 4 after 3 without payload is an error though 4 is the next value, as only a payload may
// advance it. The jump from 3 to 9 passes with the indicator set, and 10 then follows from 9.
TEST(packet_checks, the_counter_advances_with_payload_and_may_repeat_once) {
  struct Packet {
    int counter;
    bool payload;
    bool field;
    bool discontinuity;
  };
  struct Case {
    const char* name;
    std::vector<Packet> packets;  // packet k at k × 188
    std::string notes;
  };
  const Case cases[] = {
      {"counting up across the wrap",
       {{14, true, false, false},
        {15, true, false, false},
        {0, true, false, false},
        {1, true, false, false}},
       ""},
      {"one lost",
       {{3, true, false, false}, {5, true, false, false}},
       "Continuity_count_error@188: continuity_counter 5 on the video PID after 3\n"},
      {"a duplicate, then on",
       {{3, true, false, false}, {3, true, false, false}, {4, true, false, false}},
       ""},
      {"three times",
       {{3, true, false, false}, {3, true, false, false}, {3, true, false, false}},
       "Continuity_count_error@376: continuity_counter 3 on the video PID after 3, a third "
       "time\n"},
      {"a packet without payload keeps the counter",
       {{3, true, false, false}, {3, false, true, false}, {4, true, false, false}},
       ""},
      {"a packet without payload that advances it",
       {{3, true, false, false}, {4, false, true, false}},
       "Continuity_count_error@188: continuity_counter 4 on the video PID after 3\n"},
      {"a discontinuity_indicator starts it anew",
       {{3, true, false, false}, {9, true, true, true}, {10, true, false, false}},
       ""},
      {"the same jump without it",
       {{3, true, false, false}, {9, true, true, false}},
       "Continuity_count_error@188: continuity_counter 9 on the video PID after 3\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ContainerNotes notes;
    // Made anew for each case, so that no counter carries over from the case before.
    Continuity continuity;
    for (std::size_t k = 0; k < c.packets.size(); ++k) {
      const Packet& p = c.packets[k];
      const std::vector<unsigned char> bytes =
          header(p.counter, p.payload, p.field, p.discontinuity);
      // Packet k lies at k × 188, so an error in the second packet is noted at 188 and one in the
      // third at 376.
      check_continuity(notes, continuity, bytes.data(), static_cast<long long>(k) * packet,
                       "video");
    }
    EXPECT_EQ(lines_of(notes), c.notes);
  }
}

// The cap limits the notes kept, not the errors counted, and the closing note takes its number and
// offset from that count.
TEST(packet_checks, a_hundred_notes_of_a_kind_then_one_that_counts_the_rest) {
  ContainerNotes notes;
  Continuity continuity;
  // Counters 0, 2, 4, ...: every packet after the first skips one, 150 errors in all.
  for (int k = 0; k <= 150; ++k) {
    // The product is taken first, then the remainder: k = 7 gives 14 and k = 8 gives 0, where 15
    // was due. The jump at the wrap is thus an error like the others.
    const std::vector<unsigned char> bytes = header(2 * k % 16, true);
    check_continuity(notes, continuity, bytes.data(), k * packet, "video");
  }
  std::vector<Note> found;
  hand_over_container_notes(notes, found);
  // The 100 notes kept and the one that counts the rest.
  ASSERT_EQ(found.size(), 101u);
  // Packet 0 only sets the base, so the error of packet k is the k-th, and the 100th note, at
  // index 99, is packet 100's.
  EXPECT_EQ(found[99].offset, 100 * packet);
  // 150 errors less the 100 kept.
  EXPECT_EQ(found[100].text, "50 more like these, the last here");
  // The offset is the last error's, which the tally follows even for notes it does not keep.
  EXPECT_EQ(found[100].offset, 150 * packet);
  EXPECT_EQ(found[100].picture, -1);
}

}  // namespace
