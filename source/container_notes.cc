// The kinds of a container's notes, their names and severities, and the cap on each.
#include "source/container_notes.h"

#include <utility>

namespace {

// Gathers a reader's notes on its container, counted by kind in a tally, until they are handed
// over in one batch. A kind's enum value indexes both this table and the tallies, so the rows must
// keep the enum's order: crc_error, value 4, is the fifth row.
constexpr NoteKindInfo kinds[container_note_kind_count] = {
    {"TS_sync_loss", Severity::error},
    {"Sync_byte_error", Severity::error},
    {"Continuity_count_error", Severity::error},
    {"Transport_error", Severity::error},
    {"CRC_error", Severity::error},
    {"scrambled", Severity::warning},
    {"scr_backwards", Severity::warning},
};

int index_of(ContainerNoteKind kind) {
  return static_cast<int>(kind);
}

}  // namespace

const char* container_note_name(ContainerNoteKind kind) {
  return kinds[index_of(kind)].name;
}

Severity container_note_severity(ContainerNoteKind kind) {
  return kinds[index_of(kind)].severity;
}

void add_container_note(ContainerNotes& notes, ContainerNoteKind kind, long long offset,
                        std::string text) {
  const int k = index_of(kind);
  add_capped_note(notes.notes, notes.tallies[k],
                  Note{kinds[k].name, kinds[k].severity, -1, offset, std::move(text)});
}

void hand_over_container_notes(ContainerNotes& notes, std::vector<Note>& into) {
  for (int k = 0; k < container_note_kind_count; ++k) {
    // Must come before the copy below, or the notes that count the rest would miss this batch.
    close_tally(notes.notes, notes.tallies[k], kinds[k].name, kinds[k].severity);
  }
  into.insert(into.end(), notes.notes.begin(), notes.notes.end());
  // Clears the tallies along with the notes, so that each kind's cap starts afresh after a
  // hand-over.
  notes = ContainerNotes{};
}
