// The notes of a kind kept up to the most, and the note that counts the rest.
#include "source/note_cap.h"

#include <string>
#include <utility>

bool counted_past_cap(NoteTally& tally, long long offset) {
  if (tally.found < most_notes_of_a_kind) return false;
  ++tally.found;
  tally.last_offset = offset;
  return true;
}

void add_capped_note(std::vector<Note>& notes, NoteTally& tally, Note note) {
  tally.last_offset = note.offset;
  if (tally.found++ >= most_notes_of_a_kind) return;
  notes.push_back(std::move(note));
}

void close_tally(std::vector<Note>& notes, const NoteTally& tally, const char* kind,
                 Severity severity) {
  const long long more = tally.found - most_notes_of_a_kind;
  if (more <= 0) return;
  notes.push_back(Note{kind, severity, -1, tally.last_offset,
                       std::to_string(more) + " more like these, the last here"});
}
