// Gathering and checking the sections of a transport stream's tables.
#include "source/table_section.h"

#include <array>
#include <cstring>

namespace {

// The CRC of every byte value, for the table-driven CRC_32: the remainder of the byte, shifted
// into the top of the register, divided by the polynomial.
constexpr std::array<unsigned long, 256> crc_table() {
  std::array<unsigned long, 256> table{};
  for (unsigned long byte = 0; byte < 256; ++byte) {
    unsigned long crc = byte << 24;
    for (int bit = 0; bit < 8; ++bit) {
      crc = (crc & 0x80000000UL) != 0 ? (crc << 1) ^ 0x04C11DB7UL : crc << 1;
      crc &= 0xFFFFFFFFUL;
    }
    table[byte] = crc;
  }
  return table;
}

constexpr std::array<unsigned long, 256> crc_of_byte = crc_table();

void append(Section& section, const unsigned char* bytes, int size) {
  const int room = static_cast<int>(sizeof section.bytes) - section.have;
  const int taken = size < room ? size : room;
  if (taken <= 0) return;
  std::memcpy(section.bytes + section.have, bytes, static_cast<std::size_t>(taken));
  section.have += taken;
}

}  // namespace

int section_total(const Section& section) {
  if (section.have < 3) return 0;
  return 3 + ((section.bytes[1] & 0x0F) << 8 | section.bytes[2]);
}

bool gather_section(Section& section, bool unit_start, const unsigned char* payload, int size) {
  if (unit_start) {
    if (size < 1) return false;
    const int pointer = payload[0];
    if (1 + pointer > size) return false;
    // A new section: its bytes are written over, never read before they are.
    section.have = 0;
    section.active = true;
    append(section, payload + 1 + pointer, size - 1 - pointer);
  } else if (section.active) {
    append(section, payload, size);
  }
  const int total = section_total(section);
  return section.active && total != 0 && section.have >= total;
}

unsigned long section_crc(const unsigned char* bytes, std::size_t size) {
  unsigned long crc = 0xFFFFFFFFUL;
  for (std::size_t at = 0; at < size; ++at) {
    crc = ((crc << 8) & 0xFFFFFFFFUL) ^ crc_of_byte[(crc >> 24 ^ bytes[at]) & 0xFF];
  }
  return crc;
}

bool section_in_force(const Section& section) {
  const int total = section_total(section);
  // The long form's header (8 bytes) and CRC (4) at the least, all of it gathered.
  if (total < 12 || section.have < total) return false;
  if ((section.bytes[1] & 0x80) == 0 || (section.bytes[5] & 0x01) == 0) return false;
  return section_crc(section.bytes, static_cast<std::size_t>(total)) == 0;
}
