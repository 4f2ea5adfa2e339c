// Race check of the mesh's caches: eight threads query one mesh while a ninth drops the caches
// between rounds; every answer equals the serial one.
#include "mesh.h"

#include <gtest/gtest.h>

#include <atomic>
#include <pthread.h>
#include <vector>

#include "domadj.h"
#include "edgepolygon.h"
#include "meshfixtures.h"

namespace {

// The square [0, 1]^2 of n x n cells of two triangles each (domain 1), boundary edges 0 to 3
// counter-clockwise with domain 1 up and the outside down, and its corner vertices.
std::shared_ptr<Mesh> grid(int n) {
    std::vector<std::vector<double>> pts;
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i) pts.push_back({double(i) / n, double(j) / n});
    // Numbers the points in the order they were pushed, with i running fastest. For n = 2, v(1, 2)
    // is 1 + 3 * 2 = 7. Changing the loops above means changing this formula too.
    auto v = [n](int i, int j) { return i + (n + 1) * j; };
    meshfixtures::ElementList tris{"tri", {}, {}, {}}, edges{"edg", {}, {}, {}};
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            // Both triangles of a cell use the diagonal from its lower left to its upper right
            // corner and list their nodes counter-clockwise.
            tris.nodes.push_back({v(i, j), v(i + 1, j), v(i + 1, j + 1)});
            tris.nodes.push_back({v(i, j), v(i + 1, j + 1), v(i, j + 1)});
            tris.entities.insert(tris.entities.end(), {1, 1});
        }
    for (int k = 0; k < n; ++k) {
        // The sides come in the order bottom, right, top, left, which must match the entity
        // numbers 0 to 3 added below. Top and left count downwards, so that all segments run the
        // same way round the square.
        edges.nodes.push_back({v(k, 0), v(k + 1, 0)});
        edges.nodes.push_back({v(n, k), v(n, k + 1)});
        edges.nodes.push_back({v(n - k, n), v(n - k - 1, n)});
        edges.nodes.push_back({v(0, n - k), v(0, n - k - 1)});
        edges.entities.insert(edges.entities.end(), {0, 1, 2, 3});
    }
    meshfixtures::ElementList corners{"vtx", {{v(0, 0)}, {v(n, 0)}, {v(n, n)}, {v(0, n)}}, {0, 1, 2, 3}, {}};
    return meshfixtures::build(2, pts, {corners, edges, tris}, {1, 1, 1, 1}, {0, 0, 0, 0});
}

// One pass of queries reduced to a few numbers. The comparison is exact even for arcLength, since
// ask adds the edges in the same order each time and equal inputs then give an equal sum.
struct Answers {
    int components = 0;
    std::size_t triples = 0;
    int adjChecksum = 0;
    int adjComponents = 0;
    double arcLength = 0.0;

    bool operator==(const Answers&) const = default;
};

Answers ask(const Mesh& m) {
    Answers a;
    a.components = m.getNumConComp();
    Mesh::AdjGraphs g;
    m.adj({{2, 1, 0}, {0, 2, 0}}, g);
    for (const auto& x : g) a.triples += x->records.size();
    const auto domAdj = m.getDomAdj();
    a.adjChecksum = domAdj->calcAdjChecksum();
    a.adjComponents = domAdj->getNumConComp();
    for (int e = 0; e < m.getNumEnt(1); ++e) a.arcLength += m.getEdgePolygon(e, false)->getTotArcLen();
    return a;
}

// Mesh, serial and rounds are set before the threads start and are only read by them. The mismatch
// count is atomic because eight threads may raise it at once.
struct Shared {
    const Mesh* mesh;
    Answers serial;
    std::atomic<int> mismatches{0};
    pthread_barrier_t barrier;
    int rounds = 20;
};

// Each round has two waits on the barrier: the first lets all the queries start together, the
// second holds every thread until the last query is done.
void* query(void* arg) {
    auto& s = *static_cast<Shared*>(arg);
    for (int r = 0; r < s.rounds; ++r) {
        pthread_barrier_wait(&s.barrier);
        if (!(ask(*s.mesh) == s.serial)) ++s.mismatches;
        pthread_barrier_wait(&s.barrier);
    }
    return nullptr;
}

// Takes part in both waits of each round and touches the mesh only after the second one. No query
// can be running then, because the next round cannot open until this thread reaches the barrier
// again. It acts after rounds 1, 3, 5 and so on, so even rounds start with dropped caches and odd
// rounds with filled ones.
void* toucher(void* arg) {
    auto& s = *static_cast<Shared*>(arg);
    for (int r = 0; r < s.rounds; ++r) {
        pthread_barrier_wait(&s.barrier);
        pthread_barrier_wait(&s.barrier);
        if (r % 2) s.mesh->touch();  // between rounds
    }
    return nullptr;
}

}  // namespace

TEST(MeshCacheRace, QueriesFromEightThreadsWhileTheCachesAreDropped) {
    auto mesh = grid(24);
    Shared s;
    s.mesh = mesh.get();
    s.serial = ask(*mesh);
    // Drops what the serial pass has cached, so that in round 0 the threads have to fill the
    // caches at the same time.
    mesh->touch();
    // The count is eight query threads plus the toucher and must change with them: with fewer
    // threads than this, every wait would block forever.
    pthread_barrier_init(&s.barrier, nullptr, 9);
    std::vector<pthread_t> threads(9);
    for (int i = 0; i < 8; ++i) ASSERT_EQ(pthread_create(&threads[static_cast<std::size_t>(i)], nullptr, query, &s), 0);
    ASSERT_EQ(pthread_create(&threads[8], nullptr, toucher, &s), 0);
    // All threads must have ended before the barrier is destroyed and s goes out of scope, as both
    // are used through a plain pointer.
    for (auto& t : threads) pthread_join(t, nullptr);
    pthread_barrier_destroy(&s.barrier);
    EXPECT_EQ(s.mismatches.load(), 0);
    EXPECT_EQ(s.serial.components, 1);
    EXPECT_EQ(s.serial.adjComponents, 1);
    // Four sides of length 1 add up to 4. The tolerance allows for rounding, as coordinates such
    // as 1/24 are not exact in binary.
    EXPECT_NEAR(s.serial.arcLength, 4.0, 1e-12);
}
