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
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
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
    // The program's controlling terminal (the program leads a session of
    // its own), its output stopped as by Ctrl-S, and hung up once the
    // program waits on it.
    StoppedTerminal,
};

struct Run {
    std::vector<std::string> args; // after argv[0]
    std::vector<std::string> env;
    In in = In::SilentPipe;
    Out out = Out::Pipe;
    std::string input; // waiting on the stdin pipe
    // Signals the program starts with ignored, as some shells and nohup
    // leave them; every other one starts at its default action.
    std::vector<int> ignored;
    long long fileSizeLimit = -1; // the program's RLIMIT_FSIZE in bytes, unless negative
    std::chrono::milliseconds limit = std::chrono::seconds(30);
};

// A report is 26 short lines; far more than that is a runaway program.
constexpr std::size_t outputCap = std::size_t{64} * 1024;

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

// A pseudo-terminal whose output is stopped, so that a write to it waits;
// its slave side by name, for the program to open as its controlling
// terminal. Ours of the slave keeps it stopped until the program has it.
inline bool stoppedTerminal(Fd& master, Fd& slave, std::string& name)
{
    master.fd = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master.fd < 0 || grantpt(master.fd) != 0 || unlockpt(master.fd) != 0) {
        return false;
    }
    char buf[128];
    if (ptsname_r(master.fd, buf, sizeof buf) != 0) {
        return false;
    }
    name = buf;
    slave.fd = open(buf, O_RDWR | O_NOCTTY | O_CLOEXEC);
    return slave.fd >= 0 && tcflow(slave.fd, TCOOFF) == 0;
}

// A process as /proc has it: its state ('S' asleep, 'Z' gone but not
// reaped, '?' unreadable), session and controlling terminal, which an
// emulator's ioctl may not tell.
struct ProcessStat {
    char state = '?';
    long long session = 0;
    long long terminal = 0; // the device, as the kernel encodes it there
};

inline ProcessStat processStat(pid_t pid)
{
    std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(file, line);
    // The name in parentheses may hold anything, a ')' too.
    const std::size_t end = line.rfind(')');
    ProcessStat stat;
    if (end == std::string::npos) {
        return stat;
    }
    std::istringstream fields(line.substr(end + 1));
    long long parent = 0;
    long long group = 0;
    fields >> stat.state >> parent >> group >> stat.session >> stat.terminal;
    if (!fields) {
        stat.state = '?';
    }
    return stat;
}

// A terminal's device number as /proc/PID/stat gives it.
inline long long terminalNumber(int fd)
{
    struct stat st {};
    if (fstat(fd, &st) != 0) {
        return -1;
    }
    const auto major = static_cast<long long>(::major(st.st_rdev));
    const auto minor = static_cast<long long>(::minor(st.st_rdev));
    return (minor & 0xff) | (major << 8) | ((minor & ~0xffLL) << 12);
}

// Where the program's streams go, and what the harness keeps of them.
struct Plumbing {
    Actions actions;
    Pipe in;
    Pipe out;
    Pipe err;
    Fd terminal;
    Fd master; // of a stopped terminal, closed to hang it up
    std::string terminalName;
    long long terminalNumber = -1;
    TempFile file;
};

// Each stage gives 0 or the errno that stopped the run.

inline int connectInput(const Run& how, Plumbing& p)
{
    switch (how.in) {
    case In::SilentPipe:
        if (!p.in.open()) {
            return errno;
        }
        if (!how.input.empty()) {
            [[maybe_unused]] const ssize_t written =
                write(p.in.write.fd, how.input.data(), how.input.size());
        }
        posix_spawn_file_actions_adddup2(&p.actions.a, p.in.read.fd, 0);
        break;
    case In::Closed:
        posix_spawn_file_actions_addclose(&p.actions.a, 0);
        break;
    case In::DevNull:
        posix_spawn_file_actions_addopen(&p.actions.a, 0, "/dev/null", O_RDONLY, 0);
        break;
    }
    return 0;
}

