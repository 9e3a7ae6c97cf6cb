// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 the statistika authors

// The harness that runs the program: whatever a program does, the run
// ends and says why.

#include "run_program.hpp"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

namespace {

std::size_t openDescriptors()
{
    return static_cast<std::size_t>(
        std::distance(std::filesystem::directory_iterator("/proc/self/fd"),
                      std::filesystem::directory_iterator()));
}

TEST(Harness, ReportsHowTheProgramEnded)
{
    const Result three = ::run({"/bin/sh", "-c", "exit 3"}, {});
    EXPECT_TRUE(exited(three, 3));
    EXPECT_FALSE(exited(three, 0));
    EXPECT_FALSE(exited(three, 4));
    EXPECT_FALSE(signalled(three, SIGUSR1));

    // A command by name, found through PATH, as an emulator may be given.
    const Result byName = ::run({"sh", "-c", "exit 3"}, {});
    EXPECT_TRUE(exited(byName, 3)) << trouble(byName);

    const Result usr1 = ::run({"/bin/sh", "-c", "kill -USR1 $$"}, {});
    EXPECT_TRUE(signalled(usr1, SIGUSR1));
    EXPECT_FALSE(signalled(usr1, SIGUSR2));
    EXPECT_FALSE(exited(usr1, 0));
}

TEST(Harness, TellsEachEndingApart)
{
    // A failure's status is 1 exactly, and a signal is the one it was, not
    // the status a shell gives for it.
    const int codes[] = {0, 1, 2, 129, 255};
    const int signals[] = {SIGHUP, SIGPIPE, SIGTERM, SIGXFSZ};
    const struct {
        const char* what;
        const char* script;
        int code; // -1: none
        int sig;  // 0: none
    } cases[] = {
        {"exits 0", "exit 0", 0, 0},
        {"exits 1", "exit 1", 1, 0},
        {"exits 2", "exit 2", 2, 0},
        {"exits 255", "exit 255", 255, 0},
        {"exits 129, as a shell says SIGHUP", "exit 129", 129, 0},
        {"killed by SIGTERM", "kill -TERM $$", -1, SIGTERM},
        {"killed by SIGHUP", "kill -HUP $$", -1, SIGHUP},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Result r = ::run({"/bin/sh", "-c", c.script}, {});
        ASSERT_EQ(trouble(r), "");
        for (const int code : codes) {
            EXPECT_EQ(exited(r, code), code == c.code) << "exit " << code;
        }
        for (const int sig : signals) {
            EXPECT_EQ(signalled(r, sig), sig == c.sig) << "signal " << sig;
        }
    }
}

TEST(Harness, GivesTheProgramEachArgumentWhole)
{
    std::vector<std::string> numbered;
    for (int i = 1; i <= 5000; i++) {
        numbered.push_back(std::to_string(i));
    }
    const struct {
        const char* what;
        std::vector<std::string> args;
    } cases[] = {
        {"none", {}},
        {"one", {"x"}},
        {"empty ones among others", {"", "a", "", ""}},
        {"spaces and other blanks", {"a b", " ", "  before", "after  ", "\t", "two\nlines"}},
        {"quotes and what a shell would expand",
         {"'", "\"", "\"a b\"", "it's", "\\", "$HOME", "*", "$(echo x)", ";", "|", "-"}},
        {"bytes that are not UTF-8", {"\xff\xfe\xc3", "\x80x\xc0"}},
        {"thousands, in order", numbered},
        // With its terminating NUL, all the harness collects.
        {"a long one", {std::string(outputCap - 1, 'a')}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each argument as it came, ended by a NUL, which none can hold.
        std::string expected;
        for (const auto& a : c.args) {
            expected += a;
            expected += '\0';
        }
        const Result r = ::run({"/bin/sh", "-c", R"(for a do printf '%s\0' "$a"; done)", "sh"},
                               {.args = c.args});
        ASSERT_EQ(trouble(r), "");
        EXPECT_TRUE(exited(r, 0));
        EXPECT_EQ(r.out, expected);
    }
}

TEST(Harness, StartsTheProgramWithTheSignalsItIsToIgnore)
{
    // Ignored here, as an ignored signal is at the harness's start: it
    // reaches a program that does not ask to ignore it all the same.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    struct sigaction usr1 {};
    ASSERT_EQ(sigaction(SIGUSR1, &ignore, &usr1), 0);
    struct sigaction hupBefore {};
    sigaction(SIGHUP, nullptr, &hupBefore);
    const struct {
        const char* what;
        const char* name;
        int sig;
        std::vector<int> ignored;
        bool survives;
    } cases[] = {
        {"SIGHUP", "HUP", SIGHUP, {}, false},
        {"SIGHUP ignored", "HUP", SIGHUP, {SIGHUP}, true},
        {"SIGPIPE", "PIPE", SIGPIPE, {}, false},
        {"SIGPIPE ignored", "PIPE", SIGPIPE, {SIGPIPE}, true},
        {"SIGXFSZ", "XFSZ", SIGXFSZ, {}, false},
        {"SIGXFSZ ignored among others", "XFSZ", SIGXFSZ, {SIGHUP, SIGXFSZ}, true},
        {"SIGUSR1, ignored by the harness", "USR1", SIGUSR1, {}, false},
        {"SIGHUP, where another is ignored", "HUP", SIGHUP, {SIGXFSZ}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Result r = ::run({"/bin/sh", "-c", "kill -" + std::string(c.name) + " $$; exit 7"},
                               {.ignored = c.ignored});
        if (c.survives) {
            EXPECT_TRUE(exited(r, 7)) << trouble(r) << r.status;
        } else {
            EXPECT_TRUE(signalled(r, c.sig)) << trouble(r) << r.status;
        }
    }
    // The harness ignores what it ignored before, and nothing more.
    struct sigaction hupAfter {};
    sigaction(SIGHUP, nullptr, &hupAfter);
    EXPECT_EQ(hupAfter.sa_handler, hupBefore.sa_handler);
    sigaction(SIGUSR1, &usr1, nullptr);
}

TEST(Harness, LimitsTheFileSizeOfTheProgramAlone)
{
    rlimit fileSize{};
    rlimit core{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &fileSize), 0);
    ASSERT_EQ(getrlimit(RLIMIT_CORE, &core), 0);
    const struct {
        const char* what;
        long long limit;
        std::vector<int> ignored;
        int code; // -1: ended by SIGXFSZ
        std::size_t kept;
    } cases[] = {
        {"no limit", -1, {}, 0, 150},
        {"a limit it keeps within", 150, {}, 0, 150},
        {"a limit it writes past", 100, {}, -1, 100},
        {"a limit it writes past, SIGXFSZ ignored", 100, {SIGXFSZ}, 1, 100},
        {"a limit of no byte", 0, {}, -1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Result r = ::run({"/bin/sh", "-c", "exec head -c 150 /dev/zero"},
                               {.out = Out::File, .ignored = c.ignored, .fileSizeLimit = c.limit});
        if (c.code >= 0) {
            EXPECT_TRUE(exited(r, c.code)) << trouble(r) << r.status;
        } else {
            EXPECT_TRUE(signalled(r, SIGXFSZ)) << trouble(r) << r.status;
        }
        EXPECT_EQ(r.out, std::string(c.kept, '\0'));
        // The harness's own limits are as they were.
        rlimit now{};
        getrlimit(RLIMIT_FSIZE, &now);
        EXPECT_EQ(now.rlim_cur, fileSize.rlim_cur);
        getrlimit(RLIMIT_CORE, &now);
        EXPECT_EQ(now.rlim_cur, core.rlim_cur);
    }
}

TEST(Harness, HangsUpAStoppedTerminalOnceTheProgramWaitsOnIt)
{
    // Whatever the program does, the hang-up comes and the run ends, and
    // long before its deadline: it waits for no clock.
    const struct {
        const char* what;
        const char* script;
        std::vector<int> ignored;
        int code; // -1: ended by SIGHUP
        const char* err;
    } cases[] = {
        {"a write waits", "exec echo a report", {}, -1, ""},
        {"a write waits, SIGHUP ignored", "exec echo a report 2>/dev/null", {SIGHUP}, 1, ""},
        {"it sleeps", "exec sleep 600", {}, -1, ""},
        {"it ends without a write", "exit 3", {}, 3, ""},
        // Its controlling terminal, which /dev/tty is.
        {"it is the terminal's session leader", "test -t 1 && exec echo >/dev/tty", {}, -1, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto start = std::chrono::steady_clock::now();
        const Result r =
            ::run({"/bin/sh", "-c", c.script}, {.out = Out::StoppedTerminal, .ignored = c.ignored});
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
        if (c.code >= 0) {
            EXPECT_TRUE(exited(r, c.code)) << trouble(r) << r.status;
        } else {
            EXPECT_TRUE(signalled(r, SIGHUP)) << trouble(r) << r.status;
        }
        EXPECT_EQ(r.err, c.err);
    }
}

TEST(Harness, StopsWhatWouldNotEndByItself)
{
    using std::chrono::milliseconds;
    // A printer must be stopped by the cap long before its deadline; a
    // megabyte is far past the cap, yet would end by itself.
    const struct {
        const char* what;
        std::vector<std::string> command;
        Out out;
        milliseconds limit;
        bool overflowed;
        bool hung;
        bool killed; // rather than gone by itself, once the cap was met
    } cases[] = {
        {"prints without end",
         {"/bin/sh", "-c", "exec yes"},
         Out::Pipe,
         milliseconds(60000),
         true,
         false,
         true},
        {"prints without end on stderr",
         {"/bin/sh", "-c", "exec yes >&2"},
         Out::DevNull,
         milliseconds(60000),
         true,
         false,
         true},
        {"prints a megabyte into a pipe",
         {"/bin/sh", "-c", "exec head -c 1048576 /dev/zero"},
         Out::Pipe,
         milliseconds(60000),
         true,
         false,
         true},
        {"prints a megabyte into a file",
         {"/bin/sh", "-c", "exec head -c 1048576 /dev/zero"},
         Out::File,
         milliseconds(60000),
         true,
         false,
         false},
        {"never ends",
         {"/bin/sh", "-c", "exec sleep 600"},
         Out::Pipe,
         milliseconds(300),
         false,
         true,
         true},
        {"never ends and ignores SIGTERM",
         {"/bin/sh", "-c", "trap '' TERM; exec sleep 600"},
         Out::Pipe,
         milliseconds(300),
         false,
         true,
         true},
        {"closes its output and never ends",
         {"/bin/sh", "-c", "exec >&- 2>&-; exec sleep 600"},
         Out::Pipe,
         milliseconds(300),
         false,
         true,
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto start = std::chrono::steady_clock::now();
        const Result r = ::run(c.command, {.out = c.out, .limit = c.limit});
        // Past its deadline, killed soon after.
        EXPECT_LT(std::chrono::steady_clock::now() - start, c.limit + std::chrono::seconds(2));
        EXPECT_EQ(r.overflowed, c.overflowed);
        EXPECT_EQ(r.hung, c.hung);
        EXPECT_NE(trouble(r), "");
        EXPECT_FALSE(exited(r, 0));
        if (c.killed) {
            EXPECT_TRUE(WIFSIGNALED(r.status) && WTERMSIG(r.status) == SIGKILL) << r.status;
        }
        // The harness's own kill is not the program's signal.
        EXPECT_FALSE(signalled(r, SIGKILL));
        // The cap is small whatever its constant says: a report is 355
        // bytes.
        EXPECT_LE(r.out.size(), outputCap + 4096);
        EXPECT_LE(r.out.size(), std::size_t{128} * 1024);
        // Killed and reaped: no such child is left.
        EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
        EXPECT_EQ(errno, ECHILD);
    }
}

TEST(Harness, LeavesNoDescriptorOrFileBehind)
{
    const TempDir dir;
    ASSERT_FALSE(dir.path.empty());
    const char* old = std::getenv("TMPDIR");
    const std::string saved = old != nullptr ? old : "";
    setenv("TMPDIR", dir.path.c_str(), 1);

    const std::size_t before = openDescriptors();
    for (const Out out : {Out::Pipe, Out::File, Out::DevFull, Out::Closed, Out::NoReader,
                          Out::HungTerminal, Out::StoppedTerminal}) {
        (void)::run({"/bin/sh", "-c", "echo a report"}, {.out = out});
    }
    // Under qemu-user a failed exec comes back as the child's status 127.
    const Result missing = ::run({dir.path + "/no-such-program"}, {.out = Out::File});
    EXPECT_TRUE(missing.spawnError == ENOENT || exited(missing, 127)) << trouble(missing);
    EXPECT_FALSE(exited(missing, 0));
    EXPECT_EQ(openDescriptors(), before);
    EXPECT_TRUE(std::filesystem::is_empty(dir.path));

    if (old != nullptr) {
        setenv("TMPDIR", saved.c_str(), 1);
    } else {
        unsetenv("TMPDIR");
    }
}

TEST(Harness, CapsWhatItCollectsPastTheCapOnly)
{
    // Exactly the cap is a whole output; a byte more, a runaway.
    const std::string cap = std::to_string(outputCap);
    const std::string more = std::to_string(outputCap + 1);
    const struct {
        const char* what;
        std::string bytes;
        Out out;
        bool overflowed;
    } cases[] = {
        {"the cap into a pipe", cap, Out::Pipe, false},
        {"the cap into a file", cap, Out::File, false},
        {"a byte more into a pipe", more, Out::Pipe, true},
        {"a byte more into a file", more, Out::File, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Result r =
            ::run({"/bin/sh", "-c", "exec head -c " + c.bytes + " /dev/zero"}, {.out = c.out});
        EXPECT_EQ(r.overflowed, c.overflowed);
        if (!c.overflowed) {
            EXPECT_TRUE(exited(r, 0)) << trouble(r);
            EXPECT_EQ(r.out.size(), outputCap);
        }
    }
}

TEST(Harness, GivesTheProgramItsInput)
{
    // Three bytes read one at a time; the rest stays on the pipe.
    const Result r = ::run({"/bin/sh", "-c", "exec dd bs=1 count=3 2>/dev/null"},
                           {.in = In::SilentPipe, .input = "abcdef"});
    EXPECT_TRUE(exited(r, 0)) << trouble(r);
    EXPECT_EQ(r.out, "abc");
    EXPECT_EQ(r.unread, "def");
}

} // namespace
