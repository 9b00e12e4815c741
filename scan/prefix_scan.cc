// Start-code prefix search: AVX-512 or AVX2 where the processor has it, SSE2 on every other
// x86-64, plain bytes elsewhere.
#include "scan/prefix_scan.h"

#include <cstdint>

#include "scan/code_values.h"

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace {

// The wider set that the vector loops keep before testing a value exactly: 0x00 and
// everything from 0xB0 up, that is every value v for which v - 1, wrapping, is at least the last
// slice code. User data (0xB2), the one other value from 0xB0 up that the scan does not stop at,
// is then passed over.
constexpr unsigned char last_slice_value = last_slice_code;

#if defined(__SSE2__) && (defined(__GNUC__) || defined(__clang__))
#define PICTALLY_HAS_AVX2_PATH 1

// Looks for a prefix ending in the 64-byte chunks from p on. Returns the 0x01 of the first one,
// or null with p at the first position where a chunk and the byte after it no longer fit. With
// `filtered`, a prefix counts only when the byte after it is a wanted value. Requires that p - 2
// is still inside the block.
//
// Invariant: every prefix ending before p has been ruled out. Unfiltered, a chunk is first
// filtered for a pair of zero bytes starting in [p - 2, p + 62), which any prefix ending in
// [p, p + 64) needs and which compressed data rarely holds; only then are its 64 positions tested
// exactly. Filtered, that pair filter would stop at every slice code, a few times a kilobyte, and
// the branch would be mispredicted each time: there each position is tested with no branch for
// a prefix whose value may be wanted, so that the loop stops only near a wanted code, a few times
// in a hundred kilobytes, and the value is then tested exactly.
template <bool filtered>
__attribute__((target("avx2"))) const unsigned char* find_one_avx2(const unsigned char*& p,
                                                                   const unsigned char* end) {
#define PICTALLY_LOAD(at) _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at))
  const __m256i zero = _mm256_setzero_si256();
  const __m256i one = _mm256_set1_epi8(1);
  // A value that may be wanted: max(value - 1, last slice code) == value - 1.
  const __m256i last_slice = _mm256_set1_epi8(static_cast<char>(last_slice_value));
#define PICTALLY_MAYBE_WANTED(value)                                          \
  _mm256_cmpeq_epi8(_mm256_max_epu8(_mm256_sub_epi8(value, one), last_slice), \
                    _mm256_sub_epi8(value, one))
  // Positions in the 32 bytes from `at` where 0x01 follows two 0x00 bytes.
#define PICTALLY_PREFIX_ENDS(at)                 \
  _mm256_and_si256(                              \
      _mm256_cmpeq_epi8(PICTALLY_LOAD(at), one), \
      _mm256_cmpeq_epi8(_mm256_or_si256(PICTALLY_LOAD((at)-1), PICTALLY_LOAD((at)-2)), zero))
  const unsigned char* at = p;
  for (; end - at >= 64 + (filtered ? 1 : 0); at += 64) {
    if (filtered) {
      const __m256i low =
          _mm256_and_si256(PICTALLY_PREFIX_ENDS(at), PICTALLY_MAYBE_WANTED(PICTALLY_LOAD(at + 1)));
      const __m256i high = _mm256_and_si256(PICTALLY_PREFIX_ENDS(at + 32),
                                            PICTALLY_MAYBE_WANTED(PICTALLY_LOAD(at + 33)));
      const __m256i either = _mm256_or_si256(low, high);
      if (__builtin_expect(_mm256_testz_si256(either, either), 1)) continue;
      std::uint64_t mask =
          static_cast<std::uint32_t>(_mm256_movemask_epi8(low)) |
          static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(high))) << 32;
      for (; mask != 0; mask &= mask - 1) {
        const unsigned char* hit = at + __builtin_ctzll(mask);
        if (is_scan_code(hit[1])) return hit;
      }
      continue;
    }
    const __m256i pairs_low = _mm256_or_si256(PICTALLY_LOAD(at - 1), PICTALLY_LOAD(at - 2));
    const __m256i pairs_high = _mm256_or_si256(PICTALLY_LOAD(at + 31), PICTALLY_LOAD(at + 30));
    // Most chunks hold no pair of zero bytes at all: pass them over before any exact test.
    const __m256i no_pair = _mm256_min_epu8(pairs_low, pairs_high);
    if (_mm256_movemask_epi8(_mm256_cmpeq_epi8(no_pair, zero)) == 0) continue;
    const __m256i low = _mm256_and_si256(_mm256_cmpeq_epi8(PICTALLY_LOAD(at), one),
                                         _mm256_cmpeq_epi8(pairs_low, zero));
    const __m256i high = _mm256_and_si256(_mm256_cmpeq_epi8(PICTALLY_LOAD(at + 32), one),
                                          _mm256_cmpeq_epi8(pairs_high, zero));
    const std::uint64_t mask =
        static_cast<std::uint32_t>(_mm256_movemask_epi8(low)) |
        static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(high))) << 32;
    if (mask != 0) return at + __builtin_ctzll(mask);
  }
#undef PICTALLY_PREFIX_ENDS
#undef PICTALLY_MAYBE_WANTED
#undef PICTALLY_LOAD
  p = at;
  return nullptr;
}

#if defined(__x86_64__)
#define PICTALLY_HAS_AVX512_PATH 1

