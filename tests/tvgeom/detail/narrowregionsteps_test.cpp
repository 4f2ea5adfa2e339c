// Tests of the narrow-region steps: a fold within the angle tolerance ignored, a fillet beside
// planes never a crease but collapsed, the ledge strip collapsed and the thin-wall strip of a
// slot left, and both steps refused without their switch.
#include "removedetailsoperation.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "automaticvirtualprocess.h"
#include "detail/occtmodels.h"
#include "detail/removedetailsfixtures.h"
#include "detail/removedetailsstepsfixtures.h"
#include "exception.h"
#include "geom3virtual.h"
#include "prop.h"
#include "tavrelmanifolds.h"
#include "virtual/narrowregionsfixtures.h"

namespace {

using namespace stepstest;
using qngeom::RemoveDetailsCollapseFacRegions;
using qngeom::RemoveDetailsIgnoreEdgFacRegions;

struct StepRun {
    std::shared_ptr<AutomaticVirtualProcess> process;
    qnbase::Prop out;
    bool applied = false;
};

// Step T at the iteration over the model, with render data of its level and the renderer of
// later iterations as the mesh for render. A failure fails the test, the run unapplied.
template <class T> StepRun runStep(const Model& m, Options o, int iteration) {
    StepRun r;
    qngeom::initializeGeom();
    r.process = AutomaticVirtualProcess::createProcess(*m.geom, std::make_shared<detailtest::GeomRenderer>(), o.prop);
    const auto op = advanceTo<T>(*r.process, iteration);
    EXPECT_TRUE(op);
    if (!op) return r;
    try {
        auto rd = renderOf(*m.real, *m.geom, op->getRenderLevel());
        r.process->setRenderDrawGeom(rd, op->getRenderLevel());
        r.applied = op->apply(*r.process, *m.geom, r.out);
    } catch (const qnbase::Exception& e) {
        ADD_FAILURE() << e.toString();
    }
    return r;
}

std::vector<int> input(const qnbase::Prop& out) {
    const qnbase::Vec2Int e = out.getVector2Int("VirtOpSelectionEntities");
    return e.empty() ? std::vector<int>() : std::vector<int>(e[0].begin(), e[0].end());
}

Model asModel(const occtmodels::Model& m) { return Model{m.real, m.geom}; }

// The box [0, 10] x [0, 2] x [0, 2] with its edge along x at y = 0, z = 2 rounded by radius r:
// the prism over the profile (0, 0), (2, 0), (2, 2), (r, 2), the quarter circle about
// (r, 2 - r) to (0, 2 - r), back to (0, 0) in the (y, z) plane. Face 0 is the cap at x = 0,
// face 1 the cap at x = 10, face 2 + k the side over profile piece k; face 5 is the fillet, a
// cylindrical strip r pi / 2 wide between two planes, tangent to both.
Part3Table filletedBlockTable(double r) {
    using qntavrel::TavrelCircle3;
    using qntavrel::TavrelLine3;
    using qntavrel::TavrelPlane;
    const double pi = detailtest::kPi;
    const std::vector<DVec2> profile{{0, 0}, {2, 0}, {2, 2}, {r, 2}, {0, 2 - r}};
    const DVec3 axisX(1, 0, 0);
    const auto at = [&](int k, double x) {
        const DVec2& q = profile[static_cast<std::size_t>(k % 5)];
        return DVec3(x, q.x, q.y);
    };
    Part3Table t;
    t.type = 3;
    t.numDomains = 1;
    for (double x : {0.0, 10.0})
        for (int k = 0; k < 5; ++k) {
            Part3Table::Vertex v;
            v.point = at(k, x);
            t.vertices.push_back(v);
        }
    const auto line = [&](int a, int b) {
        const DVec3 pa = t.vertices[static_cast<std::size_t>(a)].point, d = t.vertices[static_cast<std::size_t>(b)].point - pa;
        Part3Table::Edge e;
        e.start = a;
        e.end = b;
        e.curve = std::make_shared<TavrelLine3>(pa, d * (1.0 / d.norm()), 0.0, d.norm());
        e.t0 = 0;
        e.t1 = d.norm();
        t.edges.push_back(e);
    };
    // Edges 0 to 4 the profile at x = 0 (3 the arc), 5 to 9 at x = 10 (8 the arc), 10 + k along x.
    for (int side = 0; side < 2; ++side)
        for (int k = 0; k < 5; ++k) {
            const int a = 5 * side + k, b = 5 * side + (k + 1) % 5;
            if (k != 3) {
                line(a, b);
                continue;
            }
            Part3Table::Edge e;
            e.start = a;
            e.end = b;
            e.curve = std::make_shared<TavrelCircle3>(DVec3(10.0 * side, r, 2 - r), DVec3(0, 1, 0), DVec3(0, 0, 1), r,
                                                      pi / 2, pi);
            e.t0 = pi / 2;
            e.t1 = pi;
            t.edges.push_back(e);
        }
    for (int k = 0; k < 5; ++k) line(k, k + 5);

    const auto face = [&](std::shared_ptr<GeomSurf> surface, std::array<double, 4> box,
                          std::vector<std::pair<int, int>> edges, std::vector<Part3Table::VertexParam> params) {
        Part3Table::Face f;
        f.surface = std::move(surface);
        f.parBox = box;
        f.edges = std::move(edges);
        f.vertexParams = std::move(params);
        f.down = 1;
        t.faces.push_back(f);
    };
    std::vector<Part3Table::VertexParam> cap0, cap1;
    for (int k = 0; k < 5; ++k) {
        const DVec2& q = profile[static_cast<std::size_t>(k)];
        cap0.push_back({k, q.y, q.x});
        cap1.push_back({k + 5, q.x, q.y});
    }
    face(std::make_shared<TavrelPlane>(DVec3(0, 0, 0), DVec3(0, 0, 1), DVec3(0, 1, 0), 0.0, 2.0, 0.0, 2.0),
         {0.0, 2.0, 0.0, 2.0}, {{4, -1}, {3, -1}, {2, -1}, {1, -1}, {0, -1}}, cap0);
    face(std::make_shared<TavrelPlane>(DVec3(10, 0, 0), DVec3(0, 1, 0), DVec3(0, 0, 1), 0.0, 2.0, 0.0, 2.0),
         {0.0, 2.0, 0.0, 2.0}, {{5, 1}, {6, 1}, {7, 1}, {8, 1}, {9, 1}}, cap1);
    for (int k = 0; k < 5; ++k) {
        const std::vector<std::pair<int, int>> loop{{k, 1}, {10 + (k + 1) % 5, 1}, {5 + k, -1}, {10 + k, -1}};
        const int a = k, b = (k + 1) % 5;
        if (k == 3) {
            face(std::make_shared<qntavrel::TavrelCylinder>(DVec3(0, r, 2 - r), DVec3(0, 1, 0), DVec3(0, 0, 1), axisX, r,
                                                           pi / 2, pi, 0.0, 10.0, true),
                 {pi / 2, pi, 0.0, 10.0}, loop, {{a, pi / 2, 0}, {b, pi, 0}, {b + 5, pi, 10}, {a + 5, pi / 2, 10}});
            continue;
        }
        const DVec3 pa = at(a, 0), d = at(b, 0) - pa;
        const double len = d.norm();
        face(std::make_shared<TavrelPlane>(pa, d * (1.0 / len), axisX, 0.0, len, 0.0, 10.0), {0.0, len, 0.0, 10.0}, loop,
             {{a, 0, 0}, {b, len, 0}, {b + 5, len, 10}, {a + 5, 0, 10}});
    }
    return t;
}

// The faces of the identity model whose boundary vertices all lie at height z.
std::set<int> facesAtHeight(const Model& m, double z) {
    const auto adj = m.geom->getDomAdj();
    const auto& facEdg = adj->getAdjForDimPair(2, 1, qngeom::MergeVoids);
    const auto& edgVtx = adj->getAdjForDimPair(1, 0, qngeom::MergeVoids);
    std::set<int> out;
    for (std::size_t f = 0; f < facEdg.size(); ++f) {
        bool all = true;
        for (const auto& [e, side] : facEdg[f])
            for (const auto& [v, end] : edgVtx[static_cast<std::size_t>(e)])
                all = all && std::abs(m.real->table().vertices[static_cast<std::size_t>(v)].point.z - z) < 1e-9;
        if (all) out.insert(static_cast<int>(f));
    }
    return out;
}

TEST(NarrowRegionStepsOptions, StepsNeedTheirSwitch) {
    const Model m = identityOver(removedetailstest::foldedSheetTable(0.01));
    const auto p = processOf(m.geom, Options(0.5, 0.02, {"sliverfaces"}));
    for (const auto& list : p->getOperations())
        for (const auto& op : list) {
            EXPECT_FALSE(dynamic_cast<RemoveDetailsIgnoreEdgFacRegions*>(op.get()));
            EXPECT_FALSE(dynamic_cast<RemoveDetailsCollapseFacRegions*>(op.get()));
        }
    (void)p->getNextOperation();
    std::unique_ptr<qngeom::RemoveDetailsOperation> steps[] = {std::make_unique<RemoveDetailsIgnoreEdgFacRegions>(),
                                                               std::make_unique<RemoveDetailsCollapseFacRegions>()};
    for (const auto& step : steps) {
        qnbase::Prop out;
        try {
            step->apply(*p, *m.geom, out);
            ADD_FAILURE() << "no failure";
        } catch (const qnbase::Exception& e) {
            EXPECT_EQ(e.getMessage(0), "Tavrel_assertion_failure");
            EXPECT_EQ(e.getFile(0), "removedetailsoperation");
        }
    }
}

// The strip folds by 0.01 rad against the wide face: the fold is a smooth crease under the
// unscaled tolerance 0.02 and is ignored (the two faces become one), not under 0.005.
TEST(NarrowRegionStepsCrease, FoldWithinTheToleranceIsIgnored) {
    for (double tol : {0.02, 0.005}) {
        SCOPED_TRACE(tol);
        const Model m = identityOver(removedetailstest::foldedSheetTable(0.01));
        StepRun r = runStep<RemoveDetailsIgnoreEdgFacRegions>(m, Options(0.5, tol, {"narrowfaceregions"}), 1);
        if (tol > 0.01) {
            ASSERT_TRUE(r.applied);
            EXPECT_EQ(r.out.getString("VirtOpName"), "IgnoreEdges");
            EXPECT_EQ(r.out.getInt("hasError"), 0);
            EXPECT_EQ(input(r.out), std::vector<int>{1});
            EXPECT_EQ(m.geom->getNumFac(), 1);
            EXPECT_EQ(m.geom->getNumEdg(), 6);
        } else {
            EXPECT_FALSE(r.applied);
            EXPECT_TRUE(RemoveDetailsIgnoreEdgFacRegions().findRegionEdges({0, 1}, *r.process, *m.geom).empty());
            EXPECT_EQ(m.geom->getNumFac(), 2);
        }
    }
}

// A plane beside a cylinder is never a smooth crease: the ignore step finds nothing on the
// fillet strip, which the collapse step then collapses.
TEST(NarrowRegionStepsCrease, FilletIsNoCreaseButCollapses) {
    const Model m = identityOver(filletedBlockTable(0.05));
    ASSERT_EQ(m.geom->getNumFac(), 7);
    StepRun ignore = runStep<RemoveDetailsIgnoreEdgFacRegions>(m, Options(0.5, 0.2, {"narrowfaceregions"}), 1);
    EXPECT_FALSE(ignore.applied);
    EXPECT_EQ(m.geom->getNumFac(), 7);
    StepRun collapse = runStep<RemoveDetailsCollapseFacRegions>(m, Options(0.5, 0.2, {"narrowfaceregions"}), 1);
    ASSERT_TRUE(collapse.applied);
    EXPECT_EQ(collapse.out.getString("VirtOpName"), "CollapseFaceRegions");
    EXPECT_EQ(collapse.out.getInt("hasError"), 0);
    EXPECT_EQ(input(collapse.out), std::vector<int>{6});
    EXPECT_TRUE(collapse.process->isAnyDetailFound());
}

// The ledge strip of the plate top collapses in one record naming the top face (not every
// selected face); its folds are no crease. The slot's strip is the top of a thin wall and is
// left: no record, an empty table.
TEST(NarrowRegionStepsCollapse, LedgeCollapsesSlotStays) {
    {
        SCOPED_TRACE("ledge plate");
        const occtmodels::Model om = occtmodels::ledgePlate();
        const Model m = asModel(om);
        const std::set<int> top = facesAtHeight(m, 1.0);
        ASSERT_EQ(top.size(), 1u);
        StepRun ignore = runStep<RemoveDetailsIgnoreEdgFacRegions>(m, Options(0.5, 0.2, {"narrowfaceregions"}), 1);
        EXPECT_FALSE(ignore.applied);
        StepRun r = runStep<RemoveDetailsCollapseFacRegions>(m, Options(0.5, 0.2, {"narrowfaceregions"}), 1);
        ASSERT_TRUE(r.applied);
        EXPECT_EQ(r.out.getString("VirtOpName"), "CollapseFaceRegions");
        EXPECT_EQ(r.out.getInt("hasError"), 0);
        EXPECT_EQ(input(r.out), std::vector<int>{*top.begin() + 1});
        const qnbase::VecStr props = r.out.getVectorString("VirtOpProperties");
        const qnbase::VecStr values = r.out.getVectorString("VirtOpValues");
        EXPECT_EQ(std::vector<std::string>(props.begin(), props.end()), std::vector<std::string>{"maxwidth"});
        EXPECT_EQ(std::vector<std::string>(values.begin(), values.end()), std::vector<std::string>{"0.15"});
        EXPECT_EQ(m.geom->getNumVtx(), 16);
        EXPECT_EQ(m.geom->getNumEdg(), 25);
        EXPECT_EQ(m.geom->getNumFac(), 11);
        EXPECT_EQ(*r.process->getRemovedDetailsInfo(), (AutomaticVirtualProcess::Table{{"Collapsed_face_regions", "1"}}));
    }
    {
        SCOPED_TRACE("slot plate");
        const occtmodels::Model om = occtmodels::slotPlate();
        const Model m = asModel(om);
        const int faces = m.geom->getNumFac();
        StepRun r = runStep<RemoveDetailsCollapseFacRegions>(m, Options(0.5, 0.2, {"narrowfaceregions"}), 1);
        EXPECT_FALSE(r.applied);
        EXPECT_FALSE(r.out.got("VirtOpName"));
        EXPECT_TRUE(r.process->getRemovedDetailsInfo()->empty());
        EXPECT_EQ(m.geom->getNumFac(), faces);
    }
}

// Faces next to mesh control are never examined: with the vertex splitting the strip's free
// side ignored but kept for meshing the fold stays; ignored plainly the fold goes as before.
TEST(NarrowRegionStepsCrease, FacesAtMeshControlAreNotExamined) {
    for (int keep : {1, 0}) {
        SCOPED_TRACE(keep);
        const Model m = identityOver(removedetailstest::foldedSheetTable(0.01, true));
        ASSERT_EQ(m.geom->getNumEdg(), 8);
        qnbase::Prop in, out;
        in.init("ignovtx", qnbase::VecInt{6});
        in.initInt("keepformesh", keep);
        m.geom->virtualize(in, out);
        ASSERT_EQ(m.geom->getNumEdg(), 7);
        StepRun r = runStep<RemoveDetailsIgnoreEdgFacRegions>(m, Options(0.5, 0.02, {"narrowfaceregions"}), 1);
        EXPECT_EQ(r.applied, keep == 0);
        if (keep == 0) {
            EXPECT_EQ(r.out.getString("VirtOpName"), "IgnoreEdges");
            EXPECT_EQ(m.geom->getNumFac(), 1);
        } else {
            EXPECT_EQ(m.geom->getNumFac(), 2);
        }
    }
}

} // namespace
