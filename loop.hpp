// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 the statistika authors

// The code behind the five statistics, written once and compiled into
// each version with that version's instructions. Included like fold.hpp:
// once per version, inside the version's namespace, with STATISTIKA_TARGET
// set; <cstddef>, <cstdint> and, where the target has SSE2,
// <emmintrin.h> come first.
//
// Written as plain loops over lanes, it reached only 0.70 to 0.75 of the L1
// limit with g++ 12, so it spells out its vectors in the compiler's vector
// types, which each target lowers to its own registers (two SSE or NEON
// registers, one AVX2 register, or general registers where there is no
// vector unit).
//
// min, max, and sum and product wrapping in 32 bits do not depend on the
// order of the elements, so the lanes may be combined in any order, and an
// element may be folded in twice by min and max: the result is that of a
// single running value.

#include "fold.hpp"

// Vectors go by reference only: a wide vector passed or returned by value
// would be passed differently by each version.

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

// The lanes of v folded into one, halving the vector each time.
template <Op op, typename T, typename V> STATISTIKA_TARGET STATISTIKA_INLINE T across(const V& v)
{
    constexpr auto n = sizeof v / sizeof(T);
    if constexpr (n == 8) {
        auto low = __builtin_shufflevector(v, v, 0, 1, 2, 3);
        const auto high = __builtin_shufflevector(v, v, 4, 5, 6, 7);
        fold<op>(low, high);
        return across<op, T>(low);
    } else if constexpr (n == 4) {
        auto low = __builtin_shufflevector(v, v, 0, 1);
        const auto high = __builtin_shufflevector(v, v, 2, 3);
        fold<op>(low, high);
        return across<op, T>(low);
    } else {
        static_assert(n == 2);
        T r = v[0];
        fold<op>(r, static_cast<T>(v[1]));
        return r;
    }
}

// a = a op the vector that ends at end, whose first `seen` lanes (none to
// all of them) were folded in already. min and max may meet them twice; a
// sum or a product must not, so there they become the operation's
// identity, under a mask cut from a window of ones followed by zeros.
constexpr unsigned window[2 * lanes] = {~0U, ~0U, ~0U, ~0U, ~0U, ~0U, ~0U, ~0U};

template <Op op, typename T, typename V>
STATISTIKA_TARGET STATISTIKA_INLINE void foldLast(V& a, const int* end, int seen)
{
    constexpr auto n = static_cast<int>(sizeof(V) / sizeof(T));
    V x;
    load(x, end - n);
    if constexpr (op == Op::add || op == Op::multiply) {
        V mask;
        load(mask, window + lanes - seen);
        const V identity = V{} + static_cast<T>(op == Op::add ? 0 : 1);
        x = (x & ~mask) | (identity & mask);
    }
    fold<op>(a, x);
}

// A long run (see chainLimit): aligned loads into eight vectors, which
// start from the first aligned block, so that there is always a whole
// one. Out of line, so that the short runs pay for none of its frame.
template <Op op, typename T>
STATISTIKA_TARGET __attribute__((noinline)) T longRun(const int* pole, int pocet, T start)
{
    // NOLINTNEXTLINE(modernize-use-using): GCC drops the attribute from an alias
    typedef T Vector __attribute__((vector_size(lanes * sizeof(T))));

    // Up to a vector boundary one element at a time, so that no load below
    // straddles two cache lines.
    T r = start;
    int i = 0;
    // NOLINTNEXTLINE(*-reinterpret-cast): only the address's low bits are wanted
    const auto misaligned = reinterpret_cast<std::uintptr_t>(pole) % sizeof(Vector);
    const auto head =
        static_cast<int>((sizeof(Vector) - misaligned) % sizeof(Vector) / sizeof(int));
    for (; i < head; i++) {
        fold<op>(r, static_cast<T>(pole[i]));
    }

    // Eight named vectors rather than an array of them, which GCC keeps
    // in memory and fills as one block copy, in halves.
    static_assert(vectors == 8);
    const auto at = [&](int k) { return pole + i + static_cast<std::ptrdiff_t>(k) * lanes; };
    Vector a0;
    Vector a1;
    Vector a2;
    Vector a3;
    Vector a4;
    Vector a5;
    Vector a6;
    Vector a7;
    load(a0, at(0));
    load(a1, at(1));
    load(a2, at(2));
    load(a3, at(3));
    load(a4, at(4));
    load(a5, at(5));
    load(a6, at(6));
    load(a7, at(7));
    for (i += block; pocet - i >= block; i += block) {
        foldIn<op>(a0, at(0));
        foldIn<op>(a1, at(1));
        foldIn<op>(a2, at(2));
        foldIn<op>(a3, at(3));
        foldIn<op>(a4, at(4));
        foldIn<op>(a5, at(5));
        foldIn<op>(a6, at(6));
        foldIn<op>(a7, at(7));
    }
    for (; pocet - i >= lanes; i += lanes) {
        foldIn<op>(a0, at(0));
    }
    if (i < pocet) {
        foldLast<op, T>(a1, pole + pocet, lanes - (pocet - i));
    }

    // Vectors pairwise, then the lanes of the last one.
    fold<op>(a0, a4);
    fold<op>(a1, a5);
    fold<op>(a2, a6);
    fold<op>(a3, a7);
    fold<op>(a0, a2);
    fold<op>(a1, a3);
    fold<op>(a0, a1);
    fold<op>(r, across<op, T>(a0));
    return r;
}

