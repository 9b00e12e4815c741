// The sections of a transport stream's tables (PAT, PMT): gathered from packets, and checked.
#pragma once

#include <cstddef>

// A table section gathered across the packets of its PID.
struct Section {
  unsigned char bytes[1024 + 3] = {};  // table_id and section_length, then the section
  int have = 0;
  bool active = false;  // a section has begun and is still being gathered
};

// The section's length in all, its CRC_32 included, once its first three bytes are there; 0
// before.
int section_total(const Section& section);

// Gathers a section's bytes from a packet's payload; returns true once it is complete. At a unit
// start, pointer_field tells where the new section begins.
bool gather_section(Section& section, bool unit_start, const unsigned char* payload, int size);

// The CRC_32 of ISO/IEC 13818-1 (polynomial 0x04C11DB7, no reflection, from all ones) of `size`
// bytes; over a whole section, its CRC_32 field included, it is 0 for a section read right.
unsigned long section_crc(const unsigned char* bytes, std::size_t size);

// True for a complete section that has the long form (section_syntax_indicator set), a CRC_32
// that checks, and current_next_indicator set: a table in force, read without damage.
bool section_in_force(const Section& section);
