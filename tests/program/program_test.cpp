// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 the statistika authors

// The program as a user runs it: the built executable, its output read back
// and compared with reports written out by hand.

#include "emulator.hpp"
#include "run_program.hpp"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <bit>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace {

// A report as the C library's generator gives it for a seed, written out in
// reports/ independently of the program.
std::string expectedReport(unsigned seed)
{
    const std::string path = REPORTS_DIR "/seed-" + std::to_string(seed) + ".txt";
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        ADD_FAILURE() << "no expected report " << path;
        return "";
    }
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// The environment that sets the program's clock to the given seconds.
std::vector<std::string> fixedClock(long long seconds)
{
    return {"LD_LIBRARY_PATH=" FAKE_CLOCK_DIR, "LD_PRELOAD=" FAKE_CLOCK_NAME,
            "FAKE_CLOCK_SECONDS=" + std::to_string(seconds),
            // The sanitizer's runtime would insist on coming first.
            "ASAN_OPTIONS=verify_asan_link_order=0"};
}

Result run(const Run& how)
{
    std::vector<std::string> command = emulator;
    command.emplace_back(PROGRAM_PATH);
    return ::run(command, how);
}

// The report at 42 seconds, which the tests of hostile surroundings expect
// unchanged: glibc's, as written out in reports/, where the C library is
// glibc; with another C library, whose generator draws other numbers, the
// program's own from a plain run (the format test checks that one).
std::string reportAt42()
{
#ifdef STATISTIKA_GLIBC_REPORTS
    return expectedReport(42);
#else
    static const std::string plain = run({.env = fixedClock(42)}).out;
    return plain;
#endif
}

constexpr long long two32 = 1LL << 32;

TEST(Report, IsExactlyTheExpectedOneForEachClock)
{
    const struct {
        const char* what;
        long long clock;
        unsigned seed;
    } cases[] = {
        // The C library's generator treats a seed of 0 as 1.
        {"the epoch", 0, 1},
        {"one second", 1, 1},
        {"seven seconds", 7, 7},
        {"a day in 2025", 1766361600, 1766361600U},
        {"the last second of 32 bits", 4294967295LL, 4294967295U},
        {"past 32 bits: the seed keeps the low 32 bits", two32 + 7, 7},
        {"far past 32 bits", 5 * two32 + 1766361600, 1766361600U},
        {"before the epoch", -1, 4294967295U},
        {"a non-zero, negative product", 1766361601, 1766361601U},
        {"x[20] the only maximum", 1766361619, 1766361619U},
        {"x[20] the only minimum", 1766361679, 1766361679U},
        {"x[1] the only maximum", 1766361659, 1766361659U},
        {"x[1] the only minimum", 1766361748, 1766361748U},
        // Where a width added to a conversion would show.
        {"a single-digit maximum and a sum under 100", 1766363927, 1766363927U},
    };
#ifndef STATISTIKA_GLIBC_REPORTS
    GTEST_SKIP() << "the expected reports are glibc's generator's, and this C library is another";
#endif
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Result r = run({.env = fixedClock(c.clock)});
        ASSERT_EQ(trouble(r), "");
        EXPECT_TRUE(exited(r, 0));
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.out, expectedReport(c.seed));
    }
}

TEST(Report, IsTheSameWithinASecondAndChangesWithIt)
{
    const Result a = run({.env = fixedClock(1766361600)});
    const Result b = run({.env = fixedClock(1766361600)});
    const Result c = run({.env = fixedClock(1766361601)});
    EXPECT_EQ(a.out, b.out);
    EXPECT_NE(a.out, c.out);
}

TEST(Report, IsSeededFromTheRealClock)
{
    // No test clock, and no environment at all.
    const std::time_t before = std::time(nullptr);
    const Result r = run({});
    const std::time_t after = std::time(nullptr);
    ASSERT_EQ(trouble(r), "");
    EXPECT_TRUE(exited(r, 0));
    bool found = false;
    for (std::time_t t = before; t <= after && !found; t++) {
        found = r.out == run({.env = fixedClock(t)}).out;
    }
    EXPECT_TRUE(found) << r.out;
}

// What the program must have done for a case.
enum class Ending {
    Report,    // status 0 and the whole report where it went
    Delivered, // status 0, the report gone where nobody reads it
    Failure,   // status 1 and one line on stderr, with the system's reason
    // Ended by a signal's default action, silently, as the platform ends
    // any program:
    BrokenPipe,   // SIGPIPE, a pipe without a reader
    FileTooLarge, // SIGXFSZ, a write past the file-size limit
    HungUp,       // SIGHUP, to a session's leader when its terminal hangs up
};

int signalOf(Ending ending)
{
    switch (ending) {
    case Ending::BrokenPipe:
        return SIGPIPE;
    case Ending::FileTooLarge:
        return SIGXFSZ;
    case Ending::HungUp:
        return SIGHUP;
    default:
        return 0;
    }
}

