// The five statistics, on their own, against tables and a 64-bit reference.

#include "statistiky.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

namespace {

// A heap copy that ends right after the elements a call may read, so that
// the address sanitizer stops any read past them. The copy starts skip
// elements into its block, to vary its alignment.
struct Copy {
    std::unique_ptr<int[]> block;
    int* first;
    int* get() const { return first; }
};

Copy exactly(const std::vector<int>& v, std::size_t n, std::size_t skip = 0)
{
    Copy c{std::make_unique<int[]>(skip + n), nullptr};
    c.first = c.block.get() + skip;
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

TEST(Statistics, MeetEveryCaseOfTheTable)
{
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto n = static_cast<std::size_t>(std::max(c.count, 1));
        const auto p = exactly(c.values, n);
        EXPECT_EQ(minimum(p.get(), c.count), c.min);
        EXPECT_EQ(maximum(p.get(), c.count), c.max);
        EXPECT_EQ(soucet(p.get(), c.count), c.sum);
        expectSameDouble(prumer(p.get(), c.count), c.mean);
        EXPECT_EQ(soucin(p.get(), c.count), c.product);
    }
}

TEST(Statistics, NeverLookBehindTheCount)
{
    // Behind the count stand values that would change every result.
    const std::vector<int> v{4, 6, 5, INT_MIN, INT_MAX, 0};
    for (int count = 1; count <= 3; count++) {
        SCOPED_TRACE(count);
        const auto all = exactly(v, v.size());
        const auto few = exactly(v, static_cast<std::size_t>(count));
        EXPECT_EQ(minimum(all.get(), count), minimum(few.get(), count));
        EXPECT_EQ(maximum(all.get(), count), maximum(few.get(), count));
        EXPECT_EQ(soucet(all.get(), count), soucet(few.get(), count));
        expectSameDouble(prumer(all.get(), count), prumer(few.get(), count));
        EXPECT_EQ(soucin(all.get(), count), soucin(few.get(), count));
    }
    const auto p = exactly(v, v.size());
    EXPECT_EQ(minimum(p.get(), 3), 4);
    EXPECT_EQ(maximum(p.get(), 3), 6);
    EXPECT_EQ(soucet(p.get(), 3), 15);
    expectSameDouble(prumer(p.get(), 3), 5.0);
    EXPECT_EQ(soucin(p.get(), 3), 120);
}

TEST(Statistics, NeverWriteTheArray)
{
    const std::vector<int> v{9, -4, INT_MAX, 0, 7, INT_MIN, 3};
    auto p = exactly(v, v.size());
    const int n = static_cast<int>(v.size());
    (void)minimum(p.get(), n);
    (void)maximum(p.get(), n);
    (void)soucet(p.get(), n);
    (void)prumer(p.get(), n);
    (void)soucin(p.get(), n);
    EXPECT_TRUE(std::equal(v.begin(), v.end(), p.get()));
}

// Reduces a 64-bit value to the low 32 bits, read as two's complement.
int low32(std::uint64_t v)
{
    return static_cast<int>(static_cast<std::uint32_t>(v));
}

TEST(Statistics, AgreeWithA64BitReference)
{
    std::mt19937 g(20261221);
    std::uniform_int_distribution<int> any(INT_MIN, INT_MAX);
    std::uniform_int_distribution<int> small(-3, 3);
    std::uniform_int_distribution<int> extra(1, 100000);

    // Every short length, so that each way a vector loop can end is met,
    // and some long ones, at every alignment of the first element.
    std::vector<int> lengths;
    for (int n = 1; n <= 130; n++) {
        lengths.push_back(n);
    }
    for (int k = 0; k < 20; k++) {
        lengths.push_back(extra(g));
    }

    for (const int n : lengths) {
        for (int kind = 0; kind < 3; kind++) {
            SCOPED_TRACE(testing::Message() << "length " << n << ", kind " << kind);
            std::vector<int> v(static_cast<std::size_t>(n));
            for (int& e : v) {
                // Odd values keep the product from reaching zero.
                e = kind == 0 ? any(g) : kind == 1 ? (any(g) | 1) : small(g);
            }
            const auto p = exactly(v, v.size(), static_cast<std::size_t>(n % 8));

            std::int64_t sum = 0;
            std::uint64_t product = 1;
            for (const int e : v) {
                sum += e;
                product *= static_cast<std::uint64_t>(static_cast<std::int64_t>(e));
            }
            EXPECT_EQ(minimum(p.get(), n), *std::min_element(v.begin(), v.end()));
            EXPECT_EQ(maximum(p.get(), n), *std::max_element(v.begin(), v.end()));
            EXPECT_EQ(soucet(p.get(), n), low32(static_cast<std::uint64_t>(sum)));
            expectSameDouble(prumer(p.get(), n),
                             static_cast<double>(low32(static_cast<std::uint64_t>(sum))) / n);
            EXPECT_EQ(soucin(p.get(), n), low32(product));
        }
    }
}

} // namespace