// Under a vector, nothing to set up and no branch, every address a
// constant away from pole or from its end: called out of line, such short
// runs cost about as many cycles as their branches. start is the
// operation's identity, or for min and max the first element.
//
// For the runs under a vector: masks.reached[lanes + n - k] is all ones
// if a run of n elements has k or more, else none, and
// masks.units[lanes + n - k] is then 1, a product's identity, else 0.
// Each a load that the operation using it takes as its operand, where a
// comparison would cost three instructions, or GCC a branch; one table,
// so that one address reaches both. masks.counts[n] is n, for a mean to
// divide by without converting it.
constexpr struct {
    unsigned reached[2 * lanes];
    unsigned units[2 * lanes];
    double counts[lanes];
} masks = {
    {0, 0, 0, 0, 0, 0, 0, 0, ~0U, ~0U, ~0U, ~0U, ~0U, ~0U, ~0U, ~0U},
    {1, 1, 1, 1, 1, 1, 1, 1},
    {0, 1, 2, 3, 4, 5, 6, 7},
};

// Element v of a sum or a product, k-th of a run of n elements: v if it
// is in the run, else the identity.
template <Op op, typename T>
STATISTIKA_TARGET STATISTIKA_INLINE T ifReached(T v, std::size_t n, int k)
{
    // n last, so that the constant part goes into the address.
    if constexpr (op == Op::add) {
        return v & (masks.reached + lanes - k)[n];
    } else {
        return (v & (masks.reached + lanes - k)[n]) | (masks.units + lanes - k)[n];
    }
}

