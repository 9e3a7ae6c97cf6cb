// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 the statistika authors

// The first call of one statistic in a fresh process, at one length in
// every row of the ladder past the inline limit: that call chooses the
// target, and must still compute what was asked, in the row its length
// belongs to. Only a process's first call goes the way that chooses, so
// each length is called in a process of its own: a child forked before
// this process has called the library, whose state it shares untouched
// (on Windows, this program started again).
//   first_call FUNCTION          every row's length, each in a process of its own
//   first_call FUNCTION LENGTH   that length alone, in this process

#include "by_name.hpp"
#include "targets.hpp"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <string>
#include <vector>

#ifdef _WIN32
#include <process.h>
#include <windows.h>
#else
#include <sys/wait.h>
#include <unistd.h>
#endif
#if defined(__linux__) && defined(__i386__)
#include <sys/syscall.h>
#endif

namespace {

// The first length of every row past the inline limit: the ladder's ends
// in vectors of eight lanes (the short rows') and of each target's own,
// and past the chained rows.
std::vector<int> firstOfEveryRow()
{
    namespace ladder = statistika::ladder;
    std::vector<int> units{8};
    for (int i = 0; i < statistika::targetCount(); i++) {
        units.push_back(statistika::targets()[i].lanes);
    }
    std::vector<int> lengths{statistika::longestInline + 1, ladder::longestChained + 1};
    for (const int end : ladder::ends) {
        for (const int unit : units) {
            const int n = end * unit + 1;
            if (n > statistika::longestInline && n <= ladder::longestChained) {
                lengths.push_back(n);
            }
        }
    }
    std::sort(lengths.begin(), lengths.end());
    lengths.erase(std::unique(lengths.begin(), lengths.end()), lengths.end());
    return lengths;
}

// The call itself, this process's first of the library.
int firstCall(const std::string& function, int n)
{
    // Odd values, so that no product reaches zero and every factor counts,
    // and each statistic has a value that no other one has. The middle
    // element is the extreme: a row too short for the length, which takes
    // vectors from the front and from the back, misses it first.
    std::vector<int> v(static_cast<std::size_t>(n));
    for (int i = 0; i < n; i++) {
        v[static_cast<std::size_t>(i)] = 3 + 2 * (i % 3);
    }
    v[static_cast<std::size_t>((n - 1) / 2)] = function == "minimum" ? 1 : 9;

    const double got = byName::call(function, v.data(), n);
    const double expected = byName::expected(function, v, n);
    const statistika::Target& chosen = statistika::chosenTarget();
    const statistika::Target& right = statistika::choose(
        statistika::cpuFeatures(), statistika::targets(), statistika::targetCount());
    std::printf("%s of %d, first call: %.17g (expected %.17g) on %s\n", function.c_str(), n, got,
                expected, chosen.name);
    if (got != expected) {
        std::printf("wrong: %s of %d gave %.17g\n", function.c_str(), n, got);
    }
    if (&chosen != &right) {
        std::printf("wrong: %s chosen, where this CPU runs %s\n", chosen.name, right.name);
    }
    return got == expected && &chosen == &right ? 0 : 1;
}

#ifndef _WIN32
// A copy of this process, in a process of its own.
pid_t forked()
{
#if defined(__linux__) && defined(__i386__)
    // Under qemu-i386, which runs the i686 tests, the copy never returns
    // from the C library's fork; from the system call alone, it does.
    return static_cast<pid_t>(syscall(SYS_fork));
#else
    return fork();
#endif
}
#endif

// The exit status of firstCall(function, n) in a process of its own, or
// -1 where it did not end by itself.
int alone(const std::string& function, int n)
{
    // Nothing buffered twice, nor out of order with the child's lines.
    (void)std::fflush(stdout);
#ifdef _WIN32
    char path[MAX_PATH];
    const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    if (length == 0 || length == MAX_PATH) {
        return -1;
    }
    // The arguments are joined by spaces: the path is quoted.
    const std::string quoted = std::string("\"") + path + "\"";
    const std::string count = std::to_string(n);
    const char* const arguments[] = {quoted.c_str(), function.c_str(), count.c_str(), nullptr};
    const auto status = _spawnv(_P_WAIT, path, arguments);
    return status < 0 ? -1 : static_cast<int>(status);
#else
    const pid_t child = forked();
    if (child < 0) {
        std::perror("fork");
        return -1;
    }
    if (child == 0) {
        const int status = firstCall(function, n);
        (void)std::fflush(stdout);
        _exit(status);
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child) {
        std::perror("waitpid");
        return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
#endif
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: first_call FUNCTION [LENGTH]\n");
        return 2;
    }
    const std::string function = argv[1];
    if (!byName::isStatistic(function)) {
        std::fprintf(stderr, "no statistic %s\n", function.c_str());
        return 2;
    }
    if (argc == 3) {
        const std::string length = argv[2];
        int n = 0;
        const auto [end, error] = std::from_chars(length.data(), length.data() + length.size(), n);
        if (error != std::errc{} || end != length.data() + length.size() ||
            n <= statistika::longestInline) {
            std::fprintf(stderr, "%s is not a length past the inline limit\n", argv[2]);
            return 2;
        }
        return firstCall(function, n);
    }
    int failed = 0;
    for (const int n : firstOfEveryRow()) {
        const int status = alone(function, n);
        if (status != 0) {
            std::printf("%s of %d: its process ended with %d\n", function.c_str(), n, status);
            failed++;
        }
    }
    return failed == 0 ? 0 : 1;
}
