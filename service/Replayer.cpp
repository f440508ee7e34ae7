#include "service/Replayer.h"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <vector>

namespace tsubaro::service {

namespace {

constexpr size_t kMaxAnswer = 64 * 1024;
// A sanitized build's replayer reserves terabytes of address space for its shadow memory: there
// only CPU time and the deadline bound it.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
// Where the child finds its descriptors: the recording (of a one-run replayer), and the channel
// of its start.
constexpr int kRecordingFd = 3;
constexpr int kStartFd = 4;

// Out of the way of 0 to 4, so that the child's dup2 calls never overwrite a source.
int High(int fd) {
    const int high = ::fcntl(fd, F_DUPFD_CLOEXEC, 16);
    ::close(fd);
    return high;
}

bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

void Limit(int resource, uint64_t soft, uint64_t hard) {
    rlimit limit{static_cast<rlim_t>(soft), static_cast<rlim_t>(hard)};
    ::setrlimit(resource, &limit);
}

// What a child is started with: descriptors of the parent that become its own, and its CPU limit.
struct ChildFds {
    int in, out, recording;  // recording: -1 when it has none
    int start, devNull;
};

// In the child, between fork and exec: system calls only.
[[noreturn]] void Child(const ReplayLimits& limits, char* const* argv, char* const* envp,
                        const ChildFds& fds, rlimit cpu) {
    const pid_t parent = ::getppid();
    ::setpgid(0, 0);
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent) _exit(127);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::signal(SIGPIPE, SIG_DFL);
    // A network namespace of its own holds only a loopback that is down. Unprivileged, it takes a
    // user namespace too; where the kernel refuses both, the replayer's own settings keep it off
    // the network (online off), and the empty environment names no proxy.
    char isolated = 'n';
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNET) == 0 || ::unshare(CLONE_NEWNET) == 0)
        isolated = 'y';
    ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0);
    if (::dup2(fds.in, 0) < 0 || ::dup2(fds.out, 1) < 0 || ::dup2(fds.devNull, 2) < 0 ||
        (fds.recording >= 0 && ::dup2(fds.recording, kRecordingFd) < 0) ||
        ::dup3(fds.start, kStartFd, O_CLOEXEC) < 0) {
        _exit(127);
    }
    // Without a recording, its place would keep whatever the service had there.
    if (fds.recording < 0) ::close(kRecordingFd);
    ::syscall(SYS_close_range, 5u, ~0u, 0u);
    ::setrlimit(RLIMIT_CPU, &cpu);
    if (limits.memoryBytes && !kSanitized) Limit(RLIMIT_AS, limits.memoryBytes, limits.memoryBytes);
    Limit(RLIMIT_FSIZE, limits.fileBytes, limits.fileBytes);
    Limit(RLIMIT_NOFILE, limits.openFiles, limits.openFiles);
    Limit(RLIMIT_CORE, 0, 0);
    [[maybe_unused]] ssize_t ignored = ::write(kStartFd, &isolated, 1);
    ::execve(argv[0], argv, envp);
    const int e = errno;
    ignored = ::write(kStartFd, &e, sizeof e);
    _exit(127);
}

// A started child, or why there is none.
struct Spawned {
    pid_t pid = -1;
    bool networkIsolated = false;
    std::string error;
};

