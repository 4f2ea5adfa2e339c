// Four threads filleting, chamfering, sweeping and fusing separate inputs at once get the serial
// results: the kernel shares nothing between parts beyond what is read-only, and Open CASCADE
// runs serially inside each call.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "assochistory.h"
#include "csgopts.h"
#include "itavrelgeomutil.h"
#include "prop.h"
#include "real/modellingfixtures.h"
#include "real/parttables.h"
#include "real/tavrel2tables.h"
#include "runinfo.h"
#include "sweepfixtures.h"

namespace {

using parttest::expectSerialResults;
using qnbase::Prop;
using qnvec::DVec3;

qnbase::Array2DDoublePtr row(const std::vector<double>& values) {
    auto a = std::make_shared<Array<double, 2>>(1, values.size());
    for (std::size_t j = 0; j < values.size(); ++j) (*a)(0, j) = values[j];
    return a;
}

// The corners of a rectangle of width 2 + k filleted (or chamfered) by 0.1 (k + 1).
std::uint64_t cutCorners(int k, bool chamfer) {
    qntavrel::Tavrel2Part p(table2test::square({0, 0}, {2.0 + k, 2}));
    Prop in, out;
    in.initString("point", "all");
    in.init(chamfer ? "dist1" : "radii", qnbase::VecDouble{0.1 * (k + 1)});
    chamfer ? p.chamfer(in, out) : p.fillet(in, out);
    return p.calculateCheckSum();
}

// A square with a hole extruded in two layers, the second scaled and twisted by k / 4 about the
// xy work plane's origin.
std::uint64_t twistedLayers(int k) {
    std::shared_ptr<Geom3> g = parttest::part(modelling::planarFaceWithHole());
    Prop o;
    o.init("distance", row({1, 2}));
    o.init("scale", row({1, 1.5}));
    o.init("twist", qnbase::VecDouble{0, 0.25 * k});
    auto plane = std::make_shared<Array<double, 2>>(3, 3);
    plane->fill(0);  // the points by column: the origin, (1, 0, 0) and (0, 1, 0)
    (*plane)(0, 1) = 1;
    (*plane)(1, 2) = 1;
    o.init("wrkpln", plane);
    for (const char* name : {"distance", "scale", "twist", "wrkpln"}) o.check(name, false);
    tavrelGeomUtil().extrude(g, o, true);
    return g->calculateCheckSum();
}

// A square and a copy shifted by 0.25 (k + 1) along the diagonal, fused through the 2-D csg.
std::uint64_t fuseSquares(int k) {
    const double d = 0.25 * (k + 1);
    std::vector<std::shared_ptr<Geom>> inputs{table2test::part(table2test::square({0, 0}, {2, 2})),
                                              table2test::part(table2test::square({d, d}, {2 + d, 2 + d}))};
    Prop in, out;
    in.init("csgopts", std::shared_ptr<qngeom::CsgOpts>(std::make_shared<qngeom::BooleanOpts>()));
    in.check("csgopts", false);
    for (const char* name : {"gtol", "solidify"}) in.check(name, true);
    qnutil::RunInfo info;
    std::shared_ptr<Geom> result;
    tavrelGeomUtil().csg(result, inputs, 2, false, in, out, info);
    return result->calculateCheckSum();
}

// The rectangle of the xz-plane screwed about the z axis through (1 + k / 4) turns, rising by 2.
std::uint64_t helixSwept(int k) {
    auto p = parttest::part(modelling::rectangleInXzPlane());
    Prop o;
    auto axis = std::make_shared<Array<double, 2>>(3, 2);
    axis->fill(0);
    (*axis)(2, 1) = 1;
    o.init("revaxis", axis);
    o.init("angles", qnbase::VecDouble{2 * M_PI * (1 + 0.25 * k)});
    o.init("distance", row({2}));
    for (const char* name : {"revaxis", "angles", "distance"}) o.check(name, false);
    p->helixSweep(o);
    return p->calculateCheckSum();
}

// A disc of radius 0.1 (k + 1) about the origin in the xz-plane swept along the quarter circle of
// radius 2 about (2, 0, 0) from the origin to (2, 2, 0).
std::uint64_t curveSwept(int k) {
    qntavrel::Part3Table spine;
    spine.type = 1;
    spine.vertices = {modelling::detail::vertexAt(DVec3(0, 0, 0)), modelling::detail::vertexAt(DVec3(2, 2, 0))};
    qntavrel::Part3Table::Edge arc;
    arc.start = 0;
    arc.end = 1;
    arc.curve = std::make_shared<qntavrel::TavrelCircle3>(DVec3(2, 0, 0), DVec3(-1, 0, 0), DVec3(0, 1, 0), 2.0);
    arc.t0 = 0;
    arc.t1 = M_PI / 2;
    arc.isolated = true;
    spine.edges.push_back(arc);
    const auto none = parttest::part(qntavrel::Part3Table());
    Prop prop;
    const auto out = qntavrel::Tavrel3Part::curveSweep(
        parttest::part(modelling::planarDisc(DVec3(0, 0, 0), DVec3(1, 0, 0), DVec3(0, 0, 1), 0.1 * (k + 1))),
        parttest::part(spine), none, none, prop);
    return out->calculateCheckSum();
}

TEST(TavrelSweepThreads, FilletsChamfersTwistedLayersAndFusesGiveTheSerialResults) {
    table2test::init();
    expectSerialResults([](int k) {
        switch (k) {
        case 0:
        case 2:
            return cutCorners(k, k == 2);
        case 1:
            return twistedLayers(k);
        default:
            return fuseSquares(k);
        }
    });
}

TEST(TavrelSweepThreads, HelixAndCurveSweepsGiveTheSerialResults) {
    parttest::init();
    expectSerialResults([](int k) { return k % 2 == 0 ? helixSwept(k) : curveSwept(k); });
}

}  // namespace
