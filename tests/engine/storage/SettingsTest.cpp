#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "TestWorld.h"
#include "engine/storage/Settings.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {
struct TempDir {
    fs::path path;
    TempDir() {
        char tmpl[] = "/tmp/tsubaro-test-XXXXXX";
        path = mkdtemp(tmpl);
    }
    ~TempDir() { fs::remove_all(path); }
};
}  // namespace

TEST(SettingsStore, TypedValuesPersistAcrossReopen) {
    TempDir dir;
    std::string file = (dir.path / "settings.db").string();
    {
        auto s = Settings::Open(file);
        s->SetInt("Audio", 1);
        s->SetFloat("vol_fx", 0.25f);
        s->SetString("LocalScore_1", "120:3");
        s->SetString("quote", "it's \"fine\"; DROP TABLE settings; --");
        s->SetInt("gone", 4);
        s->DeleteKey("gone");
    }
    auto s = Settings::Open(file);
    EXPECT_EQ(s->GetInt("Audio"), 1);
    EXPECT_FLOAT_EQ(s->GetFloat("vol_fx"), 0.25f);
    EXPECT_EQ(s->GetString("LocalScore_1"), "120:3");
    EXPECT_EQ(s->GetString("quote"), "it's \"fine\"; DROP TABLE settings; --");
    EXPECT_FALSE(s->HasKey("gone"));
    EXPECT_TRUE(s->HasKey("Audio"));
}

TEST(SettingsStore, TypeMismatchReturnsTheCallersDefault) {
    auto s = Settings::InMemory();
    s->SetString("Audio", "1");
    s->SetInt("n", 3);
    EXPECT_EQ(s->GetInt("Audio", 9), 9);
    EXPECT_EQ(s->GetFloat("n", 0.5f), 0.5f);
    EXPECT_EQ(s->GetString("n", "d"), "d");
    EXPECT_EQ(s->GetInt("missing", -1), -1);
    s->SetInt("Audio", 0);  // a rewrite may change the type
    EXPECT_EQ(s->GetInt("Audio", 9), 0);
}

TEST(SettingsStore, DamagedFileIsMovedAsideReportedOnceAndReplaced) {
    TempDir dir;
    std::string file = (dir.path / "settings.db").string();
    {
        std::ofstream f(file, std::ios::binary);
        f << std::string(8192, 'x');
    }
    Debug::SetConsole(false);
    Debug::Capture log;
    auto s = Settings::Open(file);
    Debug::SetConsole(true);
    ASSERT_EQ(log.entries().size(), 1u);
    EXPECT_NE(log.entries()[0].text.find(file), std::string::npos);
    s->SetInt("Vibe", 1);
    EXPECT_EQ(s->GetInt("Vibe"), 1);
    int aside = 0;
    for (auto& e : fs::directory_iterator(dir.path))
        aside += e.path().filename().string().find("settings.db.damaged-") == 0;
    EXPECT_EQ(aside, 1);
}

TEST(SettingsStore, KilledWriterLosesNoAcknowledgedValue) {
    TempDir dir;
    std::string file = (dir.path / "settings.db").string();
    int pipefd[2];
    ASSERT_EQ(pipe(pipefd), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(pipefd[0]);
        auto s = Settings::Open(file);
        for (int i = 1;; ++i) {
            s->SetInt("counter", i);
            s->SetString("text", std::to_string(i));
            // Acknowledge only after the write returned.
            if (write(pipefd[1], &i, sizeof i) != sizeof i) _exit(1);
        }
    }
    close(pipefd[1]);
    int acked = 0, v = 0;
    while (acked < 40 && read(pipefd[0], &v, sizeof v) == sizeof v) acked = v;
    kill(child, SIGKILL);
    while (read(pipefd[0], &v, sizeof v) == sizeof v) acked = v;  // drain what was in flight
    close(pipefd[0]);
    waitpid(child, nullptr, 0);

    Debug::Capture log;
    auto s = Settings::Open(file);
    EXPECT_TRUE(log.entries().empty()) << "the store must not be damaged";
    EXPECT_GE(s->GetInt("counter"), acked);
    EXPECT_GE(std::stoi(s->GetString("text", "0")), acked - 1);
}
