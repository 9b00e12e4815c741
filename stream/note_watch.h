// What the scan of a file watches as the codes pass, for the file's notes: codes that video
// never holds, the slice rows of MPEG-2 pictures and the extensions that shape them, and the
// bytes of the picture being read where they cannot be read again.
#pragma once

#include <bitset>
#include <cstddef>
#include <string>
#include <vector>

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
  temporal_reference,
  unpaired_field,
  sequence_change,
  broken_link,
  leading_b,
  vbv_underflow,
  vbv_overflow,
  profile,
};
constexpr int note_kind_count = 14;

// The most notes of one kind that a file holds; one more note counts those after them.
constexpr long long most_notes_of_a_kind = 100;

// The most bytes of a picture kept, or read again, to find its last slice.
constexpr long long most_picture_bytes = 4LL << 20;

// The bytes kept before each block beside the picture's: a picture code whose 0x01 ends a block
// is handed out after the next block comes, and starts at most 7 bytes before it.
constexpr long long kept_tail_bytes = 16;

// What the notes of a file carry from code to code.
struct NoteWatch {
  bool strict_buffer = false;  // the buffer model's notes are errors (a delivery profile)
  bool slices = false;  // slice codes come: the rows of MPEG-2 pictures are checked
  bool keep = false;    // the stream cannot be read again: the picture being read is kept
  long long picture = -1;         // the index of the picture being read; -1 before the first
  long long picture_offset = -1;  // where its 00 00 01 00 starts
  bool rows_open = false;         // its slice rows are still to be checked
  long long first_offset = -1;    // the stream's first two pictures, whose rows MPEG-1 compares
  long long second_offset = -1;
  int first_last_row = -2;  // MPEG-1: the first picture's last slice row; -1 none, -2 not known
  int last_header = sequence_header_code;  // the last sequence header, GOP or picture code
  bool extension_taken = false;            // an extension followed it already
  HeaderBytes sequence_extension;          // the first extension after the latest sequence header
  HeaderBytes picture_extension;           // the first extension after the picture being read
  std::bitset<most_slice_rows> rows;       // the rows of the picture being read a slice starts
  // A slice of a picture over 2,800 lines whose extension byte, at pending_byte, the block did
  // not hold: its row comes with the next block. -1 when there is none.
  int pending_slice = -1;
  long long pending_byte = 0;
  // With `keep`: the stream's bytes from kept_start + kept_from on, which hold the picture being
  // read whole while it is no longer than most_picture_bytes.
  std::vector<unsigned char> kept;
  long long kept_start = 0;  // the stream position of kept[0]
  std::size_t kept_from = 0;
  long long found[note_kind_count] = {};       // notes of each kind found, those past the most too
  long long last_offset[note_kind_count] = {};  // where the last of each kind was found
};

// Adds a note of the kind to the result, unless most_notes_of_a_kind are there already.
void add_note(FileResult& result, NoteWatch& watch, NoteKind kind, long long picture,
              long long offset, const std::string& text);

// From here on slice codes come, or do not: with them, the rows of the picture being read, if
// any, are checked from its first slice on.
void watch_slices(NoteWatch& watch, bool slices);

// Looks at an event the accounting takes, before it is counted: a code that video never holds,
// a sequence error code, the end of a picture's slices, an extension, a slice's row.
void watch_code_event(FileResult& result, NoteWatch& watch, const CodeEvent& event);

// Takes a block the scan read after the first, which starts at stream position `start`: the
// bytes of the extensions that the block before cut short, and with `keep` the bytes kept.
void watch_block_bytes(NoteWatch& watch, long long start, const unsigned char* bytes,
                       std::size_t size);

// Keeps bytes from stream position `start` on, after those kept (with `keep`).
void keep_bytes(NoteWatch& watch, long long start, const unsigned char* bytes, std::size_t size);

// The kept bytes [from, to), or null where they are no longer kept.
const unsigned char* kept_bytes(const NoteWatch& watch, long long from, long long to);

// The rows of the picture being read checked for a row that starts no slice (missing_slices),
// once: with slice codes, in MPEG-2.
void check_picture_rows(FileResult& result, NoteWatch& watch);

// Ends the notes of a file: a note for each kind that found more than the most it holds.
void close_notes(FileResult& result, NoteWatch& watch);

// The name that scripts match, "cut_picture", and the severity of a kind.
const char* note_kind_name(NoteKind kind);
Severity note_severity(NoteKind kind);
