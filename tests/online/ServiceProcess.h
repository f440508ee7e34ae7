#pragma once
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "support/ChildProcess.h"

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
        // The board's tests post scores with no recording: counted at once, unless a test asks
        // for the verified ranking.
        if (std::find(extra.begin(), extra.end(), "--ranking") == extra.end())
            args.insert(args.end(), {"--ranking", "all"});
        args.insert(args.end(), extra.begin(), extra.end());
        m_child = std::make_unique<test_support::ChildProcess>(
            "tsubaro-service serve", args,
            test_support::ChildOptions{
                test_support::Stream::ToNull(), test_support::Stream::ToNull(), {}, {}});
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (m_child->Running() && !std::filesystem::exists(clientFile()) &&
               std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (m_child->Started() && !std::filesystem::exists(clientFile()))
            ADD_FAILURE() << "tsubaro-service wrote no client.json "
                          << (m_child->Running() ? "in 30 s" : "and exited") << " (data dir "
                          << m_dir.string() << ")";
    }
    ~ServiceProcess() {
        Stop();
        std::filesystem::remove_all(m_dir);
    }
    ServiceProcess(const ServiceProcess&) = delete;
    ServiceProcess& operator=(const ServiceProcess&) = delete;

    bool ready() const { return m_child->Started() && std::filesystem::exists(clientFile()); }
    std::string clientFile() const { return (m_dir / "client.json").string(); }
    const std::filesystem::path& dir() const { return m_dir; }
    // Holds the service where it is (it answers nothing meanwhile) and lets it go on.
    void Pause() { m_child->Signal(SIGSTOP); }
    void Resume() { m_child->Signal(SIGCONT); }
    // Stopping also lets a paused service go on, so that it can end.
    void Stop() { m_child->Stop(SIGTERM); }

private:
    std::filesystem::path m_dir;
    std::unique_ptr<test_support::ChildProcess> m_child;
};