void expectEnding(const Result& r, Ending ending, const char* reason = "")
{
    ASSERT_EQ(trouble(r), "");
    switch (ending) {
    case Ending::Report:
        EXPECT_TRUE(exited(r, 0)) << "status " << r.status;
        EXPECT_EQ(r.out, reportAt42());
        EXPECT_EQ(r.err, "");
        break;
    case Ending::Delivered:
        EXPECT_TRUE(exited(r, 0)) << "status " << r.status;
        EXPECT_EQ(r.err, "");
        break;
    case Ending::Failure:
        EXPECT_TRUE(exited(r, 1)) << "status " << r.status;
        EXPECT_EQ(r.err, "statistika: chyba zapisu: " + std::string(reason) + "\n");
        break;
    case Ending::BrokenPipe:
    case Ending::FileTooLarge:
    case Ending::HungUp:
        EXPECT_TRUE(signalled(r, signalOf(ending))) << "status " << r.status;
        EXPECT_EQ(r.err, "");
        break;
    }
}

// A run that ended as waitpid reports an exit with code, or a signal.
Result exitedWith(int code, std::string out, std::string err)
{
    return {.status = W_EXITCODE(code, 0), .out = std::move(out), .err = std::move(err)};
}

Result killedBy(int sig, std::string err)
{
    return {.status = W_EXITCODE(0, sig), .err = std::move(err)};
}

