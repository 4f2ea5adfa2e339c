// Race check of the mesh's caches: eight threads query one mesh while a ninth drops the caches
// between rounds; every answer equals the serial one.
#include "mesh.h"

#include <gtest/gtest.h>

#include <atomic>
#include <pthread.h>
#include <vector>

#include "meshfixtures.h"

namespace {

struct Answers {
    int components = 0;
    std::size_t triples = 0;
};

Answers ask(const Mesh& m) {
    Answers a;
    a.components = m.getNumConComp();
    Mesh::AdjGraphs g;
    m.adj({{3, 2, 0}, {0, 3, 0}}, g);
    for (const auto& x : g) a.triples += x->records.size();
    return a;
}

struct Shared {
    const Mesh* mesh;
    Answers serial;
    std::atomic<int> mismatches{0};
    pthread_barrier_t barrier;
    int rounds = 20;
};

void* query(void* arg) {
    auto& s = *static_cast<Shared*>(arg);
    for (int r = 0; r < s.rounds; ++r) {
        pthread_barrier_wait(&s.barrier);
        const Answers a = ask(*s.mesh);
        if (a.components != s.serial.components || a.triples != s.serial.triples) ++s.mismatches;
        pthread_barrier_wait(&s.barrier);
    }
    return nullptr;
}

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
    auto cube = meshfixtures::unitCube();
    cube->merge(*meshfixtures::unitCube());
    Shared s;
    s.mesh = cube.get();
    s.serial = ask(*cube);
    cube->touch();
    pthread_barrier_init(&s.barrier, nullptr, 9);
    std::vector<pthread_t> threads(9);
    for (int i = 0; i < 8; ++i) ASSERT_EQ(pthread_create(&threads[static_cast<std::size_t>(i)], nullptr, query, &s), 0);
    ASSERT_EQ(pthread_create(&threads[8], nullptr, toucher, &s), 0);
    for (auto& t : threads) pthread_join(t, nullptr);
    pthread_barrier_destroy(&s.barrier);
    EXPECT_EQ(s.mismatches.load(), 0);
    EXPECT_EQ(s.serial.components, 2);
}
