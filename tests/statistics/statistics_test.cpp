// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 the statistika authors

// The five statistics, on their own, against tables and a 64-bit reference.

#include "statistiky.hpp"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "targets.hpp"

// The ladder of sixteen lanes, as the avx512 target has it, in the
// portable code that every CPU runs: its arithmetic is tested here on any
// machine. One register does not hold such a vector, which is what the
// target's encoding flag says to the kernels.
// NOLINTBEGIN(cppcoreguidelines-macro-usage): the kernels are read by them
#define STATISTIKA_NAMESPACE sixteenLanes
#define STATISTIKA_TARGET
#define STATISTIKA_LANES 16
#define STATISTIKA_TARGET_VEX 0
#include "kernels.hpp"
#undef STATISTIKA_TARGET_VEX
#undef STATISTIKA_LANES
#undef STATISTIKA_TARGET
#undef STATISTIKA_NAMESPACE
// NOLINTEND(cppcoreguidelines-macro-usage)

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

// Where the address sanitizer watches memory, which the tests ask of it.
// NOLINTBEGIN(cppcoreguidelines-macro-usage): it decides what is included
#if defined(__SANITIZE_ADDRESS__)
#define STATISTIKA_TESTS_ASAN
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define STATISTIKA_TESTS_ASAN
#endif
#endif
// NOLINTEND(cppcoreguidelines-macro-usage)
#ifdef STATISTIKA_TESTS_ASAN
#include <sanitizer/asan_interface.h>
#endif

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <iterator>
#include <memory>
#include <new>
#include <numeric>
#include <random>
#include <string>
#include <vector>

namespace {

using statistika::Target;

// The target the five functions use while it lives, and the one before
// it again after.
class UseTarget {
  public:
    explicit UseTarget(const Target& t) : before(statistika::chosenTarget())
    {
        statistika::useTarget(t);
    }
    UseTarget(const UseTarget&) = delete;
    UseTarget& operator=(const UseTarget&) = delete;
    ~UseTarget() { statistika::useTarget(before); }

