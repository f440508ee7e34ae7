#include "service/Replayer.h"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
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
// Where the child finds its descriptors: the recording, and the channel of its start.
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

// In the child, between fork and exec: system calls only.
[[noreturn]] void Child(const ReplayLimits& limits, char* const* argv, char* const* envp,
                        int recording, int out, int start, int devNull) {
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
    if (::dup2(devNull, 0) < 0 || ::dup2(out, 1) < 0 || ::dup2(devNull, 2) < 0 ||
        ::dup2(recording, kRecordingFd) < 0 || ::dup3(start, kStartFd, O_CLOEXEC) < 0) {
        _exit(127);
    }
    ::syscall(SYS_close_range, 5u, ~0u, 0u);
    Limit(RLIMIT_CPU, limits.cpuSeconds, limits.cpuSeconds + 1);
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
    int outPipe[2], startPipe[2];
    if (::pipe2(outPipe, O_CLOEXEC) != 0) {
        result.error = std::string("no pipe: ") + std::strerror(errno);
        ::close(memfd);
        return result;
    }
    if (::pipe2(startPipe, O_CLOEXEC) != 0) {
        result.error = std::string("no pipe: ") + std::strerror(errno);
        ::close(memfd), ::close(outPipe[0]), ::close(outPipe[1]);
        return result;
    }
    const int devNull = High(::open("/dev/null", O_RDWR | O_CLOEXEC));
    outPipe[1] = High(outPipe[1]);
    startPipe[1] = High(startPipe[1]);

    // Everything the child needs is made before the fork.
    std::string program = limits.program, verify = "--verify-run",
                file = "/dev/fd/" + std::to_string(kRecordingFd);
    char* argv[] = {program.data(), verify.data(), file.data(), nullptr};
    std::string video = "SDL_VIDEODRIVER=dummy", audio = "SDL_AUDIODRIVER=dummy";
    char* envp[] = {video.data(), audio.data(), nullptr};

    const auto started = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) Child(limits, argv, envp, memfd, outPipe[1], startPipe[1], devNull);
    ::close(memfd), ::close(outPipe[1]), ::close(startPipe[1]), ::close(devNull);
    if (pid < 0) {
        result.error = std::string("fork failed: ") + std::strerror(errno);
        ::close(outPipe[0]), ::close(startPipe[0]);
        return result;
    }
    ::setpgid(pid, pid);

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
    result.networkIsolated = got >= 1 && status[0] == 'y';
    bool execFailed = got == sizeof status;
    if (execFailed) {
        int e = 0;
        std::memcpy(&e, status + 1, sizeof e);
        result.error = "cannot run " + limits.program + ": " + std::strerror(e);
    } else if (got == 0) {
        execFailed = true;
        result.error = "the replayer's child failed before it could start " + limits.program;
    }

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
    // Whatever of its group still runs goes now; the answer is in.
    ::kill(-pid, SIGKILL);
    int wstatus = 0;
    rusage usage{};
    while (::wait4(pid, &wstatus, 0, &usage) < 0 && errno == EINTR) {
    }
    result.cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                        static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    result.exitCode = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
    result.signal = WIFSIGNALED(wstatus) ? WTERMSIG(wstatus) : 0;
    if (execFailed) {
        result.end = ReplayResult::End::NotStarted;
    } else if (stopped) {
        result.end = ReplayResult::End::Stopped;
    } else if (timedOut) {
        result.end = ReplayResult::End::TimedOut;
    } else if (result.signal == SIGXCPU ||
               (result.signal == SIGKILL && result.cpuSeconds >= limits.cpuSeconds)) {
        result.end = ReplayResult::End::OutOfCpu;
    } else if (result.signal != 0 && result.signal != SIGKILL) {
        result.end = ReplayResult::End::Crashed;
    } else {
        result.end = ReplayResult::End::Answered;
        result.line = out.substr(0, out.find('\n'));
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
