// Tests of the cluster library on every node of the world: gathers, blocks between nodes, the
// work loop, the communicator stack and parallel file output. Run alone they see a world of
// one node; under mpirun every node runs the same tests in the same order.
#include "tvcluster.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

#include "exception.h"

// Under the leak checker: Open MPI keeps blocks until the process ends, many of them in
// components it has unloaded by then, so that no suppression can name them; leaks are not
// checked in this binary.
extern "C" __attribute__((visibility("default"))) const char* __asan_default_options() {
    return "detect_leaks=0";
}

namespace {

using qncluster::ByteVec;
using qncluster::IntVec;

class ClusterEnvironment : public testing::Environment {
public:
    void SetUp() override { qncluster::initializeCluster(); }
    void TearDown() override { qncluster::finalizeCluster(); }
};

[[maybe_unused]] testing::Environment* const environment = testing::AddGlobalTestEnvironment(new ClusterEnvironment);

int me() { return qncluster::getJNINodeNr(); }
int nodes() { return qncluster::getJNINrNodes(); }

ByteVec bytesOf(const std::string& s) { return ByteVec(s.begin(), s.end()); }
std::string textOf(const ByteVec& v) { return std::string(v.begin(), v.end()); }

// Node k contributes k + 1 bytes 'a' + k.
ByteVec contribution(int k) { return ByteVec(static_cast<std::size_t>(k + 1), static_cast<std::int8_t>('a' + k)); }

std::string allContributions() {
    std::string all;
    for (int k = 0; k < nodes(); ++k) all += std::string(static_cast<std::size_t>(k + 1), static_cast<char>('a' + k));
    return all;
}

TEST(Cluster, Gathers) {
    const int n = nodes();
    ASSERT_GE(n, 1);
    ASSERT_LT(me(), n);
    IntVec ints;
    qncluster::allGatherJIntVec(ints, 10 * me() + 1);
    ASSERT_EQ(ints.size(), static_cast<std::size_t>(n));
    for (int k = 0; k < n; ++k) EXPECT_EQ(ints[k], 10 * k + 1);

    struct Case {
        const char* name;
        IntVec first, second;
        std::string expected;
    };
    IntVec counts;
    for (int k = 0; k < n; ++k) counts.push_back(k + 1);
    // Displacements that put the blocks in reverse node order.
    IntVec reversed(static_cast<std::size_t>(n), 0);
    int at = 0;
    for (int k = n - 1; k >= 0; --k) {
        reversed[k] = at;
        at += k + 1;
    }
    std::string backwards;
    for (int k = n - 1; k >= 0; --k) backwards += std::string(static_cast<std::size_t>(k + 1), static_cast<char>('a' + k));
    const Case cases[] = {
        {"counts exchanged", {}, {}, allContributions()},
        {"counts given", counts, {}, allContributions()},
        {"displacements given", counts, reversed, backwards},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ByteVec out;
        qncluster::allGatherJByteVec(out, contribution(me()), c.first, c.second);
        EXPECT_EQ(textOf(out), c.expected);
        ByteVec rootOut = bytesOf("stale");
        qncluster::gatherErrorJByteVec(rootOut, contribution(me()), c.first, c.second);
        EXPECT_EQ(textOf(rootOut), me() == 0 ? c.expected : "");
    }
    // Nodes that do not need the errors only send them.
    ByteVec errors;
    if (me() == 0)
        qncluster::gatherErrorJByteVec(errors, contribution(0), {}, {});
    else
        qncluster::gatherOutErrorJByteVec(contribution(me()));
    EXPECT_EQ(textOf(errors), me() == 0 ? allContributions() : "");
    IntVec rootInts;
    qncluster::gatherErrorJIntVec(rootInts, me() + 5);
    EXPECT_EQ(rootInts.size(), me() == 0 ? static_cast<std::size_t>(n) : 0u);
    for (std::size_t k = 0; k < rootInts.size(); ++k) EXPECT_EQ(rootInts[k], static_cast<int>(k) + 5);
}

TEST(Cluster, BadArgumentsFailBeforeAnyMessage) {
    const int n = nodes();
    struct Case {
        const char* name;
        IntVec first, second;
    } cases[] = {
        {"too few counts", IntVec(static_cast<std::size_t>(n + 1), 1), {}},
        {"own count wrong", IntVec(static_cast<std::size_t>(n), 100), {}},
    };
    ByteVec out;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            qncluster::allGatherJByteVec(out, contribution(me()), c.first, c.second);
            ADD_FAILURE() << "no failure";
        } catch (const qnbase::Exception& e) {
            EXPECT_TRUE(e.is("Cluster_bad_counts"));
        }
    }
    for (int node : {-1, n}) {
        try {
            qncluster::sendJByteVec(bytesOf("x"), node);
            ADD_FAILURE() << "no failure";
        } catch (const qnbase::Exception& e) {
            EXPECT_TRUE(e.is("Cluster_bad_node"));
            EXPECT_EQ(e.getFiles().at(0), "tvcluster");
        }
    }
    try {
        qncluster::popJNILibComm();
        ADD_FAILURE() << "popped the world";
    } catch (const qnbase::Exception& e) {
        EXPECT_TRUE(e.is("Cluster_cannot_pop_world"));
    }
}