  private:
    const Target& before;
};

// The targets this build holds that this CPU can run.
std::vector<const Target*> runnableTargets()
{
    std::vector<const Target*> all;
    for (int i = 0; i < statistika::targetCount(); i++) {
        const Target& t = statistika::targets()[i];
        if ((t.needs & ~statistika::cpuFeatures()) == 0) {
            all.push_back(&t);
        }
    }
    return all;
}

constexpr Target portableSixteenLanes{"portable16", 0, 16, sixteenLanes::entries};

// The tests' subjects: those, and where the five functions call the
// target in use, the ladder of sixteen lanes.
std::vector<const Target*> subjects()
{
    std::vector<const Target*> all = runnableTargets();
    if constexpr (statistika::choosesTarget) {
        all.push_back(&portableSixteenLanes);
    }
    return all;
}

// The longest chained run, past which the long loop runs.
constexpr int longestChained = statistika::ladder::longestChained;

// A copy that ends right after the elements a call may read, so that the
// address sanitizer stops any read past them. It starts skip elements past
// a 64-byte boundary, so that every alignment of a vector load is met.
constexpr std::align_val_t cacheLine{64};

struct AlignedDelete {
    void operator()(int* p) const { ::operator delete[](p, cacheLine); }
};

struct Copy {
    std::unique_ptr<int[], AlignedDelete> block;
    int* first;
    [[nodiscard]] int* get() const { return first; }
};

Copy exactly(const std::vector<int>& v, std::size_t n, std::size_t skip = 0)
{
    auto* raw = static_cast<int*>(::operator new[]((skip + n) * sizeof(int), cacheLine));
    Copy c{std::unique_ptr<int[], AlignedDelete>(raw), raw + skip};
    std::copy_n(v.begin(), n, c.first);
    return c;
}

struct Case {
    const char* what;
    std::vector<int> values;
    int count;
    int min;
    int max;
    int sum;
    double mean; // NaN where the count is 0
    int product;
};

// The same double to the bit, so that the sign of a zero counts. Comparing
// the stored bits also keeps x87's wider registers out of the comparison.
void expectSameDouble(double actual, double expected)
{
    if (std::isnan(expected)) {
        EXPECT_TRUE(std::isnan(actual)) << actual;
    } else {
        EXPECT_EQ(std::bit_cast<std::uint64_t>(actual), std::bit_cast<std::uint64_t>(expected))
            << actual << " is not " << expected;
    }
}

// The helpers' own tests. A copy placed elsewhere than asked would leave
// alignments untested, such as the long loop's heads; a comparison by
// value would pass a zero of the wrong sign, and one that skipped its NaN
// branch a mean of no elements that is a number.
TEST(Helpers, PlaceTheCopyAtTheOffsetAsked)
{
    std::vector<int> v(longestChained + 1);
    std::iota(v.begin(), v.end(), 1);
    for (const std::size_t n : {std::size_t{1}, std::size_t{17}, v.size()}) {
        for (std::size_t skip = 0; skip < 16; skip++) {
            SCOPED_TRACE(testing::Message() << n << " elements, skip " << skip);
            const auto c = exactly(v, n, skip);
            // NOLINTNEXTLINE(*-reinterpret-cast): the address's place in its line is tested
            const auto at = reinterpret_cast<std::uintptr_t>(c.get());
            EXPECT_EQ(at % 64, skip * sizeof(int));
            EXPECT_TRUE(std::equal(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(n), c.get()));
        }
    }
}

// Where the address sanitizer watches the memory, the copy's elements are
// readable and the one past them is not.
TEST(Helpers, EndTheCopyWhereTheCountEnds)
{
#ifndef STATISTIKA_TESTS_ASAN
    GTEST_SKIP() << "only the address sanitizer knows where the copy's memory ends";
#else
    const std::vector<int> v(longestChained + 1, 7);
    for (const std::size_t n : {std::size_t{1}, std::size_t{17}, v.size()}) {
        for (std::size_t skip = 0; skip < 16; skip++) {
            SCOPED_TRACE(testing::Message() << n << " elements, skip " << skip);
            const auto c = exactly(v, n, skip);
            EXPECT_EQ(__asan_region_is_poisoned(c.get(), n * sizeof(int)), nullptr);
            EXPECT_NE(__asan_address_is_poisoned(c.get() + n), 0);
        }
    }
#endif
}

TEST(Helpers, CompareDoublesToTheBit)
{
    expectSameDouble(2.5, 2.5);
    expectSameDouble(-0.0, -0.0);
    expectSameDouble(NAN, NAN);
    EXPECT_NONFATAL_FAILURE(expectSameDouble(0.0, -0.0), "0 is not -0");
    EXPECT_NONFATAL_FAILURE(expectSameDouble(-0.0, 0.0), "-0 is not 0");
    EXPECT_NONFATAL_FAILURE(expectSameDouble(1.0, std::nextafter(1.0, 2.0)), "is not");
    // Where NaN is expected, any number fails, zero too.
    EXPECT_NONFATAL_FAILURE(expectSameDouble(0.0, NAN), "isnan");
    EXPECT_NONFATAL_FAILURE(expectSameDouble(-0.0, NAN), "isnan");
    EXPECT_NONFATAL_FAILURE(expectSameDouble(5.0, NAN), "isnan");
    EXPECT_NONFATAL_FAILURE(expectSameDouble(NAN, 0.0), "nan is not 0");
}

const std::vector<int> twos31(31, 2);
const std::vector<int> twos32(32, 2);

const Case cases[] = {
    {"single element", {7}, 1, 7, 7, 7, 7.0, 7},
    {"single negative", {-3}, 1, -3, -3, -3, -3.0, -3},
    {"zero inside", {3, 9, 0, 9}, 4, 0, 9, 21, 5.25, 0},
    {"negatives", {-5, 2}, 2, -5, 2, -3, -1.5, -10},
    {"zero first", {0, 5, 6}, 3, 0, 6, 11, 11.0 / 3, 0},
    {"zero last", {5, 6, 0}, 3, 0, 6, 11, 11.0 / 3, 0},
    {"twenty fours", std::vector<int>(20, 4), 20, 4, 4, 80, 4.0, 0},
    {"twenty fourteens", std::vector<int>(20, 14), 20, 14, 14, 280, 14.0, 1846542336},
    {"twenty zeros", std::vector<int>(20, 0), 20, 0, 0, 0, 0.0, 0},
    {"31 twos", twos31, 31, 2, 2, 62, 2.0, INT_MIN},
    {"32 twos", twos32, 32, 2, 2, 64, 2.0, 0},
    {"sum wraps at the top", {INT_MAX, 1}, 2, 1, INT_MAX, INT_MIN, INT_MIN / 2.0, INT_MAX},
    {"sum wraps at the bottom", {INT_MIN, -1}, 2, INT_MIN, -1, INT_MAX, INT_MAX / 2.0, INT_MIN},
    {"product wraps to negative", {46341, 46341}, 2, 46341, 46341, 92682, 46341.0, -2147479015},
    {"product wraps to zero", {65536, 65536}, 2, 65536, 65536, 131072, 65536.0, 0},
    {"largest squared", {INT_MAX, INT_MAX}, 2, INT_MAX, INT_MAX, -2, -1.0, 1},
    {"smallest squared", {INT_MIN, INT_MIN}, 2, INT_MIN, INT_MIN, 0, 0.0, 0},
    {"smallest times minus one", {-1, INT_MIN}, 2, INT_MIN, -1, INT_MAX, INT_MAX / 2.0, INT_MIN},
    {"count zero", {5}, 0, 5, 5, 0, NAN, 1},
    // 0 divided by a negative count is a zero with its sign.
    {"count negative", {5}, -3, 5, 5, 0, -0.0, 1},
    {"count most negative", {-8}, INT_MIN, -8, -8, 0, -0.0, 1},
    {"count shorter than the array", {2, 3, 1, 100, -100, 0}, 3, 1, 3, 6, 2.0, 6},
};

// The five functions, each test with its target in use.
class Statistics : public testing::TestWithParam<const Target*> {
  protected:
    UseTarget target{*GetParam()};
};

TEST_P(Statistics, MeetEveryCaseOfTheTable)
{
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto n = static_cast<std::size_t>(std::max(c.count, 1));
        const auto p = exactly(c.values, n);
        EXPECT_EQ(::minimum(p.get(), c.count), c.min);
        EXPECT_EQ(::maximum(p.get(), c.count), c.max);
        EXPECT_EQ(::soucet(p.get(), c.count), c.sum);
        expectSameDouble(::prumer(p.get(), c.count), c.mean);
        EXPECT_EQ(::soucin(p.get(), c.count), c.product);
    }
}

