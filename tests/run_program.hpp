// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 the statistika authors

#pragma once

// Runs a program as a shell would, with the standard streams and the
// environment a test asks for, and collects what it left behind. However
// the program behaves, the run ends: its output is capped, and past its
// deadline it is killed and reaped.

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

enum class In {
    SilentPipe, // a pipe held open and never closed by the writer
    Closed,
    DevNull,
};

enum class Out {
    Pipe,
    File,
    DevNull,
    DevFull,
    Closed,
    NoReader,     // a pipe whose read end is closed before the program starts
    HungTerminal, // a pseudo-terminal whose other end has gone
};

struct Run {
    std::vector<std::string> args; // after argv[0]
    std::vector<std::string> env;
    In in = In::SilentPipe;
    Out out = Out::Pipe;
    std::string input;       // waiting on the stdin pipe
    bool ignorePipe = false; // start with SIGPIPE ignored, as some shells do
    std::chrono::milliseconds limit = std::chrono::seconds(30);
};

// A report is 26 short lines; far more than that is a runaway program.
constexpr std::size_t outputCap = 64 * 1024;

struct Result {
    int status = -1;         // as from waitpid
    int spawnError = 0;      // errno of a run that could not start
    bool hung = false;       // killed at its deadline
    bool overflowed = false; // killed for writing more than outputCap
    std::string out;         // what reached the pipe or the file
    std::string err;
    std::string unread; // what the program left on its stdin pipe
};

// Why a run did not end by itself, for a test's failure message; empty
// when it did.
inline std::string trouble(const Result& r)
{
    if (r.spawnError != 0) {
        return "the program could not be started: " + std::string(std::strerror(r.spawnError));
    }
    if (r.overflowed) {
        return "the program wrote more than " + std::to_string(outputCap) + " bytes and was killed";
    }
    if (r.hung) {
        return "the program did not end before its deadline and was killed";
    }
    return "";
}

inline bool exited(const Result& r, int code)
{
    return trouble(r).empty() && WIFEXITED(r.status) && WEXITSTATUS(r.status) == code;
}

inline bool signalled(const Result& r, int sig)
{
    return trouble(r).empty() && WIFSIGNALED(r.status) && WTERMSIG(r.status) == sig;
}

namespace detail {

// Owns a descriptor, so that no path leaks it.
struct Fd {
    int fd = -1;
    Fd() = default;
    explicit Fd(int f) : fd(f) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() { reset(); }
    void reset()
    {
        if (fd >= 0) {
            close(fd);
            fd = -1;
        }
    }
};

struct Pipe {
    Fd read;
    Fd write;
    bool open()
    {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0) {
            return false;
        }
        read.fd = fds[0];
        write.fd = fds[1];
        return true;
    }
};

struct Actions {
    posix_spawn_file_actions_t a{};
    Actions() { posix_spawn_file_actions_init(&a); }
    Actions(const Actions&) = delete;
    Actions& operator=(const Actions&) = delete;
    ~Actions() { posix_spawn_file_actions_destroy(&a); }
};

struct Attributes {
    posix_spawnattr_t a{};
    Attributes() { posix_spawnattr_init(&a); }
    Attributes(const Attributes&) = delete;
    Attributes& operator=(const Attributes&) = delete;
    ~Attributes() { posix_spawnattr_destroy(&a); }
};

struct TempFile {
    std::string path;
    TempFile() = default;
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    ~TempFile()
    {
        if (!path.empty()) {
            unlink(path.c_str());
        }
    }
};

inline std::string tempDir()
{
    const char* tmp = std::getenv("TMPDIR");
    return tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
}

// Reads what is there now; false once the other end has closed.
inline bool readSome(int fd, std::string& into)
{
    char buf[4096];
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n > 0) {
        into.append(buf, static_cast<std::size_t>(n));
        return true;
    }
    return n < 0 && (errno == EINTR || errno == EAGAIN);
}

inline void drain(int fd, std::string& into)
{
    while (into.size() <= outputCap && readSome(fd, into)) {
    }
}

// The slave side of a pseudo-terminal whose master is already closed:
// every write to it fails, as on a terminal that was hung up.
inline bool hungTerminal(Fd& slave)
{
    Fd master(posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC));
    if (master.fd < 0 || grantpt(master.fd) != 0 || unlockpt(master.fd) != 0) {
        return false;
    }
    char name[128];
    if (ptsname_r(master.fd, name, sizeof name) != 0) {
        return false;
    }
    slave.fd = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    return slave.fd >= 0;
}

} // namespace detail

