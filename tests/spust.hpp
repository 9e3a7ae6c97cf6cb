#pragma once

// Runs the built program as a shell would, with the standard streams and
// the environment a test asks for, and collects what it left behind.

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <string>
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
    NoReader,  // a pipe whose read end is closed before the program starts
    FirstLine, // a pipe whose reader goes away after the first line
};

struct Run {
    std::vector<std::string> args; // after argv[0]
    std::vector<std::string> env;
    In in = In::SilentPipe;
    Out out = Out::Pipe;
    std::string input;       // waiting on the stdin pipe
    bool ignorePipe = false; // start with SIGPIPE ignored, as some shells do
};

struct Result {
    int status = -1; // as from waitpid
    bool hung = false;
    std::string out; // what reached the pipe or the file
    std::string err;
    std::string unread; // what the program left on its stdin pipe
};

inline bool exited(const Result& r, int code)
{
    return !r.hung && WIFEXITED(r.status) && WEXITSTATUS(r.status) == code;
}

inline bool signalled(const Result& r, int sig)
{
    return !r.hung && WIFSIGNALED(r.status) && WTERMSIG(r.status) == sig;
}

namespace detail {

inline void drain(int fd, std::string& into)
{
    char buf[4096];
    for (;;) {
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n > 0) {
            into.append(buf, static_cast<std::size_t>(n));
        } else if (n == 0 || errno != EINTR) {
            return;
        }
    }
}

inline void closeFd(int& fd)
{
    if (fd >= 0) {
        close(fd);
        fd = -1;
    }
}

} // namespace detail

inline Result run(const std::string& program, const Run& how, int seconds = 30)
{
    Result r;
    // Ignored here, and so in the child unless reset below; a reader that
    // goes away must not end the test.
    std::signal(SIGPIPE, SIG_IGN);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);

    int in[2] = {-1, -1};
    switch (how.in) {
    case In::SilentPipe:
        if (pipe2(in, O_CLOEXEC) != 0) {
            return r;
        }
        if (!how.input.empty()) {
            (void)!write(in[1], how.input.data(), how.input.size());
        }
        posix_spawn_file_actions_adddup2(&fa, in[0], 0);
        break;
    case In::Closed:
        posix_spawn_file_actions_addclose(&fa, 0);
        break;
    case In::DevNull:
        posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
        break;
    }

    int out[2] = {-1, -1};
    std::string file;
    switch (how.out) {
    case Out::Pipe:
    case Out::NoReader:
    case Out::FirstLine:
        if (pipe2(out, O_CLOEXEC) != 0) {
            return r;
        }
        posix_spawn_file_actions_adddup2(&fa, out[1], 1);
        break;
    case Out::File: {
        const char* tmp = std::getenv("TMPDIR");
        file = std::string(tmp != nullptr ? tmp : "/tmp") + "/statistika.XXXXXX";
        const int fd = mkostemp(file.data(), O_CLOEXEC);
        if (fd < 0) {
            return r;
        }
        close(fd);
        posix_spawn_file_actions_addopen(&fa, 1, file.c_str(), O_WRONLY | O_TRUNC, 0);
        break;
    }
    case Out::DevNull:
        posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
        break;
    case Out::DevFull:
        posix_spawn_file_actions_addopen(&fa, 1, "/dev/full", O_WRONLY, 0);
        break;
    case Out::Closed:
        posix_spawn_file_actions_addclose(&fa, 1);
        break;
    }

    int err[2] = {-1, -1};
    if (pipe2(err, O_CLOEXEC) != 0) {
        return r;
    }
    posix_spawn_file_actions_adddup2(&fa, err[1], 2);

    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t none;
    sigset_t pipe;
    sigemptyset(&none);
    sigemptyset(&pipe);
    if (!how.ignorePipe) {
        sigaddset(&pipe, SIGPIPE);
    }
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &pipe);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    if (how.out == Out::NoReader) {
        detail::closeFd(out[0]);
    }

    std::vector<std::string> args{program};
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
    const int e = posix_spawn(&pid, program.c_str(), &fa, &attr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&fa);
    posix_spawnattr_destroy(&attr);
    // Our copy of the stdin pipe's read end stays, to see what was left.
    detail::closeFd(out[1]);
    detail::closeFd(err[1]);
    if (e != 0) {
        detail::closeFd(in[0]);
        detail::closeFd(in[1]);
        detail::closeFd(out[0]);
        detail::closeFd(err[0]);
        return r;
    }

    const auto deadline = std::time(nullptr) + seconds;
    while (out[0] >= 0 || err[0] >= 0) {
        pollfd p[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
        const int n = poll(p, 2, 100);
        if (n < 0 && errno != EINTR) {
            break;
        }
        if (std::time(nullptr) > deadline) {
            r.hung = true;
            kill(pid, SIGKILL);
            break;
        }
        char buf[4096];
        int* fds[2] = {&out[0], &err[0]};
        std::string* into[2] = {&r.out, &r.err};
        for (int i = 0; i < 2; i++) {
            if (*fds[i] < 0 || (p[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0) {
                continue;
            }
            const ssize_t k = read(*fds[i], buf, sizeof buf);
            if (k > 0) {
                into[i]->append(buf, static_cast<std::size_t>(k));
            }
            if (k == 0 || (k < 0 && errno != EINTR)) {
                detail::closeFd(*fds[i]);
            }
        }
        if (how.out == Out::FirstLine && out[0] >= 0 && r.out.find('\n') != std::string::npos) {
            detail::closeFd(out[0]);
        }
    }
    detail::closeFd(out[0]);
    detail::closeFd(err[0]);

    while (waitpid(pid, &r.status, 0) < 0 && errno == EINTR) {
    }

    if (in[1] >= 0) {
        // The program is gone, so with the writer closed the pipe ends
        // where the unread data ends.
        detail::closeFd(in[1]);
        detail::drain(in[0], r.unread);
        detail::closeFd(in[0]);
    }
    if (!file.empty()) {
        const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd >= 0) {
            detail::drain(fd, r.out);
            close(fd);
        }
        unlink(file.c_str());
    }
    return r;
}
