#pragma once

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "support/ChildProcess.h"

namespace service_test {

// Runs a command to its end, its standard output thrown away; its exit code, -1 when it did
// not exit by itself within the limit.
inline int RunProgram(std::vector<std::string> args,
                      test_support::Seconds limit = std::chrono::seconds(60)) {
    const std::string what = args.empty() ? "" : args[0] + (args.size() > 1 ? " " + args[1] : "");
    test_support::ChildProcess child(what, std::move(args),
                                     {test_support::Stream::ToNull(), {}, {}, {}});
    return child.Wait(limit).code;
}

inline int RunService(std::vector<std::string> args) {
    args.insert(args.begin(), TSUBARO_SERVICE_BINARY);
    return RunProgram(std::move(args));
}

// A `tsubaro-service serve` child; killed when it goes out of scope.
class ServeProcess {
public:
    ServeProcess() = default;
    ~ServeProcess() { Stop(SIGKILL); }
    ServeProcess(const ServeProcess&) = delete;
    ServeProcess& operator=(const ServeProcess&) = delete;

    // Starts and waits for DIR/client.json; its settings are then in Client().
    void Start(const std::filesystem::path& dir, const std::vector<std::string>& extra = {},
               const std::vector<std::pair<std::string, std::string>>& environment = {}) {
        using namespace std::chrono_literals;
        std::filesystem::remove(dir / "client.json");
        std::vector<std::string> args = {TSUBARO_SERVICE_BINARY, "serve", "--data-dir",
                                         dir.string()};
        args.insert(args.end(), extra.begin(), extra.end());
        m_child = std::make_unique<test_support::ChildProcess>(
            "tsubaro-service serve", args,
            test_support::ChildOptions{test_support::Stream::ToNull(), {}, {}, environment});
        ASSERT_TRUE(m_child->Started());
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        while (!std::filesystem::exists(dir / "client.json") && m_child->Running() &&
               std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(10ms);
        }
        ASSERT_TRUE(std::filesystem::exists(dir / "client.json"))
            << "tsubaro-service wrote no client.json "
            << (m_child->Running() ? "in 20 s" : "and exited") << " (data dir " << dir.string()
            << ")";
        std::ifstream in(dir / "client.json");
        m_client = nlohmann::json::parse(in);
    }

    // The exit code, -1 when it did not exit by itself.
    int Stop(int signal = SIGTERM) {
        if (!m_child || !m_child->Started()) return -1;
        const int code = m_child->Stop(signal).code;
        m_child.reset();
        return code;
    }

    pid_t Pid() const { return m_child ? m_child->Pid() : 0; }
    const nlohmann::json& Client() const { return m_client; }
    std::string Url() const { return m_client["url_root"]; }
    // The port of the url root.
    std::string Port() const {
        const std::string url = Url();
        const size_t colon = url.rfind(':');
        return url.substr(colon + 1, url.size() - colon - 2);
    }

private:
    std::unique_ptr<test_support::ChildProcess> m_child;
    nlohmann::json m_client;
};

}  // namespace service_test