// command: the program, after whatever must start it (an emulator).
inline Result run(const std::vector<std::string>& command, const Run& how)
{
    using Clock = std::chrono::steady_clock;
    Result r;
    // Ignored here, and so in the child unless reset below; a reader that
    // goes away must not end the test.
    std::signal(SIGPIPE, SIG_IGN);
    detail::Actions fa;

    detail::Pipe in;
    switch (how.in) {
    case In::SilentPipe:
        if (!in.open()) {
            r.spawnError = errno;
            return r;
        }
        if (!how.input.empty()) {
            (void)!write(in.write.fd, how.input.data(), how.input.size());
        }
        posix_spawn_file_actions_adddup2(&fa.a, in.read.fd, 0);
        break;
    case In::Closed:
        posix_spawn_file_actions_addclose(&fa.a, 0);
        break;
    case In::DevNull:
        posix_spawn_file_actions_addopen(&fa.a, 0, "/dev/null", O_RDONLY, 0);
        break;
    }

    detail::Pipe out;
    detail::Fd terminal;
    detail::TempFile file;
    switch (how.out) {
    case Out::Pipe:
    case Out::NoReader:
        if (!out.open()) {
            r.spawnError = errno;
            return r;
        }
        posix_spawn_file_actions_adddup2(&fa.a, out.write.fd, 1);
        if (how.out == Out::NoReader) {
            out.read.reset();
        }
        break;
    case Out::File: {
        std::string path = detail::tempDir() + "/statistika-test.XXXXXX";
        const detail::Fd fd(mkostemp(path.data(), O_CLOEXEC));
        if (fd.fd < 0) {
            r.spawnError = errno;
            return r;
        }
        file.path = path;
        posix_spawn_file_actions_addopen(&fa.a, 1, file.path.c_str(), O_WRONLY | O_TRUNC, 0);
        break;
    }
    case Out::DevNull:
        posix_spawn_file_actions_addopen(&fa.a, 1, "/dev/null", O_WRONLY, 0);
        break;
    case Out::DevFull:
        posix_spawn_file_actions_addopen(&fa.a, 1, "/dev/full", O_WRONLY, 0);
        break;
    case Out::Closed:
        posix_spawn_file_actions_addclose(&fa.a, 1);
        break;
    case Out::HungTerminal:
        if (!detail::hungTerminal(terminal)) {
            r.spawnError = errno != 0 ? errno : ENOTTY;
            return r;
        }
        posix_spawn_file_actions_adddup2(&fa.a, terminal.fd, 1);
        break;
    }

    detail::Pipe err;
    if (!err.open()) {
        r.spawnError = errno;
        return r;
    }
    posix_spawn_file_actions_adddup2(&fa.a, err.write.fd, 2);

    detail::Attributes attr;
    sigset_t none;
    sigset_t pipe;
    sigemptyset(&none);
    sigemptyset(&pipe);
    if (!how.ignorePipe) {
        sigaddset(&pipe, SIGPIPE);
    }
    posix_spawnattr_setsigmask(&attr.a, &none);
    posix_spawnattr_setsigdefault(&attr.a, &pipe);
    posix_spawnattr_setflags(&attr.a, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    std::vector<std::string> args = command;
    args.insert(args.end(), how.args.begin(), how.args.end());
    std::vector<char*> argv;
    for (auto& a : args) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    std::vector<std::string> env = how.env;
    std::vector<char*> envp;
    for (auto& e : env) {
        envp.push_back(e.data());
    }
    envp.push_back(nullptr);

    pid_t pid = -1;
    // By name through PATH, as an emulator may be given.
    const int e =
        posix_spawnp(&pid, args.front().c_str(), &fa.a, &attr.a, argv.data(), envp.data());
    // The child holds its own copies now. Our copy of the stdin pipe's
    // read end stays, to see what was left.
    out.write.reset();
    err.write.reset();
    terminal.reset();
    if (e != 0) {
        r.spawnError = e;
        return r;
    }

    const auto deadline = Clock::now() + how.limit;
    auto stop = [&](bool& why) {
        why = true;
        kill(pid, SIGKILL);
    };
    int status = 0;
    bool reaped = false;
    while (!r.hung && !r.overflowed) {
        pollfd p[2] = {{out.read.fd, POLLIN, 0}, {err.read.fd, POLLIN, 0}};
        if (out.read.fd < 0 && err.read.fd < 0) {
            // Both streams are closed; the program may still run.
            const pid_t w = waitpid(pid, &status, WNOHANG);
            if (w == pid) {
                reaped = true;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        } else if (poll(p, 2, 50) > 0) {
            detail::Fd* fds[2] = {&out.read, &err.read};
            std::string* into[2] = {&r.out, &r.err};
            for (int i = 0; i < 2; i++) {
                if (fds[i]->fd >= 0 && (p[i].revents & (POLLIN | POLLHUP | POLLERR)) != 0 &&
                    !detail::readSome(fds[i]->fd, *into[i])) {
                    fds[i]->reset();
                }
            }
        }
        if (r.out.size() > outputCap || r.err.size() > outputCap) {
            stop(r.overflowed);
        } else if (Clock::now() > deadline) {
            stop(r.hung);
        }
    }
    while (!reaped && waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    r.status = status;

    if (in.write.fd >= 0) {
        // The program is gone, so with the writer closed the pipe ends
        // where the unread data ends.
        in.write.reset();
        detail::drain(in.read.fd, r.unread);
    }
    if (!file.path.empty()) {
        const detail::Fd fd(open(file.path.c_str(), O_RDONLY | O_CLOEXEC));
        if (fd.fd >= 0) {
            detail::drain(fd.fd, r.out);
        }
        r.overflowed = r.overflowed || r.out.size() > outputCap;
    }
    return r;
}