inline int connectOutput(const Run& how, Plumbing& p)
{
    posix_spawn_file_actions_t* fa = &p.actions.a;
    switch (how.out) {
    case Out::Pipe:
    case Out::NoReader:
        if (!p.out.open()) {
            return errno;
        }
        posix_spawn_file_actions_adddup2(fa, p.out.write.fd, 1);
        if (how.out == Out::NoReader) {
            p.out.read.reset();
        }
        break;
    case Out::File: {
        std::string path = tempDir() + "/statistika-test.XXXXXX";
        const Fd fd(mkostemp(path.data(), O_CLOEXEC));
        if (fd.fd < 0) {
            return errno;
        }
        p.file.path = path;
        posix_spawn_file_actions_addopen(fa, 1, p.file.path.c_str(), O_WRONLY | O_TRUNC, 0);
        break;
    }
    case Out::DevNull:
        posix_spawn_file_actions_addopen(fa, 1, "/dev/null", O_WRONLY, 0);
        break;
    case Out::DevFull:
        posix_spawn_file_actions_addopen(fa, 1, "/dev/full", O_WRONLY, 0);
        break;
    case Out::Closed:
        posix_spawn_file_actions_addclose(fa, 1);
        break;
    case Out::HungTerminal:
        if (!hungTerminal(p.terminal)) {
            return errno != 0 ? errno : ENOTTY;
        }
        posix_spawn_file_actions_adddup2(fa, p.terminal.fd, 1);
        break;
    case Out::StoppedTerminal:
        if (!stoppedTerminal(p.master, p.terminal, p.terminalName)) {
            return errno != 0 ? errno : ENOTTY;
        }
        p.terminalNumber = terminalNumber(p.terminal.fd);
        // Opened in the child, once it leads its session, without
        // O_NOCTTY, so that it becomes its controlling terminal; for
        // reading too, which Linux asks of a controlling terminal.
        posix_spawn_file_actions_addopen(fa, 1, p.terminalName.c_str(), O_RDWR, 0);
        break;
    }
    if (!p.err.open()) {
        return errno;
    }
    posix_spawn_file_actions_adddup2(fa, p.err.write.fd, 2);
    return 0;
}

// Ignores signals for as long as it lives: a child spawned meanwhile
// starts with them ignored, as a child inherits what is ignored.
struct Ignoring {
    std::vector<std::pair<int, struct sigaction>> saved;
    explicit Ignoring(const std::vector<int>& signals)
    {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        for (const int sig : signals) {
            struct sigaction old {};
            if (sigaction(sig, &ignore, &old) == 0) {
                saved.emplace_back(sig, old);
            }
        }
    }
    Ignoring(const Ignoring&) = delete;
    Ignoring& operator=(const Ignoring&) = delete;
    ~Ignoring()
    {
        for (const auto& [sig, old] : saved) {
            sigaction(sig, &old, nullptr);
        }
    }
};

// posix_spawn sets no limit of the child's own: the harness lowers its
// own for as long as this lives, around the spawn, and the child inherits
// them. No core file either, from a program that the limit ends.
struct Limiting {
    bool set = false;
    rlimit fileSize{};
    rlimit core{};
    explicit Limiting(long long bytes)
    {
        if (bytes < 0 || getrlimit(RLIMIT_FSIZE, &fileSize) != 0 ||
            getrlimit(RLIMIT_CORE, &core) != 0) {
            return;
        }
        auto limited = fileSize;
        limited.rlim_cur = std::min(static_cast<rlim_t>(bytes), fileSize.rlim_max);
        auto noCore = core;
        noCore.rlim_cur = 0;
        set = setrlimit(RLIMIT_FSIZE, &limited) == 0 && setrlimit(RLIMIT_CORE, &noCore) == 0;
    }
    Limiting(const Limiting&) = delete;
    Limiting& operator=(const Limiting&) = delete;
    ~Limiting()
    {
        if (set) {
            setrlimit(RLIMIT_FSIZE, &fileSize);
            setrlimit(RLIMIT_CORE, &core);
        }
    }
};

// Starts the program with no signal blocked, every signal at its default
// but those it is to ignore, and its limits, by name through PATH, as an
// emulator may be given.
inline int spawn(const std::vector<std::string>& command, const Run& how, Plumbing& p, pid_t& pid)
{
    Attributes attr;
    sigset_t none;
    sigset_t defaults;
    sigemptyset(&none);
    sigfillset(&defaults);
    for (const int sig : how.ignored) {
        sigdelset(&defaults, sig);
    }
    posix_spawnattr_setsigmask(&attr.a, &none);
    posix_spawnattr_setsigdefault(&attr.a, &defaults);
    short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
    if (how.out == Out::StoppedTerminal) {
        flags |= POSIX_SPAWN_SETSID;
    }
    posix_spawnattr_setflags(&attr.a, flags);

    std::vector<std::string> args = command;
    args.insert(args.end(), how.args.begin(), how.args.end());
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    for (auto& a : args) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    std::vector<std::string> env = how.env;
    std::vector<char*> envp;
    envp.reserve(env.size() + 1);
    for (auto& e : env) {
        envp.push_back(e.data());
    }
    envp.push_back(nullptr);

    const Ignoring ignoring(how.ignored);
    const Limiting limiting(how.fileSizeLimit);
    if (how.fileSizeLimit >= 0 && !limiting.set) {
        return errno != 0 ? errno : EPERM;
    }
    const int e =
        posix_spawnp(&pid, args.front().c_str(), &p.actions.a, &attr.a, argv.data(), envp.data());
    // The child holds its own copies now. Ours of the stdin pipe's read
    // end stays, to see what was left.
    p.out.write.reset();
    p.err.write.reset();
    p.terminal.reset();
    return e;
}

