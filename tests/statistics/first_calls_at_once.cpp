// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 the statistika authors

// Many threads making a fresh process's first calls of one statistic at
// once, each past the inline limit, at lengths that reach every row: each
// must get what it asked for, and the target chosen must be this CPU's.
// Under ThreadSanitizer, a choice written or read other than atomically
// is reported, and fails the program.
//   first_calls_at_once FUNCTION

#include "by_name.hpp"
#include "targets.hpp"

#include <cstdio>
#include <latch>
#include <string>
#include <thread>
#include <vector>

int main(int argc, char** argv)
{
    if (argc != 2 || !byName::isStatistic(argv[1])) {
        std::fprintf(stderr, "usage: first_calls_at_once FUNCTION\n");
        return 2;
    }
    const std::string function = argv[1];

    // One length a thread, evenly apart, from just past the inline limit
    // to past the chained rows.
    constexpr int threads = 32;
    constexpr int step =
        (statistika::ladder::longestChained - statistika::longestInline + threads - 2) /
        (threads - 1);
    static_assert(statistika::longestInline + 1 + (threads - 1) * step >
                  statistika::ladder::longestChained);
    const auto length = [](int thread) { return statistika::longestInline + 1 + thread * step; };
    std::vector<int> v(static_cast<std::size_t>(length(threads - 1)));
    for (std::size_t i = 0; i < v.size(); i++) {
        v[i] = 3 + 2 * static_cast<int>(i % 3);
    }

    std::vector<double> got(threads);
    std::latch start(threads);
    {
        std::vector<std::jthread> all;
        all.reserve(threads);
        for (int t = 0; t < threads; t++) {
            all.emplace_back([&, t] {
                start.arrive_and_wait();
                got[static_cast<std::size_t>(t)] = byName::call(function, v.data(), length(t));
            });
        }
    }

    int wrong = 0;
    for (int t = 0; t < threads; t++) {
        const double expected = byName::expected(function, v, length(t));
        if (got[static_cast<std::size_t>(t)] != expected) {
            std::printf("wrong: %s of %d in thread %d: %.17g, expected %.17g\n", function.c_str(),
                        length(t), t, got[static_cast<std::size_t>(t)], expected);
            wrong++;
        }
    }
    const statistika::Target& chosen = statistika::chosenTarget();
    const statistika::Target& right = statistika::choose(
        statistika::cpuFeatures(), statistika::targets(), statistika::targetCount());
    std::printf("%s from %d threads at once, first calls: %d wrong, %s chosen, %s expected\n",
                function.c_str(), threads, wrong, chosen.name, right.name);
    return wrong == 0 && &chosen == &right ? 0 : 1;
}
