// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 the statistika authors

#include "statistiky.hpp"
#include "versions.hpp"

#include <cstddef>
#include <cstdint>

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

constexpr statistika::Version table[] = {
#ifdef STATISTIKA_HAVE_AVX2
    {"avx2", statistika::avx2, avx2::minimum, avx2::maximum, avx2::soucet, avx2::prumer,
     avx2::soucin},
#endif
    {"portable", 0, portable::minimum, portable::maximum, portable::soucet, portable::prumer,
     portable::soucin},
};

// Chosen once, and read and written atomically: any thread that gets there
// first chooses the same. Through the builtins rather than std::atomic,
// whose noexcept members make clang 14 tie the library to the C++ runtime.
const statistika::Version* chosen = nullptr; // NOLINT(*-avoid-non-const-global-variables)

__attribute__((noinline, cold)) const statistika::Version& chooseNow()
{
    const statistika::Version& v =
        statistika::choose(statistika::cpuFeatures(), table, statistika::versionCount());
    __atomic_store_n(&chosen, &v, __ATOMIC_RELAXED);
    return v;
}

// The dispatch costs a call past the inline limit one load and a jump
// through the table.
STATISTIKA_INLINE const statistika::Version& active()
{
    const statistika::Version* v = __atomic_load_n(&chosen, __ATOMIC_RELAXED);
    return v != nullptr ? *v : chooseNow();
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
    return active();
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
// to run. A product stops at one vector: x86-64's baseline has no 32-bit
// vector multiply, and the portable version makes one of three.
template <portable::Op op>
constexpr int inlineLimit =
    op == portable::Op::multiply ? portable::lanes - 1 : 2 * portable::lanes;

template <portable::Op op, typename T, int (*const statistika::Version::*wide)(const int*, int)>
STATISTIKA_INLINE int statistic(const int* pole, int pocet, T start)
{
    if (pocet <= inlineLimit<op>) {
        return static_cast<int>(portable::reduce<op, T>(pole, pocet, start));
    }
    return (active().*wide)(pole, pocet);
}

} // namespace

int minimum(const int* pole, int pocet)
{
    return statistic<portable::Op::smaller, int, &statistika::Version::minimum>(pole, pocet,
                                                                                pole[0]);
}

int maximum(const int* pole, int pocet)
{
    return statistic<portable::Op::larger, int, &statistika::Version::maximum>(pole, pocet,
                                                                               pole[0]);
}

int soucet(const int* pole, int pocet)
{
    return statistic<portable::Op::add, unsigned, &statistika::Version::soucet>(pole, pocet, 0U);
}

double prumer(const int* pole, int pocet)
{
    if (pocet <= inlineLimit<portable::Op::add>) {
        const auto s = static_cast<int>(portable::reduce<portable::Op::add>(pole, pocet, 0U));
        return static_cast<double>(s) / static_cast<double>(pocet);
    }
    return active().prumer(pole, pocet);
}

int soucin(const int* pole, int pocet)
{
    return statistic<portable::Op::multiply, unsigned, &statistika::Version::soucin>(pole, pocet,
                                                                                     1U);
}
