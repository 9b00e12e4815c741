// The cap on the notes of one kind that a file holds: the first ones kept, then one note that
// counts the rest.
#pragma once

#include <vector>

#include "source/findings.h"

// The most notes of one kind that a file holds; one more note counts those after them.
constexpr long long most_notes_of_a_kind = 100;

// A kind of note: the name that scripts match, and how much it matters.
struct NoteKindInfo {
  const char* name;
  Severity severity;
};

// The notes of one kind found so far, those past the most too, and where the last was found.
struct NoteTally {
  long long found = 0;
  long long last_offset = 0;
};

// Counts a note of a kind that holds the most already, found at `offset`, and returns true;
// false where the note is to be kept, so that its text is made only then.
bool counted_past_cap(NoteTally& tally, long long offset);

// Appends the note to `notes` unless most_notes_of_a_kind of its kind are there already;
// counts it either way.
void add_capped_note(std::vector<Note>& notes, NoteTally& tally, Note note);

// Appends, for a kind that found more than the most, the note that counts those past it.
void close_tally(std::vector<Note>& notes, const NoteTally& tally, const char* kind,
                 Severity severity);
