// Edge cases of the narrow-region step of virtual 3-D geometries through virtualize: the
// default width, a geometry that no shared pointer owns, regions that cannot collapse and
// cuts that fail.
#include "geom3virtual.h"

#include <gtest/gtest.h>

#include <BRepAlgoAPI_Fuse.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <gp_Pnt.hxx>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "detail/collapsetableparts.h"
#include "detail/detailfixtures.h"
#include "detail/occtmodels.h"
#include "exception.h"
#include "geom3real.h"
#include "geom3virtualtest.h"
#include "narrowregionsfixtures.h"
#include "prop.h"
#include "renderdrawgeom.h"
#include "tavrel3part.h"

namespace {

using narrowtest::Failure;
using narrowtest::failureOf;

// "collfacregions" of every face of g with the kernel's render of real.
qnbase::Prop request(const Geom3Virtual& g, const Geom3Real& real, double width, int force) {
    std::shared_ptr<qndatacarrier::RenderDrawGeom3D> rd;
    real.generateRenderDrawGeom(rd, true, {{}, {}, {}}, 0);
    qnbase::VecInt all;
    for (int f = 0; f < g.getNumFac(); ++f) all.push_back(f);
    qnbase::Prop in;
    in.init("collfacregions", all);
    in.initInt("forcecollapse", force);
    in.initDouble("collfacnarrowtol", width);
    in.init("render", std::shared_ptr<qndatacarrier::RenderDrawGeom>(rd));
    in.init("meshrender", std::shared_ptr<GeomMesh>(std::make_shared<detailtest::GeomRenderer>()));
    return in;
}

// The plate [0, 200] x [0, 6] x [0, 1] with the boss [2, 198] x [gap, 3] x [1, 2]: the top face
// holds a strip gap wide between the boss and the side y = 0; the geometric scale is 200.
occtmodels::Model longLedgePlate(double gap) {
    const TopoDS_Shape plate = BRepPrimAPI_MakeBox(gp_Pnt(0, 0, 0), gp_Pnt(200, 6, 1)).Shape();
    const TopoDS_Shape boss = BRepPrimAPI_MakeBox(gp_Pnt(2, gap, 1), gp_Pnt(198, 3, 2)).Shape();
    BRepAlgoAPI_Fuse op(plate, boss);
    op.Build();
    return occtmodels::modelOf(op.Shape());
}

// Width -1 stands for a thousandth of the scale, 0.2 here: it finds the strip of 0.15 and not
// the one of 0.25, and 0.2 is written back either way.
TEST(NarrowRegionsCases, DefaultWidthIsAThousandthOfTheScale) {
    struct Case {
        double gap;
        int found;
    };
    for (const Case& c : {Case{0.15, 1}, Case{0.25, 0}}) {
        SCOPED_TRACE(c.gap);
        const occtmodels::Model m = longLedgePlate(c.gap);
        const std::uint64_t before = m.geom->calculateCheckSum(), realBefore = m.real->calculateCheckSum();
        qnbase::Prop in = request(*m.geom, *m.real, -1.0, 0), out;
        ASSERT_EQ(failureOf([&] { m.geom->virtualize(in, out); }), Failure{});
        EXPECT_DOUBLE_EQ(out.getDouble("collfacnarrowtol"), 0.2);
        EXPECT_EQ(out.getInt("narrowfound"), c.found);
        EXPECT_EQ(out.getInt("narrowcoll"), c.found);
        if (c.found == 0) {
            EXPECT_EQ(m.geom->calculateCheckSum(), before);
        }
        EXPECT_EQ(m.real->calculateCheckSum(), realBefore);
    }
}

// The cut needs the geometry as a shared pointer: a geometry without an owner fails with the
// assertion key and the request leaves it as it was.
TEST(NarrowRegionsCases, GeometryWithoutOwnerFails) {
    const occtmodels::Model m = occtmodels::ledgePlate();
    Geom3Virtual plain;
    m.geom->duplicateTo(plain, true);
    const std::uint64_t before = plain.calculateCheckSum();
    for (int force : {0, 1}) {
        SCOPED_TRACE(force);
        qnbase::Prop in = request(plain, *m.real, 0.15, force), out;
        EXPECT_EQ(failureOf([&] { plain.virtualize(in, out); }),
                  (Failure{"Tavrel_assertion_failure", "geom3virtual", "", ""}));
        EXPECT_EQ(plain.calculateCheckSum(), before);
        EXPECT_EQ((std::vector<int>{plain.getNumVtx(), plain.getNumEdg(), plain.getNumFac()}),
                  (std::vector<int>{16, 24, 11}));
    }
}

// Corridors whose piece holds a loose vertex cannot collapse: without force such a region is
// dropped and the pass retried with the others; with force the face whose every region failed
// is named and the request leaves the geometry as it was.
TEST(NarrowRegionsCases, FailingRegionsAreDroppedOrNamed) {
    struct Case {
        const char* name;
        std::vector<int> withVertex;
        int force;
        Failure failure;
        int found, collapsed;
        std::vector<int> counts;  // empty: as before
        qnbase::VecInt processed;
    };
    const Failure named{"Failed_to_determine_narrow_face_region", "geom3virtual", "Face", "1"};
    const std::vector<Case> cases = {
        {"one corridor", {0}, 0, {}, 1, 1, {10, 11, 2}, {0}},
        {"one corridor, strict", {0}, 1, {}, 1, 1, {10, 11, 2}, {0}},
        {"its piece cannot collapse", {1}, 0, {}, 1, 0, {}, {}},
        {"its piece cannot collapse, strict", {1}, 1, named, 0, 0, {}, {}},
        {"two corridors", {0, 0}, 0, {}, 2, 2, {20, 22, 4}, {0, 1}},
        {"the first cannot collapse: the second alone in the retry", {1, 0}, 0, {}, 2, 1, {23, 23, 3}, {1}},
        {"the same, strict", {1, 0}, 1, named, 0, 0, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const detailtest::PlanarFace s = collapsetest::corridors(c.withVertex);
        Geom3Virtual& g = *s.geom;
        const std::uint64_t before = g.calculateCheckSum(), realBefore = s.real->calculateCheckSum();
        const std::vector<int> was = {g.getNumVtx(), g.getNumEdg(), g.getNumFac()};
        qnbase::Prop in = request(g, *s.real, 0.15, c.force), out;
        ASSERT_EQ(failureOf([&] { g.virtualize(in, out); }), c.failure);
        const std::vector<int> now = {g.getNumVtx(), g.getNumEdg(), g.getNumFac()};
        if (c.counts.empty()) {
            EXPECT_EQ(now, was);
            EXPECT_EQ(g.calculateCheckSum(), before);
        } else {
            EXPECT_EQ(now, c.counts);
            EXPECT_NO_THROW(g.checkValidity());
        }
        EXPECT_EQ(s.real->calculateCheckSum(), realBefore);
        if (!c.failure.key.empty()) continue;
        EXPECT_EQ(out.getInt("narrowfound"), c.found);
        EXPECT_EQ(out.getInt("narrowcoll"), c.collapsed);
        EXPECT_EQ(out.getVectorInt("facprocessed"), c.processed);
    }
}

// A part whose entities cannot be extracted, so that no face of it can be cut.
class UncuttablePart : public qntavrel::Tavrel3Part {
public:
    using Tavrel3Part::Tavrel3Part;
    std::shared_ptr<Geom> extractEntitiesExplicit(const std::vector<std::vector<int>>&, std::vector<std::vector<int>>&,
                                                  std::vector<std::vector<int>>&) const override {
        throw qnbase::Exception("narrowregions_cases_test", __LINE__, "Internal_geometry_error");
    }
};

// A cut that fails drops every face of the pass without force (nothing changes), and with
// force reaches the caller with the step's key on top of the cut's failure.
TEST(NarrowRegionsCases, FailedCutDropsTheFacesOrFails) {
    for (int force : {0, 1}) {
        SCOPED_TRACE(force);
        const detailtest::PlanarFace plain = collapsetest::corridors({0, 0});
        const auto real = std::make_shared<UncuttablePart>(plain.real->table());
        const auto g = std::make_shared<Geom3Virtual>();
        g->initVirtual(real);
        g->computeEdgePolygons();
        const std::uint64_t before = g->calculateCheckSum();
        qnbase::Prop in = request(*g, *real, 0.15, force), out;
        std::vector<std::string> keys;
        try {
            g->virtualize(in, out);
        } catch (const qnbase::Exception& e) {
            for (int i = 0; i < e.getDepth(); ++i) keys.push_back(e.getMessage(i));
        }
        EXPECT_EQ(g->calculateCheckSum(), before);
        if (force == 0) {
            EXPECT_TRUE(keys.empty());
            EXPECT_EQ(out.getInt("narrowfound"), 2);
            EXPECT_EQ(out.getInt("narrowcoll"), 0);
        } else {
            EXPECT_EQ(keys, (std::vector<std::string>{"Failed_to_determine_narrow_face_region", "Failed_to_partition_face",
                                                      "Internal_geometry_error"}));
        }
    }
}

} // namespace

// Region ends that meet one edge at nearly one arc length split it once: positions in one cell
// of ten resolution tolerances of the edge's length (here 0.01 of 10) as a kept one are dropped.
TEST(NarrowRegionsCases, NearlyEqualEdgePositionsSplitOnce) {
    struct Case {
        std::vector<double> positions;
        std::vector<double> kept;
    };
    const std::vector<Case> cases{
        {{1.0, 1.0 + 1e-9}, {0.1}},
        {{1.0, 1.02}, {0.1, 0.102}},
        {{0.5, 5.0, 5.004, 9.5}, {0.05, 0.5, 0.95}},
    };
    for (const Case& c : cases) {
        const std::vector<double> kept = Geom3VirtualTest::thinEdgePositions(c.positions, 10.0, 10 * 1e-4);
        ASSERT_EQ(kept.size(), c.kept.size()) << c.positions.size();
        for (std::size_t k = 0; k < kept.size(); ++k) EXPECT_NEAR(kept[k], c.kept[k], 1e-15);
    }
}
