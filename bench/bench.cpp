// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 the statistika authors

// Throughput of the five statistics at every length a caller may pass,
// against the machine's own limits and against what a caller would write
// instead, all measured in the same run:
//
// - at 1 to 128 elements, at every alignment, against a plain loop over
//   the elements compiled at -O2 (each called out of line, as ours is), and
//   the plain loop against itself, timed again from a second call site,
//   which shows how far apart the same code can come out;
// - at 4 Ki elements, at every alignment, against a probe that does nothing
//   but the statistic's operation over aligned loads (the L1 limit), and
//   against the standard library's way to each;
// - at 16 Mi elements, out of cache, against a streaming read of the same
//   bytes (memchr);
// - and along the curve from 1 to 16 Mi elements (every power of two, and
//   the program's own 20) against the plain loop and the standard library.
//
// It only measures: bench/report reads its JSON output and prints the
// ratios against their goals, and draws the curve. Benchmarks are named
// who/statistic/length/offset.

#include "contenders.hpp"
#include "statistiky.hpp"
#include "targets.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <random>
#include <string>
#include <vector>

namespace {

// The probe of the L1 limit, in each target's instructions.
// NOLINTNEXTLINE(cppcoreguidelines-macro-usage): an include names its file by a macro
#define STATISTIKA_PER_TARGET "probe.hpp"
#include "foreach_target.hpp"
#undef STATISTIKA_PER_TARGET

using Probe = int (*)(const int*, int);

struct Probes {
    unsigned needs; // as the target of the statistics built for the same CPU
    Probe smaller;
    Probe larger;
    Probe add;
    Probe multiply;
};

constexpr Probes probes[] = {
#ifdef STATISTIKA_HAVE_AVX2
    {statistika::cpuAvx2, avx2::smaller, avx2::larger, avx2::add, avx2::multiply},
#endif
    {0, portable::smaller, portable::larger, portable::add, portable::multiply},
};

// The probes in the instructions of the target the statistics chose.
const Probes& chosenProbes()
{
    for (const Probes& p : probes) {
        if (p.needs == statistika::chosenTarget().needs) {
            return p;
        }
    }
    std::fprintf(stderr, "no probe for the target %s\n", statistika::chosenTarget().name);
    std::exit(1);
}

constexpr int shortest = 1;
constexpr int longestSwept = 128; // every length up to here, at every alignment
constexpr int programs = 20;
constexpr int inCache = 4 * 1024;
constexpr int outOfCache = 16 * 1024 * 1024;
constexpr int alignments = 8; // element offsets from a 64-byte boundary

// Elements drawn like the report's, 0 to 14, in a block that starts on a
// 64-byte boundary; no byte of them is 0xff, which memchr looks for.
//
// The block starts half a page from the stack, modulo a page: a load
// whose address has the low 12 bits of a store just before it (the
// return address a call pushes) waits as if it read what was stored, and
// a block that the allocator happened to place there would slow whichever
// candidate reads it.
const int* data(int n)
{
    constexpr std::size_t page = 4096;
    struct Free {
        void operator()(int* p) const { ::operator delete[](p, std::align_val_t{page}); }
    };
    static std::map<int, std::unique_ptr<int[], Free>> made;
    // Taken once: every block is measured from the same depth of calls.
    static const std::size_t skip = [] {
        // NOLINTNEXTLINE(*-reinterpret-cast): only the address's low bits are wanted
        const auto stack = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0)) % page;
        return (stack + page / 2) % page / 64 * 64 / sizeof(int);
    }();
    auto& p = made[n];
    if (!p) {
        const auto size = skip + static_cast<std::size_t>(n + alignments);
        p.reset(static_cast<int*>(::operator new[](size * sizeof(int), std::align_val_t{page})));
        std::mt19937 g(1);
        std::uniform_int_distribution<int> d(0, 14);
        for (std::size_t i = 0; i < size; i++) {
            p[i] = d(g);
        }
    }
    return p.get() + skip;
}

