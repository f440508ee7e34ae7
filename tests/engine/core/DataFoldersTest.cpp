/*
 * Checks where the engine looks for its data: a folder given to UseDataRoot comes first, then
 * TSUBARO_DATA_ROOT, and without either the folders beside the program and those from
 * XDG_DATA_DIRS. All of this is state of the whole process, so ScopedEnv restores the variables
 * and the fixture resets the root after each test. Tests that ask for the root set the variables
 * first, then call UseDataRoot, then query.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/DataFolders.h"

namespace fs = std::filesystem;

namespace {

// Sets an environment variable for one test and puts back what was there.
class ScopedEnv {
public:
    // A null value unsets the variable, which is not the same as setting it to an empty string.
    // The old value is copied before the change, because setenv may invalidate what getenv
    // returned.
    ScopedEnv(const char* name, const char* value) : m_name(name) {
        if (const char* old = std::getenv(name)) m_old = old;
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ~ScopedEnv() {
        if (m_old)
            ::setenv(m_name, m_old->c_str(), 1);
        else
            ::unsetenv(m_name);
    }

private:
    // Only the pointer is kept, so the name must outlive this object, as a literal does.
    const char* m_name;
    // Empty when the variable was not set, so the destructor unsets it again.
    std::optional<std::string> m_old;
};

class DataFolders : public ::testing::Test {
protected:
    // The process id keeps test programs that run at the same time out of each other's folders.
    fs::path dir = fs::temp_directory_path() / ("tsubaro-data-" + std::to_string(::getpid()));
    DataFolders() { fs::create_directories(dir); }
    // Runs after the test body's locals are gone, so the environment is already restored when the
    // root is reset.
    ~DataFolders() override {
        engine::UseDataRoot("");
        fs::remove_all(dir);
    }
    // A folder that holds the data files, as an install does.
    std::string Installed(const std::string& name) {
        const fs::path root = dir / name;
        fs::create_directories(root / "config");
        std::ofstream(root / "config/game.json") << "{}";
        return root.string();
    }
    // Follows the link to the running binary, so the result does not depend on the working
    // directory.
    static std::string ProgramFolder() { return fs::read_symlink("/proc/self/exe").parent_path(); }
};

}  // namespace

TEST_F(DataFolders, TheSearchGoesBesideTheProgramThenThroughEveryAbsoluteXdgDataDir) {
    ScopedEnv root("TSUBARO_DATA_ROOT", nullptr);
    const std::string program = ProgramFolder();
    // For a program in /b/bin the search starts with /b/share/tsubaro, then /b/bin/share/tsubaro.
    const std::string up = fs::path(program).parent_path().string();
    // Unset and empty both give the standard's default folders. A trailing slash is not doubled,
    // and relative or empty entries are dropped, so "relative:/opt/a::" leaves one folder.
    struct Case {
        const char* xdg;  // nullptr: unset
        std::vector<std::string> after;
    } cases[] = {
        {nullptr, {"/usr/local/share/tsubaro", "/usr/share/tsubaro"}},
        {"", {"/usr/local/share/tsubaro", "/usr/share/tsubaro"}},
        {"/opt/a:/opt/b/", {"/opt/a/tsubaro", "/opt/b/tsubaro"}},
        {"relative:/opt/a::", {"/opt/a/tsubaro"}},
    };
    for (const Case& c : cases) {
        ScopedEnv xdg("XDG_DATA_DIRS", c.xdg);
        std::vector<std::string> expected = {up + "/share/tsubaro", program + "/share/tsubaro"};
        expected.insert(expected.end(), c.after.begin(), c.after.end());
        EXPECT_EQ(engine::DataRootCandidates(), expected) << (c.xdg ? c.xdg : "(unset)");
    }
}

TEST_F(DataFolders, TheFirstFolderThatHoldsTheDataFilesIsTheRoot) {
    ScopedEnv root("TSUBARO_DATA_ROOT", nullptr);
    // This build tree's own copy, found beside the test program.
    engine::UseDataRoot("");
    // The parent's share/tsubaro is searched earlier, so this holds only while no data files lie
    // there.
    EXPECT_EQ(engine::DataRoot(), ProgramFolder() + "/share/tsubaro");
    EXPECT_TRUE(engine::DataRootFound());
    EXPECT_TRUE(fs::exists(engine::DataPath("schedule/time_scale_changes.json")));

    // An empty folder on the way is passed over; one that holds the files is taken.
    fs::create_directories(dir / "empty/tsubaro");
    const std::string second = Installed("second/tsubaro");
    // Lists the parents, since the search appends tsubaro to each entry.
    const std::string dirs = (dir / "empty").string() + ":" + (dir / "second").string();
    ScopedEnv xdg("XDG_DATA_DIRS", dirs.c_str());
    ScopedEnv noBuild("TSUBARO_DATA_ROOT", nullptr);
    engine::UseDataRoot("");
    const std::vector<std::string> all = engine::DataRootCandidates();
    ASSERT_GE(all.size(), 2u);
    // The XDG folders close the list in their given order, and the empty one is listed too.
    EXPECT_EQ(all[all.size() - 2], (dir / "empty/tsubaro").string());
    EXPECT_EQ(all.back(), second);
}

TEST_F(DataFolders, AFolderGivenByTheFlagOrTheEnvironmentIsTheOnlyPlaceLookedIn) {
    const std::string own = Installed("own");
    {
        ScopedEnv root("TSUBARO_DATA_ROOT", own.c_str());
        engine::UseDataRoot("");
        EXPECT_EQ(engine::DataRootCandidates(), std::vector<std::string>{own});
        EXPECT_EQ(engine::DataPath("anim/x.json"), own + "/anim/x.json");
    }
    // The flag wins over the environment; a folder without the files is reported, not passed.
    const std::string bare = (dir / "bare").string();
    // The folder exists, so it is the lack of data files that makes DataRootFound false.
    fs::create_directories(bare);
    ScopedEnv root("TSUBARO_DATA_ROOT", own.c_str());
    engine::UseDataRoot(bare);
    EXPECT_EQ(engine::DataRoot(), bare);
    std::string where;
    EXPECT_FALSE(engine::DataRootFound(&where));
    EXPECT_EQ(where, bare);
}