// Forks and execs PROGRAM ARGUMENT in the replay's isolation; returns once it runs the program.
Spawned Spawn(const ReplayLimits& limits, const std::string& argument, int in, int out,
              int recording, rlimit cpu) {
    Spawned spawned;
    int startPipe[2];
    if (::pipe2(startPipe, O_CLOEXEC) != 0) {
        spawned.error = std::string("no pipe: ") + std::strerror(errno);
        return spawned;
    }
    const int devNull = High(::open("/dev/null", O_RDWR | O_CLOEXEC));
    startPipe[1] = High(startPipe[1]);
    // Everything the child needs is made before the fork.
    std::string program = limits.program, arg = argument,
                file = "/dev/fd/" + std::to_string(kRecordingFd);
    char* argv[] = {program.data(), arg.data(), recording >= 0 ? file.data() : nullptr, nullptr};
    std::string video = "SDL_VIDEODRIVER=dummy", audio = "SDL_AUDIODRIVER=dummy";
    char* envp[] = {video.data(), audio.data(), nullptr};

    const pid_t pid = ::fork();
    if (pid == 0) Child(limits, argv, envp, {in, out, recording, startPipe[1], devNull}, cpu);
    ::close(startPipe[1]), ::close(devNull);
    if (pid < 0) {
        spawned.error = std::string("fork failed: ") + std::strerror(errno);
        ::close(startPipe[0]);
        return spawned;
    }
    ::setpgid(pid, pid);
    spawned.pid = pid;

    char status[1 + sizeof(int)] = {};
    size_t got = 0;
    for (;;) {
        const ssize_t n = ::read(startPipe[0], status + got, sizeof status - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<size_t>(n);
        if (got == sizeof status) break;
    }
    ::close(startPipe[0]);
    spawned.networkIsolated = got >= 1 && status[0] == 'y';
    if (got == sizeof status) {
        int e = 0;
        std::memcpy(&e, status + 1, sizeof e);
        spawned.error = "cannot run " + limits.program + ": " + std::strerror(e);
    } else if (got == 0) {
        spawned.error = "the replayer's child failed before it could start " + limits.program;
    }
    return spawned;
}

double Seconds(const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
}

// Kills what is left of the child's group and reaps it: its exit code, signal and CPU time.
void Reap(pid_t pid, ReplayResult& result, double* cpu) {
    ::kill(-pid, SIGKILL);
    int wstatus = 0;
    rusage usage{};
    while (::wait4(pid, &wstatus, 0, &usage) < 0 && errno == EINTR) {
    }
    if (cpu) *cpu = Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
    result.exitCode = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
    result.signal = WIFSIGNALED(wstatus) ? WTERMSIG(wstatus) : 0;
}

// How a replay whose child ended ended: out of CPU, crashed, or answered with what it wrote.
void Ended(ReplayResult& result, unsigned cpuSeconds, const std::string& out) {
    if (result.signal == SIGXCPU || (result.signal == SIGKILL && result.cpuSeconds >= cpuSeconds)) {
        result.end = ReplayResult::End::OutOfCpu;
    } else if (result.signal != 0 && result.signal != SIGKILL) {
        result.end = ReplayResult::End::Crashed;
    } else {
        result.end = ReplayResult::End::Answered;
        result.line = out.substr(0, out.find('\n'));
    }
}

}  // namespace

ReplayResult Replay(const ReplayLimits& limits, std::string_view recording) {
    ReplayResult result;
    if (limits.program.empty()) {
        result.error = "no replayer";
        return result;
    }
    int memfd = ::memfd_create("tsubaro-run", MFD_CLOEXEC);
    if (memfd < 0 || !WriteAll(memfd, recording) || ::lseek(memfd, 0, SEEK_SET) != 0) {
        result.error = std::string("cannot hold the recording: ") + std::strerror(errno);
        if (memfd >= 0) ::close(memfd);
        return result;
    }
    memfd = High(memfd);
    int outPipe[2];
    if (::pipe2(outPipe, O_CLOEXEC) != 0) {
        result.error = std::string("no pipe: ") + std::strerror(errno);
        ::close(memfd);
        return result;
    }
    outPipe[1] = High(outPipe[1]);
    const int devNull = High(::open("/dev/null", O_RDONLY | O_CLOEXEC));

    const auto started = std::chrono::steady_clock::now();
    const Spawned child =
        Spawn(limits, "--verify-run", devNull, outPipe[1], memfd,
              {static_cast<rlim_t>(limits.cpuSeconds), static_cast<rlim_t>(limits.cpuSeconds + 1)});
    ::close(memfd), ::close(outPipe[1]), ::close(devNull);
    result.networkIsolated = child.networkIsolated;
    result.error = child.error;
    const bool execFailed = !child.error.empty();

    std::string out;
    bool timedOut = false, stopped = false;
    const auto end = started + limits.deadline;
    char buffer[4096];
    while (!execFailed) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            end - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            timedOut = true;
            break;
        }
        if (limits.stop && limits.stop->load()) {
            stopped = true;
            break;
        }
        pollfd p{outPipe[0], POLLIN, 0};
        const int ready = ::poll(
            &p, 1, static_cast<int>(std::min<std::chrono::milliseconds::rep>(left.count(), 50)));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) continue;
        const ssize_t n = ::read(outPipe[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        out.append(buffer, static_cast<size_t>(n));
        if (out.size() > kMaxAnswer) break;  // a replayer that talks on is not answering
    }
    ::close(outPipe[0]);
    if (child.pid < 0) return result;
    // Whatever of its group still runs goes now; the answer is in.
    Reap(child.pid, result, &result.cpuSeconds);
    if (execFailed) {
        result.end = ReplayResult::End::NotStarted;
    } else if (stopped) {
        result.end = ReplayResult::End::Stopped;
    } else if (timedOut) {
        result.end = ReplayResult::End::TimedOut;
    } else {
        Ended(result, limits.cpuSeconds, out);
    }
    return result;
}

