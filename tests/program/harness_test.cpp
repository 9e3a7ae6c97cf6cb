// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 the statistika authors

// The harness that runs the program: whatever a program does, the run
// ends and says why.

#include "run_program.hpp"

#include <gtest/gtest.h>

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
    for (const Out out :
         {Out::Pipe, Out::File, Out::DevFull, Out::Closed, Out::NoReader, Out::HungTerminal}) {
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
