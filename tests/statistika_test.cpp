// The program as a user runs it: the built executable, its output read back.

#include "spust.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

namespace {

std::string line(const char* format, auto... values)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, format, values...);
    return buf;
}

// The report for a seed, drawn by this platform's own generator and
// computed without the library under test.
std::string report(unsigned seed)
{
    std::srand(seed);
    std::string r = "Generovane prvky pole\n";
    int x[20];
    for (int i = 0; i < 20; i++) {
        x[i] = std::rand() % 15;
        r += line("x[%2d]=%3d\n", i + 1, x[i]);
    }
    int sum = 0;
    std::uint32_t product = 1;
    for (const int e : x) {
        sum += e;
        product *= static_cast<std::uint32_t>(e);
    }
    r += line("Minimum z prvku pole je %d\n", *std::min_element(x, x + 20));
    r += line("Maximum z prvku pole je %d\n", *std::max_element(x, x + 20));
    r += line("Soucet prvku pole je %d\n", sum);
    r += line("Prumer z prvku pole je %f\n", sum / 20.0);
    r += line("Soucin prvku pole je %d\n", static_cast<int>(product));
    return r;
}

// The environment that sets the program's clock to the given seconds.
std::vector<std::string> clock(long long seconds)
{
    return {"LD_PRELOAD=" HODINY, "HODINY_CAS=" + std::to_string(seconds),
            // The sanitizer's runtime would insist on coming first.
            "ASAN_OPTIONS=verify_asan_link_order=0"};
}

Result run(Run how)
{
    return ::run(STATISTIKA, how);
}

constexpr long long two32 = 1LL << 32;
constexpr const char* failure = "statistika: chyba zapisu: ";

TEST(Report, IsExactlyWhatTheClockGives)
{
    struct {
        long long clock;
        unsigned seed;
    } const cases[] = {
        {0, 0},
        {1, 1},
        {1766361600, 1766361600U},
        {4294967295LL, 4294967295U},
        // The seed keeps the low 32 bits of the seconds.
        {two32 + 7, 7},
        {5 * two32 + 1766361600, 1766361600U},
        {-1, 4294967295U},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.clock);
        const Result r = run({.env = clock(c.clock)});
        EXPECT_TRUE(exited(r, 0));
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.out, report(c.seed));
        EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 26);
    }
}

TEST(Report, IsTheSameWithinASecondAndChangesWithIt)
{
    const Result a = run({.env = clock(1766361600)});
    const Result b = run({.env = clock(1766361600)});
    const Result c = run({.env = clock(1766361601)});
    EXPECT_EQ(a.out, b.out);
    EXPECT_NE(a.out, c.out);
}

TEST(Report, IsSeededFromTheRealClock)
{
    const std::time_t before = std::time(nullptr);
    const Result r = run({});
    const std::time_t after = std::time(nullptr);
    EXPECT_TRUE(exited(r, 0));
    bool found = false;
    for (std::time_t t = before; t <= after && !found; t++) {
        found = r.out == report(static_cast<unsigned>(t));
    }
    EXPECT_TRUE(found) << r.out;
}

TEST(Report, IgnoresArguments)
{
    const std::string plain = run({.env = clock(42)}).out;
    const std::vector<std::string> cases[] = {
        {"--help"},
        {"-n", "5"},
        {"x", "y", "z"},
    };
    for (const auto& args : cases) {
        SCOPED_TRACE(args.front());
        const Result r = run({.args = args, .env = clock(42)});
        EXPECT_TRUE(exited(r, 0));
        EXPECT_EQ(r.out, plain);
        EXPECT_EQ(r.err, "");
    }
}

TEST(Report, DoesNotReadStdin)
{
    // The pipe stays open: a program that read it would wait for ever.
    const Result r = run({.env = clock(42), .in = In::SilentPipe, .input = "7\n42\n"});
    EXPECT_FALSE(r.hung);
    EXPECT_TRUE(exited(r, 0));
    EXPECT_EQ(r.out, report(42));
    EXPECT_EQ(r.unread, "7\n42\n");
}

TEST(Report, ThatCannotBeWrittenFailsWithOneLine)
{
    const struct {
        const char* what;
        Out out;
    } cases[] = {
        {"full device", Out::DevFull},
        {"closed", Out::Closed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Result r = run({.env = clock(42), .out = c.out});
        EXPECT_TRUE(exited(r, 1));
        ASSERT_GT(r.err.size(), std::string(failure).size());
        EXPECT_EQ(r.err.rfind(failure, 0), 0U) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_EQ(r.err.back(), '\n');
    }
}

TEST(Report, ToTheNullDeviceSucceeds)
{
    const Result r = run({.env = clock(42), .out = Out::DevNull});
    EXPECT_TRUE(exited(r, 0));
    EXPECT_EQ(r.err, "");
}

} // namespace