void bytes(benchmark::State& state, int n)
{
    state.SetBytesProcessed(state.iterations() * n * static_cast<std::int64_t>(sizeof(int)));
}

// Called directly, as a caller's code calls it. Every copy of this loop
// starts on a cache line, so that no candidate's loop straddles one where
// another's does not; site 1 is a second copy for the same candidate.
template <auto f, int site = 0> __attribute__((aligned(64))) void measure(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const int* p = data(n) + state.range(1);
    for (auto _ : state) {
        benchmark::DoNotOptimize(p);
        benchmark::DoNotOptimize(f(p, n));
    }
    bytes(state, n);
}

void limit(benchmark::State& state, Probe probe)
{
    const int n = static_cast<int>(state.range(0));
    const int* p = data(n);
    for (auto _ : state) {
        benchmark::DoNotOptimize(probe(p, n));
    }
    bytes(state, n);
}

void stream(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const int* p = data(n);
    for (auto _ : state) {
        benchmark::DoNotOptimize(std::memchr(p, 0xff, sizeof(int) * static_cast<std::size_t>(n)));
    }
    bytes(state, n);
}

using Measure = void (*)(benchmark::State&);

struct Statistic {
    const char* name;
    Measure ours;
    Measure plain;
    Measure standard;
    Measure control; // the plain loop from a second call site
    Probe Probes::*probe;
};

const Statistic statistics[] = {
    {"minimum", measure<::minimum>, measure<plain::minimum>, measure<standard::minimum>,
     measure<plain::minimum, 1>, &Probes::smaller},
    {"maximum", measure<::maximum>, measure<plain::maximum>, measure<standard::maximum>,
     measure<plain::maximum, 1>, &Probes::larger},
    {"soucet", measure<::soucet>, measure<plain::soucet>, measure<standard::soucet>,
     measure<plain::soucet, 1>, &Probes::add},
    {"prumer", measure<::prumer>, measure<plain::prumer>, measure<standard::prumer>,
     measure<plain::prumer, 1>, &Probes::add},
    {"soucin", measure<::soucin>, measure<plain::soucin>, measure<standard::soucin>,
     measure<plain::soucin, 1>, &Probes::multiply},
};

// 1, 2, 4, ... 16 Mi, and the program's own 20.
std::vector<int> curve()
{
    std::vector<int> lengths;
    for (int n = 1; n <= outOfCache; n *= 2) {
        lengths.push_back(n);
    }
    lengths.push_back(programs);
    std::sort(lengths.begin(), lengths.end());
    return lengths;
}

void registerAll()
{
    for (const Statistic& s : statistics) {
        // Named who/statistic; the length and the offset follow.
        const std::string ours = std::string("statistiky/") + s.name;
        const std::string plain = std::string("plain/") + s.name;
        const std::string control = std::string("control/") + s.name;
        auto both = [&](int n, int offset) {
            benchmark::RegisterBenchmark(ours.c_str(), s.ours)->Args({n, offset});
            benchmark::RegisterBenchmark(plain.c_str(), s.plain)->Args({n, offset});
        };
        for (int n = shortest; n <= longestSwept; n++) {
            for (int k = 0; k < alignments; k++) {
                both(n, k);
                benchmark::RegisterBenchmark(control.c_str(), s.control)->Args({n, k});
            }
        }
        for (const int n : curve()) {
            if (n > longestSwept) {
                both(n, 0);
            }
            benchmark::RegisterBenchmark((std::string("standard/") + s.name).c_str(), s.standard)
                ->Args({n, 0});
        }
        for (int k = 1; k < alignments; k++) {
            benchmark::RegisterBenchmark(ours.c_str(), s.ours)->Args({inCache, k});
        }
        benchmark::RegisterBenchmark((std::string("limit/") + s.name).c_str(), limit,
                                     chosenProbes().*s.probe)
            ->Args({inCache, 0});
    }
    benchmark::RegisterBenchmark("stream/memchr", stream)->Args({outOfCache, 0});
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    registerAll();
    benchmark::AddCustomContext("target", statistika::chosenTarget().name);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
