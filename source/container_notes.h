// The notes a container's reader gives on the container itself, in the file's bytes: the checks
// of ETSI TR 101 290 on a transport stream, and the SCR of a program or system stream.
#pragma once

#include <string>
#include <vector>

#include "source/note_cap.h"

// The kinds of note a container's reader gives.
enum class ContainerNoteKind {
  ts_sync_loss,
  sync_byte_error,
  continuity_count_error,
  transport_error,
  crc_error,
  scrambled,
  scr_backwards,
};
constexpr int container_note_kind_count = 7;

// The notes a reader has found, each kind up to the most a file holds.
struct ContainerNotes {
  std::vector<Note> notes;
  NoteTally tallies[container_note_kind_count];
};

// The name that scripts match, "Continuity_count_error", and the severity of a kind.
const char* container_note_name(ContainerNoteKind kind);
Severity container_note_severity(ContainerNoteKind kind);

// Adds a note of the kind at the file's byte `offset`, where no picture applies.
void add_container_note(ContainerNotes& notes, ContainerNoteKind kind, long long offset,
                        std::string text);

// Appends the notes found to `into`, and for each kind that found more than the most, the note
// that counts the rest; what was found is forgotten.
void hand_over_container_notes(ContainerNotes& notes, std::vector<Note>& into);