TEST_P(Statistics, NeverLookBehindTheCount)
{
    // Behind the count stand values that would change every result.
    const std::vector<int> v{4, 6, 5, INT_MIN, INT_MAX, 0};
    for (int count = 1; count <= 3; count++) {
        SCOPED_TRACE(count);
        const auto all = exactly(v, v.size());
        const auto few = exactly(v, static_cast<std::size_t>(count));
        EXPECT_EQ(::minimum(all.get(), count), ::minimum(few.get(), count));
        EXPECT_EQ(::maximum(all.get(), count), ::maximum(few.get(), count));
        EXPECT_EQ(::soucet(all.get(), count), ::soucet(few.get(), count));
        expectSameDouble(::prumer(all.get(), count), ::prumer(few.get(), count));
        EXPECT_EQ(::soucin(all.get(), count), ::soucin(few.get(), count));
    }
    const auto p = exactly(v, v.size());
    EXPECT_EQ(::minimum(p.get(), 3), 4);
    EXPECT_EQ(::maximum(p.get(), 3), 6);
    EXPECT_EQ(::soucet(p.get(), 3), 15);
    EXPECT_EQ(::soucin(p.get(), 3), 120);
    expectSameDouble(::prumer(p.get(), 3), 5.0);
}

TEST_P(Statistics, NeverWriteTheArray)
{
    std::vector<int> v(300);
    std::iota(v.begin(), v.end(), INT_MAX - 300);
    auto p = exactly(v, v.size(), 3);
    const int n = static_cast<int>(v.size());
    (void)::minimum(p.get(), n);
    (void)::maximum(p.get(), n);
    (void)::soucet(p.get(), n);
    (void)::soucin(p.get(), n);
    (void)::prumer(p.get(), n);
    EXPECT_TRUE(std::equal(v.begin(), v.end(), p.get()));
}

