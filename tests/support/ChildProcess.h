#pragma once
// The one way tests start programs (the service, the game, scripts, tools): each child is the
// leader of a process group of its own, dies with the test (PR_SET_PDEATHSIG), and its owner
// ends the whole group, so nothing a test starts outlives it. What the group's members start
// past that (a shell's daemons) the test launcher ends (tests/support/TestLauncher.cpp). Every
// wait has a deadline, and a missed one fails the test naming what it waited for.
//
// The death signal comes when the thread that forked ends: start children from the test's own
// thread, never from a worker thread that ends first.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

extern char** environ;

namespace test_support {

using Seconds = std::chrono::duration<double>;

// Where one of the child's standard streams goes.
struct Stream {
    enum Kind { Inherit, Null, Capture, File } kind = Inherit;
    std::string file;  // for File: created or truncated
    static Stream ToNull() { return {Null, {}}; }
    static Stream Captured() { return {Capture, {}}; }
    static Stream ToFile(std::string path) { return {File, std::move(path)}; }
};

struct ChildOptions {
    Stream out;                      // standard output
    Stream err;                      // standard error; Captured() joins it to captured output
    std::vector<std::string> unset;  // variables taken out of the environment
    std::vector<std::pair<std::string, std::string>> set;  // and put in
};

// How a child ended.
struct Exit {
    int code = -1;          // its exit code; -1 when it did not exit by itself
    int signal = 0;         // the signal that ended it, if one did
    bool timedOut = false;  // it missed its deadline and was killed
};

class ChildProcess {
public:
    // Starts `args` (a program, looked up on PATH without a '/', and its arguments); `what`
    // names it in failure messages.
    ChildProcess(std::string what, std::vector<std::string> args, ChildOptions options = {})
        : m_what(std::move(what)) {
        Spawn(std::move(args), std::move(options));
    }
    // Forks a copy of the test that runs `body` and exits; for a test of what survives a process
    // killed mid-way. The copy keeps the test's descriptors.
    template <class Body>
    ChildProcess(std::string what, Body&& body) requires std::is_invocable_v<Body&>
        : m_what(std::move(what)) {
        const pid_t pid = ForkTied();
        if (pid < 0) return;
        if (pid == 0) {
            body();
            _exit(0);
        }
        ::setpgid(pid, pid);
        m_pid = pid;
    }
    ~ChildProcess() {
        CloseOutput();
        if (m_pid > 0) Stop(SIGTERM);
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool Started() const { return m_pid > 0; }
    // Started and not yet exited (an exit is only looked at here, not collected).
    bool Running() const {
        if (m_pid <= 0) return false;
        siginfo_t info{};
        ::waitid(P_PID, static_cast<id_t>(m_pid), &info, WEXITED | WNOHANG | WNOWAIT);
        return info.si_pid != m_pid;
    }
    pid_t Pid() const { return m_pid; }
    const std::string& What() const { return m_what; }

    // Leaves the rest of the group alone when the child exits: for a test of what the child
    // itself ends.
    void LeaveGroupOnExit() { m_leaveGroup = true; }

    // Sends a signal to the child's whole group.
    void Signal(int signal) const {
        if (m_pid > 0) ::kill(-m_pid, signal);
    }

    // What the child writes to its captured output until every writer has closed it; at the
    // deadline, what came so far and a failure.
    std::string ReadOutput(Seconds limit) {
        std::string out;
        const auto end = Deadline(limit);
        char buffer[4096];
        while (m_output >= 0) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                end - std::chrono::steady_clock::now());
            if (left.count() <= 0) {
                ADD_FAILURE() << m_what << ": its output was still open after " << limit.count()
                              << " s (it, or a process it started, still runs); so far:\n"
                              << out;
                m_outputTimedOut = true;
                break;
            }
            pollfd p{m_output, POLLIN, 0};
            const int ready = ::poll(&p, 1, static_cast<int>(left.count()));
            if (ready < 0 && errno == EINTR) continue;
            if (ready <= 0) continue;
            const ssize_t n = ::read(m_output, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            out.append(buffer, static_cast<size_t>(n));
        }
        CloseOutput();
        return out;
    }

    bool OutputTimedOut() const { return m_outputTimedOut; }

