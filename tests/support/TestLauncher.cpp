// ctest runs every test binary through this: `test-launcher PROGRAM ARGS...`. Whatever the test
// starts, and whatever those start in turn (a play script's service, a shell's children), is
// reparented here when its parent goes, and is ended here when the test ends: by passing,
// failing, crashing, or being stopped by ctest. The exit status is the test's own, a signal
// death as 128 + N.
#include <dirent.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

int StatusCode(int status) {
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return 1;
}

// Every process below `root` now, read from /proc: ppid of each, then the tree walked down.
std::vector<pid_t> Descendants(pid_t root) {
    std::multimap<pid_t, pid_t> children;
    if (DIR* proc = ::opendir("/proc")) {
        while (dirent* entry = ::readdir(proc)) {
            const pid_t pid = std::atoi(entry->d_name);
            if (pid <= 0) continue;
            std::ifstream stat("/proc/" + std::string(entry->d_name) + "/stat");
            std::string line;
            if (!std::getline(stat, line)) continue;
            // The command name in parentheses may hold spaces: the fields follow the last ')'.
            const size_t close = line.rfind(')');
            if (close == std::string::npos) continue;
            std::istringstream fields(line.substr(close + 1));
            char state = 0;
            pid_t ppid = 0;
            fields >> state >> ppid;
            if (state != 'Z') children.emplace(ppid, pid);
        }
        ::closedir(proc);
    }
    std::vector<pid_t> found;
    std::vector<pid_t> todo = {root};
    while (!todo.empty()) {
        const pid_t parent = todo.back();
        todo.pop_back();
        auto [from, to] = children.equal_range(parent);
        for (auto it = from; it != to; ++it) {
            found.push_back(it->second);
            todo.push_back(it->second);
        }
    }
    return found;
}

std::string Command(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/cmdline");
    std::string text((std::istreambuf_iterator<char>(in)), {});
    for (char& c : text) {
        if (c == '\0') c = ' ';
    }
    return text.empty() ? "?" : text.substr(0, 120);
}

// Reaps whatever has ended; returns the status of `test` when it is among them.
bool ReapAll(pid_t test, int* testStatus) {
    bool testEnded = false;
    for (;;) {
        int status = 0;
        const pid_t pid = ::waitpid(-1, &status, WNOHANG);
        if (pid <= 0) break;
        if (pid == test) {
            *testStatus = status;
            testEnded = true;
        }
    }
    return testEnded;
}

void Sleep(long millis) {
    timespec t{millis / 1000, (millis % 1000) * 1000000};
    ::nanosleep(&t, nullptr);
}

// Ends every process left below us: SIGTERM (and SIGCONT, for one held stopped), two seconds,
// then SIGKILL to all below us then, also what was reparented to us meanwhile.
void EndDescendants(const char* testName) {
    const pid_t self = ::getpid();
    std::vector<pid_t> left = Descendants(self);
    if (left.empty()) return;
    for (pid_t pid : left) {
        std::fprintf(stderr, "test-launcher: %s left pid %d running (%s); ending it\n", testName,
                     pid, Command(pid).c_str());
        ::kill(pid, SIGTERM);
        ::kill(pid, SIGCONT);
    }
    int ignored = 0;
    for (int i = 0; i < 200 && !left.empty(); ++i) {
        Sleep(10);
        ReapAll(-1, &ignored);
        left = Descendants(self);
    }
    for (int i = 0; i < 1000 && !left.empty(); ++i) {
        for (pid_t pid : left) ::kill(pid, SIGKILL);
        Sleep(10);
        ReapAll(-1, &ignored);
        left = Descendants(self);
    }
    for (pid_t pid : left) {
        std::fprintf(stderr, "test-launcher: pid %d outlived SIGKILL for 10 s (%s)\n", pid,
                     Command(pid).c_str());
    }
    while (::waitpid(-1, nullptr, WNOHANG) > 0) {
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: test-launcher PROGRAM [ARGS...]\n");
        return 2;
    }
    if (::prctl(PR_SET_CHILD_SUBREAPER, 1) != 0) {
        std::perror("test-launcher: PR_SET_CHILD_SUBREAPER");
        return 2;
    }
    // Signals are taken in one place, by sigwaitinfo below; the test gets the mask it had.
    sigset_t watched, previous;
    sigemptyset(&watched);
    for (int s : {SIGCHLD, SIGTERM, SIGINT, SIGHUP, SIGQUIT}) sigaddset(&watched, s);
    sigprocmask(SIG_BLOCK, &watched, &previous);

    const pid_t self = ::getpid();
    const pid_t test = ::fork();
    if (test < 0) {
        std::perror("test-launcher: fork");
        return 2;
    }
    if (test == 0) {
        // Dies with us, even when we are killed outright.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != self) _exit(127);
        sigprocmask(SIG_SETMASK, &previous, nullptr);
        ::execvp(argv[1], argv + 1);
        std::fprintf(stderr, "test-launcher: cannot run %s: %s\n", argv[1], std::strerror(errno));
        _exit(127);
    }

    int testStatus = 0;
    int stoppedBy = 0;
    for (;;) {
        siginfo_t info{};
        const int s = ::sigwaitinfo(&watched, &info);
        if (s < 0) continue;
        if (s == SIGCHLD) {
            if (ReapAll(test, &testStatus)) break;
            continue;
        }
        // ctest or a terminal stops the run: the test first, then all it left.
        stoppedBy = s;
        ::kill(test, SIGTERM);
        bool ended = false;
        for (int i = 0; i < 200 && !(ended = ReapAll(test, &testStatus)); ++i) Sleep(10);
        if (!ended) {
            ::kill(test, SIGKILL);
            ::waitpid(test, &testStatus, 0);
        }
        break;
    }
    EndDescendants(argv[1]);
    if (stoppedBy) return 128 + stoppedBy;
    return StatusCode(testStatus);
}
