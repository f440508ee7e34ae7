/*
 * Runs programs, above all the service binary, as child processes of a test. RunProgram does the
 * spawning, RunService puts the binary's path in front, and ServeProcess keeps one long-running
 * child together with the settings it wrote. Start must succeed before Client, Url or Port mean
 * anything.
 */
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace service_test {

// Runs a program with its standard output thrown away; with `pid`, returns at once.
inline int RunProgram(std::vector<std::string> args, pid_t* pid = nullptr) {
    // argv points into the strings of args, which is taken by value and so stays alive and
    // writable through the spawn.
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Only descriptor 1 is redirected; error output still reaches the test log.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    EXPECT_EQ(posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ), 0) << argv[0];
    posix_spawn_file_actions_destroy(&actions);
    // The caller now owns the child and has to reap it; the 0 returned is not an exit code.
    if (pid) {
        *pid = child;
        return 0;
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

inline int RunService(std::vector<std::string> args, pid_t* pid = nullptr) {
    args.insert(args.begin(), TSUBARO_SERVICE_BINARY);
    return RunProgram(std::move(args), pid);
}

// A `tsubaro-service serve` child; killed when it goes out of scope.
class ServeProcess {
public:
    ServeProcess() = default;
    ~ServeProcess() { Stop(SIGKILL); }
    ServeProcess(const ServeProcess&) = delete;
    ServeProcess& operator=(const ServeProcess&) = delete;

    // Starts and waits for DIR/client.json; its settings are then in Client().
    void Start(const std::filesystem::path& dir, const std::vector<std::string>& extra = {}) {
        using namespace std::chrono_literals;
        // A file left by an earlier run would end the wait below before the new child is ready.
        std::filesystem::remove(dir / "client.json");
        std::vector<std::string> args = {"serve", "--data-dir", dir.string()};
        args.insert(args.end(), extra.begin(), extra.end());
        RunService(args, &m_pid);
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        while (!std::filesystem::exists(dir / "client.json") &&
               std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(10ms);
        }
        // On a timeout m_pid stays set, so the destructor still kills the child.
        ASSERT_TRUE(std::filesystem::exists(dir / "client.json"));
        std::ifstream in(dir / "client.json");
        m_client = nlohmann::json::parse(in);
    }

    // The exit code, -1 when it did not exit by itself.
    int Stop(int signal = SIGTERM) {
        // Process id 0 would make kill signal the test's own process group. It also makes a second
        // Stop, such as the destructor's, harmless.
        if (m_pid <= 0) return -1;
        ::kill(m_pid, signal);
        int status = 0;
        ::waitpid(m_pid, &status, 0);
        m_pid = 0;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    pid_t Pid() const { return m_pid; }
    const nlohmann::json& Client() const { return m_client; }
    std::string Url() const { return m_client["url_root"]; }
    // The port of the url root.
    std::string Port() const {
        const std::string url = Url();
        const size_t colon = url.rfind(':');
        // The url root ends in a slash, which is left out: "host:8080/" has its colon at 4 and
        // size 10, so 10 - 4 - 2 = 4 characters, "8080".
        return url.substr(colon + 1, url.size() - colon - 2);
    }

private:
    pid_t m_pid = 0;
    nlohmann::json m_client;
};

}  // namespace service_test
