// Recording coding types as runs and reading them back in order.
#include "stream/type_runs.h"

namespace {

constexpr int short_run_limit = 31;  // the longest run that fits the 5 bits of a run's first byte

// Appends a run of `length` pictures (at least 1) of one type.
void store_run(std::vector<unsigned char>& bytes, int coding_type, long long length) {
  const unsigned char type_bits = static_cast<unsigned char>(coding_type << 5);
  if (length <= short_run_limit) {
    bytes.push_back(static_cast<unsigned char>(type_bits | length));
    return;
  }
  bytes.push_back(type_bits);
  for (unsigned long long rest = static_cast<unsigned long long>(length);; rest >>= 7) {
    const unsigned char low = static_cast<unsigned char>(rest & 0x7F);
    if (rest < 0x80) {
      bytes.push_back(low);
      return;
    }
    bytes.push_back(static_cast<unsigned char>(low | 0x80));
  }
}

// Bytes that a run of `length` pictures takes when stored.
std::size_t run_bytes(long long length) {
  if (length <= short_run_limit) return 1;
  std::size_t size = 2;
  for (unsigned long long rest = static_cast<unsigned long long>(length); rest >= 0x80; rest >>= 7)
    ++size;
  return size;
}

}  // namespace

void record_type(TypeRuns& runs, int coding_type) {
  ++runs.length;
  if (runs.open_length != 0 && coding_type == runs.open_type) {
    ++runs.open_length;
    return;
  }
  if (runs.open_length != 0) store_run(runs.bytes, runs.open_type, runs.open_length);
  runs.open_type = coding_type & 7;
  runs.open_length = 1;
}

int next_type(const TypeRuns& runs, TypeRunsCursor& cursor) {
  if (cursor.left == 0) {
    const std::vector<unsigned char>& bytes = runs.bytes;
    if (cursor.next_byte < bytes.size()) {
      const unsigned char first = bytes[cursor.next_byte++];
      cursor.type = first >> 5;
      cursor.left = first & short_run_limit;
      if (cursor.left == 0) {
        // A long run: its length follows, 7 bits a byte, low bits first.
        for (int shift = 0; cursor.next_byte < bytes.size(); shift += 7) {
          const unsigned char part = bytes[cursor.next_byte++];
          cursor.left |= static_cast<long long>(part & 0x7F) << shift;
          if ((part & 0x80) == 0) break;
        }
      }
    } else if (cursor.next_byte == bytes.size() && runs.open_length != 0) {
      // The open run, read once after the stored ones.
      ++cursor.next_byte;
      cursor.type = runs.open_type;
      cursor.left = runs.open_length;
    } else {
      return 0;
    }
  }
  --cursor.left;
  return cursor.type;
}

std::size_t stored_bytes(const TypeRuns& runs) {
  return runs.bytes.size() + (runs.open_length != 0 ? run_bytes(runs.open_length) : 0);
}