    // Waits for the child to exit by itself; at the deadline its group is killed and the test
    // fails naming it. Whatever else of its group still runs is ended with it.
    Exit Wait(Seconds limit) {
        if (m_pid <= 0) return m_exit;
        if (!WaitUntil(Deadline(limit))) {
            ADD_FAILURE() << m_what << " did not exit within " << limit.count() << " s; killed";
            Kill();
            m_exit.timedOut = true;
        }
        return m_exit;
    }

    // Sends `signal` to the group (and SIGCONT, for a child held stopped) and waits `grace` for
    // the child to end, then kills the group; a child that needed killing fails the test unless
    // the signal was SIGKILL.
    Exit Stop(int signal = SIGTERM, Seconds grace = std::chrono::seconds(10)) {
        if (m_pid <= 0) return m_exit;
        Signal(signal);
        Signal(SIGCONT);
        if (!WaitUntil(Deadline(grace))) {
            ADD_FAILURE() << m_what << " did not end within " << grace.count() << " s of signal "
                          << signal << "; killed";
            Kill();
            m_exit.timedOut = true;
        }
        return m_exit;
    }

private:
    // A fork whose child leads its own group and dies with the test's thread; -1 on failure.
    pid_t ForkTied() {
        const pid_t parent = ::getpid();
        const pid_t pid = ::fork();
        if (pid < 0) {
            ADD_FAILURE() << m_what << ": fork failed: " << std::strerror(errno);
        } else if (pid == 0) {
            ::setpgid(0, 0);
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (::getppid() != parent) _exit(127);  // the test ended before the line above
        }
        return pid;
    }

    void Spawn(std::vector<std::string> args, ChildOptions options) {
        if (args.empty()) return;
        // Everything the child needs is made here: after fork it only calls what is safe in a
        // copy of a threaded process.
        std::string program = args[0];
        if (program.find('/') == std::string::npos) program = FindOnPath(program);
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        std::vector<std::string> environment;
        for (char** e = environ; *e; ++e) {
            const std::string entry = *e;
            const std::string name = entry.substr(0, entry.find('='));
            bool dropped = false;
            for (const auto& u : options.unset) dropped = dropped || u == name;
            for (const auto& s : options.set) dropped = dropped || s.first == name;
            if (!dropped) environment.push_back(entry);
        }
        for (const auto& [name, value] : options.set) environment.push_back(name + "=" + value);
        std::vector<char*> envp;
        for (auto& e : environment) envp.push_back(e.data());
        envp.push_back(nullptr);

        int outPipe[2] = {-1, -1}, failPipe[2] = {-1, -1};
        const bool capture =
            options.out.kind == Stream::Capture || options.err.kind == Stream::Capture;
        if ((capture && ::pipe2(outPipe, O_CLOEXEC) != 0) || ::pipe2(failPipe, O_CLOEXEC) != 0) {
            ADD_FAILURE() << m_what << ": no pipe: " << std::strerror(errno);
            return;
        }
        const pid_t pid = ForkTied();
        if (pid < 0) {
            ::close(failPipe[0]), ::close(failPipe[1]);
            if (capture) ::close(outPipe[0]), ::close(outPipe[1]);
            return;
        }
        if (pid == 0) {
            sigset_t none;
            sigemptyset(&none);
            ::sigprocmask(SIG_SETMASK, &none, nullptr);
            ::signal(SIGPIPE, SIG_DFL);
            if (!Redirect(1, options.out, outPipe[1]) || !Redirect(2, options.err, outPipe[1]))
                Fail(failPipe[1]);
            // No descriptor of the test (its servers' sockets, other children's pipes) leaks in.
            if (::syscall(SYS_close_range, 3u, ~0u, 0u) != 0) {
                for (int fd = 3; fd < 1024; ++fd) {
                    if (fd != failPipe[1]) ::close(fd);
                }
            }
            ::execve(program.c_str(), argv.data(), envp.data());
            Fail(failPipe[1]);
        }
        ::setpgid(pid, pid);  // also here, so a signal to the group right away reaches it
        m_pid = pid;
        if (capture) {
            ::close(outPipe[1]);
            m_output = outPipe[0];
        }
        ::close(failPipe[1]);
        int childErrno = 0;
        ssize_t n;
        while ((n = ::read(failPipe[0], &childErrno, sizeof childErrno)) < 0 && errno == EINTR) {
        }
        ::close(failPipe[0]);
        if (n == sizeof childErrno) {
            ADD_FAILURE() << m_what << ": cannot run " << args[0] << ": "
                          << std::strerror(childErrno);
            WaitUntil(std::chrono::steady_clock::now() + std::chrono::seconds(5));
            m_pid = 0;
            CloseOutput();
        }
    }

