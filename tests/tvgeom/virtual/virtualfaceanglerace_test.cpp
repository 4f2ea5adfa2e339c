// Race checks of the face normals at vertices and the face angles along virtual edges: threads
// that ask one geometry at once get the answers of one thread.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "geom3real.h"
#include "geom3virtual.h"
#include "gridbox.h"
#include "virtualfixtures.h"

namespace {

using qnvec::DVec3;

// A side of gridBox(3) composited into one face, over a part of its own.
std::shared_ptr<Geom3Virtual> compositeSide() {
    parttest::init();
    const std::shared_ptr<Geom3Real> real = virtualtest::gridBox(3);
    return virtualtest::compositeFacesOver(real, virtualtest::gridBoxSide(3, 2, true));
}

struct Answers {
    std::vector<DVec3> normals;
    std::vector<double> angles;
};

// Every vertex's normal on the composite face where it has one, and the face angles of twelve
// edges (fewer than the team's threshold) with their first two faces.
Answers ask(const Geom3Virtual& g, int face, const std::vector<int>& vertices, const std::vector<int>& edges,
            const std::vector<int>& faces1, const std::vector<int>& faces2) {
    Answers a;
    for (int v : vertices) {
        DVec3 n;
        g.getFacNormalInVtx(face, v, n);
        a.normals.push_back(n);
    }
    g.edgeMaxFaceAngle(edges, faces1, faces2, a.angles, true);
    return a;
}

bool same(const Answers& a, const Answers& b) {
    if (a.normals.size() != b.normals.size() || a.angles.size() != b.angles.size()) return false;
    for (std::size_t i = 0; i < a.normals.size(); ++i)
        if (a.normals[i].x != b.normals[i].x || a.normals[i].y != b.normals[i].y || a.normals[i].z != b.normals[i].z)
            return false;
    return std::memcmp(a.angles.data(), b.angles.data(), a.angles.size() * sizeof(double)) == 0;
}

TEST(VirtualFaceQueryRace, NormalsAndFaceAnglesOnEightThreads) {
    const auto serialGeom = compositeSide(), shared = compositeSide();
    const int face = virtualtest::gridBoxSide(3, 2, true).front();
    const auto adj = serialGeom->getDomAdj();
    std::vector<int> vertices;
    for (const auto& [v, s] : adj->getAdjForDimPair(2, 0, qngeom::MergeVoids)[static_cast<std::size_t>(face)])
        vertices.push_back(v);
    ASSERT_EQ(vertices.size(), 12u);
    // Edges of the composite face first, so that the searches through its real faces run.
    std::vector<int> edges, faces1, faces2;
    const auto& edgFac = adj->getAdjForDimPair(1, 2, qngeom::MergeVoids);
    for (const auto& [e, s] : adj->getAdjForDimPair(2, 1, qngeom::MergeVoids)[static_cast<std::size_t>(face)]) {
        if (edges.size() == 12) break;
        const auto& faces = edgFac[static_cast<std::size_t>(e)];
        edges.push_back(e);
        faces1.push_back(faces[0].first);
        faces2.push_back(faces[1].first);
    }
    ASSERT_EQ(edges.size(), 12u);
    const Answers serial = ask(*serialGeom, face, vertices, edges, faces1, faces2);

    constexpr int threads = 8;
    const std::vector<Answers> seen =
        virtualtest::answersOnThreads(threads, [&] { return ask(*shared, face, vertices, edges, faces1, faces2); });
    for (int t = 0; t < threads; ++t) EXPECT_TRUE(same(seen[static_cast<std::size_t>(t)], serial)) << t;
}

} // namespace
