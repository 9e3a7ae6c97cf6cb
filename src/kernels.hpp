// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 the statistika authors

// The statistics by length, written once and compiled into each target
// with its own instructions and its own lanes to a vector (L below)
// through foreach_target.hpp. Each kernel is named for the range it
// serves, shortest first:
//
//  1. len1to3: the first, the middle and the last element.
//  2. len4to7: the first four and the last three, in two chains.
//     Rows 1 and 2, and row 3 of the portable code (8 to 16 elements), the
//     five functions compute inline before any dispatch; on SSE2 a product
//     of 4 to 16 keeps its even and odd lanes apart (product4to7, and
//     product8to16 where the whole build has no AVX2).
//  3. vectors1to2: a vector from the front and the vector that ends at
//     the end.
//  4. vectors2to4: two vectors from the front, two that end at the end.
//  5. vectors4to5: four vectors from the front, the last vector; for a
//     sum or a product only, as min and max take row 6 from 4 L on.
//  6. vectors5to8: four vectors from the front, four that end at the
//     end, the last of which a sum or a product takes with no mask.
//  7. chained: past eight vectors of eight lanes, up to 256 elements
//     (ladder::longestChained): four chains of vectors, four a step while
//     more than four are left, then the four that end at the end, or the
//     two where no more than two are left. The steps unrolled where the
//     target has VEX.
//  8. longLoop: the elements before the first aligned one from one
//     vector, then eight vectors a step over aligned loads, then two a
//     step and the two that end at the end. Out of line. Where a vector is
//     a cache line wide, it takes every array not aligned to a line past
//     row 6.
//
// A target's entry is rows 4 to 8, one test each in length order
// (statistika::ladder holds the bounds). Rows 3 to 6 go in vectors of
// eight lanes (rowLanes) in every target; where the target's own are
// wider, rows 5 and 6 follow again in those, and 7 and 8 in every target
// are in its own.
// Rows 3 to 7 are one shape, frontAndBack. A vector that ends at the end
// overlaps elements already counted: min and max may meet them twice; for
// a sum or a product they become the identity under a mask.
//
// Vectors are written in the compiler's vector types, which each target
// lowers to its own registers, and go by reference only: a wide vector
// passed or returned by value would be passed differently by each target.

#include "masks.hpp"
#include "targets.hpp"

#include <cassert>
#include <cstddef>
#include <cstdint>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "operations.hpp"

// Once per target: the guard flips with the target's toggle.
#if defined(STATISTIKA_KERNELS_HPP) == defined(STATISTIKA_TARGET_TOGGLE)
#ifdef STATISTIKA_KERNELS_HPP
#undef STATISTIKA_KERNELS_HPP
#else
#define STATISTIKA_KERNELS_HPP
#endif

