// Race checks of the face queries of a virtual geometry on POSIX threads: projections of points
// and graphs onto composite and plain faces and shape recognition, asked of one fresh geometry
// by eight threads at once, give the answers of the same calls made one after the other.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "faceshapedata.h"
#include "geom3virtual.h"
#include "gridbox.h"
#include "virtualfixtures.h"

namespace {

using namespace virtualtest;
using qngeom::Param2d;

// Every answer of one round of queries, as raw numbers.
struct Answers {
    std::vector<double> values;
    bool operator==(const Answers& o) const {
        return values.size() == o.values.size() &&
               std::memcmp(values.data(), o.values.data(), values.size() * sizeof(double)) == 0;
    }
};

// The queries of one round on g: every point onto every face (from a start on the face where
// the face is plain), the mesh's graph onto the composite face, and every shape of every face.
Answers ask(const Geom3Virtual& g, int composite, const std::vector<DVec3>& points,
            const std::vector<qnvec::SmallSet<int, 8>>& graph) {
    Answers a;
    auto put = [&a](const Param2d& p) {
        a.values.push_back(p.u);
        a.values.push_back(p.v);
        a.values.push_back(p.face);
    };
    for (int f = 0; f < g.getNumFac(); ++f)
        for (const DVec3& p : points) {
            Param2d res;
            a.values.push_back(g.pointProjectFac(f, Param2d(std::nan(""), std::nan(""), -1), p, res));
            put(res);
        }
    std::vector<Param2d> pars;
    std::vector<DVec3> coords;
    g.graphProjectFac(composite, points, graph, pars, coords);
    for (std::size_t k = 0; k < pars.size(); ++k) {
        put(pars[k]);
        a.values.insert(a.values.end(), {coords[k].x, coords[k].y, coords[k].z});
    }
    for (int f = 0; f < g.getNumFac(); ++f)
        for (auto wanted : {qngeom::PlaneShape, qngeom::CylinderShape, qngeom::SphereShape, qngeom::NoShape}) {
            qngeom::Direction dir = qngeom::Forward;
            const auto s = g.getFaceShapeData(f, dir, wanted);
            a.values.push_back(s ? s->getShape() : -1);
            a.values.push_back(dir);
        }
    return a;
}

// The serial answers of a geometry made by make, then eight threads asking one fresh geometry
// from make at once.
void expectSerialAnswers(const std::function<std::shared_ptr<Geom3Virtual>()>& make, const std::vector<DVec3>& points,
                         const std::vector<qnvec::SmallSet<int, 8>>& graph) {
    auto composite = [](const Geom3Virtual& g) {
        for (int f = 0; f < g.getNumFac(); ++f)
            if (g.isVirtual(2, f)) return f;
        return -1;
    };
    const auto serialGeom = make();
    const Answers serial = ask(*serialGeom, composite(*serialGeom), points, graph);
    const auto g = make();
    const int c = composite(*g);
    ASSERT_GE(c, 0);
    constexpr int threads = 8;
    const std::vector<Answers> seen = answersOnThreads(threads, [&] { return ask(*g, c, points, graph); });
    for (int t = 0; t < threads; ++t) EXPECT_TRUE(seen[static_cast<std::size_t>(t)] == serial) << "thread " << t;
}

// A chain of points with each point's neighbours before and after it.
std::vector<qnvec::SmallSet<int, 8>> chainGraph(std::size_t n) {
    std::vector<qnvec::SmallSet<int, 8>> g(n);
    for (std::size_t i = 0; i + 1 < n; ++i) {
        g[i].insert(static_cast<int>(i + 1));
        g[i + 1].insert(static_cast<int>(i));
    }
    return g;
}

TEST(VirtualFaceQueryRace, GridSideCompositeAnswersAsSerially) {
    std::vector<DVec3> points;
    for (int i = 0; i < 12; ++i) points.push_back(DVec3(0.15 + 0.31 * i, 0.2 + 0.29 * i, 0.05 * std::sin(i)));
    expectSerialAnswers([] { return compositeFacesOver(gridBox(4), gridBoxSide(4, 2, false)); }, points,
                        chainGraph(points.size()));
}

TEST(VirtualFaceQueryRace, CylinderCompositeAnswersAsSerially) {
    const DVec3 centre(0, 0, 0), axis(0, 0, 1);
    std::vector<DVec3> points;
    for (int i = 0; i < 12; ++i) {
        const double a = 0.3 + 0.5 * i;
        points.push_back(DVec3(1.1 * std::cos(a), 1.1 * std::sin(a), 0.2 + 0.1 * i));
    }
    expectSerialAnswers(
        [&] {
            return compositeFacesOver(parttest::part(qntavrel::makeCylinder(centre, axis, 1.0, 2.0)), {0, 1});
        },
        points, chainGraph(points.size()));
}

} // namespace