// Node 0 sends a data block and a command block to the last node (itself in a world of one);
// the two kinds travel apart, so they can be received in the other order.
TEST(Cluster, BlocksBetweenNodes) {
    const int last = nodes() - 1;
    if (me() == 0) {
        qncluster::sendCommandJByteVec(bytesOf("command"), last);
        qncluster::sendJByteVec(bytesOf("data from 0"), last);
        qncluster::sendJByteVec(ByteVec(), last);
    }
    if (me() == last) {
        ByteVec got;
        qncluster::recvJByteVec(got, 0);
        EXPECT_EQ(textOf(got), "data from 0");
        qncluster::recvJByteVec(got, 0);
        EXPECT_TRUE(got.empty());
        qncluster::recvCommandJByteVec(got, 0);
        EXPECT_EQ(textOf(got), "command");
    }
}

// The work loop: the others wait, the root signals and sends a command type and a command
// block to each, then a last signal with type 0 ends the loop.
TEST(Cluster, WorkLoopEndsCleanly) {
    if (me() == 0) {
        for (int type : {5, 7, 0}) {
            qncluster::sendJNIWorkSignal();
            qncluster::sendJNICommandType(type);
            EXPECT_EQ(qncluster::getJNICommandType(), type);
            if (type)
                for (int k = 1; k < nodes(); ++k) qncluster::sendCommandJByteVec(bytesOf("job " + std::to_string(type)), k);
        }
        qncluster::waitForJNIWork();  // the root does not wait
    } else {
        std::string seen;
        for (;;) {
            qncluster::waitForJNIWork();
            const int type = qncluster::getJNICommandType();
            if (!type) break;
            ByteVec job;
            qncluster::recvCommandJByteVec(job, 0);
            seen += textOf(job) + ";";
        }
        EXPECT_EQ(seen, "job 5;job 7;");
    }
    IntVec done;
    qncluster::allGatherJIntVec(done, 1);
    EXPECT_EQ(done.size(), static_cast<std::size_t>(nodes()));
}

TEST(Cluster, CommunicatorStack) {
    const int n = nodes(), rank = me();
    EXPECT_EQ(qncluster::pushJNILibComm(-1), 1);
    EXPECT_EQ(nodes(), n);
    EXPECT_EQ(me(), rank);
    // Even and odd nodes apart.
    EXPECT_EQ(qncluster::pushJNILibComm(rank % 2), 2);
    EXPECT_EQ(nodes(), rank % 2 ? n / 2 : (n + 1) / 2);
    EXPECT_EQ(me(), rank / 2);
    IntVec members;
    qncluster::allGatherJIntVec(members, rank);
    for (std::size_t k = 0; k < members.size(); ++k) EXPECT_EQ(members[k], static_cast<int>(2 * k) + rank % 2);
    qncluster::popJNILibComm();
    qncluster::popJNILibComm();
    EXPECT_EQ(nodes(), n);
    EXPECT_EQ(me(), rank);
}

TEST(Cluster, RootOnlyFlagPerProcess) {
    EXPECT_FALSE(qncluster::getClusterRootOnlyOpJNI());
    qncluster::setClusterRootOnlyOpJNI(true);
    EXPECT_TRUE(qncluster::getClusterRootOnlyOpJNI());
    qncluster::setClusterRootOnlyOpJNI(false);
}

// Every node writes its line into one file; the root reads the whole.
TEST(Cluster, ParallelFileOutput) {
    ByteVec name;
    if (me() == 0) {
        char dir[] = "/tmp/tvclusterXXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        name = bytesOf(std::string(dir) + "/out.txt");
    }
    ByteVec path;
    qncluster::allGatherJByteVec(path, name, {}, {});
    const std::string file = textOf(path);
    qncluster::initMPIIO(std::u16string(file.begin(), file.end()));
    ASSERT_TRUE(qncluster::useMPIIO());
    char line[32];
    std::snprintf(line, sizeof line, "node %02d\n", me());
    qncluster::writeMPIIO(8 * me(), line, 8);
    qncluster::closeMPIIO();
    EXPECT_FALSE(qncluster::useMPIIO());
    IntVec sync;
    qncluster::allGatherJIntVec(sync, 0);
    if (me() == 0) {
        std::ifstream in(file);
        std::stringstream content;
        content << in.rdbuf();
        std::string expected;
        for (int k = 0; k < nodes(); ++k) {
            std::snprintf(line, sizeof line, "node %02d\n", k);
            expected += line;
        }
        EXPECT_EQ(content.str(), expected);
        std::remove(file.c_str());
        rmdir(file.substr(0, file.rfind('/')).c_str());
    }
    qncluster::allGatherJIntVec(sync, 0);
    qncluster::initMPIIO(u"/nonexistent-dir/out.txt");
    EXPECT_FALSE(qncluster::useMPIIO());
    EXPECT_THROW(qncluster::writeMPIIO(0, line, 1), qnbase::Exception);
}

}  // namespace
