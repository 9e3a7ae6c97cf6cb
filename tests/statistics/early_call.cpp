// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 the statistika authors

// The first call of a statistic from before every constructor, the C
// runtime's and the compiler runtime's included: it must choose the target
// a later call would.

#include "statistiky.hpp"
#include "targets.hpp"

#include <cstdio>
#include <cstring>

namespace {

const statistika::Target* chosenEarly = nullptr; // NOLINT(*-avoid-non-const-global-variables)
int earlySum = 0;                                // NOLINT(*-avoid-non-const-global-variables)

void callEarly(int /*argc*/, char** /*argv*/, char** /*envp*/)
{
    // Past the inline limit, so that the call chooses.
    int pole[statistika::longestInline + 8];
    int expected = 0;
    for (int i = 0; i < static_cast<int>(sizeof pole / sizeof pole[0]); i++) {
        pole[i] = i;
        expected += i;
    }
    earlySum = soucet(pole, static_cast<int>(sizeof pole / sizeof pole[0])) - expected;
    chosenEarly = &statistika::chosenTarget();
}

} // namespace

// The loader runs these before any constructor.
// NOLINTNEXTLINE(*-avoid-non-const-global-variables): the loader reads it
__attribute__((section(".preinit_array"), used)) void (*const early)(int, char**,
                                                                     char**) = callEarly;

int main(int argc, char** argv)
{
    // The check's own test: told to expect a target that no choice gives,
    // it must fail, or the comparison below would pass anything.
    static constexpr statistika::Target nowhere{"nowhere", 0, 0, {}};
    const bool expectNowhere = argc == 2 && std::strcmp(argv[1], "--expect-nowhere") == 0;
    const statistika::Target& right = statistika::choose(
        statistika::cpuFeatures(), statistika::targets(), statistika::targetCount());
    const statistika::Target& expected = expectNowhere ? nowhere : right;
    std::printf("chosen before the constructors: %s; expected: %s\n",
                chosenEarly != nullptr ? chosenEarly->name : "(none)", expected.name);
    if (chosenEarly != &expected || earlySum != 0) {
        std::printf("the first call before the constructors did not choose as expected"
                    " (its sum off by %d)\n",
                    earlySum);
        return 1;
    }
    return 0;
}