// One to three elements: the first, the middle and the last, which may be
// the same element met more than once. min and max may meet one twice; a
// sum or a product takes the last only from two elements on, and the
// middle only from three.
template <Op op, typename T>
STATISTIKA_TARGET STATISTIKA_INLINE T tinyRun(const int* pole, int pocet, T start)
{
    // Unsigned indices, which need no sign extension.
    const auto n = static_cast<unsigned>(pocet);
    const auto middle = static_cast<T>(pole[n / 2]);
    const auto last = static_cast<T>(pole[n - 1]);
    T r = start;
    if constexpr (op == Op::smaller || op == Op::larger) {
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
// 32-bit multiply of all four lanes is shuffling. A product of eight to
// sixteen elements keeps its even and its odd lanes apart instead, each
// product in the low half of a 64-bit lane, and multiplies the two only
// at the end: a third of the instructions.
STATISTIKA_TARGET STATISTIKA_INLINE unsigned pairProduct(const int* pole, int pocet)
{
    const auto at = [](const void* p) { return _mm_loadu_si128(static_cast<const __m128i*>(p)); };
    const int* end = pole + pocet;
    const unsigned* held = window + lanes - (2 * lanes - pocet);
    const __m128i one = _mm_set1_epi32(1);
    const auto back = [&](int k) {
        const __m128i mask = at(held + k);
        return _mm_or_si128(_mm_andnot_si128(mask, at(end - lanes + k)), _mm_and_si128(mask, one));
    };
    const __m128i x0 = at(pole);
    const __m128i x1 = at(pole + 4);
    const __m128i y0 = back(0);
    const __m128i y1 = back(4);
    __m128i even = _mm_mul_epu32(_mm_mul_epu32(x0, x1), _mm_mul_epu32(y0, y1));
    const auto odd = [](__m128i v) { return _mm_srli_epi64(v, 32); };
    const __m128i odds =
        _mm_mul_epu32(_mm_mul_epu32(odd(x0), odd(x1)), _mm_mul_epu32(odd(y0), odd(y1)));
    even = _mm_mul_epu32(even, odds);
    even = _mm_mul_epu32(even, _mm_shuffle_epi32(even, 0x4e));
    return static_cast<unsigned>(_mm_cvtsi128_si32(even));
}

// Four to seven elements the same way: the first four, and the last four
// with those the first hold made 1.
STATISTIKA_TARGET STATISTIKA_INLINE unsigned smallProduct(const int* pole, int pocet)
{
    const auto at = [](const void* p) { return _mm_loadu_si128(static_cast<const __m128i*>(p)); };
    const __m128i mask = at(window + pocet);
    const __m128i x = at(pole);
    const __m128i y = _mm_or_si128(_mm_andnot_si128(mask, at(pole + pocet - 4)),
                                   _mm_and_si128(mask, _mm_set1_epi32(1)));
    const auto odd = [](__m128i v) { return _mm_srli_epi64(v, 32); };
    __m128i even = _mm_mul_epu32(_mm_mul_epu32(x, y), _mm_mul_epu32(odd(x), odd(y)));
    even = _mm_mul_epu32(even, _mm_shuffle_epi32(even, 0x4e));
    return static_cast<unsigned>(_mm_cvtsi128_si32(even));
}
#endif

// Four to seven elements: the first four in two chains, then the last
// three, which min and max may meet twice and a sum or a product takes
// only past the first four.
template <Op op, typename T>
STATISTIKA_TARGET STATISTIKA_INLINE T smallRun(const int* pole, int pocet)
{
#ifdef __SSE2__
    if constexpr (op == Op::multiply) {
        return smallProduct(pole, pocet);
    }
#endif
    constexpr bool extreme = op == Op::smaller || op == Op::larger;
    const auto element = [&](int i) { return static_cast<T>(pole[i]); };
    const T x = element(pocet - 3);
    const T y = element(pocet - 2);
    const T z = element(pocet - 1);
    T a = element(0);
    T b = element(1);
    fold<op>(a, element(2));
    fold<op>(b, element(3));
    if constexpr (extreme) {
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

// Eight to sixteen elements: two vectors, the second overlapping the
// first, and no loop. start needs no folding in: it is the identity, or
// an element that the first vector holds.
template <Op op, typename T>
STATISTIKA_TARGET STATISTIKA_INLINE T pairRun(const int* pole, int pocet)
{
#ifdef __SSE2__
    if constexpr (op == Op::multiply) {
        return pairProduct(pole, pocet);
    }
#endif
    // NOLINTNEXTLINE(modernize-use-using): GCC drops the attribute from an alias
    typedef T Vector __attribute__((vector_size(lanes * sizeof(T))));
    Vector a;
    load(a, pole);
    foldLast<op, T>(a, pole + pocet, 2 * lanes - pocet);
    return across<op, T>(a);
}

// For overlapRun and chainRun: spread.at[32 - s + j], for s from -24 to
// 31, is all ones if j < s, else none.
constexpr int spreadVectors = 4;
constexpr auto spread = [] {
    struct {
        unsigned at[2 * spreadVectors * lanes];
    } w{};
    for (int i = 0; i < spreadVectors * lanes; i++) {
        w.at[i] = ~0U;
    }
    return w;
}();

// a = a op the vector from p on, whose lanes under the mask were folded in
// already: as foldLast, with the mask given.
template <Op op, typename T, typename V>
STATISTIKA_TARGET STATISTIKA_INLINE void foldHeld(V& a, const int* p, const unsigned* held)
{
    V x;
    load(x, p);
    if constexpr (op == Op::add || op == Op::multiply) {
        V mask;
        load(mask, held);
        const V identity = V{} + static_cast<T>(op == Op::add ? 0 : 1);
        x = (x & ~mask) | (identity & mask);
    }
    fold<op>(a, x);
}

// Past m and up to 2m vectors, without a loop or a branch: the first m
// vectors, then m vectors that end at the end, whose lanes the first m
// hold already become the identity (min and max may meet them twice).
template <Op op, typename T, int m>
STATISTIKA_TARGET STATISTIKA_INLINE T overlapRun(const int* pole, int pocet)
{
    static_assert(m == 2 || m == 4);
    // NOLINTNEXTLINE(modernize-use-using): GCC drops the attribute from an alias
    typedef T Vector __attribute__((vector_size(lanes * sizeof(T))));
    const int* back = pole + pocet - m * lanes;
    // Vector t of the back: s = 16m - pocet - 8t of its lanes are held
    // already, their mask at held + 8t.
    const unsigned* held = spread.at + 8 * spreadVectors - 16 * m + pocet;
    Vector a;
    Vector b;
    load(a, pole);
    load(b, pole + lanes);
    if constexpr (m == 4) {
        Vector c;
        Vector d;
        load(c, pole + 2 * lanes);
        load(d, pole + 3 * lanes);
        foldHeld<op, T>(c, back + 2 * lanes, held + 2 * lanes);
        foldHeld<op, T>(d, back + 3 * lanes, held + 3 * lanes);
        fold<op>(c, d);
        fold<op>(a, c);
    }
    foldHeld<op, T>(a, back, held);
    foldHeld<op, T>(b, back + lanes, held + lanes);
    fold<op>(a, b);
    return across<op, T>(a);
}

// Past four vectors and up to five: the first four, and the vector that
// ends at the end, whose lanes the four hold become the identity: half
// the loads of four from each end, which at 33 elements took as long as
// a plain loop.
template <Op op, typename T>
STATISTIKA_TARGET STATISTIKA_INLINE T fiveRun(const int* pole, int pocet)
{
    // NOLINTNEXTLINE(modernize-use-using): GCC drops the attribute from an alias
    typedef T Vector __attribute__((vector_size(lanes * sizeof(T))));
    Vector a;
    Vector b;
    Vector c;
    Vector d;
    load(a, pole);
    load(b, pole + lanes);
    load(c, pole + 2 * lanes);
    load(d, pole + 3 * lanes);
    foldLast<op, T>(d, pole + pocet, 5 * lanes - pocet);
    fold<op>(a, b);
    fold<op>(c, d);
    fold<op>(a, c);
    return across<op, T>(a);
}

// Past eight vectors, up to chainLimit: four vectors in four chains, four
// more while more than four are left, then the four that end at the end,
// whose lanes the chains hold already become the identity (min and max
// may meet them twice), as in overlapRun. start needs no folding in, as
// above.
template <Op op, typename T>
STATISTIKA_TARGET STATISTIKA_INLINE T chainRun(const int* pole, int pocet)
{
    // NOLINTNEXTLINE(modernize-use-using): GCC drops the attribute from an alias
    typedef T Vector __attribute__((vector_size(lanes * sizeof(T))));
    Vector a;
    Vector b;
    Vector c;
    Vector d;
    load(a, pole);
    load(b, pole + lanes);
    load(c, pole + 2 * lanes);
    load(d, pole + 3 * lanes);
    int i = 4 * lanes;
    for (; pocet - i > 4 * lanes; i += 4 * lanes) {
        foldIn<op>(a, pole + i);
        foldIn<op>(b, pole + i + lanes);
        foldIn<op>(c, pole + i + 2 * lanes);
        foldIn<op>(d, pole + i + 3 * lanes);
    }
    // Of the back's 32 lanes, s = 32 - (pocet - i) are held already: the
    // masks start at spread.at + 32 - s.
    const int* back = pole + pocet - 4 * lanes;
    const unsigned* held = spread.at + (pocet - i);
    foldHeld<op, T>(a, back, held);
    foldHeld<op, T>(b, back + lanes, held + lanes);
    foldHeld<op, T>(c, back + 2 * lanes, held + 2 * lanes);
    foldHeld<op, T>(d, back + 3 * lanes, held + 3 * lanes);
    fold<op>(a, b);
    fold<op>(c, d);
    fold<op>(a, c);
    return across<op, T>(a);
}

// Up to two vectors: the shortest first, as a caller would meet them.
template <Op op, typename T>
STATISTIKA_TARGET STATISTIKA_INLINE T shortRun(const int* pole, int pocet, T start)
{
    if (static_cast<unsigned>(pocet) - 1U < 3U) [[likely]] {
        return tinyRun<op, T>(pole, pocet, start);
    }
    if (static_cast<unsigned>(pocet) - 4U < 4U) [[likely]] {
        return smallRun<op, T>(pole, pocet);
    }
    if (pocet >= lanes) {
        return pairRun<op, T>(pole, pocet);
    }
    return start;
}

// What a statistic makes of its run's result: for most the int that the
// result's bits spell (sums and products run on unsigned, whose arithmetic
// wraps in 32 bits by definition, and the conversion back reads those bits
// as two's complement), for the mean that divided by the count.
template <typename T> STATISTIKA_TARGET STATISTIKA_INLINE int bits(T r, int /*pocet*/)
{
    return static_cast<int>(r);
}

STATISTIKA_TARGET STATISTIKA_INLINE double mean(unsigned sum, int pocet)
{
    // Under a vector, where the compiler sees that it is, the count is
    // read rather than converted.
    const double count =
        static_cast<unsigned>(pocet) < lanes ? masks.counts[pocet] : static_cast<double>(pocet);
    return static_cast<double>(static_cast<int>(sum)) / count;
}

// Long and short runs finished out of line, so that a version keeps
// nothing across a call and needs no frame or saved register on its way
// to the runs it is called for.
template <Op op, typename T, auto finish>
STATISTIKA_TARGET __attribute__((noinline)) auto longFinished(const int* pole, int pocet, T start)
{
    return finish(longRun<op, T>(pole, pocet, start), pocet);
}

template <Op op, typename T, auto finish>
STATISTIKA_TARGET __attribute__((noinline)) auto shortFinished(const int* pole, int pocet, T start)
{
    return finish(shortRun<op, T>(pole, pocet, start), pocet);
}

// Up to four blocks the long loop's setup (a head to an aligned address,
// eight vectors, their combining) costs more than its aligned loads and
// eight chains save: from 72 to 200 elements it took up to 1.7 times as
// long as clang++'s vectorized plain loop for a sum, and a product took up
// to twice as long as four chains take.
constexpr int chainLimit = 4 * block;

// Past four vectors: four and the last, four from each end, four chains,
// or the long loop.
template <Op op, typename T, auto finish>
STATISTIKA_TARGET STATISTIKA_INLINE auto pastFour(const int* pole, int pocet, T start)
{
    if (pocet <= 5 * lanes) [[likely]] {
        return finish(fiveRun<op, T>(pole, pocet), pocet);
    }
    if (pocet <= 8 * lanes) [[likely]] {
        return finish(overlapRun<op, T, 4>(pole, pocet), pocet);
    }
    if (pocet <= chainLimit) [[likely]] {
        return finish(chainRun<op, T>(pole, pocet), pocet);
    }
    return longFinished<op, T, finish>(pole, pocet, start);
}

// Past two vectors first: the five functions compute shorter runs inline
// and call a version only for longer ones.
template <Op op, typename T, auto finish>
STATISTIKA_TARGET STATISTIKA_INLINE auto reduce(const int* pole, int pocet, T start)
{
    if (pocet > 2 * lanes) [[likely]] {
        if (pocet <= 4 * lanes) [[likely]] {
            return finish(overlapRun<op, T, 2>(pole, pocet), pocet);
        }
        return pastFour<op, T, finish>(pole, pocet, start);
    }
    return shortFinished<op, T, finish>(pole, pocet, start);
}

template <Op op, typename T, auto finish>
STATISTIKA_TARGET __attribute__((noinline)) auto reduced(const int* pole, int pocet, T start)
{
    return reduce<op, T, finish>(pole, pocet, start);
}

// The same, past four vectors first, for the five functions to call for
// such runs: the way to each range of lengths takes at most one branch,
// where four vectors after two would take two more (the compilers share
// the lanes' reduction between them with a jump).
template <Op op, typename T, auto finish>
STATISTIKA_TARGET STATISTIKA_INLINE auto reduceLonger(const int* pole, int pocet, T start)
{
    if (pocet > 4 * lanes) [[likely]] {
        return pastFour<op, T, finish>(pole, pocet, start);
    }
    return reduced<op, T, finish>(pole, pocet, start);
}

template <bool longer, Op op, typename T, auto finish>
STATISTIKA_TARGET STATISTIKA_INLINE auto entry(const int* pole, int pocet, T start)
{
    if constexpr (longer) {
        return reduceLonger<op, T, finish>(pole, pocet, start);
    } else {
        return reduce<op, T, finish>(pole, pocet, start);
    }
}

// The five, each for any run, in two entries: the second tests for runs
// past four vectors first. Each starts on a cache line, as the public
// functions do.
template <bool longer>
STATISTIKA_TARGET __attribute__((aligned(64))) int minimum(const int* pole, int pocet)
{
    return entry<longer, Op::smaller, int, bits<int>>(pole, pocet, pole[0]);
}

template <bool longer>
STATISTIKA_TARGET __attribute__((aligned(64))) int maximum(const int* pole, int pocet)
{
    return entry<longer, Op::larger, int, bits<int>>(pole, pocet, pole[0]);
}

template <bool longer>
STATISTIKA_TARGET __attribute__((aligned(64))) int soucet(const int* pole, int pocet)
{
    return entry<longer, Op::add, unsigned, bits<unsigned>>(pole, pocet, 0U);
}

template <bool longer>
STATISTIKA_TARGET __attribute__((aligned(64))) double prumer(const int* pole, int pocet)
{
    return entry<longer, Op::add, unsigned, mean>(pole, pocet, 0U);
}

template <bool longer>
STATISTIKA_TARGET __attribute__((aligned(64))) int soucin(const int* pole, int pocet)
{
    return entry<longer, Op::multiply, unsigned, bits<unsigned>>(pole, pocet, 1U);
}
