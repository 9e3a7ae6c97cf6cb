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
// After the usual table it prints the ratios against their goals. Speeds
// are the best of the repetitions, as noise only ever slows a computation
// down; past the core's own caches they are medians, as the bandwidth of
// a cache or memory that other cores share swings both ways from moment
// to moment, and interleaved repetitions meet the same swings.

#include "plain.hpp"
#include "standard.hpp"
#include "statistiky.hpp"
#include "versions.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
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

// The probe of the L1 limit, in each version's instructions.
namespace portable {
#define STATISTIKA_TARGET
#include "probe.hpp"
#undef STATISTIKA_TARGET
} // namespace portable

#ifdef STATISTIKA_HAVE_AVX2
namespace avx2 {
#define STATISTIKA_TARGET __attribute__((target("avx2")))
#include "probe.hpp"
#undef STATISTIKA_TARGET
} // namespace avx2
#endif

using Probe = int (*)(const int*, int);

struct Probes {
    unsigned needs; // as the version of the statistics built for the same CPU
    Probe smaller;
    Probe larger;
    Probe add;
    Probe multiply;
};

constexpr Probes probes[] = {
#ifdef STATISTIKA_HAVE_AVX2
    {statistika::avx2, avx2::smaller, avx2::larger, avx2::add, avx2::multiply},
#endif
    {0, portable::smaller, portable::larger, portable::add, portable::multiply},
};

// The probes in the instructions of the version the statistics chose.
const Probes& chosenProbes()
{
    for (const Probes& p : probes) {
        if (p.needs == statistika::chosenVersion().needs) {
            return p;
        }
    }
    std::fprintf(stderr, "no probe for the version %s\n", statistika::chosenVersion().name);
    std::exit(1);
}

constexpr int shortest = 1;
constexpr int longestShort = 64;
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

// Whether n elements outgrow the core's own caches (without a size from
// the system, only the run out of cache does).
bool shared(int n)
{
    std::int64_t own = 0;
    for (const auto& c : benchmark::CPUInfo::Get().caches) {
        if (c.num_sharing <= 1 && c.type != "Instruction") {
            own = std::max<std::int64_t>(own, c.size);
        }
    }
    const auto bytes = static_cast<std::int64_t>(n) * static_cast<std::int64_t>(sizeof(int));
    return own > 0 ? bytes > own : n >= outOfCache;
}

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

