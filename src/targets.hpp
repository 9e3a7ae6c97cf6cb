// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 the statistika authors

#pragma once

// The targets of the statistics that this build holds, each the code for
// one kind of CPU, widest first, and how one is chosen: for the library,
// the tests and the benchmark. The program calls only the five functions,
// which compute up to longestInline elements inline and call the chosen
// target's entry for anything longer.

namespace statistika {

// What a CPU can execute beyond the baseline of its architecture, one bit
// a feature, each only where the operating system saves the registers it
// needs.
enum CpuFeature : unsigned {
    cpuAvx2 = 1U << 0,
    cpuAvx512f = 1U << 1,
    cpuAvx512vl = 1U << 2,
    cpuAvx512bw = 1U << 3,
    cpuAvx512dq = 1U << 4,
    cpuAvx512vbmi2 = 1U << 5,
};

// The avx512 target is compiled for AVX-512 F, VL, BW and DQ, and chosen
// only where VBMI2 is there too: first found with Ice Lake and in AMD Zen 4
// and 5, it keeps Skylake-SP and Cascade Lake, which lower their clock for
// short 512-bit bursts such as these calls, on AVX2. AVX2 too, so that a
// CPU that reports AVX-512 without it still runs a target it has.
constexpr unsigned avx512Needs =
    cpuAvx2 | cpuAvx512f | cpuAvx512vl | cpuAvx512bw | cpuAvx512dq | cpuAvx512vbmi2;

// Which targets this build holds. A target whose features the compiler's
// baseline has already (-march=native, say) is the widest any CPU this
// build runs on has: the build then holds no narrower one but for the
// inline paths, and where that leaves a single target, the five functions
// call it directly.
// NOLINTBEGIN(cppcoreguidelines-macro-usage): they decide what is compiled,
// where an if constexpr would still need the names of a target not built
#if defined(__AVX2__) && defined(__AVX512F__) && defined(__AVX512VL__) && defined(__AVX512BW__) && \
    defined(__AVX512DQ__) && defined(__AVX512VBMI2__)
#define STATISTIKA_BASELINE_AVX512 1
#else
#define STATISTIKA_BASELINE_AVX512 0
#endif
#ifdef STATISTIKA_HAVE_AVX512
#define STATISTIKA_BUILDS_AVX512 1
#define STATISTIKA_AVX512_ATTRIBUTES                                                               \
    __attribute__((target("avx2,avx512f,avx512vl,avx512bw,avx512dq")))
#else
#define STATISTIKA_BUILDS_AVX512 0
#endif
#if defined(STATISTIKA_HAVE_AVX2) && !(STATISTIKA_BUILDS_AVX512 && STATISTIKA_BASELINE_AVX512)
#define STATISTIKA_BUILDS_AVX2 1
#else
#define STATISTIKA_BUILDS_AVX2 0
#endif
#if !(STATISTIKA_BUILDS_AVX512 && STATISTIKA_BASELINE_AVX512) &&                                   \
    !(STATISTIKA_BUILDS_AVX2 && defined(__AVX2__))
#define STATISTIKA_BUILDS_PORTABLE 1
#else
#define STATISTIKA_BUILDS_PORTABLE 0
#endif
#if STATISTIKA_BUILDS_AVX512 + STATISTIKA_BUILDS_AVX2 + STATISTIKA_BUILDS_PORTABLE > 1
#define STATISTIKA_CHOOSES_TARGET 1
#else
#define STATISTIKA_CHOOSES_TARGET 0
#endif
// NOLINTEND(cppcoreguidelines-macro-usage)
constexpr bool choosesTarget = STATISTIKA_CHOOSES_TARGET != 0;

// The longest run the five functions compute inline, whatever the target.
constexpr int longestInline = 16;

// A target's ladder: how far each of its kernels goes, in vectors of the
// target's own lanes, each kernel named for its range; then the chained
// kernel up to longestChained elements, and past that the long loop. The
// kernels and the tests both read these.
namespace ladder {
constexpr int vectors1to2 = 2;
constexpr int vectors2to4 = 4;
constexpr int vectors4to5 = 5;
constexpr int vectors5to8 = 8;
constexpr int ends[] = {vectors1to2, vectors2to4, vectors4to5, vectors5to8};
// Past it the long loop's aligned loads save more than its setup costs,
// with vectors of 32 bytes (of which every other load of an unaligned run
// straddles two cache lines) and of 64 (every one).
constexpr int longestChained = 256;
// Where a vector is a cache line wide, every unaligned load of the chained
// kernel straddles two lines, and an array not aligned to one goes to the
// long loop past row 6 instead.
constexpr int longLoopBlock = 8; // vectors a step
} // namespace ladder

// One target's five statistics for any run past longestInline.
struct Entries {
    int (*minimum)(const int* pole, int pocet);
    int (*maximum)(const int* pole, int pocet);
    int (*soucet)(const int* pole, int pocet);
    double (*prumer)(const int* pole, int pocet);
    int (*soucin)(const int* pole, int pocet);
};

struct Target {
    const char* name;
    unsigned needs; // the features a CPU must have to execute it
    int lanes;      // 32-bit lanes to a vector, the unit of its ladder
    Entries entries;
};

// All targets built, widest first; the last needs no feature beyond the
// build's baseline.
const Target* targets();
int targetCount();

// What cpuid and xgetbv say of a CPU: the registers the features are read
// from, zero where the CPU has no such leaf or the OS no XSAVE.
struct CpuId {
    unsigned leaf1Ecx;
    unsigned leaf7Ebx;
    unsigned leaf7Ecx;
    unsigned xcr0;
};

// The features a CPU so described can execute, the operating system's
// part included.
unsigned featuresOf(const CpuId& id);

// The features of the CPU this runs on.
unsigned cpuFeatures();

// The target of a table, widest first, that a CPU with these features
// should run: the first of the count it can execute, or else the last.
const Target& choose(unsigned features, const Target* table, int count);

// The target the five functions use: chosen on first use for this CPU,
// or the one last given to useTarget.
const Target& chosenTarget();
void useTarget(const Target& target);

} // namespace statistika
