// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 the statistika authors

// The first call of one statistic in a fresh process, just past the
// inline limit (first) or past every target's chained rows (past): it
// chooses the target, and must still compute the statistic it was asked
// for.
//   first_call FUNCTION first|past

#include "statistiky.hpp"
#include "targets.hpp"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: first_call FUNCTION first|past\n");
        return 2;
    }
    const std::string function = argv[1];
    const bool past = std::strcmp(argv[2], "past") == 0;
    const int n = past ? statistika::ladder::longestChained + 1 : statistika::longestInline + 1;

    // 2 to 6, so that each statistic has a value no other one has.
    std::vector<int> v(static_cast<std::size_t>(n));
    long long sum = 0;
    unsigned product = 1;
    for (int i = 0; i < n; i++) {
        v[static_cast<std::size_t>(i)] = 2 + i % 5;
        sum += 2 + i % 5;
        product *= static_cast<unsigned>(2 + i % 5);
    }
    const int* pole = v.data();

    double got = 0;
    double expected = 0;
    if (function == "minimum") {
        got = minimum(pole, n);
        expected = 2;
    } else if (function == "maximum") {
        got = maximum(pole, n);
        expected = 6;
    } else if (function == "soucet") {
        got = soucet(pole, n);
        expected = static_cast<double>(sum);
    } else if (function == "prumer") {
        got = prumer(pole, n);
        expected = static_cast<double>(sum) / n;
    } else if (function == "soucin") {
        got = soucin(pole, n);
        expected = static_cast<int>(product);
    } else {
        std::fprintf(stderr, "no statistic %s\n", function.c_str());
        return 2;
    }

    const statistika::Target& chosen = statistika::chosenTarget();
    const statistika::Target& right = statistika::choose(
        statistika::cpuFeatures(), statistika::targets(), statistika::targetCount());
    std::printf("%s of %d, first call: %.17g (expected %.17g) on %s\n", function.c_str(), n, got,
                expected, chosen.name);
    if (got != expected || &chosen != &right) {
        std::fprintf(stderr, "wrong: %s expected, %s chosen\n", right.name, chosen.name);
        return 1;
    }
    return 0;
}
