// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 the statistika authors

#pragma once

// The versions of the statistics that this build holds, widest first, for
// the tests and the benchmark; the program calls only the five functions,
// which run the widest version this CPU can execute.

namespace statistika {

struct Version {
    const char* name;
    bool (*runsHere)(); // whether this CPU can execute it
    int (*minimum)(const int* pole, int pocet);
    int (*maximum)(const int* pole, int pocet);
    int (*soucet)(const int* pole, int pocet);
    int (*soucin)(const int* pole, int pocet);
};

// All versions built, and how many there are.
const Version* versions();
int versionCount();

// The version the five functions use, chosen on first use.
const Version& chosenVersion();

} // namespace statistika
