/*
 * Runs the service binary as a child process for as long as the object lives. The constructor
 * empties a directory of its own, starts the service there and waits for client.json, which tells
 * clients how to reach it. It reports no failure itself, so callers check ready() first. The
 * destructor ends the child before it removes the directory the child works in.
 */
#pragma once
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

// POSIX leaves it to the program to declare this; posix_spawn needs it to pass the environment on.
extern char** environ;

// The real tsubaro-service binary, serving a temporary data directory on a free loopback
// port, as the play command starts it.
class ServiceProcess {
public:
    explicit ServiceProcess(const std::string& name, std::vector<std::string> extra = {})
        : m_dir(std::filesystem::temp_directory_path() /
                ("tsubaro-net-" + std::to_string(::getpid()) + "-" + name)) {
        std::filesystem::remove_all(m_dir);
        std::vector<std::string> args = {TSUBARO_SERVICE_BINARY, "serve",    "--data-dir",
                                         m_dir.string(),         "--listen", "127.0.0.1:0"};
        args.insert(args.end(), extra.begin(), extra.end());
        std::vector<char*> argv;
        // The pointers lead into the strings of args, so args must be complete before this loop
        // and unchanged until the spawn.
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        // posix_spawn returns an error number and may leave the pid unspecified on failure; 0
        // marks that there is no child.
        if (posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) m_pid = 0;
        posix_spawn_file_actions_destroy(&actions);
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (m_pid && !std::filesystem::exists(clientFile()) &&
               std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ~ServiceProcess() {
        Stop();
        std::filesystem::remove_all(m_dir);
    }
    ServiceProcess(const ServiceProcess&) = delete;
    ServiceProcess& operator=(const ServiceProcess&) = delete;

    bool ready() const { return m_pid > 0 && std::filesystem::exists(clientFile()); }
    std::string clientFile() const { return (m_dir / "client.json").string(); }
    const std::filesystem::path& dir() const { return m_dir; }
    // Holds the service where it is (it answers nothing meanwhile) and lets it go on.
    void Pause() {
        // The guard matters: kill with pid 0 would signal the test's own process group.
        if (m_pid > 0) ::kill(m_pid, SIGSTOP);
    }
    void Resume() {
        if (m_pid > 0) ::kill(m_pid, SIGCONT);
    }
    void Stop() {
        if (m_pid <= 0) return;
        // A paused process does not act on SIGTERM until it is continued, and waitpid would then
        // block for good.
        Resume();
        ::kill(m_pid, SIGTERM);
        ::waitpid(m_pid, nullptr, 0);
        // Makes a second Stop, such as the destructor's after an explicit one, do nothing.
        m_pid = 0;
    }

private:
    std::filesystem::path m_dir;
    pid_t m_pid = 0;
};
