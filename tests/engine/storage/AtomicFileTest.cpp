/*
 * Runs engine::WriteFileAtomically against a real folder: replacing a file, creating one, a write
 * cut short by a size limit, and a folder that does not exist. The fixture gives each test an
 * empty directory, and the tests judge the result by reading bytes back, by the file mode and by
 * counting directory entries, so a leftover temporary file shows up as a second entry.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/storage/AtomicFile.h"

namespace fs = std::filesystem;

namespace {
struct AtomicFile : ::testing::Test {
    // Process id and test name together keep the folders of test processes running side by side
    // apart; remains of an earlier run under the same name are cleared first.
    AtomicFile() {
        dir = fs::path(::testing::TempDir()) /
              ("atomic-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        path = (dir / "schedule.json").string();
    }
    ~AtomicFile() override { fs::remove_all(dir); }
    static std::string Read(const std::string& p) {
        std::ifstream in(p, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    static void Write(const std::string& p, const std::string& s) {
        std::ofstream(p, std::ios::binary) << s;
    }
    std::size_t FilesInFolder() const {
        return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir), {}));
    }
    fs::path dir;
    std::string path;
};
}  // namespace

TEST_F(AtomicFile, ReplacesTheFileWholeAndKeepsItsPermissions) {
    Write(path, "old contents");
    ::chmod(path.c_str(), 0640);
    std::string error;
    ASSERT_TRUE(engine::WriteFileAtomically(path, "new\ncontents\n", error)) << error;
    EXPECT_EQ(Read(path), "new\ncontents\n");
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(FilesInFolder(), 1u) << "no temporary file is left behind";
    // A file that was not there yet is created.
    const std::string fresh = (dir / "fresh.json").string();
    ASSERT_TRUE(engine::WriteFileAtomically(fresh, "{}", error)) << error;
    EXPECT_EQ(Read(fresh), "{}");
}

TEST_F(AtomicFile, AWriteThatFailsBeforeTheRenameLeavesTheOldFileByteForByte) {
    const std::string old = "{\n  \"m_turnsLimit\": 25\n}\n\0tail";
    Write(path, old);
    // The disk fills up half way: writes past this size fail (EFBIG, the signal ignored).
    struct rlimit before {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
    // With its default action SIGXFSZ would end the test process at the first write past the
    // limit, and no error would ever be returned.
    auto previous = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = before;
    // Only the soft limit is lowered, so the old one can be put back without privileges.
    small.rlim_cur = 64;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    std::string error;
    // The result is held in a variable because limit and signal handler apply to the whole
    // process: both must be restored before a check can fail and print.
    const bool written = engine::WriteFileAtomically(path, std::string(4096, 'x'), error);
    ::setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, previous);

    EXPECT_FALSE(written);
    EXPECT_NE(error.find("cannot write"), std::string::npos) << error;
    EXPECT_EQ(Read(path), old);
    EXPECT_EQ(FilesInFolder(), 1u) << "the temporary file is removed";
}

TEST_F(AtomicFile, AFolderThatIsNotThereIsReported) {
    std::string error;
    EXPECT_FALSE(engine::WriteFileAtomically((dir / "no" / "such.json").string(), "x", error));
    EXPECT_NE(error.find("cannot create a temporary file in"), std::string::npos) << error;
}
