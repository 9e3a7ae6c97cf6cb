// Throughput of the five statistics against the standard library's way to
// each (in cache) and against a plain streaming read of the same bytes
// (out of cache). After the usual table it prints the ratios, from the
// medians when the benchmarks are repeated.

#include "standard.hpp"
#include "statistiky.hpp"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int inCache = 4 * 1024;
constexpr int outOfCache = 16 * 1024 * 1024;

// Elements drawn like the report's, 0 to 14; no byte of them is 0xff,
// which is what the streaming read looks for.
const int* data(int n)
{
    static std::map<int, std::unique_ptr<int[]>> made;
    auto& p = made[n];
    if (!p) {
        p = std::make_unique<int[]>(static_cast<std::size_t>(n));
        std::mt19937 g(1);
        std::uniform_int_distribution<int> d(0, 14);
        for (int i = 0; i < n; i++) {
            p[static_cast<std::size_t>(i)] = d(g);
        }
    }
    return p.get();
}

template <typename F> void measure(benchmark::State& state, F f)
{
    const int n = static_cast<int>(state.range(0));
    const int* p = data(n);
    for (auto _ : state) {
        benchmark::DoNotOptimize(f(p, n));
    }
    state.SetBytesProcessed(state.iterations() * n * static_cast<std::int64_t>(sizeof(int)));
}

void stream(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const int* p = data(n);
    for (auto _ : state) {
        benchmark::DoNotOptimize(std::memchr(p, 0xff, sizeof(int) * static_cast<std::size_t>(n)));
    }
    state.SetBytesProcessed(state.iterations() * n * static_cast<std::int64_t>(sizeof(int)));
}

#define BOTH(name)                                                                                 \
    BENCHMARK_CAPTURE(measure, name, &name)                                                        \
        ->Name("statistiky/" #name)                                                                \
        ->Arg(inCache)                                                                             \
        ->Arg(outOfCache);                                                                         \
    BENCHMARK_CAPTURE(measure, name, &standard::name)                                              \
        ->Name("standard/" #name)                                                                  \
        ->Arg(inCache)                                                                             \
        ->Arg(outOfCache)

BOTH(minimum);
BOTH(maximum);
BOTH(soucet);
BOTH(prumer);
BOTH(soucin);
BENCHMARK(stream)->Name("stream/memchr")->Arg(inCache)->Arg(outOfCache);

// The console table, then each ratio against its goal.
class Ratios : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            const auto c = r.counters.find("bytes_per_second");
            if (c != r.counters.end()) {
                speeds[r.benchmark_name()] = c->second.value;
            }
        }
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        std::printf("\n%-8s %10s %10s %8s   %10s %10s %8s\n", "", "GB/s", "standard", "ratio",
                    "GB/s", "memchr", "ratio");
        std::printf("%-8s %30s   %30s\n", "", "in cache (4 Ki), goal 3x",
                    "out of cache (16 Mi), goal 0.8x");
        for (const char* f : {"minimum", "maximum", "soucet", "prumer", "soucin"}) {
            const double ours = get("statistiky", f, inCache);
            const double outside = get("statistiky", f, outOfCache);
            if (!(ours > 0) && !(outside > 0)) {
                continue; // filtered out
            }
            std::printf("%-8s ", f);
            cell(ours, get("standard", f, inCache), 3.0);
            std::printf("   ");
            cell(outside, get("stream", "memchr", outOfCache), 0.8);
            std::printf("\n");
        }
        std::printf("(! marks a ratio below its goal or one that could not be measured)\n");
    }

  private:
    // A figure, its reference and their ratio. A ratio that could not be
    // measured, or came out infinite, meets no goal.
    static void cell(double value, double reference, double goal)
    {
        const double ratio = value / reference;
        const bool known = value > 0 && reference > 0 && std::isfinite(ratio);
        char shown[32] = "-";
        if (known) {
            std::snprintf(shown, sizeof shown, "%.2fx", ratio);
        }
        std::printf("%10s %10s %8s%s", speed(value).c_str(), speed(reference).c_str(), shown,
                    known && ratio >= goal ? " " : "!");
    }

    static std::string speed(double bytesPerSecond)
    {
        if (!(bytesPerSecond > 0) || !std::isfinite(bytesPerSecond)) {
            return "-";
        }
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.2f", bytesPerSecond / 1e9);
        return buf;
    }

    // The median where the benchmarks were repeated; NaN where one did not run.
    double get(const char* role, const char* f, int n) const
    {
        char name[64];
        std::snprintf(name, sizeof name, "%s/%s/%d", role, f, n);
        for (const std::string& key : {std::string(name) + "_median", std::string(name)}) {
            const auto i = speeds.find(key);
            if (i != speeds.end()) {
                return i->second;
            }
        }
        return NAN;
    }

    std::map<std::string, double> speeds;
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
