// The program as a user runs it: the built executable, its output read back.

#include "spust.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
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
    // No test clock, and no environment at all.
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

// What the program must have done for a case.
enum class Ending {
    Report,     // status 0 and the whole report where it went
    Delivered,  // status 0, the report gone where nobody reads it
    Failure,    // status 1 and one line on stderr
    BrokenPipe, // ended by SIGPIPE, as the platform ends a broken pipe
    ReaderLeft, // the reader took a line and left: a whole report or no success
};

void expectEnding(const Result& r, Ending ending, const std::string& expected)
{
    ASSERT_FALSE(r.hung) << "the program did not finish";
    switch (ending) {
    case Ending::Report:
        EXPECT_TRUE(exited(r, 0));
        EXPECT_EQ(r.out, expected);
        EXPECT_EQ(r.err, "");
        break;
    case Ending::Delivered:
        EXPECT_TRUE(exited(r, 0));
        EXPECT_EQ(r.err, "");
        break;
    case Ending::Failure:
        EXPECT_TRUE(exited(r, 1));
        ASSERT_GT(r.err.size(), std::string(failure).size());
        EXPECT_EQ(r.err.rfind(failure, 0), 0U) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_EQ(r.err.back(), '\n');
        break;
    case Ending::BrokenPipe:
        EXPECT_TRUE(signalled(r, SIGPIPE)) << "status " << r.status;
        EXPECT_EQ(r.err, "");
        break;
    case Ending::ReaderLeft:
        // The report is written at once, so it may all be in the pipe
        // before the reader leaves; only then is success right.
        if (exited(r, 0)) {
            EXPECT_EQ(r.out, expected);
        } else {
            EXPECT_TRUE(signalled(r, SIGPIPE) || exited(r, 1)) << "status " << r.status;
        }
        break;
    }
}

TEST(Hostile, StandardOutput)
{
    const struct {
        const char* what;
        Out out;
        bool ignorePipe;
        Ending ending;
    } cases[] = {
        {"pipe", Out::Pipe, false, Ending::Report},
        {"regular file", Out::File, false, Ending::Report},
        {"null device", Out::DevNull, false, Ending::Delivered},
        {"full device", Out::DevFull, false, Ending::Failure},
        {"closed", Out::Closed, false, Ending::Failure},
        {"pipe without a reader", Out::NoReader, false, Ending::BrokenPipe},
        {"pipe without a reader, SIGPIPE ignored", Out::NoReader, true, Ending::Failure},
        {"reader leaves after one line", Out::FirstLine, false, Ending::ReaderLeft},
        {"reader leaves after one line, SIGPIPE ignored", Out::FirstLine, true, Ending::ReaderLeft},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Result r = run({.env = clock(42), .out = c.out, .ignorePipe = c.ignorePipe});
        expectEnding(r, c.ending, report(42));
    }
}

TEST(Hostile, StandardInput)
{
    const struct {
        const char* what;
        In in;
    } cases[] = {
        {"closed", In::Closed},
        {"null device", In::DevNull},
        {"pipe that stays open and silent", In::SilentPipe},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        expectEnding(run({.env = clock(42), .in = c.in}), Ending::Report, report(42));
    }
}

TEST(Hostile, Arguments)
{
    const struct {
        const char* what;
        std::vector<std::string> args;
    } cases[] = {
        {"none", {}},
        {"empty strings", {"", "", ""}},
        {"bytes that are not UTF-8", {"\xff\xfe\xc3", "\x80x\xc0"}},
        {"printf directives", {"%s%n%s%n", "%99999999d", "%"}},
        {"one argument of 64 KiB", {std::string(64 * 1024, 'a')}},
        {"thousands of arguments", std::vector<std::string>(5000, "--dlouhy-argument")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        expectEnding(run({.args = c.args, .env = clock(42)}), Ending::Report, report(42));
    }
}

TEST(Hostile, Environment)
{
    const struct {
        const char* what;
        std::vector<std::string> extra;
    } cases[] = {
        {"a locale that is not installed", {"LC_ALL=cs_CZ.UTF-8", "LANG=cs_CZ.UTF-8"}},
        {"the C.UTF-8 locale", {"LC_ALL=C.UTF-8"}},
        {"an odd time zone", {"TZ=ABC-14:45"}},
        {"a time zone that does not exist", {"TZ=:/nonexistent/zone"}},
        {"an empty time zone", {"TZ="}},
        {"a variable without a value", {"POSIXLY_CORRECT", "="}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> env = clock(42);
        env.insert(env.end(), c.extra.begin(), c.extra.end());
        expectEnding(run({.env = env}), Ending::Report, report(42));
    }
}

// Builds a locale whose decimal separator is a comma in a directory of its
// own, and says whether printf there really writes a comma.
bool commaLocale(const std::string& dir)
{
    const std::string make = "localedef -i cs_CZ -f UTF-8 " + dir + "/cs_CZ.UTF-8 >/dev/null 2>&1";
    if (std::system(make.c_str()) != 0) {
        return false;
    }
    setenv("LOCPATH", dir.c_str(), 1);
    bool comma =
        std::setlocale(LC_NUMERIC, "cs_CZ.UTF-8") != nullptr && line("%f", 1.5) == "1,500000";
    std::setlocale(LC_NUMERIC, "C");
    unsetenv("LOCPATH");
    return comma;
}

TEST(Hostile, AverageKeepsItsPointInACommaLocale)
{
    const char* tmp = std::getenv("TMPDIR");
    std::string dir = std::string(tmp != nullptr ? tmp : "/tmp") + "/statistika-locale.XXXXXX";
    ASSERT_NE(mkdtemp(dir.data()), nullptr);
    const bool comma = commaLocale(dir);
    std::vector<std::string> env = clock(42);
    env.insert(env.end(), {"LOCPATH=" + dir, "LC_ALL=cs_CZ.UTF-8", "LANG=cs_CZ.UTF-8"});
    const Result r = run({.env = env});
    std::system(("rm -rf '" + dir + "'").c_str());
    if (!comma) {
        GTEST_SKIP() << "no locale with a decimal comma could be built (localedef)";
    }
    expectEnding(r, Ending::Report, report(42));
}

} // namespace
