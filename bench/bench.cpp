// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 the statistika authors

// Throughput of the five statistics against the machine's own limits,
// measured in the same run: in cache against a probe that does nothing but
// the statistic's operation over aligned loads (the L1 limit), at every
// alignment of the array, and against the standard library's way to each;
// out of cache against a streaming read of the same bytes (memchr). After
// the usual table it prints the ratios. In cache they come from the best of
// the repetitions, as noise only ever slows a computation down; out of
// cache from their medians, as the memory's bandwidth on a shared machine
// swings both ways from moment to moment, and interleaved repetitions meet
// the same swings.

#include "fold.hpp"
#include "standard.hpp"
#include "statistiky.hpp"
#include "versions.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int inCache = 4 * 1024;
constexpr int outOfCache = 16 * 1024 * 1024;
constexpr int alignments = 8; // element offsets from a 64-byte boundary

// Elements drawn like the report's, 0 to 14, in a block that starts on a
// 64-byte boundary; no byte of them is 0xff, which memchr looks for.
const int* data(int n)
{
    struct Free {
        void operator()(int* p) const { ::operator delete[](p, std::align_val_t{64}); }
    };
    static std::map<int, std::unique_ptr<int[], Free>> made;
    auto& p = made[n];
    if (!p) {
        const auto size = static_cast<std::size_t>(n + alignments);
        p.reset(static_cast<int*>(::operator new[](size * sizeof(int), std::align_val_t{64})));
        std::mt19937 g(1);
        std::uniform_int_distribution<int> d(0, 14);
        for (std::size_t i = 0; i < size; i++) {
            p[i] = d(g);
        }
    }
    return p.get();
}

void bytes(benchmark::State& state, int n)
{
    state.SetBytesProcessed(state.iterations() * n * static_cast<std::int64_t>(sizeof(int)));
}

