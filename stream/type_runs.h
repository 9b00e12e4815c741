// The recorded I-to-I run of picture coding types, held as runs of equal types.
#pragma once

#include <cstddef>
#include <vector>

// Picture coding types in bitstream order, stored as runs: a run of up to 31 pictures of one type
// takes one byte (3 bits of type, 5 of length); a longer run takes that byte with a length of 0
// and then its length, 7 bits a byte. A run of any type costs no more than a byte a picture, and
// a long uniform one a few bytes. Entries past the last one read as type 0.
struct TypeRuns {
  std::vector<unsigned char> bytes;  // the runs closed so far
  int open_type = 0;                 // the type of the run still being recorded
  long long open_length = 0;         // its length; 0 when no run is open
  long long length = 0;              // the types recorded, open run included
};

// A place in a TypeRuns, for reading its entries in order; the first entry at start.
struct TypeRunsCursor {
  std::size_t next_byte = 0;  // where the next run starts in `bytes`
  int type = 0;               // the type of the run being read
  long long left = 0;         // entries of it not yet read
};

// Appends one coding type (0 to 7).
void record_type(TypeRuns& runs, int coding_type);

// Returns the next entry and moves the cursor past it: a recorded type, or 0 past the last one.
int next_type(const TypeRuns& runs, TypeRunsCursor& cursor);

// Returns the bytes that the runs take, the open run counted as it will be stored.
std::size_t stored_bytes(const TypeRuns& runs);
