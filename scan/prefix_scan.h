// The bulk search for the start-code prefix 00 00 01 within one block of bytes.
#pragma once

#include "scan/code_values.h"

// Returns a pointer just after the 0x01 of the first prefix (two or more 0x00 bytes, then 0x01)
// that ends in [from, end), or null when none does. `zeros` holds the number of 0x00 bytes that
// stand just before `from` (saturated at 2); when no prefix is found it is set to the count at
// `end`, so a prefix split between two blocks is found with no special case.
const unsigned char* find_prefix(const unsigned char* from, const unsigned char* end, int& zeros);

// Like find_prefix, but passes over every prefix whose value byte, inside the block, is not one
// the scan stops at (is_scan_code): slices and user data. A prefix at the very end of the block
// is returned whatever follows it, so the caller still checks the value it reads.
const unsigned char* find_scan_prefix(const unsigned char* from, const unsigned char* end,
                                      int& zeros);

// True when the prefix whose 0x01 is at p is to be reported by a search that passes over all but
// the codes the scan acts on: its value byte is one of those, or lies past the block.
inline bool wanted_value_after(const unsigned char* p, const unsigned char* end) {
  return p + 1 == end || is_scan_code(p[1]);
}

// The first two bytes of a search from `from` for a prefix that ends in [from, end), looked at
// one by one where zeros are carried into them (or fewer than two bytes are left), since a
// prefix begun before `from` may end there; with `filtered`, as find_scan_prefix looks. Returns
// a pointer just after the 0x01 of a prefix that ends there, else null, with `p` where the
// search goes on (`end` once nothing is left, `zeros` then the count there).
template <bool filtered>
const unsigned char* search_head(const unsigned char* from, const unsigned char* end, int& zeros,
                                 const unsigned char*& p) {
  for (p = from; p != end && p != from + 2; ++p) {
    if (*p == 0x00) {
      zeros = zeros < 2 ? zeros + 1 : 2;
    } else if (*p == 0x01 && zeros >= 2 && (!filtered || wanted_value_after(p, end))) {
      return p + 1;
    } else {
      zeros = 0;
    }
  }
  return nullptr;
}

// The ways of searching a block, slowest first. Each gives the same result.
enum class PrefixKernel { bytes, sse2, avx2, avx512 };

// True when this build and processor can use the kernel.
bool prefix_kernel_available(PrefixKernel kernel);

// Makes find_prefix use the kernel, which must be available. At start it uses the fastest.
void select_prefix_kernel(PrefixKernel kernel);
