// Tests of the allocation policy: each ITBB_LEVEL value in probe processes of its own.
#include "qnvecalloc.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

// POSIX leaves the declaration of this variable to the program.
extern char** environ;

namespace {

// The status stays -1 when the process could not be started. Otherwise it is the exit code, or 128
// plus the signal number if a signal ended the process, for example 139 for signal 11.
struct RunResult {
    int status = -1;
    std::map<std::string, std::string> values;  // the "key=value" lines of standard output
    std::string err;
};

// Reads until end of file or an error and then closes the descriptor, so the caller must not close
// it again. On a pipe the end comes only when all write ends are closed.
std::string readAll(int fd) {
    std::string text;
    char buffer[4096];
    ssize_t got;
    while ((got = read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<std::size_t>(got));
    close(fd);
    return text;
}

// Runs argv with ITBB_LEVEL set to level (removed when there is none).
RunResult runWithLevel(const std::vector<std::string>& argv, const std::optional<std::string>& level) {
    std::vector<std::string> env;
    // The inherited variable is left out before the new one is added, so the child sees at most
    // one. The prefix includes the equals sign, which keeps variables whose names merely start the
    // same way.
    for (char** e = environ; *e; ++e)
        if (std::string(*e).rfind("ITBB_LEVEL=", 0) != 0) env.emplace_back(*e);
    if (level) env.push_back("ITBB_LEVEL=" + *level);
    // These arrays hold pointers into the strings of env and argCopy, so those vectors must not
    // change until the spawn is done. Both arrays end with a null pointer, as posix_spawn
    // requires.
    std::vector<char*> envp, args;
    for (auto& s : env) envp.push_back(s.data());
    envp.push_back(nullptr);
    std::vector<std::string> argCopy = argv;
    for (auto& s : argCopy) args.push_back(s.data());
    args.push_back(nullptr);

    int out[2], err[2];
    RunResult result;
    if (pipe(out) != 0 || pipe(err) != 0) return result;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addclose(&actions, err[0]);
    pid_t pid;
    int rc = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // The parent must give up its own write ends before reading. Otherwise the pipes would never
    // reach end of file and readAll would wait forever.
    close(out[1]);
    close(err[1]);
    std::string text = readAll(out[0]);
    result.err = readAll(err[0]);
    // After a failed spawn there is no child to wait for, and pid holds nothing usable.
    if (rc != 0) return result;
    int status = 0;
    waitpid(pid, &status, 0);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        // The last line may lack a line end. It then runs to the end of the text, and start moves
        // past the size, which ends the loop.
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        std::size_t eq = line.find('=');
        // The line is split at its first equals sign, so a value may contain more of them. A key
        // that comes twice keeps its last value.
        if (eq != std::string::npos) result.values[line.substr(0, eq)] = line.substr(eq + 1);
        start = end + 1;
    }
    return result;
}

// Counts matches that do not overlap. The searched text must not be empty, because the position
// would then never advance.
int countOf(const std::string& text, const std::string& what) {
    int n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
    return n;
}

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer's runtime comes first in the process and keeps operator new for itself.
constexpr bool kOurGlobalNew = false;
#else
// Selects the expected routing of global memory in the tests below; vector storage does not depend
// on it.
constexpr bool kOurGlobalNew = true;
#endif

// A value of nullopt means the variable is absent, which is a different case from one set to the
// empty string.
struct LevelCase {
    const char* name;
    std::optional<std::string> value;
    int level;
    int messages;  // "Unsupported TBB Level" lines: one per library that reads the value
};

// Only the exact words "on" and "array" leave level 3: capitals or a trailing blank make a value
// unknown. Unknown values are reported by two libraries, hence two messages, but the value of 300
// characters gives level 3 silently, like an unset variable.
const LevelCase kCases[] = {
    {"unset", std::nullopt, 3, 0},
    {"off", std::string("off"), 3, 0},
    {"on", std::string("on"), 1, 0},
    {"array", std::string("array"), 2, 0},
    {"capitals", std::string("ON"), 3, 2},
    {"trailing blank", std::string("on "), 3, 2},
    {"other word", std::string("arrays"), 3, 2},
    {"empty", std::string(""), 3, 0},
    {"255 characters", std::string(255, 'a'), 3, 2},
    {"300 characters", std::string(300, 'o'), 3, 0},
};

TEST(QnVecAlloc, LevelAndRoutingInAProgramOfOurs) {
    for (const LevelCase& c : kCases) {
        SCOPED_TRACE(c.name);
        RunResult r = runWithLevel({TV_ALLOC_PROBE}, c.value);
        ASSERT_EQ(r.status, 0) << r.err;
        // A key that the probe did not print reads as an empty string here, so a missing line
        // fails the comparison.
        EXPECT_EQ(r.values["tvutil_level"], std::to_string(c.level));
        EXPECT_EQ(r.values["level"], std::to_string(c.level));
        EXPECT_EQ(countOf(r.err, "Unsupported TBB Level\n"), c.messages) << r.err;
        // Comparing the whole length shows that nothing else was printed: two messages of 22
        // characters make exactly 44.
        EXPECT_EQ(r.err.size(), c.messages * std::string("Unsupported TBB Level\n").size()) << r.err;

        EXPECT_EQ(r.values["global_ours"], kOurGlobalNew ? "1" : "0");
        // Level 1 sends both global memory and vector storage to the scalable allocator, level 2
        // only vector storage, and level 3 neither. The peer values must follow the same choice.
        const char* global = c.level == 1 && kOurGlobalNew ? "scalable" : "heap";
        const char* vectors = c.level <= 2 ? "scalable" : "heap";
        EXPECT_EQ(r.values["new"], global);
        EXPECT_EQ(r.values["string"], global);
        EXPECT_EQ(r.values["peer_new"], global);
        EXPECT_EQ(r.values["vector"], vectors);
        EXPECT_EQ(r.values["peer_vector"], vectors);
        EXPECT_EQ(r.values["tvutil_vector"], vectors);
        EXPECT_EQ(r.values["new0"], "ok");
        EXPECT_EQ(r.values["mixed"], "ok");
        EXPECT_EQ(r.values["done"], "0");
    }
}

// A host that loaded the C++ runtime before our libraries, each privately: the runtime's code
// frees through its own operator delete, so global memory must stay on the ordinary heap
// while vector storage still follows the level.
TEST(QnVecAlloc, ForeignHostKeepsGlobalMemoryOnTheHeap) {
    for (const LevelCase& c : kCases) {
        // Rows that expect messages are left out; the remaining ones still reach levels 1, 2 and
        // 3.
        if (c.messages != 0) continue;
        SCOPED_TRACE(c.name);
        RunResult r = runWithLevel({TV_ALLOC_LOADER, TV_ALLOC_PROBE_LIB}, c.value);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.values["level"], std::to_string(c.level));
        // This holds at level 1 too, where the program above expects scalable memory when its own
        // operator new is in force.
        EXPECT_EQ(r.values["new"], "heap");
        EXPECT_EQ(r.values["string"], "heap");
        EXPECT_EQ(r.values["vector"], c.level <= 2 ? "scalable" : "heap");
        EXPECT_EQ(r.values["new0"], "ok");
        EXPECT_EQ(r.values["mixed"], "ok");
    }
}

