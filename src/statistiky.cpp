// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 the statistika authors

#include "statistiky.hpp"
#include "targets.hpp"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

// NOLINTNEXTLINE(cppcoreguidelines-macro-usage): an include names its file by a macro
#define STATISTIKA_PER_TARGET "kernels.hpp"
#include "foreach_target.hpp"
#undef STATISTIKA_PER_TARGET

namespace {

using statistika::Entries;
using statistika::Target;

constexpr Target table[] = {
#if STATISTIKA_BUILDS_AVX512
    {.name = "avx512", .needs = statistika::avx512Needs, .lanes = 16, .entries = avx512::entries},
#endif
#if STATISTIKA_BUILDS_AVX2
    {.name = "avx2", .needs = statistika::cpuAvx2, .lanes = 8, .entries = avx2::entries},
#endif
#if STATISTIKA_BUILDS_PORTABLE
    {.name = "portable", .needs = 0, .lanes = 8, .entries = portable::entries},
#endif
};

#if STATISTIKA_CHOOSES_TARGET
const Target& chooseNow();

// Until a target is chosen, calls land here: these choose, then call the
// chosen target's entry. Thus the way past the inline limit is two loads
// and a jump, with no test of its own, and no function needs a frame for
// a call that chooses.
template <auto Entries::*f>
__attribute__((noinline, cold)) auto chooseThenCall(const int* pole, int pocet)
{
    return (chooseNow().entries.*f)(pole, pocet);
}

constexpr Target unchosen = {
    .name = "unchosen",
    .needs = 0,
    .lanes = 0,
    .entries =
        {
            .minimum = chooseThenCall<&Entries::minimum>,
            .maximum = chooseThenCall<&Entries::maximum>,
            .soucet = chooseThenCall<&Entries::soucet>,
            .prumer = chooseThenCall<&Entries::prumer>,
            .soucin = chooseThenCall<&Entries::soucin>,
        },
};
#else
// The build's one target, whose entries the five functions call directly.
constexpr const Target& unchosen = table[0];
#endif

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

// The shortest first, each range of lengths without a branch of its own:
// a short call costs about a cycle for each branch taken on its way. One
// to three elements take none, four to seven and past the inline limit
// one, eight to sixteen two. Up to two vectors the portable code has
// nothing to set up and no loop to run, and the call through the table
// would cost more than wide instructions save.
template <portable::Op op, typename T, auto Entries::*entry, auto finish>
STATISTIKA_INLINE auto statistic(const int* pole, int pocet, T start)
{
    static_assert(statistika::longestInline == statistika::ladder::vectors1to2 * portable::lanes);
    if (static_cast<unsigned>(pocet) - 1U < portable::lanes - 1U) [[likely]] {
        if (pocet < 4) [[likely]] {
            return finish(portable::len1to3<op, T>(pole, pocet, start), pocet);
        }
        return finish(portable::len4to7<op, T>(pole, pocet), pocet);
    }
    if (pocet > statistika::longestInline) [[likely]] {
        if constexpr (statistika::choosesTarget) {
            return (active().entries.*entry)(pole, pocet);
        } else {
            return (table[0].entries.*entry)(pole, pocet);
        }
    }
    if (pocet >= portable::lanes) [[likely]] {
        return finish(portable::vectors1to2<op, T>(pole, pocet), pocet);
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

unsigned featuresOf(const CpuId& id)
{
#if defined(__x86_64__) || defined(__i386__)
    // The operating system saves the AVX registers, and with AVX-512 the
    // opmask registers and all 32 of 512 bits.
    constexpr unsigned avxState = 0x6;
    constexpr unsigned avx512State = 0xe6;
    const bool avx = (id.leaf1Ecx & bit_OSXSAVE) != 0 && (id.leaf1Ecx & bit_AVX) != 0 &&
                     (id.xcr0 & avxState) == avxState;
    if (!avx) {
        return 0;
    }
    unsigned features = (id.leaf7Ebx & bit_AVX2) != 0 ? cpuAvx2 : 0U;
    if ((id.xcr0 & avx512State) == avx512State) {
        const struct {
            unsigned feature;
            unsigned bit;
            bool inEcx;
        } avx512[] = {
            {cpuAvx512f, bit_AVX512F, false},        {cpuAvx512vl, bit_AVX512VL, false},
            {cpuAvx512bw, bit_AVX512BW, false},      {cpuAvx512dq, bit_AVX512DQ, false},
            {cpuAvx512vbmi2, bit_AVX512VBMI2, true},
        };
        for (const auto& f : avx512) {
            if (((f.inEcx ? id.leaf7Ecx : id.leaf7Ebx) & f.bit) != 0) {
                features |= f.feature;
            }
        }
    }
    return features;
#else
    (void)id;
    return 0;
#endif
}

unsigned cpuFeatures()
{
    CpuId id{};
#if defined(__x86_64__) || defined(__i386__)
    // Asked of the CPU itself, the same for every vendor and compiler, and
    // ready before any constructor has run.
    unsigned a = 0;
    unsigned b = 0;
    unsigned c = 0;
    unsigned d = 0;
    if (__get_cpuid(1, &a, &b, &c, &d) != 0) {
        id.leaf1Ecx = c;
    }
    if (__get_cpuid_count(7, 0, &a, &b, &c, &d) != 0) {
        id.leaf7Ebx = b;
        id.leaf7Ecx = c;
    }
    if ((id.leaf1Ecx & bit_OSXSAVE) != 0) {
        unsigned high = 0;
        __asm__("xgetbv" : "=a"(id.xcr0), "=d"(high) : "c"(0));
    }
#endif
    return featuresOf(id);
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
    return &t != &unchosen || !choosesTarget ? t : chooseNow();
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
