// The cluster library over Open MPI. The entry points of start-up and end are counted and may
// be made to fail, for the tests of their callers.
#include "tvcluster.h"

#include <mpi.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

#include "exception.h"
#include "fileutil.h"
#include "standinhook.h"

namespace qncluster {

namespace {

StandInHook initHook, finalizeHook, abortHook;

StandInHook* hookOf(const std::string& function) {
    if (function == "initializeCluster") return &initHook;
    if (function == "finalizeCluster") return &finalizeHook;
    if (function == "abortCluster") return &abortHook;
    return nullptr;
}

// Message tags of the library's point-to-point traffic.
enum Tag : int { dataTag = 7101, commandTag = 7102, commandTypeTag = 7103, workTag = 7104 };

constexpr int root = 0;

std::mutex stateMutex;
std::vector<MPI_Comm> stack;  // stack[0] is MPI_COMM_WORLD
MPI_File file = MPI_FILE_NULL;
std::atomic<bool> fileOpen{false};
std::atomic<bool> rootOnly{false};
std::atomic<int> lastCommandType{0};

bool running() {
    int initialized = 0, finalized = 0;
    MPI_Initialized(&initialized);
    MPI_Finalized(&finalized);
    return initialized && !finalized;
}

void check(int rc) {
    if (rc == MPI_SUCCESS) return;
    char text[MPI_MAX_ERROR_STRING];
    int length = 0;
    MPI_Error_string(rc, text, &length);
    QN_THROW("Cluster_MPI_failure", std::string(text, static_cast<std::size_t>(length)));
}

// The communicator on top of the stack.
MPI_Comm top() {
    if (!running()) QN_THROW("Cluster_not_initialized");
    std::lock_guard<std::mutex> lock(stateMutex);
    return stack.empty() ? MPI_COMM_WORLD : stack.back();
}

int rankOf(MPI_Comm c) {
    int r = 0;
    check(MPI_Comm_rank(c, &r));
    return r;
}

int sizeOf(MPI_Comm c) {
    int n = 0;
    check(MPI_Comm_size(c, &n));
    return n;
}

MPI_Comm peer(int node) {
    MPI_Comm c = top();
    if (node < 0 || node >= sizeOf(c)) QN_THROW("Cluster_bad_node", "Node", node);
    return c;
}

// The receive counts and displacements of a gather of data from every node of c, from first
// and second as the header describes; the counts are exchanged when first is empty, to all
// nodes or, for rootOnly, to the root.
struct Layout {
    std::vector<int> counts, displs;
    int total = 0;
};

Layout layout(MPI_Comm c, const ByteVec& data, const IntVec& first, const IntVec& second, bool toRootOnly) {
    const int n = sizeOf(c), me = rankOf(c);
    const int mine = static_cast<int>(data.size());
    Layout l;
    l.counts.assign(static_cast<std::size_t>(n), 0);
    if (first.empty()) {
        if (toRootOnly)
            check(MPI_Gather(&mine, 1, MPI_INT, l.counts.data(), 1, MPI_INT, root, c));
        else
            check(MPI_Allgather(&mine, 1, MPI_INT, l.counts.data(), 1, MPI_INT, c));
    } else {
        if (static_cast<int>(first.size()) != n) QN_THROW("Cluster_bad_counts", "Node", me, "one count per node");
        if (first[me] != mine) QN_THROW("Cluster_bad_counts", "Node", me, "this node's count is not its data's size");
        for (int k = 0; k < n; ++k) {
            if (first[k] < 0) QN_THROW("Cluster_bad_counts", "Node", k);
            l.counts[k] = first[k];
        }
    }
    l.displs.assign(static_cast<std::size_t>(n), 0);
    std::int64_t end = 0;
    for (int k = 0; k < n; ++k) {
        if (second.empty()) {
            l.displs[k] = static_cast<int>(end);
        } else {
            if (static_cast<int>(second.size()) != n || second[k] < 0)
                QN_THROW("Cluster_bad_counts", "Node", k, "one non-negative displacement per node");
            l.displs[k] = second[k];
        }
        end = std::max<std::int64_t>(end, static_cast<std::int64_t>(l.displs[k]) + l.counts[k]);
        if (end > INT32_MAX) QN_THROW("Cluster_bad_counts", "Node", k, "more than 2^31 bytes");
    }
    l.total = static_cast<int>(end);
    return l;
}

void gatherBytes(ByteVec& out, const ByteVec& data, const IntVec& first, const IntVec& second, bool toRootOnly) {
    MPI_Comm c = top();
    const Layout l = layout(c, data, first, second, toRootOnly);
    const bool receives = !toRootOnly || rankOf(c) == root;
    ByteVec result(receives ? static_cast<std::size_t>(l.total) : 0, 0);
    const int mine = static_cast<int>(data.size());
    if (toRootOnly)
        check(MPI_Gatherv(data.data(), mine, MPI_BYTE, result.data(), l.counts.data(), l.displs.data(), MPI_BYTE, root,
                          c));
    else
        check(MPI_Allgatherv(data.data(), mine, MPI_BYTE, result.data(), l.counts.data(), l.displs.data(), MPI_BYTE,
                             c));
    out.swap(result);
}

void sendBlock(const ByteVec& data, int node, int tag) {
    MPI_Comm c = peer(node);
    check(MPI_Send(data.data(), static_cast<int>(data.size()), MPI_BYTE, node, tag, c));
}

void recvBlock(ByteVec& out, int node, int tag) {
    MPI_Comm c = peer(node);
    MPI_Status status;
    check(MPI_Probe(node, tag, c, &status));
    int count = 0;
    check(MPI_Get_count(&status, MPI_BYTE, &count));
    ByteVec block(static_cast<std::size_t>(count));
    check(MPI_Recv(block.data(), count, MPI_BYTE, node, tag, c, MPI_STATUS_IGNORE));
    out.swap(block);
}

// Frees the pushed communicators and closes the file, before the end of MPI.
void release() {
    closeMPIIO();
    std::lock_guard<std::mutex> lock(stateMutex);
    while (stack.size() > 1) {
        MPI_Comm_free(&stack.back());
        stack.pop_back();
    }
}

}  // namespace

void initializeCluster() {
    std::string failure = initHook.enter();
    if (!failure.empty()) QN_THROW(failure);
    int initialized = 0;
    MPI_Initialized(&initialized);
    if (initialized) return;
    int provided = 0;
    check(MPI_Init_thread(nullptr, nullptr, MPI_THREAD_MULTIPLE, &provided));
    // Failures come back as return codes, never as an abort inside MPI.
    MPI_Comm_set_errhandler(MPI_COMM_WORLD, MPI_ERRORS_RETURN);
    std::lock_guard<std::mutex> lock(stateMutex);
    stack.assign(1, MPI_COMM_WORLD);
}

void finalizeCluster() {
    std::string failure = finalizeHook.enter();
    if (!failure.empty()) QN_THROW(failure);
    if (!running()) return;
    release();
    check(MPI_Finalize());
}

void abortCluster() {
    std::string failure = abortHook.enter();
    if (!failure.empty()) QN_THROW(failure);
    if (!running()) return;
    if (sizeOf(MPI_COMM_WORLD) > 1) MPI_Abort(MPI_COMM_WORLD, 1);
    release();
    check(MPI_Finalize());
}

void allGatherJByteVec(ByteVec& out, const ByteVec& data, const IntVec& first, const IntVec& second) {
    gatherBytes(out, data, first, second, false);
}

void allGatherJIntVec(IntVec& out, int value) {
    MPI_Comm c = top();
    IntVec result(static_cast<std::size_t>(sizeOf(c)));
    check(MPI_Allgather(&value, 1, MPI_INT, result.data(), 1, MPI_INT, c));
    out.swap(result);
}

void gatherErrorJByteVec(ByteVec& out, const ByteVec& data, const IntVec& first, const IntVec& second) {
    gatherBytes(out, data, first, second, true);
}

void gatherErrorJIntVec(IntVec& out, int value) {
    MPI_Comm c = top();
    IntVec result(rankOf(c) == root ? static_cast<std::size_t>(sizeOf(c)) : 0);
    check(MPI_Gather(&value, 1, MPI_INT, result.data(), 1, MPI_INT, root, c));
    out.swap(result);
}

void gatherOutErrorJByteVec(const ByteVec& data) {
    ByteVec ignored;
    gatherBytes(ignored, data, IntVec(), IntVec(), true);
}

bool getClusterRootOnlyOpJNI() { return rootOnly.load(); }

void setClusterRootOnlyOpJNI(bool flag) { rootOnly.store(flag); }

int getJNICommandType() {
    MPI_Comm c = top();
    if (rankOf(c) == root) return lastCommandType.load();
    int type = 0;
    check(MPI_Recv(&type, 1, MPI_INT, root, commandTypeTag, c, MPI_STATUS_IGNORE));
    return type;
}

void sendJNICommandType(int type) {
    MPI_Comm c = top();
    if (rankOf(c) != root) return;
    lastCommandType.store(type);
    for (int k = 1, n = sizeOf(c); k < n; ++k) check(MPI_Send(&type, 1, MPI_INT, k, commandTypeTag, c));
}

void sendJNIWorkSignal() {
    MPI_Comm c = top();
    if (rankOf(c) != root) return;
    for (int k = 1, n = sizeOf(c); k < n; ++k) check(MPI_Send(nullptr, 0, MPI_BYTE, k, workTag, c));
}

void waitForJNIWork() {
    MPI_Comm c = top();
    if (rankOf(c) == root) return;
    check(MPI_Recv(nullptr, 0, MPI_BYTE, root, workTag, c, MPI_STATUS_IGNORE));
}

int getJNINodeNr() { return rankOf(top()); }

int getJNINrNodes() { return sizeOf(top()); }

int pushJNILibComm(int value) {
    MPI_Comm c = top();
    MPI_Comm made = MPI_COMM_NULL;
    if (value < 0)
        check(MPI_Comm_dup(c, &made));
    else
        check(MPI_Comm_split(c, value, rankOf(c), &made));
    MPI_Comm_set_errhandler(made, MPI_ERRORS_RETURN);
    std::lock_guard<std::mutex> lock(stateMutex);
    stack.push_back(made);
    return static_cast<int>(stack.size()) - 1;
}

void popJNILibComm() {
    if (!running()) QN_THROW("Cluster_not_initialized");
    MPI_Comm c;
    {
        std::lock_guard<std::mutex> lock(stateMutex);
        if (stack.size() <= 1) QN_THROW("Cluster_cannot_pop_world");
        c = stack.back();
        stack.pop_back();
    }
    check(MPI_Comm_free(&c));
}

void sendJByteVec(const ByteVec& data, int node) { sendBlock(data, node, dataTag); }

void recvJByteVec(ByteVec& out, int node) { recvBlock(out, node, dataTag); }

void sendCommandJByteVec(const ByteVec& data, int node) { sendBlock(data, node, commandTag); }

void recvCommandJByteVec(ByteVec& out, int node) { recvBlock(out, node, commandTag); }

void initMPIIO(std::u16string path) {
    if (!running()) QN_THROW("Cluster_not_initialized");
    closeMPIIO();
    const qn::MultiByteString name(path);
    MPI_File opened = MPI_FILE_NULL;
    const int rc = MPI_File_open(MPI_COMM_WORLD, *name, MPI_MODE_CREATE | MPI_MODE_WRONLY, MPI_INFO_NULL, &opened);
    std::lock_guard<std::mutex> lock(stateMutex);
    file = rc == MPI_SUCCESS ? opened : MPI_FILE_NULL;
    fileOpen.store(rc == MPI_SUCCESS);
}

bool useMPIIO() { return fileOpen.load(); }

void writeMPIIO(std::int64_t offset, const void* data, std::size_t size) {
    if (!running()) QN_THROW("Cluster_not_initialized");
    if (!fileOpen.load()) QN_THROW("Cluster_MPI_failure", "no file is open");
    if (size > INT32_MAX) QN_THROW("Cluster_MPI_failure", "more than 2^31 bytes");
    check(MPI_File_write_at_all(file, offset, data, static_cast<int>(size), MPI_BYTE, MPI_STATUS_IGNORE));
}

void closeMPIIO() {
    if (!fileOpen.load()) return;
    std::lock_guard<std::mutex> lock(stateMutex);
    MPI_File_close(&file);
    fileOpen.store(false);
}

int standin::calls(const std::string& function) {
    StandInHook* h = hookOf(function);
    return h ? h->calls() : -1;
}

bool standin::setFailure(const std::string& function, const std::string& key) {
    StandInHook* h = hookOf(function);
    if (!h) return false;
    h->setFailure(key);
    return true;
}

}  // namespace qncluster