// The threshold passed to freeStorage must be the one used for allocStorage. A request of zero
// bytes still returns a pointer that has to be freed.
TEST(QnVecAlloc, StorageIsPairedWithItsThreshold) {
    for (int threshold : {1, 2, 3}) {
        SCOPED_TRACE(threshold);
        void* zero = qnvec::allocStorage(0, threshold);
        void* block = qnvec::allocStorage(100, threshold);
        ASSERT_NE(zero, nullptr);
        ASSERT_NE(block, nullptr);
        static_cast<char*>(block)[99] = 1;
        qnvec::freeStorage(block, threshold);
        qnvec::freeStorage(zero, threshold);
    }
    // Freeing null is allowed and does nothing visible.
    qnvec::freeStorage(nullptr, 2);
}

TEST(QnVecAlloc, AllocatorRefusesImpossibleCounts) {
    qnvec::QnVecAlloc<double> alloc;
    // This count times 8 bytes does not fit into size_t, so it must be refused before the
    // multiplication can wrap to a small size. The count of 2^60 - 1 below does fit, as 2^63 - 8
    // bytes, and fails only in the allocation itself.
    EXPECT_THROW(alloc.allocate(static_cast<std::size_t>(-1) / 4), std::bad_array_new_length);
#if !defined(__SANITIZE_ADDRESS__)
    // The sanitizer's allocator stops the process on such a request instead of failing it.
    EXPECT_THROW(alloc.allocate((static_cast<std::size_t>(1) << 60) - 1), std::bad_alloc);
#endif
    qnvec::Vector<int> v(1000, 4);
    // Growing from 1000 to 100000 elements must carry over the old values and fill only the new
    // places with 5.
    v.resize(100000, 5);
    EXPECT_EQ(v[999], 4);
    EXPECT_EQ(v[99999], 5);
}

}  // namespace
