// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 the statistika authors

#include "statistiky.hpp"
#include "fold.hpp"
#include "versions.hpp"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

using statistika::block;
using statistika::fold;
using statistika::lanes;
using statistika::Op;
using statistika::vectors;

// The loop behind all four statistics, written once and compiled into each
// version with that version's instructions. Written as plain loops over
// lanes, it reached only 0.70 to 0.75 of the L1 limit with g++ 12, so it
// spells out its vectors in the compiler's vector types, which each target
// lowers to its own registers (two SSE or NEON registers, one AVX2
// register, or general registers where there is no vector unit).
//
// min, max, and sum and product wrapping in 32 bits do not depend on the
// order of the elements, so the lanes may be combined in any order and
// the result is that of a single running value.
template <Op op, typename T> STATISTIKA_INLINE T reduce(const int* pole, int pocet, T start)
{
    // NOLINTNEXTLINE(modernize-use-using): GCC drops the attribute from an alias
    typedef T Vector __attribute__((vector_size(lanes * sizeof(T))));
    T r = start;
    int i = 0;

    // Up to a vector boundary one element at a time, so that no load below
    // straddles two cache lines.
    // NOLINTNEXTLINE(*-reinterpret-cast): only the address's low bits are wanted
    const auto misaligned = reinterpret_cast<std::uintptr_t>(pole) % sizeof(Vector);
    const auto head =
        static_cast<int>((sizeof(Vector) - misaligned) % sizeof(Vector) / sizeof(int));
    for (; i < head && i < pocet; i++) {
        fold<op>(r, static_cast<T>(pole[i]));
    }

    Vector v[vectors];
    for (Vector& e : v) {
        e = Vector{} + start;
    }
    for (; pocet - i >= block; i += block) {
        for (int k = 0; k < vectors; k++) {
            Vector x;
            std::memcpy(&x, pole + i + static_cast<std::ptrdiff_t>(k) * lanes, sizeof x);
            fold<op>(v[k], x);
        }
    }
    for (; pocet - i >= lanes; i += lanes) {
        Vector x;
        std::memcpy(&x, pole + i, sizeof x);
        fold<op>(v[0], x);
    }
    for (; i < pocet; i++) {
        fold<op>(r, static_cast<T>(pole[i]));
    }

    // Vectors pairwise, then the lanes of the last one.
    for (int width = vectors / 2; width > 0; width /= 2) {
        for (int k = 0; k < width; k++) {
            fold<op>(v[k], v[k + width]);
        }
    }
    for (int j = 0; j < lanes; j++) {
        const T e = v[0][j];
        fold<op>(r, e);
    }
    return r;
}

// Sum and product run on unsigned, whose arithmetic wraps in 32 bits by
// definition; the one conversion back to int reads those bits as two's
// complement. Signed overflow would be undefined.
//
// A macro, because a version differs only in its function attributes,
// which no template can take.
// NOLINTBEGIN(cppcoreguidelines-macro-usage,bugprone-macro-parentheses)
#define STATISTIKA_VERSION(space, attributes)                                                      \
    namespace space {                                                                              \
    attributes int minimum(const int* pole, int pocet)                                             \
    {                                                                                              \
        return reduce<Op::smaller, int>(pole, pocet, pole[0]);                                     \
    }                                                                                              \
    attributes int maximum(const int* pole, int pocet)                                             \
    {                                                                                              \
        return reduce<Op::larger, int>(pole, pocet, pole[0]);                                      \
    }                                                                                              \
    attributes int soucet(const int* pole, int pocet)                                              \
    {                                                                                              \
        return static_cast<int>(reduce<Op::add, unsigned>(pole, pocet, 0U));                       \
    }                                                                                              \
    attributes int soucin(const int* pole, int pocet)                                              \
    {                                                                                              \
        return static_cast<int>(reduce<Op::multiply, unsigned>(pole, pocet, 1U));                  \
    }                                                                                              \
    }

// NOLINTEND(cppcoreguidelines-macro-usage,bugprone-macro-parentheses)

STATISTIKA_VERSION(portable, )
bool everywhere()
{
    return true;
}

#ifdef STATISTIKA_HAVE_AVX2
STATISTIKA_VERSION(avx2, __attribute__((target("avx2"))))
bool hasAvx2()
{
    return __builtin_cpu_supports("avx2");
}
#endif

constexpr statistika::Version table[] = {
#ifdef STATISTIKA_HAVE_AVX2
    {"avx2", hasAvx2, avx2::minimum, avx2::maximum, avx2::soucet, avx2::soucin},
#endif
    {"portable", everywhere, portable::minimum, portable::maximum, portable::soucet,
     portable::soucin},
};

// Chosen once, and read and written atomically: any thread that gets there
// first chooses the same. Through the builtins rather than std::atomic,
// whose noexcept members make clang 14 tie the library to the C++ runtime.
const statistika::Version* chosen = nullptr; // NOLINT(*-avoid-non-const-global-variables)

} // namespace

namespace statistika {

const Version* versions()
{
    return table;
}

int versionCount()
{
    return static_cast<int>(sizeof table / sizeof table[0]);
}

const Version& chosenVersion()
{
    const Version* v = __atomic_load_n(&chosen, __ATOMIC_RELAXED);
    if (v == nullptr) {
        v = &table[versionCount() - 1];
        for (const Version& candidate : table) {
            if (candidate.runsHere()) {
                v = &candidate;
                break;
            }
        }
        __atomic_store_n(&chosen, v, __ATOMIC_RELAXED);
    }
    return *v;
}

} // namespace statistika

int minimum(const int* pole, int pocet)
{
    return statistika::chosenVersion().minimum(pole, pocet);
}

int maximum(const int* pole, int pocet)
{
    return statistika::chosenVersion().maximum(pole, pocet);
}

int soucet(const int* pole, int pocet)
{
    return statistika::chosenVersion().soucet(pole, pocet);
}

double prumer(const int* pole, int pocet)
{
    return static_cast<double>(soucet(pole, pocet)) / static_cast<double>(pocet);
}

int soucin(const int* pole, int pocet)
{
    return statistika::chosenVersion().soucin(pole, pocet);
}
