// Tests of the thread counts and of the binding of OpenMP threads to processors; the
// binding runs in a child process whose threads report their processors from /proc.
#include "threadcount.h"

#include <gtest/gtest.h>
#include <omp.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "freshprocess.h"

namespace {

namespace fs = std::filesystem;

std::set<int> parseList(const std::string& text) {
    std::set<int> cpus;
    std::stringstream in(text);
    std::string part;
    while (std::getline(in, part, ',')) {
        if (part.empty())
            continue;
        auto dash = part.find('-');
        int lo = std::stoi(part.substr(0, dash));
        int hi = dash == std::string::npos ? lo : std::stoi(part.substr(dash + 1));
        for (int c = lo; c <= hi; ++c)
            cpus.insert(c);
    }
    return cpus;
}

std::set<int> ownProcessors() {
    cpu_set_t mask;
    CPU_ZERO(&mask);
    sched_getaffinity(0, sizeof(mask), &mask);
    std::set<int> cpus;
    for (int c = 0; c < CPU_SETSIZE; ++c)
        if (CPU_ISSET(c, &mask))
            cpus.insert(c);
    return cpus;
}

// Whether a thread asked for `wanted` ended with `cpus`. The kernel keeps the requested
// processors that the process's cpuset allows, or the old mask when it allows none; a
// request within the processors this process runs on is kept whole.
void expectBinding(const std::set<int>& cpus, const std::set<int>& wanted, const std::set<int>& own) {
    bool within = true;
    for (int c : wanted)
        within = within && own.count(c) > 0;
    if (within) {
        EXPECT_EQ(cpus, wanted);
        return;
    }
    bool subset = !cpus.empty();
    for (int c : cpus)
        subset = subset && wanted.count(c) > 0;
    EXPECT_TRUE(subset || cpus == own);
}

std::set<int> range(int first, int count) {
    std::set<int> s;
    for (int k = 0; k < count; ++k)
        s.insert((first + k) % 64);
    return s;
}

struct ProbeResult {
    int count = 0;
    std::map<int, std::set<int>> threads;
    bool reportExists = false;
    std::string report;
};

// Runs the probe with exactly the given environment in its own directory.
// With blockReport, a directory stands where the report file would go.
ProbeResult runProbe(const std::vector<std::string>& env, const std::string& name, bool blockReport = false) {
    const fs::path dir = fs::path(TV_TEST_BINARY_DIR) / "ompbind" / (name + "_" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    if (blockReport)
        fs::create_directories(dir / "tavrel_mp_debug.out");
    int fds[2];
    EXPECT_EQ(pipe(fds), 0);
    std::vector<std::string> envCopy = env;
    std::vector<char*> envp;
    for (auto& e : envCopy)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string probe = OMPBIND_PROBE_PATH;
    char* argv[] = {probe.data(), nullptr};
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(fds[1], 1);
        close(fds[0]);
        close(fds[1]);
        if (chdir(dir.c_str()) != 0)
            _exit(126);
        execve(argv[0], argv, envp.data());
        _exit(127);
    }
    close(fds[1]);
    std::string out;
    char buf[4096];
    ssize_t got;
    while ((got = read(fds[0], buf, sizeof buf)) > 0)
        out.append(buf, static_cast<std::size_t>(got));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << out;

    ProbeResult r;
    std::stringstream lines(out);
    std::string word;
    while (lines >> word) {
        if (word == "count") {
            lines >> r.count;
        } else if (word == "thread") {
            int t = 0;
            std::string list;
            lines >> t >> list;
            r.threads[t] = parseList(list);
        }
    }
    const fs::path report = dir / "tavrel_mp_debug.out";
    r.reportExists = fs::is_regular_file(report);
    if (r.reportExists) {
        std::ifstream in(report, std::ios::binary);
        r.report.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    fs::remove_all(dir);
    return r;
}

std::vector<std::string> baseEnv() {
    std::vector<std::string> env{"OMP_NUM_THREADS=4"};
    for (const char* keep : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "PATH"})
        if (const char* v = std::getenv(keep))
            env.push_back(std::string(keep) + "=" + v);
    return env;
}

TEST(ThreadCount, InsideRegionAvailableIsOneAndMaxIsTeamSize) {
    const int outside = AVAILABLETHREADS();
    ASSERT_GE(outside, 1);
    EXPECT_EQ(MAXAVAILABLETHREADS(), outside);
    int inside = -1;
    int maxInside = -1;
    int team = 0;
#pragma omp parallel num_threads(3)
    {
#pragma omp master
        {
            inside = AVAILABLETHREADS();
            maxInside = MAXAVAILABLETHREADS();
            team = omp_get_num_threads();
        }
    }
    EXPECT_EQ(inside, 1);
    EXPECT_EQ(maxInside, team);
    EXPECT_EQ(AVAILABLETHREADS(), outside);
}

void firstCallInsideRegion() {
    int inside = -1;
    int team = 0;
#pragma omp parallel num_threads(3)
    {
#pragma omp master
        {
            inside = AVAILABLETHREADS();
            team = omp_get_num_threads();
        }
    }
    EXPECT_EQ(inside, 1);
    EXPECT_EQ(AVAILABLETHREADS(), team);
}

void measuredOnce() {
    omp_set_num_threads(3);
    EXPECT_EQ(AVAILABLETHREADS(), 3);
    omp_set_num_threads(5);
    EXPECT_EQ(AVAILABLETHREADS(), 3);
}

void oneAvailableThread() {
    omp_set_num_threads(1);
    EXPECT_EQ(AVAILABLETHREADS(), 1);
    EXPECT_EQ(MAXAVAILABLETHREADS(), 1);
    int inside = -1;
#pragma omp parallel num_threads(2)
    {
#pragma omp master
        inside = AVAILABLETHREADS();
    }
    EXPECT_EQ(inside, 1);
}

TEST(ThreadCount, FirstCallInsideRegionStoresThatTeamsSize) {
    IN_FRESH_PROCESS(firstCallInsideRegion());
}

TEST(ThreadCount, MeasuredOnceFromDefaultTeam) {
    IN_FRESH_PROCESS(measuredOnce());
}

TEST(ThreadCount, OneAvailableThreadGivesOneEverywhere) {
    IN_FRESH_PROCESS(oneAvailableThread());
}

struct BindCase {
    const char* name;
    std::vector<std::string> vars;
    bool bound;
    int sockets;
    int perSocket;
    int first;
    std::string report;
};

TEST(NodeLock, BindsThreadsAsTheVariablesAsk) {
    const std::set<int> allowed = ownProcessors();
    const std::vector<BindCase> cases = {
        {"unset", {"TAVREL_MP_DEBUG=1"}, false, 1, 1, 0, "Not node-locking processors.\n"},
        {"empty",
         {"TAVREL_MP_DEBUG=1", "TAVREL_MP_PROCBIND="},
         false,
         1,
         1,
         0,
         "Not node-locking processors.\n"},
        {"no report", {}, false, 1, 1, 0, ""},
        {"plain",
         {"TAVREL_MP_DEBUG=1", "TAVREL_MP_PROCBIND=yes"},
         true,
         1,
         1,
         0,
         "Node-locking processors.\n"},
        {"two sockets",
         {"TAVREL_MP_DEBUG=1", "TAVREL_MP_PROCBIND=1", "TAVREL_NUM_SOCKETS=2", "TAVREL_MAX_CORES=8"},
         true,
         2,
         4,
         0,
         "Node-locking processors.\nNode-locking for 2 sockets.\nEach socket use 4 cores.\n"},
        {"first socket",
         {"TAVREL_MP_DEBUG=1", "TAVREL_MP_PROCBIND=1", "TAVREL_NUM_SOCKETS=2", "TAVREL_MAX_CORES=8",
          "TAVREL_FIRST_SOCKET=1"},
         true,
         2,
         4,
         1,
         "Node-locking processors.\nNode-locking for 2 sockets.\nEach socket use 4 cores.\n"
         "First socket number is 1.\n"},
        {"first socket too high",
         {"TAVREL_MP_DEBUG=1", "TAVREL_MP_PROCBIND=1", "TAVREL_NUM_SOCKETS=2", "TAVREL_FIRST_SOCKET=2"},
         true,
         2,
         1,
         0,
         "Node-locking processors.\nNode-locking for 2 sockets.\nFirst socket number is 0.\n"},
        {"first socket negative",
         {"TAVREL_MP_DEBUG=1", "TAVREL_MP_PROCBIND=1", "TAVREL_FIRST_SOCKET=-1"},
         true,
         1,
         1,
         0,
         "Node-locking processors.\nFirst socket number is 0.\n"},
        {"no sockets",
         {"TAVREL_MP_DEBUG=1", "TAVREL_MP_PROCBIND=1", "TAVREL_NUM_SOCKETS=0", "TAVREL_MAX_CORES=1"},
         true,
         1,
         1,
         0,
         "Node-locking processors.\nNode-locking for 1 sockets.\nEach socket use 1 cores.\n"},
        {"negative sockets, text cores",
         {"TAVREL_MP_DEBUG=1", "TAVREL_MP_PROCBIND=1", "TAVREL_NUM_SOCKETS=-3", "TAVREL_MAX_CORES=many"},
         true,
         1,
         1,
         0,
         "Node-locking processors.\nNode-locking for 1 sockets.\nEach socket use 1 cores.\n"},
        {"runtime binds already",
         {"TAVREL_MP_DEBUG=1", "TAVREL_MP_PROCBIND=1", "OMP_PROC_BIND=true"},
         false,
         1,
         1,
         0,
         "Not node-locking processors.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> env = baseEnv();
        env.insert(env.end(), c.vars.begin(), c.vars.end());
        const ProbeResult r = runProbe(env, "bind");
        EXPECT_EQ(r.count, 4);
        ASSERT_EQ(r.threads.size(), 4u);
        EXPECT_EQ(r.reportExists, !c.report.empty());
        EXPECT_EQ(r.report, c.report);
        if (std::string(c.name) == "runtime binds already")
            continue;
        for (const auto& [t, cpus] : r.threads) {
            SCOPED_TRACE("thread " + std::to_string(t));
            if (c.bound)
                expectBinding(cpus, range((t / c.sockets) * c.perSocket + c.first, c.perSocket), allowed);
            else
                EXPECT_EQ(cpus, allowed);
        }
    }
}

TEST(NodeLock, UnwritableReportStillBinds) {
    std::vector<std::string> env = baseEnv();
    env.push_back("TAVREL_MP_PROCBIND=1");
    env.push_back("TAVREL_MP_DEBUG=1");
    const std::set<int> allowed = ownProcessors();
    const ProbeResult r = runProbe(env, "unwritable", true);
    EXPECT_FALSE(r.reportExists);
    ASSERT_EQ(r.threads.size(), 4u);
    for (const auto& [t, cpus] : r.threads)
        expectBinding(cpus, range(t, 1), allowed);
}

} // namespace