// What the tests of hostile surroundings rest on: an ending that is off
// by a character of the report, a line on stderr or the status fails.
TEST(Hostile, EndingIsComparedWhole)
{
    const std::string report = reportAt42();
    ASSERT_NE(report.find("Prumer"), std::string::npos);
    // As a program that took its locale from the environment would print.
    std::string comma = report;
    comma[comma.find('.', comma.find("Prumer"))] = ',';
    std::string lastDigit = report;
    lastDigit[lastDigit.size() - 2] ^= 1;
    const std::string full = "statistika: chyba zapisu: No space left on device\n";

    // What is right passes.
    expectEnding(exitedWith(0, report, ""), Ending::Report);
    expectEnding(exitedWith(0, "", ""), Ending::Delivered);
    expectEnding(exitedWith(1, "", full), Ending::Failure, "No space left on device");
    expectEnding(killedBy(SIGPIPE, ""), Ending::BrokenPipe);

    const struct {
        const char* what{};
        Result r;
        Ending ending{};
        const char* reason{};
        const char* failure{}; // the comparison that must fail, alone
    } cases[] = {
        {"a decimal comma in the average", exitedWith(0, comma, ""), Ending::Report, "", "r.out"},
        {"the last digit off by one", exitedWith(0, lastDigit, ""), Ending::Report, "", "r.out"},
        {"a report cut short", exitedWith(0, report.substr(1), ""), Ending::Report, "", "r.out"},
        {"the report and a line on stderr", exitedWith(0, report, "a warning\n"), Ending::Report,
         "", "r.err"},
        {"delivered, and a line on stderr", exitedWith(0, "", "a warning\n"), Ending::Delivered, "",
         "r.err"},
        {"status 1, another reason", exitedWith(1, "", full), Ending::Failure, "Broken pipe",
         "r.err"},
        {"status 1, the reason twice", exitedWith(1, "", full + full), Ending::Failure,
         "No space left on device", "r.err"},
        {"status 2 for a failure", exitedWith(2, "", full), Ending::Failure,
         "No space left on device", "exited"},
        {"status 255 for a failure", exitedWith(255, "", full), Ending::Failure,
         "No space left on device", "exited"},
        {"the report, and status 1", exitedWith(1, report, ""), Ending::Report, "", "exited"},
        {"SIGPIPE, and a line on stderr", killedBy(SIGPIPE, "a warning\n"), Ending::BrokenPipe, "",
         "r.err"},
        {"another signal for a broken pipe", killedBy(SIGTERM, ""), Ending::BrokenPipe, "",
         "signalled"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_NONFATAL_FAILURE(expectEnding(c.r, c.ending, c.reason), c.failure);
    }
}

TEST(Hostile, StandardOutput)
{
    // Less than the report, which goes into a file in one write: that much
    // is written, and the rest goes over the limit.
    constexpr long long someBytes = 100;
    // The reasons are the C library's own texts, in the C locale.
    const struct {
        const char* what{};
        ::Run how;
        Ending ending{};
        const char* reason{};
    } cases[] = {
        {"pipe", {.out = Out::Pipe}, Ending::Report, ""},
        {"regular file", {.out = Out::File}, Ending::Report, ""},
        {"null device", {.out = Out::DevNull}, Ending::Delivered, ""},
        {"full device", {.out = Out::DevFull}, Ending::Failure, "No space left on device"},
        {"closed", {.out = Out::Closed}, Ending::Failure, "Bad file descriptor"},
        // Line-buffered: each line fails on its own write, none at the end.
        {"terminal that was hung up",
         {.out = Out::HungTerminal},
         Ending::Failure,
         "Input/output error"},
        // The program leads the terminal's session, so that the hang-up
        // signals it, while its first line waits.
        {"terminal that hangs up while a write waits",
         {.out = Out::StoppedTerminal},
         Ending::HungUp,
         ""},
        {"terminal that hangs up while a write waits, SIGHUP ignored",
         {.out = Out::StoppedTerminal, .ignored = {SIGHUP}},
         Ending::Failure,
         "Input/output error"},
        {"pipe without a reader", {.out = Out::NoReader}, Ending::BrokenPipe, ""},
        {"pipe without a reader, SIGPIPE ignored",
         {.out = Out::NoReader, .ignored = {SIGPIPE}},
         Ending::Failure,
         "Broken pipe"},
        {"regular file under a file-size limit of no byte",
         {.out = Out::File, .fileSizeLimit = 0},
         Ending::FileTooLarge,
         ""},
        {"regular file under a file-size limit shorter than the report",
         {.out = Out::File, .fileSizeLimit = someBytes},
         Ending::FileTooLarge,
         ""},
        {"regular file under a file-size limit shorter than the report, SIGXFSZ ignored",
         {.out = Out::File, .ignored = {SIGXFSZ}, .fileSizeLimit = someBytes},
         Ending::Failure,
         "File too large"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ::Run how = c.how;
        how.env = fixedClock(42);
        const Result r = run(how);
        expectEnding(r, c.ending, c.reason);
        if (how.fileSizeLimit >= 0) {
            // What fitted under the limit stays in the file.
            EXPECT_EQ(r.out, reportAt42().substr(0, static_cast<std::size_t>(how.fileSizeLimit)));
        }
    }
}

TEST(Hostile, StandardInput)
{
    // A pipe held open: a program that read it would wait for ever, and
    // what waits on it must still be there once the program is gone.
    const struct {
        const char* what;
        In in;
        const char* input;
    } cases[] = {
        {"closed", In::Closed, ""},
        {"null device", In::DevNull, ""},
        {"pipe that stays open and silent", In::SilentPipe, ""},
        {"pipe with numbers waiting", In::SilentPipe, "7\n42\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Result r = run({.env = fixedClock(42), .in = c.in, .input = c.input});
        expectEnding(r, Ending::Report);
        EXPECT_EQ(r.unread, c.input);
    }
}

TEST(Hostile, Arguments)
{
    const struct {
        const char* what;
        std::vector<std::string> args;
    } cases[] = {
        {"none", {}},
        {"a request for help", {"--help"}},
        {"an option with a value", {"-n", "5"}},
        {"words", {"x", "y", "z"}},
        {"empty strings", {"", "", ""}},
        {"bytes that are not UTF-8", {"\xff\xfe\xc3", "\x80x\xc0"}},
        {"printf directives", {"%s%n%s%n", "%99999999d", "%"}},
        {"one argument of 64 KiB", {std::string(std::size_t{64} * 1024, 'a')}},
        {"thousands of arguments", std::vector<std::string>(5000, "--long-argument")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        expectEnding(run({.args = c.args, .env = fixedClock(42)}), Ending::Report);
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
        std::vector<std::string> env = fixedClock(42);
        env.insert(env.end(), c.extra.begin(), c.extra.end());
        expectEnding(run({.env = env}), Ending::Report);
    }
}

std::string formatted(double value)
{
    char buf[32];
    (void)std::snprintf(buf, sizeof buf, "%f", value);
    return buf;
}

// Builds a locale whose decimal separator is a comma in a directory of its
// own, and says whether printf there really writes a comma. The build
// machine's localedef writes this machine's byte order when told.
bool commaLocale(const std::string& dir)
{
    const std::string order =
        std::endian::native == std::endian::big ? "--big-endian" : "--little-endian";
    const std::string make =
        "localedef " + order + " -i cs_CZ -f UTF-8 '" + dir + "/cs_CZ.UTF-8' >/dev/null 2>&1";
    if (std::system(make.c_str()) != 0) {
        return false;
    }
    setenv("LOCPATH", dir.c_str(), 1);
    const bool comma =
        std::setlocale(LC_NUMERIC, "cs_CZ.UTF-8") != nullptr && formatted(1.5) == "1,500000";
    (void)std::setlocale(LC_NUMERIC, "C");
    unsetenv("LOCPATH");
    return comma;
}

TEST(Hostile, AverageKeepsItsPointInACommaLocale)
{
    const TempDir dir;
    ASSERT_FALSE(dir.path.empty());
    if (!commaLocale(dir.path)) {
        GTEST_SKIP() << "no locale with a decimal comma could be built (localedef)";
    }
    std::vector<std::string> env = fixedClock(42);
    env.insert(env.end(), {"LOCPATH=" + dir.path, "LC_ALL=cs_CZ.UTF-8", "LANG=cs_CZ.UTF-8"});
    expectEnding(run({.env = env}), Ending::Report);
}

} // namespace
