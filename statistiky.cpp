// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 the statistika authors

#include "statistiky.hpp"
#include "versions.hpp"

#include <cstddef>
#include <cstdint>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

// Each version in its own namespace, with its own copy of the loop.
namespace portable {
#define STATISTIKA_TARGET
#include "loop.hpp"
#undef STATISTIKA_TARGET
} // namespace portable

#ifdef STATISTIKA_HAVE_AVX2
namespace avx2 {
#define STATISTIKA_TARGET __attribute__((target("avx2")))
#include "loop.hpp"
#undef STATISTIKA_TARGET
} // namespace avx2
#endif

// Each version, and its own for runs past four vectors, which it names
// for itself.
#ifdef STATISTIKA_HAVE_AVX2
constexpr statistika::Version avx2Longer = {
    .name = "avx2_longer",
    .needs = statistika::avx2,
    .minimum = avx2::minimum<true>,
    .maximum = avx2::maximum<true>,
    .soucet = avx2::soucet<true>,
    .prumer = avx2::prumer<true>,
    .soucin = avx2::soucin<true>,
    .longer = &avx2Longer,
};
#endif

constexpr statistika::Version portableLonger = {
    .name = "portable_longer",
    .needs = 0,
    .minimum = portable::minimum<true>,
    .maximum = portable::maximum<true>,
    .soucet = portable::soucet<true>,
    .prumer = portable::prumer<true>,
    .soucin = portable::soucin<true>,
    .longer = &portableLonger,
};

constexpr statistika::Version table[] = {
#ifdef STATISTIKA_HAVE_AVX2
    {
        .name = "avx2",
        .needs = statistika::avx2,
        .minimum = avx2::minimum<false>,
        .maximum = avx2::maximum<false>,
        .soucet = avx2::soucet<false>,
        .prumer = avx2::prumer<false>,
        .soucin = avx2::soucin<false>,
        .longer = &avx2Longer,
    },
#endif
    {
        .name = "portable",
        .needs = 0,
        .minimum = portable::minimum<false>,
        .maximum = portable::maximum<false>,
        .soucet = portable::soucet<false>,
        .prumer = portable::prumer<false>,
        .soucin = portable::soucin<false>,
        .longer = &portableLonger,
    },
};

const statistika::Version& chooseNow();

// Until a version is chosen, calls land here: these choose, then go on.
// Thus the way through the table past the inline limit is two loads and a
// jump, with no test, and no function needs a frame for a call that
// chooses.
template <auto statistika::Version::*f>
__attribute__((noinline, cold)) auto first(const int* pole, int pocet)
{
    return (chooseNow().*f)(pole, pocet);
}

constexpr statistika::Version unchosen = {
    .name = "unchosen",
    .needs = 0,
    .minimum = first<&statistika::Version::minimum>,
    .maximum = first<&statistika::Version::maximum>,
    .soucet = first<&statistika::Version::soucet>,
    .prumer = first<&statistika::Version::prumer>,
    .soucin = first<&statistika::Version::soucin>,
    .longer = &unchosen,
};

// Chosen once, and read and written atomically: any thread that gets there
// first chooses the same. Through the builtins rather than std::atomic,
// whose noexcept members make clang 14 tie the library to the C++ runtime.
const statistika::Version* chosen = &unchosen; // NOLINT(*-avoid-non-const-global-variables)

__attribute__((noinline, cold)) const statistika::Version& chooseNow()
{
    const statistika::Version& v =
        statistika::choose(statistika::cpuFeatures(), table, statistika::versionCount());
    __atomic_store_n(&chosen, &v, __ATOMIC_RELAXED);
    return v;
}

STATISTIKA_INLINE const statistika::Version& active()
{
    return *__atomic_load_n(&chosen, __ATOMIC_RELAXED);
}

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

unsigned cpuFeatures()
{
    unsigned features = 0;
#ifdef STATISTIKA_HAVE_AVX2
    if (__builtin_cpu_supports("avx2")) {
        features |= avx2;
    }
#endif
    return features;
}

const Version& choose(unsigned features, const Version* table, int count)
{
    for (int i = 0; i < count; i++) {
        if ((table[i].needs & ~features) == 0) {
            return table[i];
        }
    }
    return table[count - 1];
}

const Version& chosenVersion()
{
    const Version& v = active();
    return &v != &unchosen ? v : chooseNow();
}

void useVersion(const Version& version)
{
    __atomic_store_n(&chosen, &version, __ATOMIC_RELAXED);
}

} // namespace statistika

// Short runs go straight to the portable loop, inline: for them the call
// through the table would cost more than the wide instructions save.
// Longer runs go through the chosen version.
namespace {

// Up to two vectors the portable loop has nothing to set up and no loop
// to run, and the call through the table would cost more than wide
// instructions save. That holds for a product too, though x86-64's
// baseline has no 32-bit vector multiply and makes one of three.
constexpr int inlineLimit = 2 * portable::lanes;

// The shortest first, each range of lengths without a branch of its own:
// a short call costs about a cycle for each branch taken on its way. One
// to three elements take none, four to seven and the versions one, eight
// to sixteen two.
template <portable::Op op, typename T, auto wide, auto finish>
STATISTIKA_INLINE auto statistic(const int* pole, int pocet, T start)
{
    if (static_cast<unsigned>(pocet) - 1U < portable::lanes - 1U) [[likely]] {
        if (pocet < 4) [[likely]] {
            return finish(portable::tinyRun<op, T>(pole, pocet, start), pocet);
        }
        return finish(portable::smallRun<op, T>(pole, pocet), pocet);
    }
    if (pocet > inlineLimit) [[likely]] {
        // Both read, so that the choice between them is no branch: the
        // empty asm keeps clang from reading the second only when chosen.
        const statistika::Version* v = &active();
        const statistika::Version* longer = v->longer;
        asm volatile("" : "+r"(longer));
        return ((pocet > 4 * portable::lanes ? longer : v)->*wide)(pole, pocet);
    }
    if (pocet >= portable::lanes) [[likely]] {
        return finish(portable::pairRun<op, T>(pole, pocet), pocet);
    }
    return finish(start, pocet);
}

} // namespace

// Aligned to a cache line, so that the shortest runs' code is one line and
// where it lands in memory does not move their cost.
__attribute__((aligned(64))) int minimum(const int* pole, int pocet)
{
    using portable::Op;
    return statistic<Op::smaller, int, &statistika::Version::minimum, portable::bits<int>>(
        pole, pocet, pole[0]);
}

__attribute__((aligned(64))) int maximum(const int* pole, int pocet)
{
    using portable::Op;
    return statistic<Op::larger, int, &statistika::Version::maximum, portable::bits<int>>(
        pole, pocet, pole[0]);
}

__attribute__((aligned(64))) int soucet(const int* pole, int pocet)
{
    using portable::Op;
    return statistic<Op::add, unsigned, &statistika::Version::soucet, portable::bits<unsigned>>(
        pole, pocet, 0U);
}

__attribute__((aligned(64))) double prumer(const int* pole, int pocet)
{
    using portable::Op;
    return statistic<Op::add, unsigned, &statistika::Version::prumer, portable::mean>(pole, pocet,
                                                                                      0U);
}

__attribute__((aligned(64))) int soucin(const int* pole, int pocet)
{
    using portable::Op;
    return statistic<Op::multiply, unsigned, &statistika::Version::soucin,
                     portable::bits<unsigned>>(pole, pocet, 1U);
}
