// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 the statistika authors

#include "contenders.hpp"

#ifdef STATISTIKA_HAVE_AVX2
#include <immintrin.h>

namespace wide {

namespace {

// Computes the five statistics with AVX2 intrinsics, compiled in only where STATISTIKA_HAVE_AVX2
// is defined. Apart from prumer, which divides soucet's result, each public function gives run an
// operation and a starting value; run keeps 32 running values through step, then brings them and
// the leftover elements down to one through fold. The starting value seeds all 32 lanes, so it
// must be one that can be folded in repeatedly without changing the result.
enum class Op { smaller, larger, add, multiply };

template <Op op> __attribute__((target("avx2"))) inline __m256i step(__m256i a, __m256i b)
{
    if constexpr (op == Op::smaller) {
        return _mm256_min_epi32(a, b);
    } else if constexpr (op == Op::larger) {
        return _mm256_max_epi32(a, b);
    } else if constexpr (op == Op::add) {
        return _mm256_add_epi32(a, b);
    } else {
        // Keeps the low 32 bits of each product, which are the same for signed and unsigned
        // factors, so it agrees with fold.
        return _mm256_mullo_epi32(a, b);
    }
}

// Values are unsigned so that sums and products wrap without signed overflow. Ordering needs the
// casts back: -1 is 0xFFFFFFFF and would otherwise count as larger than 1.
template <Op op> inline unsigned fold(unsigned a, unsigned b)
{
    if constexpr (op == Op::smaller) {
        return static_cast<int>(b) < static_cast<int>(a) ? b : a;
    } else if constexpr (op == Op::larger) {
        return static_cast<int>(b) > static_cast<int>(a) ? b : a;
    } else if constexpr (op == Op::add) {
        return a + b;
    } else {
        return a * b;
    }
}

// Four accumulators over unaligned loads, 32 elements a step, then the
// rest one at a time: the loop a user who writes AVX2 by hand writes.
// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): the count, then where the vectors stop
template <Op op> __attribute__((target("avx2"))) int run(const int* pole, int pocet, int start)
{
    __m256i a0 = _mm256_set1_epi32(start);
    __m256i a1 = a0;
    __m256i a2 = a0;
    __m256i a3 = a0;
    int i = 0;
    // NOLINTBEGIN(*-reinterpret-cast): the intrinsics take vector pointers
    for (; i + 32 <= pocet; i += 32) {
        a0 = step<op>(a0, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pole + i)));
        a1 = step<op>(a1, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pole + i + 8)));
        a2 = step<op>(a2, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pole + i + 16)));
        a3 = step<op>(a3, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pole + i + 24)));
    }
    // The aligned store below requires this 32-byte alignment.
    alignas(32) unsigned lanes[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(lanes),
                       step<op>(step<op>(a0, a1), step<op>(a2, a3)));
    // NOLINTEND(*-reinterpret-cast)
    unsigned r = lanes[0];
    for (int k = 1; k < 8; k++) {
        r = fold<op>(r, lanes[k]);
    }
    // For a pocet of 70 the vectors cover 64 elements and this loop the last 6; below 32 it
    // handles them all.
    for (; i < pocet; i++) {
        r = fold<op>(r, static_cast<unsigned>(pole[i]));
    }
    return static_cast<int>(r);
}

} // namespace

int minimum(const int* pole, int pocet)
{
    // Reads pole[0] before looking at pocet, so one element must exist; a pocet of 0 returns it.
    return run<Op::smaller>(pole, pocet, pole[0]);
}

int maximum(const int* pole, int pocet)
{
    return run<Op::larger>(pole, pocet, pole[0]);
}

int soucet(const int* pole, int pocet)
{
    return run<Op::add>(pole, pocet, 0);
}

double prumer(const int* pole, int pocet)
{
    // The sum has wrapped before the division: two elements of INT_MAX sum to -2 and give -1.0. A
    // pocet of 0 gives NaN.
    return static_cast<double>(soucet(pole, pocet)) / pocet;
}

int soucin(const int* pole, int pocet)
{
    // Starts at 1 because the 32 lanes are multiplied together at the end.
    return run<Op::multiply>(pole, pocet, 1);
}

} // namespace wide

#endif
