// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 the statistika authors

// The five statistics, on their own, against tables and a 64-bit reference.

#include "statistiky.hpp"

#include <gtest/gtest.h>

#include "targets.hpp"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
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

// The targets this build holds that this CPU can run, as the tests' subjects.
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
    int* get() const { return first; }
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

    // Every length up to seven blocks of 64 and a vector at every start
    // within a cache line, so that each way to a run, and past the last
    // way without the long loop (four blocks) each head, block loop,
    // vector loop and tail, meet in every way; and some long ones.
    struct Shape {
        int length;
        int skip;
    };
    std::vector<Shape> shapes;
    for (int n = 1; n <= 7 * 64 + 8; n++) {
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

INSTANTIATE_TEST_SUITE_P(Targets, Statistics, testing::ValuesIn(runnableTargets()),
                         [](const testing::TestParamInfo<const Target*>& param) {
                             return std::string(param.param->name);
                         });

// Whether this CPU runs AVX2 code, asked of the CPU itself rather than of
// the library: cpuid's feature bit, and the operating system's consent to
// the wide registers.
bool cpuHasAvx2()
{
#if defined(__x86_64__) || defined(__i386__)
    unsigned a = 0;
    unsigned b = 0;
    unsigned c = 0;
    unsigned d = 0;
    if (__get_cpuid(1, &a, &b, &c, &d) == 0 || (c & bit_OSXSAVE) == 0 || (c & bit_AVX) == 0) {
        return false;
    }
    unsigned low = 0;
    unsigned high = 0;
    __asm__("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
    if ((low & 6U) != 6U) {
        return false;
    }
    return __get_cpuid_count(7, 0, &a, &b, &c, &d) != 0 && (b & bit_AVX2) != 0;
#else
    return false;
#endif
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

    const Target& last = statistika::targets()[statistika::targetCount() - 1];
    if constexpr (statistika::choosesTarget) {
        EXPECT_EQ(std::string(last.name), "portable");
        EXPECT_EQ(last.needs, 0U);
    } else {
        // Built for AVX2 CPUs alone: that target, and no other.
        EXPECT_EQ(std::string(last.name), "avx2");
        EXPECT_EQ(statistika::targetCount(), 1);
    }
    int wide = 0;
    for (int i = 0; i < statistika::targetCount(); i++) {
        wide += std::string(statistika::targets()[i].name) == "avx2" ? 1 : 0;
    }
#ifdef STATISTIKA_WIDE_EXPECTED
    EXPECT_EQ(wide, 1) << "this build holds no AVX2 target";
#endif
    EXPECT_EQ((statistika::cpuFeatures() & statistika::cpuAvx2) != 0, cpuHasAvx2());
    const auto expected = statistika::choosesTarget ? 1 + (wide == 1 && cpuHasAvx2() ? 1 : 0) : 1;
    EXPECT_EQ(runnableTargets().size(), static_cast<std::size_t>(expected));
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
    {"both", 3, {noEntries, noEntries}},
    {"first", 1, {noEntries, noEntries}},
    {"baseline", 0, {noEntries, noEntries}},
};

// Two that each need a feature, and none without.
constexpr Target demanding[] = {
    {"first", 1, {noEntries, noEntries}},
    {"second", 2, {noEntries, noEntries}},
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
    // A CPU with none of the features runs the portable target; one with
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

// A target that says what it was asked and for which range, so that a
// call that does not go through the chosen target's entry for its length
// shows.
template <int range> int askedMinimum(const int* pole, int pocet)
{
    return -(1000 * pole[0] + 100000 * range + pocet);
}
template <int range> int askedMaximum(const int* pole, int pocet)
{
    return -(2000 * pole[0] + 100000 * range + pocet);
}
template <int range> int askedSoucet(const int* pole, int pocet)
{
    // Wrapping, as the sum does, for the longest lengths.
    return static_cast<int>(3000U * static_cast<unsigned>(pole[0]) + 100000U * range +
                            static_cast<unsigned>(pocet));
}
template <int range> double askedPrumer(const int* pole, int pocet)
{
    return -(5000 * pole[0] + 100000 * range + pocet);
}
template <int range> int askedSoucin(const int* pole, int pocet)
{
    return -(4000 * pole[0] + 100000 * range + pocet);
}
template <int range>
constexpr statistika::Entries askedEntries{askedMinimum<range>, askedMaximum<range>,
                                           askedSoucet<range>, askedPrumer<range>,
                                           askedSoucin<range>};

constexpr Target asked{"asked", 0, {askedEntries<0>, askedEntries<1>, askedEntries<2>}};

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
        constexpr int first = statistika::longestFirstRange;
        constexpr int second = statistika::longestSecondRange;
        const std::vector<int> v(300, 7);
        for (const int n : {inlined + 1, inlined + 4, first, first + 1, second - 1, second,
                            second + 1, 71, 72, 300}) {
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
            const int range = (n > second ? 200000 : n > first ? 100000 : 0) + n;
            EXPECT_EQ(::minimum(p.get(), n), -(7000 + range));
            EXPECT_EQ(::maximum(p.get(), n), -(14000 + range));
            EXPECT_EQ(::soucet(p.get(), n), 21000 + range);
            expectSameDouble(::prumer(p.get(), n), -(35000.0 + range));
            EXPECT_EQ(::soucin(p.get(), n), -(28000 + range));
        }
        // The longest a caller may pass still lands in the last range;
        // the asked entries read only the first element.
        if constexpr (statistika::choosesTarget) {
            EXPECT_EQ(::soucet(v.data(), INT_MAX), static_cast<int>(21000U + 200000U + INT_MAX));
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