// Reduces a 64-bit value to the low 32 bits, read as two's complement.
int low32(std::uint64_t v)
{
    return static_cast<int>(static_cast<std::uint32_t>(v));
}

TEST_P(Statistics, AgreeWithA64BitReference)
{
    std::mt19937 g(20261221);
    std::uniform_int_distribution<int> any(INT_MIN, INT_MAX);
    std::uniform_int_distribution<int> small(-3, 3);
    std::uniform_int_distribution<int> negative(INT_MIN, -1);
    std::uniform_int_distribution<int> positive(1, INT_MAX);
    std::uniform_int_distribution<int> extra(1, 100000);

    // Every length up to three blocks of the widest target past its
    // chained rows, at every start within a cache line, so that each way
    // to a run, and in the long loop each head, block loop, vector loop
    // and tail, meet in every way; and some long ones.
    struct Shape {
        int length;
        int skip;
    };
    std::vector<Shape> shapes;
    for (int n = 1; n <= longestChained + 3 * 8 * 16 + 16; n++) {
        for (int skip = 0; skip < 16; skip++) {
            shapes.push_back({n, skip});
        }
    }
    for (int k = 0; k < 8; k++) {
        const int n = extra(g);
        shapes.push_back({n, n % 16});
    }

    for (const Shape& shape : shapes) {
        const int n = shape.length;
        // Odd values keep the product from reaching zero; all negative or
        // all positive, no 0 that an identity slipped in could pass for
        // the minimum or the maximum.
        const std::function<int()> kinds[] = {
            [&] { return any(g); },      [&] { return any(g) | 1; },  [&] { return small(g); },
            [&] { return negative(g); }, [&] { return positive(g); },
        };
        for (int kind = 0; kind < static_cast<int>(std::size(kinds)); kind++) {
            std::vector<int> v(static_cast<std::size_t>(n));
            std::generate(v.begin(), v.end(), kinds[kind]);
            const auto p = exactly(v, v.size(), static_cast<std::size_t>(shape.skip));

            std::int64_t sum = 0;
            std::uint64_t product = 1;
            for (const int e : v) {
                sum += e;
                product *= static_cast<std::uint64_t>(static_cast<std::int64_t>(e));
            }
            const int min = *std::min_element(v.begin(), v.end());
            const int max = *std::max_element(v.begin(), v.end());
            const int wrapped = low32(static_cast<std::uint64_t>(sum));
            const bool right = ::minimum(p.get(), n) == min && ::maximum(p.get(), n) == max &&
                               ::soucet(p.get(), n) == wrapped &&
                               ::soucin(p.get(), n) == low32(product);
            ASSERT_TRUE(right) << "length " << n << ", skip " << shape.skip << ", kind " << kind;
            expectSameDouble(::prumer(p.get(), n), static_cast<double>(wrapped) / n);
        }
    }
}

