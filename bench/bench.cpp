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
//   the program's own 20) against the plain loop and the standard library;
// - in bands of lengths from 1 to 16 Mi, against the standard algorithms
//   with std::execution::unseq, Highway's four accumulators with its own
//   dispatch (where it is installed), a hand-written loop of four AVX2
//   accumulators (where the CPU has AVX2) and Eigen at -O2 and at -O3
//   -march=native (where it is installed);
// - and from callers unlike the timing loop, each against the plain loop
//   from the same caller: one that does floating-point work of its own
//   between calls, also with the upper halves of the vector registers
//   dirty (at 1 to 64 elements), and one that passes a length from 1 to
//   64 drawn anew for each call.
//
// It only measures: bench/report reads its JSON output and prints the
// ratios against their goals, and draws the curve. Benchmarks are named
// who/statistic/length/offset.

#include "contenders.hpp"
#include "statistiky.hpp"
#include "targets.hpp"

#include <benchmark/benchmark.h>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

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

// The probe of the L1 limit, in each target's instructions.
// NOLINTNEXTLINE(cppcoreguidelines-macro-usage): an include names its file by a macro
#define STATISTIKA_PER_TARGET "probe.hpp"
#include "foreach_target.hpp"
#undef STATISTIKA_PER_TARGET

namespace {

using Probe = int (*)(const int*, int);

struct Probes {
    unsigned needs; // as the target of the statistics built for the same CPU
    Probe smaller;
    Probe larger;
    Probe add;
    Probe multiply;
};

constexpr Probes probes[] = {
#if STATISTIKA_BUILDS_AVX512
    {statistika::avx512Needs, avx512::smaller, avx512::larger, avx512::add, avx512::multiply},
#endif
#if STATISTIKA_BUILDS_AVX2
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

// A caller that computes in floating point, each call's result feeding
// its next step: one step, out of line so that the running value comes in
// and goes out in %xmm0, the register of a double argument and result,
// and is still there at the call. A callee that reads the register before
// writing all of it waits for the caller's last step, and the caller's
// next step waits for the callee. Where the CPU has AVX and upperHalves is
// set, it also leaves the upper halves of the vector registers in use, as
// code built for AVX does between its own instructions.
template <auto f, bool upperHalves>
__attribute__((noinline)) double stepAfter(double running, const int* p, int n)
{
#ifdef __x86_64__
    if constexpr (upperHalves) {
        asm volatile("vpcmpeqd %%ymm1, %%ymm1, %%ymm1" ::: "xmm1");
    }
#endif
    return running * 0.5 + static_cast<double>(f(p, n));
}

template <auto f, bool upperHalves>
__attribute__((aligned(64))) void measureAfterFloatingPoint(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const int* p = data(n) + state.range(1);
    double running = 0.0;
    for (auto _ : state) {
        running = stepAfter<f, upperHalves>(running, p, n);
    }
    // A copy: were running's own address taken, it would live in memory.
    double result = running;
    benchmark::DoNotOptimize(result);
    bytes(state, n);
}

constexpr int longestRandom = 64;

// Lengths from 1 to longestRandom, a new one each call, the same sequence
// for every candidate: no branch predictor learns them.
template <auto f> __attribute__((aligned(64))) void measureRandomLengths(benchmark::State& state)
{
    constexpr std::size_t drawn = 4096;
    static const std::vector<int> lengths = [] {
        std::vector<int> v(drawn);
        std::mt19937 g(2);
        std::uniform_int_distribution<int> d(1, longestRandom);
        for (int& n : v) {
            n = d(g);
        }
        return v;
    }();
    const int* p = data(longestRandom);
    std::int64_t elements = 0;
    std::size_t i = 0;
    for (auto _ : state) {
        const int n = lengths[i++ % drawn];
        elements += n;
        benchmark::DoNotOptimize(f(p, n));
    }
    state.SetBytesProcessed(elements * static_cast<std::int64_t>(sizeof(int)));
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
    Measure oursAfterFloatingPoint[2]; // without, with the upper halves dirty
    Measure plainAfterFloatingPoint[2];
    Measure oursRandomLengths;
    Measure plainRandomLengths;
};

// NOLINTNEXTLINE(cppcoreguidelines-macro-usage): a template cannot name both ::f and plain::f
#define STATISTIKA_CALLERS(f)                                                                      \
    {measureAfterFloatingPoint<::f, false>, measureAfterFloatingPoint<::f, true>},                 \
        {measureAfterFloatingPoint<plain::f, false>, measureAfterFloatingPoint<plain::f, true>},   \
        measureRandomLengths<::f>, measureRandomLengths<plain::f>

const Statistic statistics[] = {
    {"minimum", measure<::minimum>, measure<plain::minimum>, measure<standard::minimum>,
     measure<plain::minimum, 1>, &Probes::smaller, STATISTIKA_CALLERS(minimum)},
    {"maximum", measure<::maximum>, measure<plain::maximum>, measure<standard::maximum>,
     measure<plain::maximum, 1>, &Probes::larger, STATISTIKA_CALLERS(maximum)},
    {"soucet", measure<::soucet>, measure<plain::soucet>, measure<standard::soucet>,
     measure<plain::soucet, 1>, &Probes::add, STATISTIKA_CALLERS(soucet)},
    {"prumer", measure<::prumer>, measure<plain::prumer>, measure<standard::prumer>,
     measure<plain::prumer, 1>, &Probes::add, STATISTIKA_CALLERS(prumer)},
    {"soucin", measure<::soucin>, measure<plain::soucin>, measure<standard::soucin>,
     measure<plain::soucin, 1>, &Probes::multiply, STATISTIKA_CALLERS(soucin)},
};
#undef STATISTIKA_CALLERS

bool hasAvx()
{
#ifdef __x86_64__
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx");
#else
    return false;
#endif
}

#ifdef STATISTIKA_HAVE_AVX2
bool hasAvx2()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
}
#endif

bool always()
{
    return true;
}

// A contender's five functions, to check them and to time them.
struct Contender {
    const char* name;
    bool (*runs)();                  // on this CPU
    int (*ints[4])(const int*, int); // minimum, maximum, soucet, soucin
    double (*mean)(const int*, int);
    Measure measures[5]; // in the order of statistics[]
};

// NOLINTNEXTLINE(cppcoreguidelines-macro-usage): a namespace is no template argument
#define STATISTIKA_CONTENDER(name, ns, runs)                                                       \
    Contender                                                                                      \
    {                                                                                              \
        name, runs, {ns::minimum, ns::maximum, ns::soucet, ns::soucin}, ns::prumer,                \
        {                                                                                          \
            measure<ns::minimum>, measure<ns::maximum>, measure<ns::soucet>, measure<ns::prumer>,  \
                measure<ns::soucin>                                                                \
        }                                                                                          \
    }

// Those timed against ours in bands of lengths from 1 to 16 Mi.
std::vector<Contender> bandContenders()
{
    std::vector<Contender> all;
#ifdef STATISTIKA_HAVE_AVX2
    all.push_back(STATISTIKA_CONTENDER("wide", wide, hasAvx2));
#endif
    all.push_back(STATISTIKA_CONTENDER("unseq", unseq, always));
#ifdef STATISTIKA_HAVE_HIGHWAY
    all.push_back(STATISTIKA_CONTENDER("highway", highway, always));
#endif
#ifdef STATISTIKA_HAVE_EIGEN
    all.push_back(STATISTIKA_CONTENDER("eigen", eigen, always));
    all.push_back(STATISTIKA_CONTENDER("eigen-native", eigenNative, always));
#endif
    return all;
}

// Lengths between the swept ones and the cache's, at every alignment.
constexpr int between[] = {129, 200, 255, 256, 257, 300, 500, 512, 1000};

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

// A contender of the bands: every length up to the swept ones, the
// bands' lengths at every alignment, in cache and along the curve.
void registerContender(const Contender& c, std::size_t statistic)
{
    const std::string who = std::string(c.name) + "/" + statistics[statistic].name;
    const Measure contender = c.measures[statistic];
    for (int n = shortest; n <= longestSwept; n++) {
        benchmark::RegisterBenchmark(who.c_str(), contender)->Args({n, 0});
    }
    for (const int n : between) {
        for (int k = 0; k < alignments; k++) {
            benchmark::RegisterBenchmark(who.c_str(), contender)->Args({n, k});
        }
    }
    for (int k = 0; k < alignments; k++) {
        benchmark::RegisterBenchmark(who.c_str(), contender)->Args({inCache, k});
    }
    for (const int n : curve()) {
        if (n > inCache) {
            benchmark::RegisterBenchmark(who.c_str(), contender)->Args({n, 0});
        }
    }
}

// Ours against the plain loop and the machine's limits, from every caller.
void registerStatistic(const Statistic& s)
{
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
    // Named who@caller/statistic/length/offset: after a division, and
    // where the CPU has AVX also with the upper halves dirty.
    for (int n = shortest; n <= longestRandom; n++) {
        for (int upper = 0; upper <= (hasAvx() ? 1 : 0); upper++) {
            const std::string caller = upper != 0 ? "@upper/" : "@division/";
            benchmark::RegisterBenchmark(("statistiky" + caller + s.name).c_str(),
                                         s.oursAfterFloatingPoint[upper])
                ->Args({n, 0});
            benchmark::RegisterBenchmark(("plain" + caller + s.name).c_str(),
                                         s.plainAfterFloatingPoint[upper])
                ->Args({n, 0});
        }
    }
    for (const int n : between) {
        for (int k = 0; k < alignments; k++) {
            benchmark::RegisterBenchmark(ours.c_str(), s.ours)->Args({n, k});
        }
    }
}

void registerAll()
{
    const std::vector<Contender> contenders = bandContenders();
    for (std::size_t i = 0; i < std::size(statistics); i++) {
        const Statistic& s = statistics[i];
        registerStatistic(s);
        for (const Contender& c : contenders) {
            if (c.runs()) {
                registerContender(c, i);
            }
        }
        benchmark::RegisterBenchmark((std::string("statistiky@random/") + s.name).c_str(),
                                     s.oursRandomLengths)
            ->Args({longestRandom, 0});
        benchmark::RegisterBenchmark((std::string("plain@random/") + s.name).c_str(),
                                     s.plainRandomLengths)
            ->Args({longestRandom, 0});
    }
    benchmark::RegisterBenchmark("stream/memchr", stream)->Args({outOfCache, 0});
}

// A contender that computes something else would be measured for
// nothing: each must agree with ours before any is timed.
void checkContenders()
{
    std::vector<Contender> all = bandContenders();
    all.push_back(STATISTIKA_CONTENDER("plain", plain, always));
    all.push_back(STATISTIKA_CONTENDER("standard", standard, always));
    int (*const ours[4])(const int*, int) = {::minimum, ::maximum, ::soucet, ::soucin};
    // Not from data(), which takes its place from its first caller's
    // stack, and must get it from a benchmark's.
    std::vector<int> checked(inCache + 3);
    std::mt19937 g(3);
    std::uniform_int_distribution<int> d(-9, 14);
    for (int& v : checked) {
        v = d(g);
    }
    for (const Contender& c : all) {
        if (!c.runs()) {
            continue;
        }
        for (const int n : {1, 7, 20, 33, 100, 1000, inCache}) {
            const int* p = checked.data() + 3;
            bool agree = c.mean(p, n) == ::prumer(p, n);
            for (int f = 0; f < 4; f++) {
                agree = agree && c.ints[f](p, n) == ours[f](p, n);
            }
            if (!agree) {
                std::fprintf(stderr, "%s disagrees with statistiky at %d elements\n", c.name, n);
                std::exit(1);
            }
        }
    }
}

#undef STATISTIKA_CONTENDER

// The CPU's own name for itself, for the tables that report its figures.
std::string cpuName()
{
#if defined(__x86_64__) || defined(__i386__)
    unsigned words[12] = {};
    for (unsigned leaf = 0; leaf < 3; leaf++) {
        unsigned* w = words + std::size_t{4} * leaf;
        if (__get_cpuid(0x80000002 + leaf, &w[0], &w[1], &w[2], &w[3]) == 0) {
            return "unknown";
        }
    }
    std::string name(sizeof words, '\0');
    std::memcpy(name.data(), words, sizeof words);
    name.resize(name.find_last_not_of(std::string(" \0", 2)) + 1);
    name = name.substr(name.find_first_not_of(' '));
    // A virtual machine's name may be no more than the vendor's brand:
    // the family and model say which generation it is.
    unsigned a = 0;
    unsigned b = 0;
    unsigned c = 0;
    unsigned d = 0;
    if (__get_cpuid(1, &a, &b, &c, &d) != 0) {
        const unsigned family = ((a >> 8) & 0xfU) + ((a >> 20) & 0xffU);
        const unsigned model = ((a >> 4) & 0xfU) | ((a >> 12) & 0xf0U);
        char figures[48];
        std::snprintf(figures, sizeof figures, " (family 0x%x, model 0x%x)", family, model);
        name += figures;
    }
    return name;
#else
    return "unknown";
#endif
}

// --target=NAME measures that target of this build's, where the CPU runs
// it, rather than the one chosen for the CPU.
bool useNamedTarget(int& argc, char** argv)
{
    const std::string flag = "--target=";
    for (int i = 1; i < argc; i++) {
        if (std::strncmp(argv[i], flag.c_str(), flag.size()) != 0) {
            continue;
        }
        const std::string name = argv[i] + flag.size();
        std::copy(argv + i + 1, argv + argc, argv + i);
        argc--;
        for (int t = 0; t < statistika::targetCount(); t++) {
            const statistika::Target& target = statistika::targets()[t];
            if (name == target.name && (target.needs & ~statistika::cpuFeatures()) == 0) {
                statistika::useTarget(target);
                return true;
            }
        }
        std::fprintf(stderr, "no target %s that this CPU runs in this build\n", name.c_str());
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (!useNamedTarget(argc, argv)) {
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    checkContenders();
    registerAll();
    benchmark::AddCustomContext("target", statistika::chosenTarget().name);
    benchmark::AddCustomContext("cpu", cpuName());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
