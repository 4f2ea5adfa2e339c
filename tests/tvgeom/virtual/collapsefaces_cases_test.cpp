// Edge cases of one face-collapse pass (Geom3Virtual::collapseFacImpl) and of collapseFac's
// pass loop: neighbours that degenerate, domains that go with their faces, and work lists
// renumbered from pass to pass.
#include "geom3virtual.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "assochistory.h"
#include "detail/collapsetableparts.h"
#include "detail/detailfixtures.h"
#include "domadj.h"
#include "exception.h"
#include "geomassoc.h"
#include "geomreal.h"
#include "prop.h"
#include "tvboolvector.h"
#include "virtualfixtures.h"

namespace {

struct Outcome {
    std::string key, detail, param, value;
    bool applied = false;
    bool operator==(const Outcome&) const = default;
};

void PrintTo(const Outcome& o, std::ostream* os) {
    *os << "{" << o.key << ", " << o.detail << ", " << o.param << "=" << o.value << ", applied " << o.applied << "}";
}

// One pass of plans over g with the adjacencies collapseFac hands it.
Outcome onePass(Geom3Virtual& g, const std::function<qngeom::CollapsePlanList(const Geom3Virtual&)>& plansOf,
                bool strict) {
    g.useFullMeshGeometry(false);
    const std::shared_ptr<qngeom::DomAdj> adjA = g.getDomAdj();
    g.useFullMeshGeometry(true);
    const std::shared_ptr<qngeom::DomAdj> adjB = g.getDomAdj();
    const qngeom::CollapsePlanList plans = plansOf(g);
    const std::shared_ptr<GeomReal> real = g.getGeomReal();
    GeomRealCopyWrapper wrapper(*real);
    std::set<int> vtxSet, edgSet;
    qnvec::TvBoolVector sel;
    std::shared_ptr<qngeom::GeomAssoc> stepAssoc;
    Outcome out;
    try {
        out.applied = g.collapseFacImpl(plans, strict, wrapper, *adjA, *adjB, vtxSet, edgSet, sel, stepAssoc);
    } catch (const qnbase::Exception& e) {
        out.key = e.getMessage(0);
        out.detail = e.getDetail(0);
        if (e.nParams(0) > 0) {
            out.param = e.getParamFirst(0, 0);
            out.value = e.getParamSecond(0, 0);
        }
    }
    return out;
}

qngeom::CollapsePlanList wholeFaces(const Geom3Virtual& g, const std::vector<int>& faces) {
    qngeom::CollapsePlanList plans;
    for (int f : faces) plans.push_back(collapsetest::wholeFaceToVertex(g, f));
    return plans;
}

std::vector<int> counts(const Geom3Virtual& g) {
    return {g.getNumVtx(), g.getNumEdg(), g.getNumFac(), g.getNumDom()};
}

const std::string kInvalid = "The_operation_resulted_in_an_invalid_geometry";

// Loose passes drop the plans whose collapse would break a neighbour and change nothing;
// strict ones fail with the neighbour's failure before anything changes. A domain whose every
// face shrinks goes with them, unless something lies inside it.
TEST(CollapseFacesCases, OnePassLooseAndStrict) {
    detailtest::initKernel();
    struct Case {
        const char* name;
        std::function<std::shared_ptr<Geom3Virtual>()> make;
        std::vector<int> faces;
        bool strict;
        Outcome want;
        std::vector<int> after;  // empty: as before
    };
    const auto sheet = [] { return collapsetest::oneEdgeNeighbour().geom; };
    const auto cube = [] { return virtualtest::virtualOver(virtualtest::unitBox()); };
    const auto embedded = [] { return virtualtest::virtualOver(collapsetest::cubeWithEmbeddedFace()); };
    const std::string degenerated = "The face boundary was degenerated.";
    const std::string interior = "A collapsed domain contains interior entities.";
    const std::vector<Case> cases = {
        {"neighbour left with one edge, loose", sheet, {1}, false, {}, {}},
        {"neighbour left with one edge, strict", sheet, {1}, true, {kInvalid, degenerated, "Face", "1"}, {}},
        {"domain bounded only by collapsing faces, loose", cube, {0, 1, 2, 3, 4, 5}, false, {"", "", "", "", true},
         {1, 0, 0, 0}},
        {"domain bounded only by collapsing faces, strict", cube, {0, 1, 2, 3, 4, 5}, true, {"", "", "", "", true},
         {1, 0, 0, 0}},
        {"the same with an embedded face, loose", embedded, {0, 1, 2, 3, 4, 5}, false,
         {kInvalid, interior, "Domain", "1"}, {}},
        {"the same with an embedded face, strict", embedded, {0, 1, 2, 3, 4, 5}, true,
         {kInvalid, interior, "Domain", "1"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::shared_ptr<Geom3Virtual> g = c.make();
        const std::uint64_t before = g->calculateCheckSum();
        const std::vector<int> was = counts(*g);
        const Outcome got = onePass(*g, [&](const Geom3Virtual& v) { return wholeFaces(v, c.faces); }, c.strict);
        EXPECT_EQ(got, c.want);
        if (c.after.empty()) {
            EXPECT_EQ(g->calculateCheckSum(), before);
            EXPECT_EQ(counts(*g), was);
        } else {
            EXPECT_EQ(counts(*g), c.after);
        }
    }
}

// Through virtualize: "collfac" of every face of the cube removes its domain, loose and strict;
// with a face embedded in the domain the request fails and leaves the geometry as it was.
TEST(CollapseFacesCases, CollapsedDomainThroughVirtualize) {
    detailtest::initKernel();
    for (int force : {0, 1}) {
        SCOPED_TRACE(force);
        for (bool embedded : {false, true}) {
            SCOPED_TRACE(embedded);
            const std::shared_ptr<Geom3Virtual> g =
                virtualtest::virtualOver(embedded ? collapsetest::cubeWithEmbeddedFace() : virtualtest::unitBox());
            const std::uint64_t before = g->calculateCheckSum();
            const std::vector<int> was = counts(*g);
            qnbase::Prop in, out;
            in.init("collfac", qnbase::VecInt{0, 1, 2, 3, 4, 5});
            in.initInt("forcecollapse", force);
            std::string key, detail;
            try {
                g->virtualize(in, out);
            } catch (const qnbase::Exception& e) {
                key = e.getMessage(0);
                detail = e.getDetail(0);
            }
            if (embedded) {
                EXPECT_EQ(key, kInvalid);
                EXPECT_EQ(detail, "A collapsed domain contains interior entities.");
                EXPECT_EQ(g->calculateCheckSum(), before);
                EXPECT_EQ(counts(*g), was);
            } else {
                EXPECT_EQ(key, "");
                EXPECT_EQ(counts(*g), (std::vector<int>{1, 0, 0, 0}));
                EXPECT_EQ(out.getVectorInt("collapsedfac"), (qnbase::VecInt{0, 1, 2, 3, 4, 5}));
            }
        }
    }
}

// Phase 2 collapses the short edge, then both edge plans conflict and are dropped: the pass
// still changed the topology, so it answers true with a map onto the entities it left (the
// work list and the history of collapseFac are renumbered by it), and selects no plan.
TEST(CollapseFacesCases, EdgeCollapseWithoutSurvivingPlans) {
    detailtest::initKernel();
    for (bool strict : {false, true}) {
        SCOPED_TRACE(strict);
        collapsetest::CrossedPlans c = collapsetest::crossedPlans();
        Geom3Virtual& g = *c.sheet.geom;
        ASSERT_GE(c.shortEdge, 0);
        ASSERT_EQ(counts(g), (std::vector<int>{9, 10, 2, 0}));
        g.useFullMeshGeometry(false);
        const std::shared_ptr<qngeom::DomAdj> adjA = g.getDomAdj();
        g.useFullMeshGeometry(true);
        const std::shared_ptr<qngeom::DomAdj> adjB = g.getDomAdj();
        const std::shared_ptr<GeomReal> real = g.getGeomReal();
        GeomRealCopyWrapper wrapper(*real);
        std::set<int> vtxSet{8}, edgSet{9};
        qnvec::TvBoolVector sel;
        std::shared_ptr<qngeom::GeomAssoc> stepAssoc;
        EXPECT_TRUE(g.collapseFacImpl(c.plans, strict, wrapper, *adjA, *adjB, vtxSet, edgSet, sel, stepAssoc));
        ASSERT_EQ(sel.size(), 2u);
        EXPECT_FALSE(sel(0));
        EXPECT_FALSE(sel(1));
        EXPECT_EQ(counts(g), (std::vector<int>{8, 9, 2, 0}));
        ASSERT_TRUE(stepAssoc);
        // Old entities are columns, new ones rows.
        const std::vector<int> was = {9, 10, 2}, now = {8, 9, 2};
        for (int d = 0; d < 3; ++d) {
            SCOPED_TRACE(d);
            EXPECT_EQ(stepAssoc->getAssocMapRef(d).getN(), was[static_cast<std::size_t>(d)]);
            EXPECT_EQ(stepAssoc->getAssocMapRef(d).getM(), now[static_cast<std::size_t>(d)]);
        }
        std::vector<std::pair<int, int>> pairs;
        stepAssoc->getAssocMapRef(2).getVectorPair(pairs);
        EXPECT_EQ(pairs, (std::vector<std::pair<int, int>>{{0, 0}, {1, 1}}));
        // The merged vertex is new, R2 gone; the last edge moved down by one.
        EXPECT_EQ(vtxSet, (std::set<int>{7}));
        EXPECT_EQ(edgSet, (std::set<int>{8}));
    }
}

} // namespace