std::string key(const std::string& who, const std::string& f, int n, int offset)
{
    return who + "/" + f + "/" + std::to_string(n) + "/" + std::to_string(offset);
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

// Under 1% slower than the plain loop is a tie: timed from a second call
// site, the plain loop itself comes out that far from its own first
// timing at most points, and the shortest runs cost only five to seven
// cycles, so that a twentieth of a cycle is a percent.
constexpr double tie = 0.01;

// The console table, then each ratio against its goal.
class Ratios : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            const auto c = r.counters.find("bytes_per_second");
            if (r.run_type == Run::RT_Iteration && !r.error_occurred && c != r.counters.end()) {
                speeds[r.benchmark_name()].push_back(c->second.value);
            }
        }
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        std::printf("\nVersion %s. Speeds are the best of the repetitions; past the per-core "
                    "caches, their median.\n",
                    statistika::chosenVersion().name);
        shortRuns();
        limits();
        lengths();
        std::printf("(! marks a ratio below its goal, or one that could not be measured; = a "
                    "tie, under %.0f%% below 1.0)\n",
                    tie * 100);
    }

  private:
    // Ours against the plain loop at the same length and alignment, and the
    // plain loop against itself from a second call site.
    void shortRuns() const
    {
        std::printf("\nShort runs against the plain loop, the worst of the %d alignments\n",
                    alignments);
        std::printf("%-8s | %-26s | %-26s | %-14s | %-23s\n", "", "1 to 64 elements, worst",
                    "65 to 128, worst", "20 elements", "plain against itself");
        char within[16];
        std::snprintf(within, sizeof within, "within %.0f%%", tie * 100);
        std::printf("%-8s | %6s %6s %12s | %6s %6s %12s | %14s | %9s %13s\n", "", "length",
                    "offset", "ratio", "length", "offset", "ratio", "ratio", within, "range");
        std::printf("%-8s | %26s | %26s | %14s |\n", "", "goal 1.0 ", "goal 1.0 ", "goal 1.2 ");
        for (const Statistic& s : statistics) {
            Worst shortRun;
            Worst longer;
            Worst twenty;
            int points = 0;
            int close = 0;
            double low = INFINITY;
            double high = -INFINITY;
            for (int n = shortest; n <= longestSwept; n++) {
                for (int k = 0; k < alignments; k++) {
                    const double plain = get(key("plain", s.name, n, k));
                    const double r = get(key("statistiky", s.name, n, k)) / plain;
                    (n <= longestShort ? shortRun : longer).meet(r, n, k);
                    if (n == programs) {
                        twenty.meet(r, n, k);
                    }
                    const double c = get(key("control", s.name, n, k)) / plain;
                    if (c > 0 && std::isfinite(c)) {
                        points++;
                        close += std::fabs(c - 1) <= tie ? 1 : 0;
                        low = std::min(low, c);
                        high = std::max(high, c);
                    }
                }
            }
            if (shortRun.length < 0) {
                continue; // not run
            }
            char itself[64] = "-";
            if (points > 0) {
                std::snprintf(itself, sizeof itself, "%4d/%-4d %5.2f-%.2fx", close, points, low,
                              high);
            }
            std::printf("%-8s | %s | %s | %14s | %s\n", s.name, worstOf(shortRun).c_str(),
                        worstOf(longer).c_str(), ratio(twenty.value, 1.2).c_str(), itself);
        }
    }

    void limits() const
    {
        std::printf("\nGB/s at %d elements in cache, and at %d out of cache\n", inCache,
                    outOfCache);
        std::printf("%-8s | %-34s | %-18s | %s\n", "", "in cache, worst alignment",
                    "standard library", "out of cache");
        std::printf("%-8s | %8s %8s %6s %9s | %8s %9s | %8s %8s %9s\n", "", "limit", "worst",
                    "offset", "ratio", "GB/s", "ratio", "GB/s", "memchr", "ratio");
        std::printf("%-8s | %34s | %18s | %27s\n", "", "goal 0.85 ", "goal 3x ", "goal 0.9 ");
        const double memchr = median("stream/memchr/16777216/0");
        for (const Statistic& s : statistics) {
            Worst worst;
            for (int k = 0; k < alignments; k++) {
                worst.meet(get(key("statistiky", s.name, inCache, k)), inCache, k);
            }
            const double outside = median(key("statistiky", s.name, outOfCache, 0));
            if (worst.length < 0 && !(outside > 0)) {
                continue; // not run
            }
            const double probe = get(key("limit", s.name, inCache, 0));
            const double standard = get(key("standard", s.name, inCache, 0));
            std::printf("%-8s | %8s %8s %6s %9s | %8s %9s | %8s %8s %9s\n", s.name,
                        gbs(probe).c_str(), gbs(worst.value).c_str(),
                        worst.offset < 0 ? "-" : std::to_string(worst.offset).c_str(),
                        ratio(worst.value / probe, 0.85).c_str(), gbs(standard).c_str(),
                        ratio(worst.value / standard, 3.0).c_str(), gbs(outside).c_str(),
                        gbs(memchr).c_str(), ratio(outside / memchr, 0.9).c_str());
        }
    }

    // Along the curve, ours against the plain loop, aligned.
    void lengths() const
    {
        std::printf("\nAgainst the plain loop along the lengths, aligned (goal 1.0)\n%9s |",
                    "length");
        for (const Statistic& s : statistics) {
            std::printf(" %9s", s.name);
        }
        std::printf("\n");
        for (const int n : curve()) {
            std::printf("%9d |", n);
            for (const Statistic& s : statistics) {
                const auto at = [&](const char* who) {
                    const std::string name = key(who, s.name, n, 0);
                    return shared(n) ? median(name) : get(name);
                };
                // Ties as in the short runs, where they are measured.
                std::printf(" %9s",
                            ratio(at("statistiky") / at("plain"), 1.0, n <= longestSwept ? tie : 0)
                                .c_str());
            }
            std::printf("\n");
        }
    }

    struct Worst {
        double value = NAN;
        int length = -1;
        int offset = -1;
        void meet(double v, int n, int k)
        {
            if (v > 0 && std::isfinite(v) && !(value <= v)) {
                value = v;
                length = n;
                offset = k;
            }
        }
    };

    // Where the worst ratio was, and it against the goal 1.0.
    static std::string worstOf(const Worst& w)
    {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%6s %6s %12s",
                      w.length < 0 ? "-" : std::to_string(w.length).c_str(),
                      w.offset < 0 ? "-" : std::to_string(w.offset).c_str(),
                      ratio(w.value, 1.0, tie).c_str());
        return buf;
    }

    static std::string gbs(double bytesPerSecond)
    {
        if (!(bytesPerSecond > 0) || !std::isfinite(bytesPerSecond)) {
            return "-";
        }
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.1f", bytesPerSecond / 1e9);
        return buf;
    }

    // A ratio that could not be measured, or came out infinite, meets no
    // goal; one within `within` below it is a tie.
    static std::string ratio(double r, double goal, double within = 0)
    {
        if (!(r > 0) || !std::isfinite(r)) {
            return "-     !";
        }
        // Cut, not rounded, so that no ratio below its goal reads as met.
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.2fx %s", std::floor(r * 100) / 100,
                      r >= goal ? " " : (r >= goal - within ? "=" : "!"));
        return buf;
    }

    // The fastest repetition; NaN for a benchmark that did not run.
    double get(const std::string& name) const
    {
        const auto i = speeds.find(name);
        return i != speeds.end() ? *std::max_element(i->second.begin(), i->second.end()) : NAN;
    }

    double median(const std::string& name) const
    {
        const auto i = speeds.find(name);
        if (i == speeds.end()) {
            return NAN;
        }
        std::vector<double> v = i->second;
        std::sort(v.begin(), v.end());
        const std::size_t n = v.size();
        return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
    }

    std::map<std::string, std::vector<double>> speeds;
};

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    registerAll();
    Ratios ratios;
    benchmark::RunSpecifiedBenchmarks(&ratios);
    benchmark::Shutdown();
    return 0;
}