// NOLINTNEXTLINE(cert-dcl59-cpp): each file that reads it holds a copy of its own
namespace {
namespace STATISTIKA_NAMESPACE {

using statistika::masks::countedMasks;
using statistika::masks::shortMasks;
static_assert(lanes <= statistika::masks::lanes);

// Whether op may meet an element twice and still be right, as min and max
// may: they need no mask over elements already counted.
template <Op op> constexpr bool idempotent = op == Op::smaller || op == Op::larger;

// x = V's lanes from p on, at any alignment: one load, which the compiler
// may fold into the operation that uses it. A copy through memcpy would
// make the compiler keep an array of vectors in memory.
template <typename V, typename E> STATISTIKA_TARGET STATISTIKA_INLINE void load(V& x, const E* p)
{
    // NOLINTNEXTLINE(modernize-use-using): GCC drops the attributes from an alias
    typedef V Unaligned __attribute__((aligned(alignof(E)), may_alias));
    // NOLINTNEXTLINE(*-reinterpret-cast): the vector reads the elements in place
    x = *reinterpret_cast<const Unaligned*>(p);
}

// The k-th vector of L lanes from p on.
template <int L = lanes, typename E>
STATISTIKA_TARGET STATISTIKA_INLINE const E* nth(const E* p, int k)
{
    return p + static_cast<std::ptrdiff_t>(k) * L;
}

// The mask of the vector of L lanes from element start on, whose lanes
// before element counted were counted already.
template <int L = lanes>
STATISTIKA_TARGET STATISTIKA_INLINE const unsigned* heldMask(int start, int counted)
{
    const int at = statistika::masks::countedAt(start, counted);
    assert(at >= 0 && at + L <= static_cast<int>(sizeof countedMasks.at / sizeof(unsigned)));
    return countedMasks.at + at;
}

// No vector is ever filled from a variable: where a target has no
// registers as wide as a vector (SSE2 for eight lanes), the compiler fills
// it through memory with one store a lane, and the load that follows
// stalls until they are all done. Vectors start from loads and constants.

// a = a op the lanes from p on.
template <Op op, typename V> STATISTIKA_TARGET STATISTIKA_INLINE void foldIn(V& a, const int* p)
{
    V x;
    load(x, p);
    fold<op>(a, x);
}

// A compiler barrier: vectors whose values the compiler may no longer
// regroup with what follows. clang rewrites a tree of adds or multiplies
// into one chain, so that combining eight vectors takes eight operations
// one after another rather than three levels. Only where a vector is one
// register, which the constraint names.
template <typename V> STATISTIKA_TARGET STATISTIKA_INLINE void compilerBarrier(V& v)
{
#if STATISTIKA_TARGET_VEX
    asm("" : "+x"(v));
#else
    (void)v;
#endif
}

template <typename V, typename... More>
STATISTIKA_TARGET STATISTIKA_INLINE void compilerBarrier(V& v, More&... more)
{
    compilerBarrier(v);
    compilerBarrier(more...);
}

// The horizontal reduction: the lanes of v folded into one, halving the
// vector each time.
template <Op op, typename T, typename V>
STATISTIKA_TARGET STATISTIKA_INLINE T horizontalReduction(const V& v)
{
    constexpr auto n = sizeof v / sizeof(T);
    if constexpr (n == 16) {
        auto low = __builtin_shufflevector(v, v, 0, 1, 2, 3, 4, 5, 6, 7);
        const auto high = __builtin_shufflevector(v, v, 8, 9, 10, 11, 12, 13, 14, 15);
        fold<op>(low, high);
        return horizontalReduction<op, T>(low);
    } else if constexpr (n == 8) {
        auto low = __builtin_shufflevector(v, v, 0, 1, 2, 3);
        const auto high = __builtin_shufflevector(v, v, 4, 5, 6, 7);
        fold<op>(low, high);
        return horizontalReduction<op, T>(low);
    } else if constexpr (n == 4) {
        auto low = __builtin_shufflevector(v, v, 0, 1);
        const auto high = __builtin_shufflevector(v, v, 2, 3);
        fold<op>(low, high);
        return horizontalReduction<op, T>(low);
    } else {
        static_assert(n == 2);
        T r = v[0];
        fold<op>(r, static_cast<T>(v[1]));
        return r;
    }
}

// x = the vector from p on, with the identity in the lanes under the mask
// at held, which were counted already; for min and max, which may meet
// them twice, no mask.
template <Op op, typename T, typename V>
STATISTIKA_TARGET STATISTIKA_INLINE void loadUncounted(V& x, const int* p, const unsigned* held)
{
    load(x, p);
    if constexpr (op == Op::add || op == Op::multiply) {
        V mask;
        load(mask, held);
        x &= ~mask;
        if constexpr (op == Op::multiply) {
            // 1 under the mask, whose lanes are -1: no constant to load.
            x -= mask;
        }
    }
}

// a = a op the vector from p on, whose lanes under the mask at held were
// counted already.
template <Op op, typename T, typename V>
STATISTIKA_TARGET STATISTIKA_INLINE void foldUncounted(V& a, const int* p, const unsigned* held)
{
    V x;
    loadUncounted<op, T>(x, p, held);
    fold<op>(a, x);
}

// As foldUncounted where `masked`, else with no mask.
template <Op op, typename T, bool masked, typename V>
STATISTIKA_TARGET STATISTIKA_INLINE void foldMaybeUncounted(V& a, const int* p,
                                                            const unsigned* held)
{
    if constexpr (masked) {
        foldUncounted<op, T>(a, p, held);
    } else {
        foldIn<op>(a, p);
    }
}

// The chained loop's step, while more than four vectors are left.
template <Op op, typename V, int L>
// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): the four chains, each its own vectors
STATISTIKA_TARGET STATISTIKA_INLINE void chainStep(V& a, V& b, V& c, V& d, const int* p)
{
    foldIn<op>(a, p);
    foldIn<op>(b, nth<L>(p, 1));
    foldIn<op>(c, nth<L>(p, 2));
    foldIn<op>(d, nth<L>(p, 3));
}

// The steps from the k-th on, unrolled: those that every length from
// above `shorter` to `longest` takes with no test, each of the rest
// behind its own.
template <Op op, int L, int shorter, int longest, int k = 0, typename V>
// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): as chainStep's
STATISTIKA_TARGET STATISTIKA_INLINE void unrolledChainSteps(V& a, V& b, V& c, V& d, const int* pole,
                                                            int pocet, int& counted)
{
    constexpr int step = 4 * L;
    // Where a length needs its k-th step: past four vectors from the front,
    // k steps and four vectors to the end.
    constexpr auto needs = [](int length) { return length > (k + 2) * step; };
    if constexpr (needs(longest)) {
        if (needs(shorter + 1) || pocet - counted > step) {
            chainStep<op, V, L>(a, b, c, d, pole + counted);
            counted += step;
            unrolledChainSteps<op, L, shorter, longest, k + 1>(a, b, c, d, pole, pocet, counted);
        }
    }
}

// Rows 3 to 7: `front` vectors of L lanes from the front, with `loop` as many more a
// step while more than `back` vectors are left, then the `back` vectors
// that end at the end (after the loop, only the last two where no more
// than two vectors are left), each folded into a vector of its own.
// Nothing to set up, and no branch but the loop's and its tail's. The
// loop is for lengths from above `shorter` to `longest`.
template <Op op, typename T, int front, int back, bool loop, int L = lanes, int shorter = 0,
          int longest = 0>
STATISTIKA_TARGET STATISTIKA_INLINE T frontAndBack(const int* pole, int pocet)
{
    static_assert(front == 1 || front == 2 || front == 4);
    static_assert(back == 1 || back == front);
    static_assert(!loop || back == front);
    Vector<T, L> a;
    [[maybe_unused]] Vector<T, L> b;
    [[maybe_unused]] Vector<T, L> c;
    [[maybe_unused]] Vector<T, L> d;
    load(a, pole);
    if constexpr (front >= 2) {
        load(b, nth<L>(pole, 1));
    }
    if constexpr (front == 4) {
        load(c, nth<L>(pole, 2));
        load(d, nth<L>(pole, 3));
    }
    int counted = front * L;
    if constexpr (loop) {
        static_assert(shorter < longest);
#if STATISTIKA_TARGET_VEX
        unrolledChainSteps<op, L, shorter, longest>(a, b, c, d, pole, pocet, counted);
#else
        // A loop where a vector is two registers (SSE2), whose copies
        // would double the portable code; clang would unroll it in pairs,
        // with a branch for an odd step.
#ifdef STATISTIKA_HAVE_LOOP_UNROLL_PRAGMA
#pragma clang loop unroll(disable)
#else
#pragma GCC unroll 1
#endif
        for (; pocet - counted > back * L; counted += front * L) {
            chainStep<op, Vector<T, L>, L>(a, b, c, d, pole + counted);
        }
#endif
    }
    // The tail starts back vectors before the end: one address from the
    // end's, which the loads share.
    const int* tail = nth<L>(pole + pocet, -back);
    const unsigned* held = heldMask<L>(pocet - back * L, counted);
    if constexpr (back == 1) {
        Vector<T, L>& last = front == 4 ? d : front == 2 ? b : a;
        foldUncounted<op, T>(last, tail, held);
    } else {
        // After the loop, where no more than two vectors are left, the
        // last two take them all: for min and max too, whose two more
        // loads, where the array is not aligned, cost more than the
        // branch.
        if (!loop || pocet - counted > 2 * L) {
            foldUncounted<op, T>(a, tail, held);
            foldUncounted<op, T>(b, nth<L>(tail, 1), nth<L>(held, 1));
        }
        if constexpr (back == 4) {
            foldUncounted<op, T>(c, nth<L>(tail, 2), nth<L>(held, 2));
            // Without the loop this is row 6, which a sum or a product
            // takes only past five vectors: the last vector starts past
            // the four from the front, holds nothing counted, needs no
            // mask.
            assert(loop || idempotent<op> || pocet > 5 * L);
            foldMaybeUncounted<op, T, loop>(d, nth<L>(tail, 3), nth<L>(held, 3));
        }
    }
    if constexpr (front == 4) {
        fold<op>(a, b);
        fold<op>(c, d);
        fold<op>(a, c);
    } else if constexpr (front == 2) {
        fold<op>(a, b);
    }
    return horizontalReduction<op, T>(a);
}

// Element v of a sum or a product, k-th of a run of n elements: v if it
// is in the run, else the identity.
template <Op op, typename T>
STATISTIKA_TARGET STATISTIKA_INLINE T ifReached(T v, std::size_t n, int k)
{
    // n last, so that the constant part goes into the address.
    const unsigned mask = (shortMasks.reached + (statistika::masks::lanes - k))[n];
    if constexpr (op == Op::add) {
        return v & mask;
    } else {
        // 1 outside the run, v inside, and no second table to read it from.
        return ((v - 1U) & mask) + 1U;
    }
}

// Row 1. The first, the middle and the last, which may be one element met
// more than once: min and max may meet it twice, while a sum or a product
// takes the last only from two elements on, the middle only from three.
// start is the identity, or for min and max the first element.
template <Op op, typename T>
STATISTIKA_TARGET STATISTIKA_INLINE T len1to3(const int* pole, int pocet, T start)
{
    assert(pocet >= 1 && pocet <= 3);
    if constexpr (op == Op::add) {
        // GCC would load the first element once for rows 1 and 2, above
        // the test between them, which lengthens this path: pole through
        // an empty asm is another pointer, whose loads it cannot share.
        asm("" : "+r"(pole));
    }
    // Unsigned indices, which need no sign extension.
    const auto n = static_cast<unsigned>(pocet);
    const auto middle = static_cast<T>(pole[n / 2]);
    const auto last = static_cast<T>(pole[n - 1]);
    T r = start;
    if constexpr (idempotent<op>) {
        fold<op>(r, middle);
        fold<op>(r, last);
    } else {
        fold<op>(r, static_cast<T>(pole[0]));
        const std::size_t size = n;
        T rest = ifReached<op>(last, size, 2);
        fold<op>(rest, ifReached<op>(middle, size, 3));
        fold<op>(r, rest);
    }
    return r;
}

#ifdef __SSE2__
// SSE2 multiplies only the even lanes, into 64 bits, and the rest of a
// 32-bit multiply of all four lanes is shuffling. A short product keeps
// its even and its odd lanes apart instead, each product in the low half
// of a 64-bit lane, and multiplies the two only at the end: a third of the
// instructions, where g++ would chain six scalar multiplies into one.
STATISTIKA_TARGET STATISTIKA_INLINE __m128i loadQuarter(const void* p)
{
    return _mm_loadu_si128(static_cast<const __m128i*>(p));
}

STATISTIKA_TARGET STATISTIKA_INLINE __m128i oddLanes(__m128i v)
{
    return _mm_srli_epi64(v, 32);
}

// The four lanes from p on, those under the mask at held made 1.
STATISTIKA_TARGET STATISTIKA_INLINE __m128i uncountedQuarter(const int* p, const unsigned* held)
{
    const __m128i mask = loadQuarter(held);
    return _mm_sub_epi32(_mm_andnot_si128(mask, loadQuarter(p)), mask);
}

STATISTIKA_TARGET STATISTIKA_INLINE unsigned finishProduct(__m128i even)
{
    even = _mm_mul_epu32(even, _mm_shuffle_epi32(even, 0x4e));
    return static_cast<unsigned>(_mm_cvtsi128_si32(even));
}

// Row 2 for a product: the first four, and the last four with those the
// first hold made 1.
STATISTIKA_TARGET STATISTIKA_INLINE unsigned product4to7(const int* pole, int pocet)
{
    const __m128i x = loadQuarter(pole);
    const __m128i y = uncountedQuarter(pole + pocet - 4, heldMask(pocet - 4, 4));
    return finishProduct(
        _mm_mul_epu32(_mm_mul_epu32(x, y), _mm_mul_epu32(oddLanes(x), oddLanes(y))));
}

// Row 3 for a product of eight lanes, in quarters of vectors.
STATISTIKA_TARGET STATISTIKA_INLINE unsigned product8to16(const int* pole, int pocet)
{
    const int* tail = pole + pocet - 8;
    const unsigned* held = heldMask(pocet - 8, 8);
    const __m128i x0 = loadQuarter(pole);
    const __m128i x1 = loadQuarter(pole + 4);
    const __m128i y0 = uncountedQuarter(tail, held);
    const __m128i y1 = uncountedQuarter(tail + 4, held + 4);
    const __m128i even = _mm_mul_epu32(_mm_mul_epu32(x0, x1), _mm_mul_epu32(y0, y1));
    const __m128i odd = _mm_mul_epu32(_mm_mul_epu32(oddLanes(x0), oddLanes(x1)),
                                      _mm_mul_epu32(oddLanes(y0), oddLanes(y1)));
    return finishProduct(_mm_mul_epu32(even, odd));
}
#endif

// Row 2: the first four in two chains, then the last three, which min and
// max may meet twice and a sum or a product takes only past the first
// four.
template <Op op, typename T>
STATISTIKA_TARGET STATISTIKA_INLINE T len4to7(const int* pole, int pocet)
{
    assert(pocet >= 4 && pocet <= 7);
#ifdef __SSE2__
    if constexpr (op == Op::multiply) {
        return product4to7(pole, pocet);
    }
#endif
    const auto element = [&](int i) { return static_cast<T>(pole[i]); };
    const T x = element(pocet - 3);
    const T y = element(pocet - 2);
    const T z = element(pocet - 1);
    T a = element(0);
    T b = element(1);
    fold<op>(a, element(2));
    fold<op>(b, element(3));
    if constexpr (idempotent<op>) {
        fold<op>(a, x);
        fold<op>(b, y);
        fold<op>(a, z);
    } else {
        const std::size_t n = static_cast<unsigned>(pocet);
        fold<op>(a, ifReached<op>(x, n, 7));
        fold<op>(b, ifReached<op>(y, n, 6));
        fold<op>(a, ifReached<op>(z, n, 5));
    }
    fold<op>(a, b);
    return a;
}

// Row 3.
template <Op op, typename T, int L = lanes>
STATISTIKA_TARGET STATISTIKA_INLINE T vectors1to2(const int* pole, int pocet)
{
    assert(pocet >= L && pocet <= statistika::ladder::vectors1to2 * L);
    // With AVX2 a vector of eight is one register, and multiplies all its
    // lanes at once: the split into even and odd lanes would only cost more.
#if defined(__SSE2__) && !defined(__AVX2__)
    if constexpr (op == Op::multiply && L == 8) {
        return product8to16(pole, pocet);
    }
#endif
    return frontAndBack<op, T, 1, 1, false, L>(pole, pocet);
}

// Row 4.
template <Op op, typename T, int L = lanes>
STATISTIKA_TARGET STATISTIKA_INLINE T vectors2to4(const int* pole, int pocet)
{
    assert(pocet > 2 * L && pocet <= statistika::ladder::vectors2to4 * L);
    return frontAndBack<op, T, 2, 2, false, L>(pole, pocet);
}

// Row 5: half the loads of four from each end.
template <Op op, typename T, int L = lanes>
STATISTIKA_TARGET STATISTIKA_INLINE T vectors4to5(const int* pole, int pocet)
{
    assert(pocet > 4 * L && pocet <= statistika::ladder::vectors4to5 * L);
    return frontAndBack<op, T, 4, 1, false, L>(pole, pocet);
}

// Row 6, and for min and max row 5 too.
template <Op op, typename T, int L = lanes>
STATISTIKA_TARGET STATISTIKA_INLINE T vectors5to8(const int* pole, int pocet)
{
    assert(pocet > (idempotent<op> ? 4 : 5) * L && pocet <= statistika::ladder::vectors5to8 * L);
    return frontAndBack<op, T, 4, 4, false, L>(pole, pocet);
}

// Rows 3 to 6 in vectors of eight lanes at most: at these lengths a wider
// vector's longer reduction costs more than its fewer loads save, and
// each of its unaligned loads straddles two cache lines.
constexpr int rowLanes = lanes < 8 ? lanes : 8;

// Row 7. Up to longestChained elements the long loop's setup (a head to
// an aligned address, eight vectors, their combining) costs more than its
// aligned loads and eight chains save, unless every unaligned load
// straddles two cache lines.
constexpr int longestChained = statistika::ladder::longestChained;
static_assert(longestChained % (4 * lanes) == 0 && longestChained >= 2 * block);

template <Op op, typename T>
STATISTIKA_TARGET STATISTIKA_INLINE T chained(const int* pole, int pocet)
{
    assert(pocet > statistika::ladder::vectors5to8 * rowLanes && pocet <= longestChained);
    static_assert(statistika::ladder::vectors5to8 * rowLanes >= 4 * lanes);
    return frontAndBack<op, T, 4, 4, true, lanes, statistika::ladder::vectors5to8 * rowLanes,
                        longestChained>(pole, pocet);
}

// Row 8: eight chains of vectors. The elements before the first aligned
// one come from one unaligned vector, which starts the eighth chain, and
// aligned loads start the other seven, so that even the shortest run
// holds them; those past the elements before come under a mask, so that
// no alignment costs a loop of its own.
static_assert(block == statistika::ladder::longLoopBlock * lanes);
// The shortest run that holds them: at most lanes - 1 elements before the
// first aligned one, and seven aligned vectors.
constexpr int shortestLongLoop = (lanes - 1) + (block - lanes);
static_assert(shortestLongLoop <= longestChained);
constexpr std::size_t cacheLine = 64;

template <Op op, typename T>
STATISTIKA_TARGET STATISTIKA_INLINE T longLoop(const int* pole, int pocet)
{
    assert(pocet >= shortestLongLoop);
    using V = Vector<T>;

    // Up to the first vector boundary from pole on, so that no load below
    // straddles two cache lines: none to lanes - 1 elements, which the
    // unaligned vector from pole on counts.
    // NOLINTNEXTLINE(*-reinterpret-cast): only the address's low bits are wanted
    const auto toBoundary = (0U - reinterpret_cast<std::uintptr_t>(pole)) % sizeof(V);
    const auto head = static_cast<int>(toBoundary / sizeof(int));
    int i = head;

    // Eight named vectors rather than an array of them, which GCC keeps
    // in memory and fills as one block copy, in halves.
    static_assert(vectors == 8);
    V a0;
    V a1;
    V a2;
    V a3;
    V a4;
    V a5;
    V a6;
    V a7;
    const int* p = pole + i;
    load(a0, nth(p, 0));
    load(a1, nth(p, 1));
    load(a2, nth(p, 2));
    load(a3, nth(p, 3));
    load(a4, nth(p, 4));
    load(a5, nth(p, 5));
    load(a6, nth(p, 6));
    // The head: lanes from `head` on are the aligned loads' to count.
    loadUncounted<op, T>(a7, pole, shortMasks.reached + (statistika::masks::lanes - head));
    for (i += block - lanes; pocet - i >= block; i += block) {
        p = pole + i;
        foldIn<op>(a0, nth(p, 0));
        foldIn<op>(a1, nth(p, 1));
        foldIn<op>(a2, nth(p, 2));
        foldIn<op>(a3, nth(p, 3));
        foldIn<op>(a4, nth(p, 4));
        foldIn<op>(a5, nth(p, 5));
        foldIn<op>(a6, nth(p, 6));
        foldIn<op>(a7, nth(p, 7));
    }
    // Under a block is left: two vectors a step, in two chains, while more
    // than two are left, then the two that end at the end.
    for (; pocet - i > 2 * lanes; i += 2 * lanes) {
        foldIn<op>(a0, pole + i);
        foldIn<op>(a1, nth(pole + i, 1));
    }
    const int* tail = nth(pole + pocet, -2);
    const unsigned* held = heldMask(pocet - 2 * lanes, i);
    foldUncounted<op, T>(a4, tail, held);
    foldUncounted<op, T>(a5, nth(tail, 1), nth(held, 1));

    // Vectors pairwise, then the lanes of the last one.
    compilerBarrier(a0, a1, a2, a3, a4, a5, a6, a7);
    fold<op>(a0, a4);
    fold<op>(a1, a5);
    fold<op>(a2, a6);
    fold<op>(a3, a7);
    compilerBarrier(a0, a1, a2, a3);
    fold<op>(a0, a2);
    fold<op>(a1, a3);
    compilerBarrier(a0, a1);
    fold<op>(a0, a1);
    return horizontalReduction<op, T>(a0);
}

// What a statistic makes of its kernel's result: for most the int that
// the result's bits spell (sums and products run on unsigned, whose
// arithmetic wraps in 32 bits by definition, and the conversion back reads
// those bits as two's complement), for the mean that divided by the
// count.
template <typename T> STATISTIKA_TARGET STATISTIKA_INLINE int toInt(T r, int /*pocet*/)
{
    return static_cast<int>(r);
}

// x as a double, never waiting for what the caller left in the register:
// cvtsi2sd writes only the low half of its destination and keeps the
// rest, so that it waits for whatever last wrote that register (a
// caller's division, say). g++ zeroes the register first; clang 14 does
// not where the register comes in from the caller, so the zeroing is
// written out here, in the target's own encoding.
STATISTIKA_TARGET STATISTIKA_INLINE double toDouble(int x)
{
#if defined(__SSE2__) && (defined(__x86_64__) || defined(__i386__))
    double r = 0.0;
#if STATISTIKA_TARGET_VEX
    asm("vxorps %0, %0, %0\n\tvcvtsi2sd %1, %0, %0" : "=x"(r) : "r"(x));
#else
    asm("xorps %0, %0\n\tcvtsi2sd %1, %0" : "=x"(r) : "r"(x));
#endif
    return r;
#else
    return static_cast<double>(x);
#endif
}

// Under four elements, where the compiler sees that it is, the count is
// read rather than converted: in the shortest path alone, so that its
// load goes into the division and that path stays short. A target's
// entry, which serves longer runs only, converts it.
template <bool mayBeShort>
// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): as every finisher, result then count
STATISTIKA_TARGET STATISTIKA_INLINE double toMean(unsigned sum, int pocet)
{
    constexpr auto counts = sizeof shortMasks.counts / sizeof shortMasks.counts[0];
    const double count = mayBeShort && static_cast<unsigned>(pocet) < counts
                             ? shortMasks.counts[pocet]
                             : toDouble(pocet);
    return toDouble(static_cast<int>(sum)) / count;
}

// Out of line, so that the entry keeps nothing across a call and needs no
// frame on its way to the rows before it.
template <Op op, typename T, auto finish>
STATISTIKA_TARGET __attribute__((noinline)) auto finishedLongLoop(const int* pole, int pocet)
{
    return finish(longLoop<op, T>(pole, pocet), pocet);
}

// Where each row returns on its own (the build says so), the rows past
// those in eight lanes go out of line, so that a longer run passes their
// tests without a jump taken: the hint says where the code goes, not how
// often a length comes. Elsewhere each keeps the layout it had.
#ifndef STATISTIKA_OUT_OF_LINE
#ifdef STATISTIKA_ROWS_RETURN_APART
#define STATISTIKA_OUT_OF_LINE [[unlikely]]
#define STATISTIKA_OUT_OF_LINE_ELSE_LIKELY [[unlikely]]
#else
#define STATISTIKA_OUT_OF_LINE
#define STATISTIKA_OUT_OF_LINE_ELSE_LIKELY [[likely]]
#endif
#endif

// A target's entry: rows 4 to 8, one test each in length order, all
// inline but the long loop. It starts on a cache line, so that where the
// linker puts it does not move what it costs.
template <Op op, typename T, auto finish>
STATISTIKA_TARGET __attribute__((aligned(64))) auto entry(const int* pole, int pocet)
{
    namespace ladder = statistika::ladder;
    assert(pocet > statistika::longestInline);
    static_assert(ladder::vectors1to2 * rowLanes <= statistika::longestInline);
    if (pocet <= ladder::vectors2to4 * rowLanes) {
        return finish(vectors2to4<op, T, rowLanes>(pole, pocet), pocet);
    }
    // Min and max, which may meet an element twice, take rows 5 and 6 as
    // one: their four more vectors in row 5 cost less than a branch.
    if constexpr (!idempotent<op>) {
        if (pocet <= ladder::vectors4to5 * rowLanes) {
            return finish(vectors4to5<op, T, rowLanes>(pole, pocet), pocet);
        }
    }
    if (pocet <= ladder::vectors5to8 * rowLanes) {
        return finish(vectors5to8<op, T, rowLanes>(pole, pocet), pocet);
    }
    // Rows 5 and 6 again in the target's own vectors, where those are
    // wider.
    if constexpr (lanes > rowLanes) {
        if constexpr (!idempotent<op>) {
            if (pocet <= ladder::vectors4to5 * lanes) STATISTIKA_OUT_OF_LINE {
                return finish(vectors4to5<op, T>(pole, pocet), pocet);
            }
        }
        if (pocet <= ladder::vectors5to8 * lanes) STATISTIKA_OUT_OF_LINE {
            return finish(vectors5to8<op, T>(pole, pocet), pocet);
        }
    }
    // Where each unaligned vector straddles two cache lines, an array not
    // aligned to one goes to the long loop, whose loads are aligned.
    if constexpr (sizeof(Vector<T>) == cacheLine) {
        static_assert(shortestLongLoop <= ladder::vectors5to8 * lanes + 1);
        // NOLINTNEXTLINE(*-reinterpret-cast): only the address's low bits are wanted
        const bool aligned = reinterpret_cast<std::uintptr_t>(pole) % cacheLine == 0;
        if (aligned && pocet <= longestChained) STATISTIKA_OUT_OF_LINE_ELSE_LIKELY {
            return finish(chained<op, T>(pole, pocet), pocet);
        }
    } else if (pocet <= longestChained) STATISTIKA_OUT_OF_LINE {
        return finish(chained<op, T>(pole, pocet), pocet);
    }
    return finishedLongLoop<op, T, finish>(pole, pocet);
}

constexpr statistika::Entries entries = {
    .minimum = entry<Op::smaller, int, toInt<int>>,
    .maximum = entry<Op::larger, int, toInt<int>>,
    .soucet = entry<Op::add, unsigned, toInt<unsigned>>,
    .prumer = entry<Op::add, unsigned, toMean<false>>,
    .soucin = entry<Op::multiply, unsigned, toInt<unsigned>>,
};

} // namespace STATISTIKA_NAMESPACE
} // namespace

#endif
