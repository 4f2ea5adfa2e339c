// Tests of tvsetup: the real program, run against copies of sleep started in a fresh folder.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

extern char** environ;

namespace fs = std::filesystem;

namespace {

std::string flipAsciiCase(std::string s) {
    for (char& c : s) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        } else if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return s;
}

std::string exeOf(pid_t pid) {
    char buf[4096];
    const std::string link = "/proc/" + std::to_string(pid) + "/exe";
    const ssize_t n = readlink(link.c_str(), buf, sizeof buf);
    return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
}

// A fresh folder under the temporary directory, named by its real path, removed at the end
// together with every process started from it.
class TvSetup : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "tvsetup-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        char* real = realpath(pattern.c_str(), nullptr);
        ASSERT_NE(real, nullptr);
        root_ = real;
        std::free(real);
    }

    void TearDown() override {
        for (pid_t pid : started_) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        std::error_code ec;
        fs::remove_all(root_, ec);
    }

    // Copies program to root/relPath and starts it with args; returns once the kernel
    // reports the copy as the new process's executable.
    void startCopy(const std::string& program, const std::string& relPath, std::vector<std::string> args) {
        const fs::path target = fs::path(root_) / relPath;
        fs::create_directories(target.parent_path());
        fs::copy_file(program, target, fs::copy_options::overwrite_existing);
        fs::permissions(target, fs::perms::owner_all);
        args.insert(args.begin(), target.string());
        pid_t pid = spawn(target.string(), args, "/dev/null");
        ASSERT_GT(pid, 0);
        started_.push_back(pid);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (exeOf(pid) != target.string()) {
            ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "process did not start: " << target;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    void startSleeper(const std::string& relPath) { startCopy("/bin/sleep", relPath, {"120"}); }

    // Runs program with args (argv[0] included) and returns its exit code; fails the test
    // when it writes anything or does not exit normally.
    int runProgram(const std::string& program, const std::vector<std::string>& args) {
        const std::string out = root_ + "/out.txt";
        const pid_t pid = spawn(program, args, out);
        EXPECT_GT(pid, 0);
        if (pid <= 0) return -1;
        int status = 0;
        waitpid(pid, &status, 0);
        std::ifstream in(out, std::ios::binary);
        const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(written, "");
        EXPECT_TRUE(WIFEXITED(status));
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    int tvsetup(const std::string& mode, const std::string& folder) {
        return runProgram(TVSETUP_EXE, {"tvsetup", mode, folder});
    }

    std::string root_;
    std::vector<pid_t> started_;

private:
    static pid_t spawn(const std::string& program, const std::vector<std::string>& args, const std::string& output) {
        std::vector<char*> argv;
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        pid_t pid = -1;
        const int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        return rc == 0 ? pid : -1;
    }
};

TEST_F(TvSetup, FindsProcessUnderFolderIgnoringAsciiCase) {
    startSleeper("App/bin/tool");
    struct Case {
        std::string folder;
        int expected;
    };
    const Case cases[] = {
        {root_ + "/App", 1},
        {root_ + "/App/", 1},
        {flipAsciiCase(root_ + "/App"), 1},
        {root_ + "/App/bin/../bin/..", 1},
        {root_ + "/Ap", 0},
        {root_ + "/App/bin/tool", 0},
        {root_ + "/Other", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        EXPECT_EQ(tvsetup("1", c.folder), c.expected);
    }
}

TEST_F(TvSetup, FolderReachedThroughLinkMatches) {
    startSleeper("App/bin/tool");
    fs::create_directory_symlink(root_ + "/App", root_ + "/Link");
    EXPECT_EQ(tvsetup("1", root_ + "/Link"), 1);
}

TEST_F(TvSetup, NonAsciiLettersMatchOnlyInTheirOwnCase) {
    startSleeper("\xC3\x89t\xC3\xA9/bin/tool");
    EXPECT_EQ(tvsetup("1", root_ + "/\xC3\x89t\xC3\xA9"), 1);
    EXPECT_EQ(tvsetup("1", root_ + "/\xC3\xA9T\xC3\xA9"), 0);
    EXPECT_EQ(tvsetup("1", root_ + "/\xC3\x89T\xC3\x89"), 0);
}

TEST_F(TvSetup, UninstallerIsExcusedOnlyInMode2) {
    startSleeper("App/UNINS000.EXE");
    struct Case {
        std::string mode;
        int expected;
    };
    const Case cases[] = {
        {"2", 0}, {" 2", 0}, {"+2", 0}, {"02", 0}, {"2x", 0},
        {"1", 1}, {"0", 1}, {"-2", 1}, {"x2", 1}, {"", 1}, {"99999999999999999999999", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("mode '" + c.mode + "'");
        EXPECT_EQ(tvsetup(c.mode, root_ + "/App"), c.expected);
    }
}

TEST_F(TvSetup, Mode2StillFindsOtherProcesses) {
    startSleeper("App/unins000.exe");
    startSleeper("App/bin/tool");
    EXPECT_EQ(tvsetup("2", root_ + "/App"), 1);
}

TEST_F(TvSetup, ReplacedExecutableStillCounts) {
    startSleeper("App/bin/tool");
    startSleeper("Uninst/unins000.exe");
    fs::remove(root_ + "/App/bin/tool");
    fs::remove(root_ + "/Uninst/unins000.exe");
    EXPECT_EQ(tvsetup("1", root_ + "/App"), 1);
    EXPECT_EQ(tvsetup("1", root_ + "/Uninst"), 1);
    EXPECT_EQ(tvsetup("2", root_ + "/Uninst"), 0);
}

TEST_F(TvSetup, WrongArgumentCountGivesZero) {
    startSleeper("App/bin/tool");
    EXPECT_EQ(runProgram(TVSETUP_EXE, {"tvsetup"}), 0);
    EXPECT_EQ(runProgram(TVSETUP_EXE, {"tvsetup", root_ + "/App"}), 0);
    EXPECT_EQ(runProgram(TVSETUP_EXE, {"tvsetup", "1", root_ + "/App", "extra"}), 0);
}

TEST_F(TvSetup, EmptyFolderGivesZero) {
    startSleeper("App/bin/tool");
    EXPECT_EQ(tvsetup("1", "/"), 1);
    EXPECT_EQ(tvsetup("1", ""), 0);
}

TEST_F(TvSetup, DoesNotFindItself) {
    const std::string copy = root_ + "/App/bin/tvsetup";
    fs::create_directories(root_ + "/App/bin");
    fs::copy_file(TVSETUP_EXE, copy);
    fs::permissions(copy, fs::perms::owner_all);
    EXPECT_EQ(runProgram(copy, {copy, "1", root_ + "/App"}), 0);
}

}  // namespace
