// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 the statistika authors

#pragma once

// The targets of the statistics that this build holds, each the code for
// one kind of CPU, widest first, and how one is chosen: for the tests and
// the benchmark. The program calls only the five functions, which compute
// up to longestInline elements inline and call the chosen target's entry
// for the range of anything longer.

namespace statistika {

// What a CPU can execute beyond the baseline of its architecture, one bit
// a feature.
enum CpuFeature : unsigned {
    cpuAvx2 = 1U << 0,
};

// Whether the five functions choose a target at run time. Not where the
// compiler's baseline has AVX2 already (-mavx2, or -march=native on a CPU
// with it): every CPU such a build runs on has the widest target, which
// is then the build's one target, and the five functions call it directly.
// NOLINTBEGIN(cppcoreguidelines-macro-usage): it decides what is compiled,
// where an if constexpr would still need the names of a target not built
#if defined(STATISTIKA_HAVE_AVX2) && defined(__AVX2__)
#define STATISTIKA_CHOOSES_TARGET 0
#else
#define STATISTIKA_CHOOSES_TARGET 1
#endif
// NOLINTEND(cppcoreguidelines-macro-usage)
constexpr bool choosesTarget = STATISTIKA_CHOOSES_TARGET != 0;

// The longest run the five functions compute inline, whatever the target,
// and the longest that a target's first and second entries serve.
constexpr int longestInline = 16;
constexpr int longestFirstRange = 32;
constexpr int longestSecondRange = 2 * longestFirstRange;

// One target's five statistics for one range of lengths.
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
    // [0] past longestInline up to longestFirstRange elements, [1] up to
    // longestSecondRange, [2] past that: the five functions index it by
    // (pocet - 1) / longestFirstRange, at most 2.
    Entries ranges[3];
};

// All targets built, widest first; the last needs no feature, unless it
// is the only one and the build's baseline.
const Target* targets();
int targetCount();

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