// Each row of each target's ladder, at its bounds and just past them.
TEST_P(Statistics, MeetEveryBoundOfTheLadder)
{
    std::mt19937 g(20261225);
    std::uniform_int_distribution<int> any(INT_MIN, INT_MAX);
    const int lanes = GetParam()->lanes;
    // The short rows go in vectors of eight lanes at most, the rest in the
    // target's own. Past the last of them, where a vector is a cache line
    // wide, an array not aligned to one takes the long loop: at skip 1
    // with the most elements before its first aligned one, the shortest
    // run that the loop is given.
    std::vector<int> lengths{longestChained - 1, longestChained, longestChained + 1};
    for (const int end : statistika::ladder::ends) {
        for (const int unit : {8, lanes}) {
            for (const int n : {end * unit - 1, end * unit, end * unit + 1}) {
                lengths.push_back(n);
            }
        }
    }
    for (const int n : lengths) {
        for (int skip = 0; skip < lanes; skip++) {
            SCOPED_TRACE(testing::Message() << "length " << n << ", skip " << skip);
            std::vector<int> v(static_cast<std::size_t>(n));
            std::generate(v.begin(), v.end(), [&] { return any(g) | 1; });
            // The extremes at the very first and the very last element,
            // which a row that skips either end would miss.
            v.front() = INT_MIN;
            v.back() = INT_MAX;
            const auto p = exactly(v, v.size(), static_cast<std::size_t>(skip));
            std::uint32_t sum = 0;
            std::uint32_t product = 1;
            for (const int e : v) {
                sum += static_cast<std::uint32_t>(e);
                product *= static_cast<std::uint32_t>(e);
            }
            EXPECT_EQ(::minimum(p.get(), n), INT_MIN);
            EXPECT_EQ(::maximum(p.get(), n), INT_MAX);
            EXPECT_EQ(::soucet(p.get(), n), static_cast<int>(sum));
            expectSameDouble(::prumer(p.get(), n), static_cast<int>(sum) / static_cast<double>(n));
            EXPECT_EQ(::soucin(p.get(), n), static_cast<int>(product));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Targets, Statistics, testing::ValuesIn(subjects()),
                         [](const testing::TestParamInfo<const Target*>& param) {
                             return std::string(param.param->name);
                         });

// What this CPU runs, asked of the CPU itself rather than of the library:
// cpuid's feature bits, and the operating system's consent to the wide
// registers (xgetbv).
struct OwnCpuCheck {
    bool avx2 = false;
    bool avx512 = false; // every feature the avx512 target is chosen for
};

OwnCpuCheck checkCpu()
{
    OwnCpuCheck has;
#if defined(__x86_64__) || defined(__i386__)
    unsigned a = 0;
    unsigned b = 0;
    unsigned c = 0;
    unsigned d = 0;
    if (__get_cpuid(1, &a, &b, &c, &d) == 0 || (c & bit_OSXSAVE) == 0 || (c & bit_AVX) == 0) {
        return has;
    }
    unsigned low = 0;
    unsigned high = 0;
    __asm__("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
    if ((low & 6U) != 6U || __get_cpuid_count(7, 0, &a, &b, &c, &d) == 0) {
        return has;
    }
    has.avx2 = (b & bit_AVX2) != 0;
    // XCR0: SSE and AVX state, the opmask registers, the upper halves of
    // zmm0-15 and all of zmm16-31.
    has.avx512 = has.avx2 && (low & 0xe6U) == 0xe6U && (b & bit_AVX512F) != 0 &&
                 (b & bit_AVX512VL) != 0 && (b & bit_AVX512BW) != 0 && (b & bit_AVX512DQ) != 0 &&
                 (c & bit_AVX512VBMI2) != 0;
#endif
    return has;
}

// The targets that ran, against those this CPU can execute: none may
// silently drop out of the tests, and none may run that the CPU lacks.
TEST(Dispatch, TestsEveryTargetThisCpuRuns)
{
    std::string covered;
    std::string skipped;
    for (int i = 0; i < statistika::targetCount(); i++) {
        const Target& t = statistika::targets()[i];
        const bool runs = (t.needs & ~statistika::cpuFeatures()) == 0;
        (runs ? covered : skipped) += std::string(" ") + t.name;
    }
    std::printf("targets covered:%s; not run on this CPU:%s; chosen: %s\n", covered.c_str(),
                skipped.empty() ? " none" : skipped.c_str(), statistika::chosenTarget().name);
    RecordProperty("covered", covered);

    std::vector<std::string> names;
    names.reserve(static_cast<std::size_t>(statistika::targetCount()));
    for (int i = 0; i < statistika::targetCount(); i++) {
        names.emplace_back(statistika::targets()[i].name);
    }
    const auto holds = [&](const char* name) {
        return std::count(names.begin(), names.end(), name) == 1;
    };
    const Target& last = statistika::targets()[statistika::targetCount() - 1];
    if constexpr (statistika::choosesTarget) {
        EXPECT_TRUE(last.name == std::string("portable") || last.name == std::string("avx2"))
            << last.name;
    } else {
        // Built for one kind of CPU alone: that target, and no other.
        EXPECT_EQ(statistika::targetCount(), 1);
    }
#ifdef STATISTIKA_WIDE_EXPECTED
    EXPECT_TRUE(holds("avx2") || holds("avx512")) << "this build holds no wide target";
#endif
    const OwnCpuCheck cpu = checkCpu();
    EXPECT_EQ((statistika::cpuFeatures() & statistika::cpuAvx2) != 0, cpu.avx2);
    EXPECT_EQ((statistika::cpuFeatures() & statistika::avx512Needs) == statistika::avx512Needs,
              cpu.avx512);
    std::size_t expected = 0;
    for (const std::string& name : names) {
        expected +=
            name == "portable" || (name == "avx2" && cpu.avx2) || (name == "avx512" && cpu.avx512)
                ? 1U
                : 0U;
    }
    EXPECT_EQ(runnableTargets().size(), expected);
    // The widest the CPU runs is the one chosen.
    const char* widest = holds("avx512") && cpu.avx512 ? "avx512"
                         : holds("avx2") && cpu.avx2   ? "avx2"
                                                       : last.name;
    EXPECT_EQ(std::string(statistika::chosenTarget().name), widest);
}

// What cpuid and xgetbv say of CPUs of each kind, and the target each
// gets of this build's: AVX-512 only with every feature the target is
// chosen for and the operating system's saving of its registers.
TEST(Dispatch, ChoosesForPretendCpus)
{
#if !defined(__x86_64__) && !defined(__i386__)
    GTEST_SKIP() << "cpuid and xgetbv are x86's";
#else
    // leaf 1's ecx: OSXSAVE and AVX; leaf 7's ebx and ecx.
    constexpr unsigned avx = bit_OSXSAVE | bit_AVX;
    constexpr unsigned avx512 = bit_AVX2 | bit_AVX512F | bit_AVX512VL | bit_AVX512BW | bit_AVX512DQ;
    constexpr unsigned skylakeServer = avx512 | bit_AVX512CD;
    constexpr unsigned all = 0xe7;
    const struct {
        const char* what;
        statistika::CpuId id;
        const char* target; // the widest it runs
    } cpus[] = {
        {"a CPU without AVX", {0, 0, 0, 0}, "portable"},
        {"AVX without the OS's saving of its registers", {avx, bit_AVX2, 0, 0x3}, "portable"},
        {"AVX but no XSAVE enabled", {bit_AVX, bit_AVX2, 0, all}, "portable"},
        {"AVX without AVX2 (Sandy Bridge, Ivy Bridge)", {avx, 0, 0, 0x7}, "portable"},
        {"AVX2 (Zen 2, Haswell)", {avx, bit_AVX2, 0, 0x7}, "avx2"},
        {"Zen 4, Zen 5, Ice Lake", {avx, avx512, bit_AVX512VBMI2, all}, "avx512"},
        {"AVX-512 without the OS's saving of zmm16-31",
         {avx, avx512, bit_AVX512VBMI2, 0x67},
         "avx2"},
        {"AVX-512 without the OS's saving of the opmasks",
         {avx, avx512, bit_AVX512VBMI2, 0xc7},
         "avx2"},
        {"AVX-512 without BW",
         {avx, avx512 & ~unsigned{bit_AVX512BW}, bit_AVX512VBMI2, all},
         "avx2"},
        {"AVX-512 without VL",
         {avx, avx512 & ~unsigned{bit_AVX512VL}, bit_AVX512VBMI2, all},
         "avx2"},
        {"Skylake-SP, Cascade Lake: no VBMI2", {avx, skylakeServer, 0, all}, "avx2"},
        {"AVX-512 without AVX2",
         {avx, avx512 & ~unsigned{bit_AVX2}, bit_AVX512VBMI2, all},
         "portable"},
    };
    const Target* table = statistika::targets();
    const int count = statistika::targetCount();
    for (const auto& c : cpus) {
        SCOPED_TRACE(c.what);
        const Target& t = statistika::choose(statistika::featuresOf(c.id), table, count);
        // Of this build's targets, the one named or the widest narrower
        // one it holds, or where it holds none such, its last.
        const Target* expected = &table[count - 1];
        bool narrower = false;
        for (const std::string name : {"avx512", "avx2", "portable"}) {
            narrower = narrower || name == c.target;
            const auto* held =
                std::find_if(table, table + count, [&](const Target& h) { return h.name == name; });
            if (narrower && held != table + count) {
                expected = held;
                break;
            }
        }
        EXPECT_EQ(std::string(t.name), expected->name);
    }
#endif
}

// A table of pretend targets, so that the choice is seen whatever this
// build holds: the first, widest, needs two features.
int none(const int* /*pole*/, int /*pocet*/)
{
    return 0;
}
double noMean(const int* /*pole*/, int /*pocet*/)
{
    return 0;
}

constexpr statistika::Entries noEntries{none, none, none, noMean, none};

constexpr Target pretend[] = {
    {"both", 3, 8, noEntries},
    {"first", 1, 8, noEntries},
    {"baseline", 0, 8, noEntries},
};

// Two that each need a feature, and none without.
constexpr Target demanding[] = {
    {"first", 1, 8, noEntries},
    {"second", 2, 8, noEntries},
};

TEST(Dispatch, ChoosesTheWidestTargetAPretendCpuRuns)
{
    const struct {
        const Target* table;
        int count;
        unsigned cpu;
        const char* chosen;
    } tables[] = {
        {pretend, 3, 0, "baseline"},
        {pretend, 3, 1, "first"},
        {pretend, 3, 2, "baseline"},
        {pretend, 3, 3, "both"},
        {pretend, 3, 7, "both"},
        {pretend, 3, 4, "baseline"},
        // None it can run: the last of the count, never one past it.
        {demanding, 2, 0, "second"},
        {demanding, 2, 4, "second"},
        {demanding, 2, 2, "second"},
        {demanding, 2, 1, "first"},
        {pretend, 2, 0, "first"},
        {pretend, 1, 0, "both"},
    };
    for (const auto& c : tables) {
        SCOPED_TRACE(std::string(c.table[0].name) + " of " + std::to_string(c.count) + ", cpu " +
                     std::to_string(c.cpu));
        const Target& t = statistika::choose(c.cpu, c.table, c.count);
        EXPECT_EQ(std::string(t.name), c.chosen);
        EXPECT_LT(&t - c.table, c.count);
    }
}

TEST(Dispatch, ChoosesAmongThisBuildsTargets)
{
    const Target* table = statistika::targets();
    const int count = statistika::targetCount();
    // A CPU with none of the features runs the last target; one with
    // exactly what a target needs runs that target.
    EXPECT_EQ(&statistika::choose(0, table, count), &table[count - 1]);
    EXPECT_EQ(&statistika::choose(~0U, table, count), &table[0]);
    for (int i = 0; i < count; i++) {
        SCOPED_TRACE(table[i].name);
        EXPECT_EQ(&statistika::choose(table[i].needs, table, count), &table[i]);
    }
    EXPECT_EQ(&statistika::chosenTarget(),
              &statistika::choose(statistika::cpuFeatures(), table, count));
}

// A target that says what it was asked, so that a call that does not go
// through the chosen target's entry shows.
int askedMinimum(const int* pole, int pocet)
{
    return -(1000 * pole[0] + pocet);
}
int askedMaximum(const int* pole, int pocet)
{
    return -(2000 * pole[0] + pocet);
}
int askedSoucet(const int* pole, int pocet)
{
    // Wrapping, as the sum does, for the longest lengths.
    return static_cast<int>(3000U * static_cast<unsigned>(pole[0]) + static_cast<unsigned>(pocet));
}
double askedPrumer(const int* pole, int pocet)
{
    return -(5000 * pole[0] + pocet);
}
int askedSoucin(const int* pole, int pocet)
{
    return -(4000 * pole[0] + pocet);
}

constexpr Target asked{
    "asked", 0, 8, {askedMinimum, askedMaximum, askedSoucet, askedPrumer, askedSoucin}};

// Where the build chooses, every call past the inline limit goes through
// the chosen target; where it does not, none does, and a target given
// changes nothing.
TEST(Dispatch, EveryFunctionGoesThroughTheChosenTarget)
{
    const Target& before = statistika::chosenTarget();
    {
        const UseTarget use(asked);
        // Chosen as given, not chosen again.
        EXPECT_EQ(&statistika::chosenTarget(), &asked);
        EXPECT_EQ(&statistika::chosenTarget(), &asked);

        constexpr int inlined = statistika::longestInline;
        std::vector<int> lengths{inlined + 1, inlined + 4, longestChained, longestChained + 1};
        for (const int end : statistika::ladder::ends) {
            for (const int lanes : {8, 16}) {
                lengths.push_back(end * lanes);
                lengths.push_back(end * lanes + 1);
            }
        }
        const std::vector<int> v(1000, 7);
        for (const int n : lengths) {
            if (n <= inlined) {
                continue;
            }
            SCOPED_TRACE(n);
            const auto p = exactly(v, static_cast<std::size_t>(n));
            if constexpr (!statistika::choosesTarget) {
                unsigned product = 1;
                for (int i = 0; i < n; i++) {
                    product *= 7U;
                }
                EXPECT_EQ(::minimum(p.get(), n), 7);
                EXPECT_EQ(::maximum(p.get(), n), 7);
                EXPECT_EQ(::soucet(p.get(), n), 7 * n);
                expectSameDouble(::prumer(p.get(), n), 7.0);
                EXPECT_EQ(::soucin(p.get(), n), static_cast<int>(product));
                continue;
            }
            EXPECT_EQ(::minimum(p.get(), n), -(7000 + n));
            EXPECT_EQ(::maximum(p.get(), n), -(14000 + n));
            EXPECT_EQ(::soucet(p.get(), n), 21000 + n);
            expectSameDouble(::prumer(p.get(), n), -(35000.0 + n));
            EXPECT_EQ(::soucin(p.get(), n), -(28000 + n));
        }
        // The longest a caller may pass still goes through the entry; the
        // asked entries read only the first element.
        if constexpr (statistika::choosesTarget) {
            EXPECT_EQ(::soucet(v.data(), INT_MAX), static_cast<int>(21000U + INT_MAX));
        }
        // Computed inline, whatever the target.
        unsigned product = 1;
        for (int n = 1; n <= inlined; n++) {
            SCOPED_TRACE(n);
            product *= 7U;
            const auto p = exactly(v, static_cast<std::size_t>(n));
            EXPECT_EQ(::minimum(p.get(), n), 7);
            EXPECT_EQ(::maximum(p.get(), n), 7);
            EXPECT_EQ(::soucet(p.get(), n), 7 * n);
            expectSameDouble(::prumer(p.get(), n), 7.0);
            EXPECT_EQ(::soucin(p.get(), n), static_cast<int>(product));
        }
    }
    EXPECT_EQ(&statistika::chosenTarget(), &before);
}

} // namespace
