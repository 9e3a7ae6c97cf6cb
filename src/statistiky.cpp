// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 the statistika authors

#include "statistiky.hpp"
#include "masks.hpp"
#include "targets.hpp"

#include <cassert>
#include <cstddef>
#include <cstdint>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

// NOLINTNEXTLINE(cppcoreguidelines-macro-usage): an include names its file by a macro
#define STATISTIKA_PER_TARGET "kernels.hpp"
#include "foreach_target.hpp"
#undef STATISTIKA_PER_TARGET

using statistika::Entries;
using statistika::Target;

constexpr Target table[] = {
#ifdef STATISTIKA_HAVE_AVX2
    {
        .name = "avx2",
        .needs = statistika::cpuAvx2,
        .ranges = {avx2::entries<0>, avx2::entries<1>, avx2::entries<2>},
    },
#endif
#if STATISTIKA_CHOOSES_TARGET
    {
        .name = "portable",
        .needs = 0,
        .ranges = {portable::entries<0>, portable::entries<1>, portable::entries<2>},
    },
#endif
};

const Target& chooseNow();

// Until a target is chosen, calls land here: these choose, then call the
// chosen target's entry. Thus the way past the inline limit is two loads
// and a jump, with no test of its own, and no function needs a frame for
// a call that chooses.
template <int range, auto Entries::*f>
__attribute__((noinline, cold)) auto chooseThenCall(const int* pole, int pocet)
{
    return (chooseNow().ranges[range].*f)(pole, pocet);
}

template <int range>
constexpr Entries unchosenEntries = {
    .minimum = chooseThenCall<range, &Entries::minimum>,
    .maximum = chooseThenCall<range, &Entries::maximum>,
    .soucet = chooseThenCall<range, &Entries::soucet>,
    .prumer = chooseThenCall<range, &Entries::prumer>,
    .soucin = chooseThenCall<range, &Entries::soucin>,
};

constexpr Target unchosen = {
    .name = "unchosen",
    .needs = 0,
    .ranges = {unchosenEntries<0>, unchosenEntries<1>, unchosenEntries<2>},
};

// Chosen once, and read and written atomically: any thread that gets there
// first chooses the same. Through the builtins rather than std::atomic,
// whose noexcept members make clang 14 tie the library to the C++ runtime.
const Target* chosen = &unchosen; // NOLINT(*-avoid-non-const-global-variables)

__attribute__((noinline, cold)) const Target& chooseNow()
{
    const Target& t =
        statistika::choose(statistika::cpuFeatures(), table, statistika::targetCount());
    __atomic_store_n(&chosen, &t, __ATOMIC_RELAXED);
    return t;
}

STATISTIKA_INLINE const Target& active()
{
    return *__atomic_load_n(&chosen, __ATOMIC_RELAXED);
}

// Up to two vectors the portable code has nothing to set up and no loop
// to run, and the call through the table would cost more than wide
// instructions save.
static_assert(statistika::longestInline == 2 * portable::lanes);

// The shortest first, each range of lengths without a branch of its own:
// a short call costs about a cycle for each branch taken on its way. One
// to three elements take none, four to seven and the targets' entries
// one, eight to sixteen two.
template <portable::Op op, typename T, auto Entries::*entry, auto finish>
STATISTIKA_INLINE auto statistic(const int* pole, int pocet, T start)
{
    using statistika::longestFirstRange;
    using statistika::longestInline;
    using statistika::longestSecondRange;
    if (static_cast<unsigned>(pocet) - 1U < portable::lanes - 1U) [[likely]] {
        if (pocet < 4) [[likely]] {
            return finish(portable::len1to3<op, T>(pole, pocet, start), pocet);
        }
        return finish(portable::len4to7<op, T>(pole, pocet), pocet);
    }
    if (pocet > longestInline) [[likely]] {
#if STATISTIKA_CHOOSES_TARGET
        const unsigned above = static_cast<unsigned>(pocet - 1) / longestFirstRange;
        const unsigned range = above < 2 ? above : 2;
        return (active().ranges[range].*entry)(pole, pocet);
#else
        if (pocet <= longestFirstRange) {
            return (avx2::entries<0>.*entry)(pole, pocet);
        }
        if (pocet <= longestSecondRange) {
            return (avx2::entries<1>.*entry)(pole, pocet);
        }
        return (avx2::entries<2>.*entry)(pole, pocet);
#endif
    }
    if (pocet >= portable::lanes) [[likely]] {
        return finish(portable::len8to16<op, T>(pole, pocet), pocet);
    }
    return finish(start, pocet);
}

} // namespace

namespace statistika {

const Target* targets()
{
    return table;
}

int targetCount()
{
    return static_cast<int>(sizeof table / sizeof table[0]);
}

unsigned cpuFeatures()
{
    unsigned features = 0;
#ifdef STATISTIKA_HAVE_AVX2
    // Asked now, not as the runtime's constructor found it: a first call
    // may come before any constructor has run.
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2")) {
        features |= cpuAvx2;
    }
#endif
    return features;
}

const Target& choose(unsigned features, const Target* table, int count)
{
    for (int i = 0; i < count; i++) {
        if ((table[i].needs & ~features) == 0) {
            return table[i];
        }
    }
    return table[count - 1];
}

const Target& chosenTarget()
{
    const Target& t = active();
    return &t != &unchosen ? t : chooseNow();
}

void useTarget(const Target& target)
{
    __atomic_store_n(&chosen, &target, __ATOMIC_RELAXED);
}

} // namespace statistika

// Aligned to a cache line, so that the shortest runs' code is one line and
// where it lands in memory does not move their cost.
__attribute__((aligned(64))) int minimum(const int* pole, int pocet)
{
    using portable::Op;
    return statistic<Op::smaller, int, &Entries::minimum, portable::toInt<int>>(pole, pocet,
                                                                                pole[0]);
}

__attribute__((aligned(64))) int maximum(const int* pole, int pocet)
{
    using portable::Op;
    return statistic<Op::larger, int, &Entries::maximum, portable::toInt<int>>(pole, pocet,
                                                                               pole[0]);
}

__attribute__((aligned(64))) int soucet(const int* pole, int pocet)
{
    using portable::Op;
    return statistic<Op::add, unsigned, &Entries::soucet, portable::toInt<unsigned>>(pole, pocet,
                                                                                     0U);
}

__attribute__((aligned(64))) double prumer(const int* pole, int pocet)
{
    using portable::Op;
    return statistic<Op::add, unsigned, &Entries::prumer, portable::toMean<true>>(pole, pocet, 0U);
}

__attribute__((aligned(64))) int soucin(const int* pole, int pocet)
{
    using portable::Op;
    return statistic<Op::multiply, unsigned, &Entries::soucin, portable::toInt<unsigned>>(
        pole, pocet, 1U);
}
