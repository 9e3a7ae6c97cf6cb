// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 the statistika authors

#pragma once

// The versions of the statistics that this build holds, widest first, and
// how one is chosen, for the tests and the benchmark; the program calls
// only the five functions, which run the chosen version.

namespace statistika {

// What a CPU can execute beyond the baseline of its architecture, one bit
// a feature.
enum Feature : unsigned {
    avx2 = 1U << 0,
};

struct Version {
    const char* name;
    unsigned needs; // the features a CPU must have to execute it
    int (*minimum)(const int* pole, int pocet);
    int (*maximum)(const int* pole, int pocet);
    int (*soucet)(const int* pole, int pocet);
    double (*prumer)(const int* pole, int pocet);
    int (*soucin)(const int* pole, int pocet);
    // The same statistics, testing for runs past 32 elements first: the
    // five functions call these for such runs. That entry's own is itself.
    const Version* longer;
};

// All versions built, widest first; the last needs no feature.
const Version* versions();
int versionCount();

// The features of the CPU this runs on.
unsigned cpuFeatures();

// The version of a table, widest first, that a CPU with these features
// should run: the first it can execute, or else the last.
const Version& choose(unsigned features, const Version* table, int count);

// The version the five functions use: chosen on first use for this CPU,
// or the one last given to useVersion.
const Version& chosenVersion();
void useVersion(const Version& version);

} // namespace statistika