// The same search as find_one_avx2 with 64-byte vectors and compares into masks: each chunk of
// 64 positions is tested exactly (or, filtered, for a value that may be wanted) with no branch,
// and left at the first prefix.
template <bool filtered>
__attribute__((target("avx512f,avx512bw"))) const unsigned char* find_one_avx512(
    const unsigned char*& p, const unsigned char* end) {
#define PICTALLY_LOAD(at) _mm512_loadu_si512(static_cast<const void*>(at))
  const __m512i zero = _mm512_setzero_si512();
  const __m512i one = _mm512_set1_epi8(1);
  // A value that may be wanted: value - 1 at least the last slice code.
  const __m512i last_slice = _mm512_set1_epi8(static_cast<char>(last_slice_value));
  const unsigned char* at = p;
  for (; end - at >= 64 + (filtered ? 1 : 0); at += 64) {
    __mmask64 mask =
        _mm512_cmpeq_epi8_mask(_mm512_or_si512(PICTALLY_LOAD(at - 1), PICTALLY_LOAD(at - 2)), zero);
    mask = _mm512_mask_cmpeq_epi8_mask(mask, PICTALLY_LOAD(at), one);
    if (filtered) {
      mask = _mm512_mask_cmpge_epu8_mask(mask, _mm512_sub_epi8(PICTALLY_LOAD(at + 1), one),
                                         last_slice);
    }
    if (__builtin_expect(mask == 0, 1)) continue;
    std::uint64_t bits = _cvtmask64_u64(mask);
    for (; bits != 0; bits &= bits - 1) {
      const unsigned char* hit = at + __builtin_ctzll(bits);
      if (!filtered || is_scan_code(hit[1])) return hit;
    }
  }
#undef PICTALLY_LOAD
  p = at;
  return nullptr;
}

bool cpu_has_avx512() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
}
#endif

bool cpu_has_avx2() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2");
}
#endif

PrefixKernel fastest_kernel() {
#if defined(PICTALLY_HAS_AVX512_PATH)
  if (cpu_has_avx512()) return PrefixKernel::avx512;
#endif
#if defined(PICTALLY_HAS_AVX2_PATH)
  if (cpu_has_avx2()) return PrefixKernel::avx2;
#endif
#if defined(__SSE2__)
  return PrefixKernel::sse2;
#else
  return PrefixKernel::bytes;
#endif
}

#if defined(PICTALLY_BYTEWISE)
// The yardstick of the benchmark searches one byte at a time, as the prefix is defined.
PrefixKernel kernel = PrefixKernel::bytes;
#else
PrefixKernel kernel = fastest_kernel();
#endif

template <bool filtered>
const unsigned char* find(const unsigned char* from, const unsigned char* end, int& zeros) {
  // With no zeros carried, no prefix can end at the first two positions; else they may complete
  // a prefix begun before `from`: the zero run is followed there.
  const unsigned char* p = from + 2;
  if (zeros != 0 || end - from < 2) {
    if (const unsigned char* found = search_head<filtered>(from, end, zeros, p)) return found;
    if (p == end) return nullptr;
  }

  // From here on p - 2 >= from, so a prefix ends at p exactly when p[0] is 0x01 and p[-1] and
  // p[-2] are 0x00: each position is decided by bytes inside the block alone. A prefix passed
  // over by the filter changes nothing after it: its value byte is not 0x00, so no zero run
  // that a later prefix needs can hold it. The vector loops test 64 or 16 positions at once through
  // loads shifted back by one and two bytes (and on by one for the filter), and stop at the first
  // chunk that holds a prefix, whose lowest set bit is the earliest one.
#if defined(PICTALLY_HAS_AVX512_PATH)
  if (kernel == PrefixKernel::avx512) {
    if (const unsigned char* found = find_one_avx512<filtered>(p, end)) return found + 1;
  }
#endif
#if defined(PICTALLY_HAS_AVX2_PATH)
  if (kernel == PrefixKernel::avx2) {
    if (const unsigned char* found = find_one_avx2<filtered>(p, end)) return found + 1;
  }
#endif
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  const __m128i one = _mm_set1_epi8(1);
  const __m128i last_slice = _mm_set1_epi8(static_cast<char>(last_slice_value));
  for (; kernel != PrefixKernel::bytes && end - p >= 16 + (filtered ? 1 : 0); p += 16) {
    const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i back1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p - 1));
    const __m128i back2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p - 2));
    __m128i hit =
        _mm_and_si128(_mm_cmpeq_epi8(here, one), _mm_cmpeq_epi8(_mm_or_si128(back1, back2), zero));
    if (filtered) {
      // A value that may be wanted, then tested exactly, as in the wider loops.
      const __m128i less_one =
          _mm_sub_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 1)), one);
      hit = _mm_and_si128(hit, _mm_cmpeq_epi8(_mm_max_epu8(less_one, last_slice), less_one));
    }
    for (unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(hit)); mask != 0;
         mask &= mask - 1) {
      const unsigned char* found = p + __builtin_ctz(mask);
      if (!filtered || is_scan_code(found[1])) return found + 1;
    }
  }
#endif
  for (; p != end; ++p) {
    if (p[0] == 0x01 && p[-1] == 0x00 && p[-2] == 0x00 &&
        (!filtered || wanted_value_after(p, end))) {
      return p + 1;
    }
  }
  zeros = end[-1] != 0x00 ? 0 : end[-2] != 0x00 ? 1 : 2;
  return nullptr;
}

}  // namespace

bool prefix_kernel_available(PrefixKernel candidate) {
  return static_cast<int>(candidate) <= static_cast<int>(fastest_kernel());
}

void select_prefix_kernel(PrefixKernel chosen) {
  kernel = chosen;
}

const unsigned char* find_prefix(const unsigned char* from, const unsigned char* end, int& zeros) {
  return find<false>(from, end, zeros);
}

const unsigned char* find_scan_prefix(const unsigned char* from, const unsigned char* end,
                                      int& zeros) {
  return find<true>(from, end, zeros);
}
