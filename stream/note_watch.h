// What the scan of a file watches as the codes pass, for the file's notes: codes that video
// never holds, the slice rows of MPEG-2 pictures and the extensions that shape them, and the
// last slice codes of pictures where their bytes cannot be read again.
#pragma once

#include <bitset>
#include <cstddef>
#include <string>
#include <vector>

#include "source/note_cap.h"
#include "stream/code_event.h"
#include "stream/file_result.h"
#include "stream/header_facts.h"
#include "stream/picture_rows.h"

// The kinds of note the analysis gives.
enum class NoteKind {
  no_end_code,
  cut_picture,
  missing_slices,
  data_after_end,
  unexpected_code,
  sequence_error,
  timestamp_gap,
  temporal_reference,
  unpaired_field,
  sequence_change,
  broken_link,
  leading_b,
  vbv_underflow,
  vbv_overflow,
  profile,
};
constexpr int note_kind_count = 15;

// The most bytes of a picture read again to find its last slice.
constexpr long long most_picture_bytes = 4LL << 20;

// A slice code found in the bytes as they pass: where its 0x01 is, its value and the byte after
// it (slice_vertical_position_extension in a picture over 2,800 lines).
struct SliceSeen {
  long long at = -1;  // the stream position of the prefix's 0x01; -1 for none
  int value = 0;
  int next_byte = -1;  // -1 while the stream has not given it, or where it ends first
};

// A code is handed out once its value and header bytes are read: one handed out after a block was
// followed starts its prefix no earlier than this many bytes before that block's end (its 0x01,
// value byte and 4 header bytes after its two zeros).
constexpr long long code_lag_bytes = 3 + event_header_bytes(picture_start_code);

// What the notes of a file carry from code to code.
struct NoteWatch {
  bool on = true;                 // the writer shows notes: without, none is looked for or added
  bool strict_buffer = false;     // the buffer model's notes are errors (a delivery profile)
  bool slices = false;            // slice codes come: the rows of MPEG-2 pictures are checked
  bool keep = false;              // the stream cannot be read again: the last slices are followed
  long long picture = -1;         // the index of the picture being read; -1 before the first
  long long picture_offset = -1;  // where its 00 00 01 00 starts
  bool rows_open = false;         // its slice rows are still to be checked
  long long first_offset = -1;    // the first two pictures of the size in force, whose rows
  long long second_offset = -1;   // MPEG-1 compares
  int first_last_row = -2;  // MPEG-1: the first picture's last slice row; -1 none, -2 not known
  int last_header = sequence_header_code;  // the last sequence header, GOP or picture code
  bool extension_taken = false;            // an extension followed it already
  HeaderBytes sequence_header;             // the latest sequence header's bytes after its code
  HeaderBytes sequence_extension;          // the first extension after the latest sequence header
  int picture_lines = 0;                   // the vertical_size in force at the picture being read
  HeaderBytes picture_extension;           // the first extension after the picture being read
  std::bitset<most_slice_rows> rows;       // the rows of the picture being read a slice starts
  // A slice of a picture over 2,800 lines whose extension byte, at pending_byte, the block did
  // not hold: its row comes with the next block. -1 when there is none.
  int pending_slice = -1;
  long long pending_byte = 0;
  // With `keep`: the block the scan reads (valid until it reads the next), and how the bytes
  // before it and the block itself end: 3 in 00 00 01, 2 in two 0x00 or more, 1 in one, else 0.
  const unsigned char* block = nullptr;
  long long block_start = 0;
  std::size_t block_size = 0;
  int block_tail = 0;
  int end_tail = 0;
  SliceSeen block_slice;    // the last slice code whose value byte the block holds
  SliceSeen block_settled;  // the last of them whose prefix starts code_lag_bytes before its end
  // Of the blocks before, the slice codes of the picture being read: the last whose prefix starts
  // before any code still to be handed out can, and the one after it, if any.
  SliceSeen earlier_slice;
  SliceSeen earlier_unsettled;
  // A sequence header, GOP or end code came after the picture being read: its slices end there,
  // and the last of them is closed_slice.
  bool closed = false;
  SliceSeen closed_slice;
  NoteTally tallies[note_kind_count];  // the notes of each kind found, those past the most too
};

// Adds a note of the kind to the result, unless most_notes_of_a_kind are there already.
void add_note(FileResult& result, NoteWatch& watch, NoteKind kind, long long picture,
              long long offset, const std::string& text);

// True where a note of the kind found at `offset` is not kept (no notes are looked for, or the
// kind holds the most already, this one counted): its text need not be made.
bool note_not_kept(NoteWatch& watch, NoteKind kind, long long offset);

// From here on slice codes come, or do not: with them, the rows of the picture being read, if
// any, are checked from its first slice on.
void watch_slices(NoteWatch& watch, bool slices);

// Looks at an event the accounting takes, before it is counted: a code that video never holds,
// a sequence error code, the end of a picture's slices, an extension, a slice's row.
void watch_code_event(FileResult& result, NoteWatch& watch, const CodeEvent& event);

// The same for a slice code: its row, in the picture being read.
void watch_slice_event(const FileResult& result, NoteWatch& watch, const CodeEvent& event);

// The first sequence header, GOP or end code after the picture being read ends the slices that
// count; for a watch that follows the slices (`keep`), which the caller tests.
void close_followed_slices(NoteWatch& watch, const CodeEvent& event);

// Looks at every code the scan finds after the first sequence header, those the accounting
// passes over within a picture's header too, before the accounting: where the slices are
// followed, close_followed_slices.
inline void watch_any_code(NoteWatch& watch, const CodeEvent& event) {
  if (watch.keep) close_followed_slices(watch, event);
}

// Takes a block the scan read after the first, which starts at stream position `start`: the
// bytes of the extensions that the block before cut short, and with `keep` its last slice code.
void watch_block_bytes(NoteWatch& watch, long long start, const unsigned char* bytes,
                       std::size_t size);

// With `keep`, follows a block from stream position `start` on, the first included: its last
// slice code, the byte after the block before's, and the bytes its end leaves for the next.
void follow_block(NoteWatch& watch, long long start, const unsigned char* bytes, std::size_t size);

// With `keep`, the row of the last slice of the picture being read in a stream that ends at
// `end`, as last_slice_row gives it from the picture's bytes: -1 where no slice starts in them.
int last_slice_row_seen(const NoteWatch& watch, long long end, bool tall);

// The rows of the picture being read checked for a row that starts no slice (missing_slices),
// once: with slice codes, in MPEG-2.
void check_picture_rows(FileResult& result, NoteWatch& watch);

// Ends the notes of a file: a note for each kind that found more than the most it holds.
void close_notes(FileResult& result, NoteWatch& watch);