    // In the child: the errno of what failed, for the parent, then out.
    [[noreturn]] static void Fail(int failFd) {
        const int e = errno;
        [[maybe_unused]] ssize_t ignored = ::write(failFd, &e, sizeof e);
        _exit(127);
    }
    static bool Redirect(int fd, const Stream& to, int pipeEnd) {
        switch (to.kind) {
            case Stream::Inherit:
                return true;
            case Stream::Capture:
                return ::dup2(pipeEnd, fd) >= 0;
            case Stream::Null:
            case Stream::File: {
                const int file = to.kind == Stream::Null
                                     ? ::open("/dev/null", O_WRONLY)
                                     : ::open(to.file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
                if (file < 0) return false;
                const bool ok = ::dup2(file, fd) >= 0;
                ::close(file);
                return ok;
            }
        }
        return false;
    }
    static std::string FindOnPath(const std::string& name) {
        const char* path = std::getenv("PATH");
        std::string dirs = path ? path : "/usr/bin:/bin";
        size_t from = 0;
        while (from <= dirs.size()) {
            const size_t to = std::min(dirs.find(':', from), dirs.size());
            const std::string candidate = dirs.substr(from, to - from) + "/" + name;
            if (::access(candidate.c_str(), X_OK) == 0) return candidate;
            from = to + 1;
        }
        return name;
    }

    static std::chrono::steady_clock::time_point Deadline(Seconds limit) {
        return std::chrono::steady_clock::now() +
               std::chrono::duration_cast<std::chrono::steady_clock::duration>(limit);
    }
    // True once the child has exited (its status then kept); the rest of its group is killed
    // while the child's zombie still holds the group's number.
    bool WaitUntil(std::chrono::steady_clock::time_point end) {
        auto pause = std::chrono::milliseconds(1);
        for (;;) {
            siginfo_t info{};
            const int r =
                ::waitid(P_PID, static_cast<id_t>(m_pid), &info, WEXITED | WNOHANG | WNOWAIT);
            if (r == 0 && info.si_pid == m_pid) break;
            if (r < 0 && errno != EINTR) break;  // not ours to wait for: nothing to do
            if (std::chrono::steady_clock::now() >= end) return false;
            std::this_thread::sleep_for(pause);
            pause = std::min(pause * 2, std::chrono::milliseconds(20));
        }
        if (!m_leaveGroup) ::kill(-m_pid, SIGKILL);
        int status = 0;
        pid_t r;
        while ((r = ::waitpid(m_pid, &status, 0)) < 0 && errno == EINTR) {
        }
        if (r == m_pid) {
            m_exit.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            m_exit.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
        }
        m_pid = 0;
        return true;
    }
    void Kill() {
        Signal(SIGKILL);
        WaitUntil(std::chrono::steady_clock::time_point::max());
    }
    void CloseOutput() {
        if (m_output >= 0) ::close(m_output);
        m_output = -1;
    }

    std::string m_what;
    pid_t m_pid = 0;
    int m_output = -1;
    bool m_leaveGroup = false;
    bool m_outputTimedOut = false;
    Exit m_exit;
};

// What a program printed on its captured output and how it ended.
struct Run {
    Exit exit;
    std::string output;
};

// Runs a program to its end within `limit`; its output is captured as the options say
// (by default standard output and error together).
inline Run RunToEnd(std::string what, std::vector<std::string> args, Seconds limit,
                    ChildOptions options = {Stream::Captured(), Stream::Captured(), {}, {}}) {
    const auto start = std::chrono::steady_clock::now();
    ChildProcess child(std::move(what), std::move(args), std::move(options));
    Run run;
    run.output = child.ReadOutput(limit);
    const Seconds spent = std::chrono::steady_clock::now() - start;
    if (child.OutputTimedOut()) {
        run.exit = child.Stop(SIGKILL);
        run.exit.timedOut = true;
    } else {
        run.exit = child.Wait(std::max(limit - spent, Seconds(0.5)));
    }
    return run;
}

}  // namespace test_support