template <typename F> void measure(benchmark::State& state, F f)
{
    const int n = static_cast<int>(state.range(0));
    const int* p = data(n) + state.range(1);
    for (auto _ : state) {
        benchmark::DoNotOptimize(f(p, n));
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

// The L1 limit: the operation alone, over aligned loads into eight
// independent vectors, in the same instructions as the version the
// statistics run.
using statistika::Op;

template <Op op, typename T> STATISTIKA_INLINE T probe(const int* p, int n)
{
    using statistika::lanes;
    using statistika::vectors;
    // NOLINTNEXTLINE(modernize-use-using): GCC drops the attribute from an alias
    typedef T Vector __attribute__((vector_size(lanes * sizeof(T))));
    const auto* aligned = static_cast<const int*>(__builtin_assume_aligned(p, 64));
    Vector v[vectors];
    for (Vector& e : v) {
        e = Vector{} + 1;
    }
    for (int i = 0; i + statistika::block <= n; i += statistika::block) {
        for (int k = 0; k < vectors; k++) {
            Vector x;
            std::memcpy(&x, aligned + i + lanes * k, sizeof x);
            statistika::fold<op>(v[k], x);
        }
    }
    // Whatever the operation, every vector must count.
    for (int k = 1; k < vectors; k++) {
        v[0] ^= v[k];
    }
    T r = 0;
    for (int j = 0; j < lanes; j++) {
        r ^= v[0][j];
    }
    return r;
}

#define STATISTIKA_PROBES(space, attributes)                                                       \
    namespace space {                                                                              \
    attributes int smaller(const int* p, int n)                                                    \
    {                                                                                              \
        return probe<Op::smaller, int>(p, n);                                                      \
    }                                                                                              \
    attributes int larger(const int* p, int n)                                                     \
    {                                                                                              \
        return probe<Op::larger, int>(p, n);                                                       \
    }                                                                                              \
    attributes int add(const int* p, int n)                                                        \
    {                                                                                              \
        return static_cast<int>(probe<Op::add, unsigned>(p, n));                                   \
    }                                                                                              \
    attributes int multiply(const int* p, int n)                                                   \
    {                                                                                              \
        return static_cast<int>(probe<Op::multiply, unsigned>(p, n));                              \
    }                                                                                              \
    }

STATISTIKA_PROBES(portable, )
#ifdef STATISTIKA_HAVE_AVX2
STATISTIKA_PROBES(avx2, __attribute__((target("avx2"))))
#endif

using Probe = int (*)(const int*, int);

// The probe in the version the statistics chose.
Probe probeFor(Op op)
{
    const Probe portables[] = {portable::smaller, portable::larger, portable::add,
                               portable::multiply};
#ifdef STATISTIKA_HAVE_AVX2
    const Probe wides[] = {avx2::smaller, avx2::larger, avx2::add, avx2::multiply};
    if (std::string(statistika::chosenVersion().name) == "avx2") {
        return wides[static_cast<int>(op)];
    }
#endif
    return portables[static_cast<int>(op)];
}

void limit(benchmark::State& state, Op op)
{
    measure(state, probeFor(op));
}

const std::vector<std::int64_t> offsets{0, 1, 2, 3, 4, 5, 6, 7};

#define STATISTIKA_BENCH(name, op)                                                                 \
    BENCHMARK_CAPTURE(measure, name, &name)                                                        \
        ->Name("statistiky/" #name)                                                                \
        ->ArgsProduct({{inCache}, offsets})                                                        \
        ->Args({outOfCache, 0});                                                                   \
    BENCHMARK_CAPTURE(measure, name, &standard::name)                                              \
        ->Name("standard/" #name)                                                                  \
        ->Args({inCache, 0});                                                                      \
    BENCHMARK_CAPTURE(limit, name, op)->Name("limit/" #name)->Args({inCache, 0})

STATISTIKA_BENCH(minimum, Op::smaller);
STATISTIKA_BENCH(maximum, Op::larger);
STATISTIKA_BENCH(soucet, Op::add);
STATISTIKA_BENCH(prumer, Op::add);
STATISTIKA_BENCH(soucin, Op::multiply);
BENCHMARK(stream)->Name("stream/memchr")->Args({outOfCache});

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
        std::printf("\nGB/s, in cache the best of the repetitions, out of cache their median; "
                    "version %s\n",
                    statistika::chosenVersion().name);
        std::printf("%-8s | %-34s | %-18s | %s\n", "", "in cache (4 Ki), worst alignment",
                    "standard library", "out of cache (16 Mi)");
        std::printf("%-8s | %8s %8s %6s %9s | %8s %9s | %8s %8s %9s\n", "", "limit", "worst",
                    "offset", "ratio", "GB/s", "ratio", "GB/s", "memchr", "ratio");
        std::printf("%-8s | %34s | %18s | %27s\n", "", "goal 0.85 ", "goal 3x ", "goal 0.9 ");
        for (const char* f : {"minimum", "maximum", "soucet", "prumer", "soucin"}) {
            int offset = -1;
            double worst = NAN;
            for (int k = 0; k < alignments; k++) {
                const double s = get("statistiky/" + std::string(f) + "/4096/" + std::to_string(k));
                if (s > 0 && !(worst <= s)) {
                    worst = s;
                    offset = k;
                }
            }
            const double outside = median("statistiky/" + std::string(f) + "/16777216/0");
            if (offset < 0 && !(outside > 0)) {
                continue; // not run
            }
            const double probe = get("limit/" + std::string(f) + "/4096/0");
            const double standard = get("standard/" + std::string(f) + "/4096/0");
            std::printf("%-8s | %8s %8s %6s %9s | %8s %9s | %8s %8s %9s\n", f, gbs(probe).c_str(),
                        gbs(worst).c_str(), offset < 0 ? "-" : std::to_string(offset).c_str(),
                        ratio(worst, probe, 0.85).c_str(), gbs(standard).c_str(),
                        ratio(worst, standard, 3.0).c_str(), gbs(outside).c_str(),
                        gbs(median("stream/memchr/16777216")).c_str(),
                        ratio(outside, median("stream/memchr/16777216"), 0.9).c_str());
        }
        std::printf("(! marks a ratio below its goal, or one that could not be measured)\n");
    }

  private:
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
    // goal.
    static std::string ratio(double value, double reference, double goal)
    {
        const double r = value / reference;
        if (!(value > 0) || !(reference > 0) || !std::isfinite(r)) {
            return "-     !";
        }
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.2fx %s", r, r >= goal ? " " : "!");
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
    Ratios ratios;
    benchmark::RunSpecifiedBenchmarks(&ratios);
    benchmark::Shutdown();
    return 0;
}