ReplayerChild::ReplayerChild(ReplayLimits limits) : m_limits(std::move(limits)) {}

ReplayerChild::~ReplayerChild() {
    ReplayResult ignored;
    End(ignored);
}

void ReplayerChild::End(ReplayResult& result) {
    if (m_socket >= 0) ::close(m_socket);
    m_socket = -1;
    if (m_pid > 0) Reap(m_pid, result, nullptr);
    m_pid = -1;
}

double ReplayerChild::CpuSeconds() const {
    timespec t{};
    if (::clock_gettime(m_clock, &t) != 0) return 0;
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

bool ReplayerChild::Start(ReplayResult& result) {
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
        result.error = std::string("no socket pair: ") + std::strerror(errno);
        return false;
    }
    pair[1] = High(pair[1]);
    // Each run raises the soft limit to what the child has used plus a run's share; the hard
    // limit, which the service cannot raise later, covers every run of one child.
    const rlim_t soft = m_limits.cpuSeconds;
    m_cpuHard = static_cast<rlim_t>(m_limits.cpuSeconds) * (m_limits.runsPerChild + 1) + 1;
    const Spawned child = Spawn(m_limits, "--verify-runs", pair[1], pair[1], -1, {soft, m_cpuHard});
    ::close(pair[1]);
    m_socket = pair[0];
    m_pid = child.pid;
    m_isolated = child.networkIsolated;
    m_runs = 0;
    if (child.pid > 0 && child.error.empty() && ::clock_getcpuclockid(child.pid, &m_clock) != 0) {
        result.error = "no CPU clock for the replayer";
    } else {
        result.error = child.error;
    }
    if (!result.error.empty()) {
        ReplayResult ignored;
        End(ignored);
        return false;
    }
    ::fcntl(m_socket, F_SETFL, O_NONBLOCK);
    ++m_starts;
    return true;
}

ReplayResult ReplayerChild::Replay(std::string_view recording) {
    if (m_limits.runsPerChild == 0) return service::Replay(m_limits, recording);
    if (m_limits.program.empty()) {
        ReplayResult result;
        result.error = "no replayer";
        return result;
    }
    const auto started = std::chrono::steady_clock::now();
    bool unasked = false;
    ReplayResult result = Attempt(recording, started, unasked);
    // A line that is not this run's answer came from a child that talked out of turn: it is
    // gone, and a fresh one answers within what is left of the deadline.
    if (unasked) result = Attempt(recording, started, unasked);
    return result;
}

