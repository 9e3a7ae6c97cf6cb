// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 the statistika authors

// Calls one of the statistics the way a user of the library would.
#include <statistiky.hpp>

#include <cstdio>

// Only the library's header is meant to be reachable.
#if __has_include("run_program.hpp") || __has_include("standard.hpp")
#error "a header of the tests or the benchmark is on the library's include path"
#endif

int main()
{
    const int values[] = {3, 9, 0, 9};
    const int sum = soucet(values, 4);
    std::printf("%d\n", sum);
    return sum == 21 ? 0 : 1;
}