using Clock = std::chrono::steady_clock;

// Hangs up a stopped terminal once the program waits on it: once the
// terminal is the program's, and the program asleep (with the output
// stopped, its write is all it can wait on), or gone. Until the deadline
// at most, when the hang-up still ends the run.
inline void hangUpOnceWaiting(pid_t pid, Clock::time_point deadline, Plumbing& p)
{
    for (;;) {
        const ProcessStat stat = processStat(pid);
        const bool ours = stat.session == pid && stat.terminal == p.terminalNumber;
        if ((ours && stat.state == 'S') || stat.state == 'Z' || stat.state == '?' ||
            Clock::now() > deadline) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    p.master.reset();
}

// Reads both streams until the program has closed them and is gone, or
// kills it once it has written too much or outlived its deadline; reaps
// it either way.
inline void collect(pid_t pid, Clock::time_point deadline, Plumbing& p, Result& r)
{
    auto stop = [&](bool& why) {
        why = true;
        kill(pid, SIGKILL);
    };
    int status = 0;
    bool reaped = false;
    while (!r.hung && !r.overflowed) {
        pollfd polled[2] = {{p.out.read.fd, POLLIN, 0}, {p.err.read.fd, POLLIN, 0}};
        if (p.out.read.fd < 0 && p.err.read.fd < 0) {
            // Both streams are closed; the program may still run.
            const pid_t w = waitpid(pid, &status, WNOHANG);
            if (w == pid) {
                reaped = true;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        } else if (poll(polled, 2, 50) > 0) {
            Fd* fds[2] = {&p.out.read, &p.err.read};
            std::string* into[2] = {&r.out, &r.err};
            for (int i = 0; i < 2; i++) {
                if (fds[i]->fd >= 0 && (polled[i].revents & (POLLIN | POLLHUP | POLLERR)) != 0 &&
                    !readSome(fds[i]->fd, *into[i])) {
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
}

// What the program left on its stdin pipe, and what it wrote to a file.
inline void collectLeftovers(Plumbing& p, Result& r)
{
    if (p.in.write.fd >= 0) {
        // The program is gone, so with the writer closed the pipe ends
        // where the unread data ends.
        p.in.write.reset();
        drain(p.in.read.fd, r.unread);
    }
    if (!p.file.path.empty()) {
        const Fd fd(open(p.file.path.c_str(), O_RDONLY | O_CLOEXEC));
        if (fd.fd >= 0) {
            drain(fd.fd, r.out);
        }
        r.overflowed = r.overflowed || r.out.size() > outputCap;
    }
}

} // namespace detail

// command: the program, after whatever must start it (an emulator).
inline Result run(const std::vector<std::string>& command, const Run& how)
{
    // Ignored here, and so in the child unless reset at its start; a
    // reader that goes away must not end the test.
    (void)std::signal(SIGPIPE, SIG_IGN);
    Result r;
    detail::Plumbing p;
    pid_t pid = -1;
    r.spawnError = detail::connectInput(how, p);
    if (r.spawnError == 0) {
        r.spawnError = detail::connectOutput(how, p);
    }
    if (r.spawnError == 0) {
        r.spawnError = detail::spawn(command, how, p, pid);
    }
    if (r.spawnError != 0) {
        return r;
    }
    const auto deadline = detail::Clock::now() + how.limit;
    if (how.out == Out::StoppedTerminal) {
        detail::hangUpOnceWaiting(pid, deadline, p);
    }
    detail::collect(pid, deadline, p, r);
    detail::collectLeftovers(p, r);
    return r;
}

// A directory of the test's own, removed on every way out.
struct TempDir {
    std::string path;
    TempDir() : path(detail::tempDir() + "/statistika-test.XXXXXX")
    {
        if (mkdtemp(path.data()) == nullptr) {
            path.clear();
        }
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    ~TempDir()
    {
        if (!path.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
    }
};