ReplayResult ReplayerChild::Attempt(std::string_view recording,
                                    std::chrono::steady_clock::time_point started, bool& unasked) {
    ReplayResult result;
    unasked = false;
    if (m_pid > 0) {
        // A child that has done its share, or that said something unasked (or ended), goes.
        pollfd p{m_socket, POLLIN, 0};
        if (m_runs >= m_limits.runsPerChild || ::poll(&p, 1, 0) != 0) End(result);
    }
    if (m_pid <= 0 && !Start(result)) return result;
    result = {};
    result.networkIsolated = m_isolated;
    const double cpuBefore = CpuSeconds();
    const rlimit cpu{std::min(m_cpuHard, static_cast<rlim_t>(std::ceil(cpuBefore)) +
                                             static_cast<rlim_t>(m_limits.cpuSeconds)),
                     m_cpuHard};
    ::prlimit(m_pid, RLIMIT_CPU, &cpu, nullptr);
    ++m_runs;

    std::string request(4, '\0');
    const auto size = static_cast<uint32_t>(recording.size());
    for (int i = 0; i < 4; ++i) request[i] = static_cast<char>(size >> (8 * i) & 0xff);
    request.append(recording);
    std::string_view unsent = request;
    std::string out;
    bool timedOut = false, stopped = false, answered = false;
    const auto end = started + m_limits.deadline;
    char buffer[4096];
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            end - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            timedOut = true;
            break;
        }
        if (m_limits.stop && m_limits.stop->load()) {
            stopped = true;
            break;
        }
        pollfd p{m_socket, static_cast<short>(POLLIN | (unsent.empty() ? 0 : POLLOUT)), 0};
        const int ready = ::poll(
            &p, 1, static_cast<int>(std::min<std::chrono::milliseconds::rep>(left.count(), 50)));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) continue;
        if (!unsent.empty() && (p.revents & POLLOUT)) {
            const ssize_t n = ::send(m_socket, unsent.data(), unsent.size(), MSG_NOSIGNAL);
            if (n > 0)
                unsent.remove_prefix(static_cast<size_t>(n));
            else if (n < 0 && errno != EINTR && errno != EAGAIN)
                break;  // it is gone
        }
        if (!(p.revents & (POLLIN | POLLHUP | POLLERR))) continue;
        const ssize_t n = ::recv(m_socket, buffer, sizeof buffer, 0);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n <= 0) break;
        out.append(buffer, static_cast<size_t>(n));
        if (const size_t newline = out.find('\n'); newline != std::string::npos) {
            answered = true;
            break;
        }
        if (out.size() > kMaxAnswer) break;  // a replayer that talks on is not answering
    }
    if (answered) {
        result.cpuSeconds = CpuSeconds() - cpuBefore;
        result.end = ReplayResult::End::Answered;
        result.line = out.substr(0, out.find('\n'));
        const std::string number = std::to_string(m_runs) + " ";
        if (result.line.starts_with(number)) {
            result.line.erase(0, number.size());
        } else {
            unasked = m_runs > 1;  // a fresh child's first line is its answer, whatever it says
            out.clear();           // and the child goes
        }
        // More than its line: the next answer could not be told from this one's leftovers.
        if (out.size() != result.line.size() + number.size() + 1) End(result);
        result.exitCode = 0;
        result.signal = 0;
        return result;
    }
    double cpuTotal = 0;
    if (m_socket >= 0) ::close(m_socket);
    m_socket = -1;
    Reap(m_pid, result, &cpuTotal);
    m_pid = -1;
    result.cpuSeconds = cpuTotal - cpuBefore;
    if (stopped) {
        result.end = ReplayResult::End::Stopped;
    } else if (timedOut) {
        result.end = ReplayResult::End::TimedOut;
    } else {
        Ended(result, m_limits.cpuSeconds, out);
    }
    return result;
}

std::string FindReplayer(const std::string& given) {
    namespace fs = std::filesystem;
    if (!given.empty()) return fs::absolute(given).string();
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        // Installed, the two share a folder, or the game is in the games folder beside it
        // (/usr/games as Debian has it); in a build tree the game is in app/.
        const fs::path up = self.parent_path().parent_path();
        for (const fs::path& beside :
             {self.parent_path() / "tsubaro", up / "games" / "tsubaro", up / "app" / "tsubaro"}) {
            if (::access(beside.c_str(), X_OK) == 0) return beside.string();
        }
    }
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    size_t from = 0;
    while (from <= dirs.size()) {
        const size_t to = std::min(dirs.find(':', from), dirs.size());
        const fs::path candidate = fs::path(dirs.substr(from, to - from)) / "tsubaro";
        if (!dirs.substr(from, to - from).empty() && ::access(candidate.c_str(), X_OK) == 0) {
            return fs::absolute(candidate).string();
        }
        from = to + 1;
    }
    return {};
}

}  // namespace tsubaro::service
