// Race checks of the real 3-D geometry's face evaluation, graph projection and edge-face work
// planes on POSIX threads: eight threads on one part, each result equal to one thread's.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "geom3real.h"
#include "geomutil.h"
#include "real/parttables.h"

namespace {

using namespace parttest;

// All n threads spin on go until it is set, so their calls of f overlap instead of running one
// after another as the threads start. The joins come before the return, which keeps f and go,
// captured by reference, alive while a thread uses them; i is captured by value because the loop
// changes it.
template <class F> void onThreads(int n, F f) {
    std::vector<std::thread> threads;
    std::atomic<bool> go{false};
    for (int i = 0; i < n; ++i)
        threads.emplace_back([&, i] {
            while (!go.load()) std::this_thread::yield();
            f(i);
        });
    go = true;
    for (auto& t : threads) t.join();
}

// Compares values and not bit patterns: 0.0 equals -0.0 and a NaN equals nothing, itself included.
// The extents come first, so that an index below a.size() is also valid in b.
bool sameBits(const Array<double, 2>& a, const Array<double, 2>& b) {
    if (a.extent(0) != b.extent(0) || a.extent(1) != b.extent(1)) return false;
    for (std::uint64_t i = 0; i < a.size(); ++i)
        if (a.data()[i] != b.data()[i]) return false;
    return true;
}

TEST(Geom3RealNormalRace, EightThreadsEvaluateNormalsWithPolesOnAFreshPart) {
    std::vector<int> faces;
    Array<double, 2> params(2, 64);
    for (int j = 0; j < 64; ++j) {
        faces.push_back(j / 8);
        params(0, j) = (j / 8 % 4) * M_PI / 2 + 0.1 * (j % 8 + 1);
        // Eight points on each of the eight faces, the first of a group at a pole. For j = 39 the
        // face is 4, u = 0 + 0.1 * 8 = 0.8 and v = -0.15 * 7 = -1.05, while j = 32 gives v = -pi /
        // 2.
        params(1, j) = j % 8 == 0 ? (j < 32 ? M_PI / 2 : -M_PI / 2) : (j < 32 ? 0.15 : -0.15) * (j % 8);
    }
    Array<double, 2> expected;
    part(qntavrel::makeSphere(DVec3(0, 0, 0), 2.0))->evalNormal(faces, params, expected);
    // A second part, not the one that gave the expected normals, so that the threads make the
    // first evaluations on it.
    auto p = part(qntavrel::makeSphere(DVec3(0, 0, 0), 2.0));
    std::vector<Array<double, 2>> got(8);
    onThreads(8, [&](int i) { reported([&] { p->evalNormal(faces, params, got[static_cast<std::size_t>(i)]); }); });
    for (const auto& g : got) EXPECT_TRUE(sameBits(g, expected));
}

TEST(Geom3RealGraphRace, EightThreadsLiftOneGraph) {
    // A ring of points around the cylinder, none on the face yet.
    std::vector<DVec3> pts;
    std::vector<qnvec::SmallSet<int, 8>> graph(24);
    for (int i = 0; i < 24; ++i) {
        const double a = 0.1 + i * (M_PI - 0.2) / 23;
        pts.emplace_back(1.05 * std::cos(a), 1.05 * std::sin(a), 0.5 + 0.01 * i);
        // An open chain linked both ways: points 0 and 23 have one neighbour, the others two.
        if (i > 0) {
            graph[static_cast<std::size_t>(i)].insert(i - 1);
            graph[static_cast<std::size_t>(i - 1)].insert(i);
        }
    }
    const auto table = qntavrel::makeCylinder(DVec3(0, 0, 0), DVec3(0, 0, 1), 1.0, 2.0);
    std::vector<qngeom::Param2d> expected;
    std::vector<DVec3> expectedPts;
    part(table)->graphProjectFac(0, pts, graph, expected, expectedPts);
    auto p = part(table);
    std::vector<std::vector<qngeom::Param2d>> pars(8);
    std::vector<std::vector<DVec3>> out(8);
    onThreads(8, [&](int i) {
        reported([&] { p->graphProjectFac(0, pts, graph, pars[static_cast<std::size_t>(i)], out[static_cast<std::size_t>(i)]); });
    });
    for (int i = 0; i < 8; ++i) {
        ASSERT_EQ(pars[static_cast<std::size_t>(i)].size(), expected.size());
        for (std::size_t j = 0; j < expected.size(); ++j) {
            EXPECT_EQ(pars[static_cast<std::size_t>(i)][j].u, expected[j].u);
            EXPECT_EQ(pars[static_cast<std::size_t>(i)][j].v, expected[j].v);
            EXPECT_EQ(out[static_cast<std::size_t>(i)][j].z, expectedPts[j].z);
        }
    }
}

// Threads that draw from and reset the process-wide generator meanwhile do not change the
// planes: the work plane draws from a generator of its own.
TEST(Geom3RealWorkPlaneRace, EightThreadsGetTheSamePlaneWhileOthersReseed) {
    const Array<double, 2> expected = part(cube())->edgeFaceWorkPlane(3, 1, 0.7, true);
    auto p = part(cube());
    std::vector<Array<double, 2>> got(8);
    onThreads(10, [&](int i) {
        if (i >= 8) {
            for (int k = 0; k < 2000; ++k) {
                geomSRand(static_cast<unsigned>(k));
                geomRand();
            }
            // Threads 8 and 9 only disturb the generator and must leave here, since got has slots
            // for 0 to 7.
            return;
        }
        reported([&] {
            for (int k = 0; k < 20; ++k) {
                Array<double, 2> w = p->edgeFaceWorkPlane(3, 1, 0.7, true);
                if (k == 0 || !sameBits(w, got[static_cast<std::size_t>(i)])) got[static_cast<std::size_t>(i)] = w;
            }
        });
    });
    // The two reseeding threads may end in any interleaving, so a fixed seed is set for whatever
    // runs next.
    geomSRand(1);
    for (const auto& g : got) EXPECT_TRUE(sameBits(g, expected));
}

}  // namespace
