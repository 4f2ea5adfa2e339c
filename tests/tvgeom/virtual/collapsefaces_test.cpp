// Tests of Geom3Virtual::collapseFac through virtualize: small and narrow faces collapsed onto
// vertices and curves on models made with Open CASCADE, compared with Open CASCADE's own
// defeaturing, with the holder's real geometry left as it was.
#include "geom3virtual.h"

#include <gtest/gtest.h>

#include <BRepAlgoAPI_Defeaturing.hxx>
#include <BRepGProp.hxx>
#include <GProp_GProps.hxx>
#include <TopExp.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopTools_ListOfShape.hxx>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "assochistory.h"
#include "box.h"
#include "detail/occtmodels.h"
#include "exception.h"
#include "geomassoc.h"
#include "initializegeom.h"
#include "prop.h"
#include "virtualfixtures.h"
#include "virtualtopo.h"
#include "detail/detailfixtures.h"

namespace {

using qnbase::VecInt;
using Request = std::function<void(qnbase::Prop&)>;

class CollapseFacesOcct : public testing::Test {
protected:
    void SetUp() override { qngeom::initializeGeom(); }
};

qnbase::Prop run(Geom3Virtual& g, const Request& request) {
    qnbase::Prop in, out;
    request(in);
    g.virtualize(in, out);
    return out;
}

std::array<int, 3> countsOf(const Geom3& g) { return {g.getNumVtx(), g.getNumEdg(), g.getNumFac()}; }

std::array<int, 3> countsOf(const TopoDS_Shape& s) {
    TopTools_IndexedMapOfShape v, e, f;
    TopExp::MapShapes(s, TopAbs_VERTEX, v);
    TopExp::MapShapes(s, TopAbs_EDGE, e);
    TopExp::MapShapes(s, TopAbs_FACE, f);
    return {v.Extent(), e.Extent(), f.Extent()};
}

// The shape without its smallest face, by Open CASCADE's defeaturing.
TopoDS_Shape defeatureSmallestFace(const TopoDS_Shape& shape) {
    TopTools_IndexedMapOfShape faces;
    TopExp::MapShapes(shape, TopAbs_FACE, faces);
    int smallest = 1;
    double least = std::numeric_limits<double>::infinity();
    for (int i = 1; i <= faces.Extent(); ++i) {
        GProp_GProps props;
        BRepGProp::SurfaceProperties(faces(i), props);
        if (props.Mass() < least) least = props.Mass(), smallest = i;
    }
    BRepAlgoAPI_Defeaturing op;
    op.SetShape(shape);
    op.AddFaceToRemove(faces(smallest));
    op.SetRunParallel(false);
    op.Build();
    EXPECT_TRUE(op.IsDone());
    return op.Shape();
}

// The centre and the diagonal of a face's box.
qnvec::DVec3 faceCentre(const Geom3& g, int f) {
    const std::shared_ptr<qngeom::Box> b = g.getFacBox(f);
    return qnvec::DVec3(0.5 * (b->getMinCoord(0) + b->getMaxCoord(0)), 0.5 * (b->getMinCoord(1) + b->getMaxCoord(1)),
                        0.5 * (b->getMinCoord(2) + b->getMaxCoord(2)));
}

double faceDiagonal(const Geom3& g, int f) {
    const std::shared_ptr<qngeom::Box> b = g.getFacBox(f);
    double s = 0.0;
    for (int k = 0; k < 3; ++k) s += std::pow(b->getMaxCoord(k) - b->getMinCoord(k), 2);
    return std::sqrt(s);
}

// The face of the smallest box: the strip of a chamfer or fillet.
int smallestFace(const Geom3& g) {
    int best = -1;
    double least = std::numeric_limits<double>::infinity();
    for (int f = 0; f < g.getNumFac(); ++f) {
        const double a = faceDiagonal(g, f);
        if (a < least) least = a, best = f;
    }
    return best;
}

// Every vertex of virt stands where one vertex of real stands.
void expectVerticesOnRealOnes(const Geom3& virt, const Geom3& real) {
    Array<double, 2> vc, rc;
    virt.getVtxCoord(vc);
    real.getVtxCoord(rc);
    for (int i = 0; i < virt.getNumVtx(); ++i) {
        bool found = false;
        for (int j = 0; j < real.getNumVtx() && !found; ++j) {
            double d = 0.0;
            for (int k = 0; k < 3; ++k) d = std::max(d, std::fabs(vc(k, i) - rc(k, j)));
            found = d < 1e-12;
        }
        EXPECT_TRUE(found) << "vertex " << i;
    }
}

// The two long edges of the chamfer strip of occtmodels::chamferedBox(d): the edges through
// (d, 0, 0.5) and (0, d, 0.5).
std::array<int, 2> chamferSides(const Geom3& g, double d) {
    std::array<int, 2> out{-1, -1};
    for (int e = 0; e < g.getNumEdg(); ++e) {
        const qnvec::DVec3 m = virtualtest::edgeMidpoint(g, e);
        if ((m - qnvec::DVec3(d, 0, 0.5)).norm() < 1e-9) out[0] = e;
        if ((m - qnvec::DVec3(0, d, 0.5)).norm() < 1e-9) out[1] = e;
    }
    return out;
}

TEST_F(CollapseFacesOcct, ChamferCollapsesAsDefeaturingRemovesIt) {
    const double d = 0.03;
    const std::array<int, 3> expected = countsOf(defeatureSmallestFace(occtmodels::chamferedBox(d).shape));
    EXPECT_EQ(expected, (std::array<int, 3>{8, 12, 6}));

    struct Case {
        const char* name;
        std::function<Request(const Geom3&)> request;
    };
    const std::vector<Case> cases = {
        {"collfac loose",
         [](const Geom3& g) {
             return Request([f = smallestFace(g)](qnbase::Prop& p) {
                 p.init("collfac", VecInt{f});
                 p.initInt("forcecollapse", 0);
             });
         }},
        {"collfac strict",
         [](const Geom3& g) {
             return Request([f = smallestFace(g)](qnbase::Prop& p) {
                 p.init("collfac", VecInt{f});
                 p.initInt("forcecollapse", 1);
             });
         }},
        {"mergedgkeep / mergedgremove",
         [d](const Geom3& g) {
             return Request([s = chamferSides(g, d)](qnbase::Prop& p) {
                 p.init("mergedgkeep", VecInt{s[0]});
                 p.init("mergedgremove", VecInt{s[1]});
                 p.initInt("forcecollapse", 0);
             });
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const occtmodels::Model m = occtmodels::chamferedBox(d);
        const std::uint64_t realBefore = m.real->calculateCheckSum();
        const Request request = c.request(*m.geom);
        const std::string key = virtualtest::keyOf([&] { run(*m.geom, request); });
        ASSERT_EQ(key, "");
        EXPECT_EQ(countsOf(*m.geom), expected);
        expectVerticesOnRealOnes(*m.geom, *m.real);
        EXPECT_EQ(m.real->calculateCheckSum(), realBefore);
        EXPECT_NO_THROW(m.geom->checkValidity());
    }
}

// The history names, for every face left, the one face it was, and sends the collapsed face
// into one of the two faces along its long sides; the collapsed face is reported.
TEST_F(CollapseFacesOcct, HistoryAndOutputOfACollapse) {
    const occtmodels::Model m = occtmodels::chamferedBox(0.03);
    const int chamfer = smallestFace(*m.geom);
    std::vector<qnvec::DVec3> centres;
    for (int f = 0; f < m.geom->getNumFac(); ++f) centres.push_back(faceCentre(*m.geom, f));
    const qnbase::Prop out = run(*m.geom, [&](qnbase::Prop& p) {
        p.init("collfac", VecInt{chamfer});
        p.initInt("forcecollapse", 0);
    });
    EXPECT_EQ(out.getVectorInt("collapsedfac"), VecInt{chamfer});
    EXPECT_TRUE(out.got("collfactovtxtol"));

    const std::shared_ptr<AssocHistory> h = m.geom->getAssocHistory();
    ASSERT_TRUE(h);
    ASSERT_EQ(h->getNParents(), 1);
    std::vector<std::pair<int, int>> pairs;
    h->getParentMap(0)->getAssocMapRef(2).getVectorPair(pairs);
    std::vector<int> imageOf(centres.size(), -1);
    for (const auto& [old, row] : pairs) {
        ASSERT_GE(row, 0) << "face " << old << " reversed";
        EXPECT_EQ(imageOf[static_cast<std::size_t>(old)], -1);
        imageOf[static_cast<std::size_t>(old)] = row;
    }
    std::vector<int> sides;
    for (std::size_t f = 0; f < centres.size(); ++f)
        if (std::fabs(centres[f][0]) < 1e-12 || std::fabs(centres[f][1]) < 1e-12) sides.push_back(imageOf[f]);
    ASSERT_EQ(sides.size(), 2u);
    const int into = imageOf[static_cast<std::size_t>(chamfer)];
    EXPECT_TRUE(into == sides[0] || into == sides[1]) << into;
    std::vector<int> rows;
    for (std::size_t f = 0; f < centres.size(); ++f)
        if (static_cast<int>(f) != chamfer) rows.push_back(imageOf[f]);
    std::sort(rows.begin(), rows.end());
    EXPECT_EQ(rows, (std::vector<int>{0, 1, 2, 3, 4, 5}));
    for (std::size_t f = 0; f < centres.size(); ++f) {
        if (static_cast<int>(f) == chamfer) continue;
        ASSERT_GE(imageOf[f], 0) << "face " << f;
        // A neighbour of the chamfer grows by a sliver; its centre moves by less than the width.
        EXPECT_LT((faceCentre(*m.geom, imageOf[f]) - centres[f]).norm(), 0.03) << "face " << f;
    }
}

} // namespace

namespace {

// A face list checked at the start of the request may name faces that the composite-domain
// step of the same request removed: the collapse refuses them and the request changes nothing.
TEST_F(CollapseFacesOcct, FacesRemovedByAnEarlierStep) {
    const auto g = virtualtest::virtualOver(virtualtest::twoBoxes());
    const std::uint64_t before = g->calculateCheckSum();
    std::string file;
    const std::string key = virtualtest::keyOf(
        [&] {
            run(*g, [](qnbase::Prop& p) {
                p.init("ignofac", VecInt{1});
                p.init("collfac", VecInt{10});
                p.initInt("forcecollapse", 0);
            });
        },
        &file);
    EXPECT_EQ(key, "Face_index_not_valid");
    EXPECT_EQ(file, "geom3virtual");
    EXPECT_EQ(g->calculateCheckSum(), before);
    EXPECT_EQ(g->getNumFac(), 11);
}

} // namespace

namespace {

struct PassCase {
    const char* name;
    VecInt faces;
    int force;
    std::array<int, 3> counts;
    std::size_t reported;
};

// Faces of the unit box, each shrinking to a vertex: one leaves a pyramid, two adjacent ones a
// tetrahedron-like shell of two vertices, two opposite ones three vertices; the shell stays
// valid (V - E + F = 2) and every collapsed face is reported.
TEST_F(CollapseFacesOcct, UnitBoxFacesPassByPass) {
    const std::vector<PassCase> cases = {
        {"one face, loose", {0}, 0, {5, 8, 5}, 1},
        {"one face, strict", {0}, 1, {5, 8, 5}, 1},
        {"two adjacent faces", {0, 1}, 0, {2, 4, 4}, 2},
        {"the same, listed the other way", {1, 0}, 0, {2, 4, 4}, 2},
        {"two faces across an edge", {0, 2}, 0, {3, 5, 4}, 2},
    };
    for (const PassCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto real = virtualtest::unitBox();
        const auto g = virtualtest::virtualOver(real);
        const std::uint64_t realBefore = real->calculateCheckSum();
        const qnbase::Prop out = run(*g, [&](qnbase::Prop& p) {
            p.init("collfac", c.faces);
            p.initInt("forcecollapse", c.force);
        });
        EXPECT_EQ(countsOf(*g), c.counts);
        EXPECT_EQ(g->getNumVtx() - g->getNumEdg() + g->getNumFac(), 2);
        EXPECT_EQ(out.getVectorInt("collapsedfac").size(), c.reported);
        EXPECT_NO_THROW(g->checkValidity());
        EXPECT_EQ(real->calculateCheckSum(), realBefore);
        expectVerticesOnRealOnes(*g, *real);
    }
}

} // namespace

namespace {

// Two slivers where the end of one lies in the long side of the other: the first pass
// collapses the upright one and postpones the other, which the second pass collapses in the
// numbering that the first left; both are reported, in the order of their passes.
TEST_F(CollapseFacesOcct, APostponedFaceCollapsesInALaterPass) {
    for (const VecInt& faces : {VecInt{0, 1}, VecInt{1, 0}}) {
        SCOPED_TRACE(faces[0]);
        detailtest::PlanarFace s = detailtest::endInLongSide();
        Geom3Virtual& g = *s.geom;
        const std::uint64_t realBefore = s.real->calculateCheckSum();
        const qnbase::Prop out = run(g, [&](qnbase::Prop& p) {
            p.init("collfac", faces);
            p.initInt("forcecollapse", 0);
        });
        EXPECT_EQ(out.getVectorInt("collapsedfac"), (VecInt{1, 0}));
        EXPECT_EQ(g.getNumFac(), 0);
        expectVerticesOnRealOnes(g, *s.real);
        EXPECT_EQ(s.real->calculateCheckSum(), realBefore);
        ASSERT_TRUE(g.getAssocHistory());
        EXPECT_EQ(g.getAssocHistory()->getNParents(), 1);
    }
}

} // namespace

namespace {

// Every entry of a collapse's history names the one entity that now holds the old entity's
// real entities (collapsed ones included), reversed exactly when their common real entity runs
// the other way there; and every old entity that an entity of the same real entities still
// stands for has its entry (an edge merged into another has none).
TEST_F(CollapseFacesOcct, HistoryFollowsTheRealEntities) {
    const occtmodels::Model m = occtmodels::chamferedBox(0.03);
    const int chamfer = smallestFace(*m.geom);
    auto listsOf = [&](bool withCollapsed) {
        std::array<std::vector<qngeom::RealEntList>, 3> out;
        const std::shared_ptr<qngeom::VirtualTopo> topo = m.geom->virtualTopo();
        for (int d = 0; d < 3; ++d)
            for (int e = 0; e < topo->getNumEnt(d); ++e) {
                qngeom::RealEntList list;
                topo->getRealEnt(d, e, list, withCollapsed);
                out[static_cast<std::size_t>(d)].push_back(list);
            }
        return out;
    };
    const auto before = listsOf(false);
    run(*m.geom, [&](qnbase::Prop& p) {
        p.init("collfac", VecInt{chamfer});
        p.initInt("forcecollapse", 0);
    });
    const auto after = listsOf(true);
    const std::shared_ptr<AssocHistory> h = m.geom->getAssocHistory();
    ASSERT_TRUE(h);
    ASSERT_EQ(h->getNParents(), 1);
    for (int d = 0; d < 3; ++d) {
        SCOPED_TRACE(d);
        const auto& was = before[static_cast<std::size_t>(d)];
        const auto& now = after[static_cast<std::size_t>(d)];
        auto at = [](int i) { return static_cast<std::size_t>(i); };
        // The entities holding every real entity of old entity e, with the direction of its first.
        auto holders = [&](std::size_t e) {
            std::vector<std::pair<int, bool>> out;
            for (std::size_t g = 0; g < now.size(); ++g) {
                bool all = !was[e].empty(), reversed = false;
                for (std::size_t k = 0; k < was[e].size() && all; ++k) {
                    const auto it = std::find_if(now[g].begin(), now[g].end(),
                                                 [&](const auto& r) { return r.first == was[e][k].first; });
                    all = it != now[g].end();
                    if (all && k == 0) reversed = it->second != was[e][k].second;
                }
                if (all) out.emplace_back(static_cast<int>(g), reversed);
            }
            return out;
        };
        std::vector<std::pair<int, int>> pairs;
        h->getParentMap(0)->getAssocMapRef(d).getVectorPair(pairs);
        std::vector<char> listed(was.size(), 0);
        for (const auto& [old, row] : pairs) {
            ASSERT_GE(old, 0);
            ASSERT_LT(old, static_cast<int>(was.size()));
            listed[static_cast<std::size_t>(old)] = 1;
            const auto held = holders(static_cast<std::size_t>(old));
            ASSERT_EQ(held.size(), 1u) << "old " << old;
            EXPECT_EQ(held[0].first, row >= 0 ? row : -1 - row) << "old " << old;
            if (d > 0) EXPECT_EQ(held[0].second, row < 0) << "old " << old;
        }
        for (std::size_t e = 0; e < was.size(); ++e)
            if (const auto held = holders(e); held.size() == 1 && now[at(held[0].first)].size() == was[e].size())
                EXPECT_TRUE(listed[e]) << "old " << e << " has no entry";
    }
}

} // namespace

namespace {

// A stack of one, two or three slivers on a plate with two holes, collapsed together, loose
// and strict: whether the slivers form one component or several, they all go onto one line,
// leaving the plate with its four sides and two holes (five vertices: two corners below, the
// two ends of the line and the vertex of the one hole that has one).
TEST_F(CollapseFacesOcct, StackedSliversCollapseOntoOneLine) {
    for (int n : {1, 2, 3})
        for (int force : {0, 1}) {
            SCOPED_TRACE(std::to_string(n) + (force ? " strict" : " loose"));
            detailtest::SliverPlate plate = detailtest::sliverPlate(n, 1.0, 0.02, true);
            Geom3Virtual& g = *plate.sheet.geom;
            const std::uint64_t realBefore = plate.sheet.real->calculateCheckSum();
            VecInt slivers(static_cast<std::size_t>(n));
            for (int k = 0; k < n; ++k) slivers[static_cast<std::size_t>(k)] = k;
            const qnbase::Prop out = run(g, [&](qnbase::Prop& p) {
                p.init("collfac", slivers);
                p.initInt("forcecollapse", force);
            });
            EXPECT_EQ(countsOf(g), (std::array<int, 3>{5, 6, 1}));
            VecInt reported = out.getVectorInt("collapsedfac");
            EXPECT_EQ(reported.size(), static_cast<std::size_t>(n));
            EXPECT_NO_THROW(g.checkValidity());
            expectVerticesOnRealOnes(g, *plate.sheet.real);
            EXPECT_EQ(plate.sheet.real->calculateCheckSum(), realBefore);
        }
}

} // namespace

namespace {

// Two stacked slivers joined into one face whose inner edge is kept for meshing: the planner
// refuses a listed face next to mesh control in both modes, and the geometry stays as it was.
TEST_F(CollapseFacesOcct, FaceNextToMeshControlIsLeftOrRefused) {
    for (int force : {0, 1}) {
        SCOPED_TRACE(force);
        detailtest::SliverPlate plate = detailtest::sliverPlate(2, 1.0, 0.02, true);
        Geom3Virtual& g = *plate.sheet.geom;
        run(g, [&](qnbase::Prop& p) {
            p.init("ignoedg", VecInt{plate.top[0]});
            p.initInt("keepformesh", 1);
        });
        ASSERT_EQ(g.getNumFac(), 2);
        const int joined = g.getFacBox(0)->getMinCoord(1) > -1e-12 ? 0 : 1;
        const std::uint64_t before = g.calculateCheckSum();
        std::string file;
        const std::string key = virtualtest::keyOf(
            [&] {
                run(g, [&](qnbase::Prop& p) {
                    p.init("collfac", VecInt{joined});
                    p.initInt("forcecollapse", force);
                });
            },
            &file);
        EXPECT_EQ(key, "Failed_to_update_mesh_control_entities_Move_the_operation_above_the_operations_defining_"
                       "mesh_control_entities");
        EXPECT_EQ(g.calculateCheckSum(), before);
        EXPECT_EQ(g.getNumFac(), 2);
    }
}

TEST_F(CollapseFacesOcct, ACollapseThatLeavesAVertexOnNoEdgeIsRefused) {
    // Seven of the ledge plate's eleven faces collapse onto four faces round four vertices and
    // would leave the fifth on no edge and not isolated: refused, the geometry as it was.
    const occtmodels::Model m = occtmodels::ledgePlate();
    auto g = std::make_shared<Geom3Virtual>();
    g->initVirtual(m.real);
    g->computeEdgePolygons();
    const std::uint64_t before = g->calculateCheckSum();
    const std::array<int, 3> counts = countsOf(*g);
    const std::string key = virtualtest::keyOf([&] {
        run(*g, [&](qnbase::Prop& p) {
            p.init("collfac", VecInt{0, 1, 10, 3, 4, 5, 6});
            p.initInt("forcecollapse", 0);
        });
    });
    EXPECT_EQ(key, "Failed_to_collapse_face");
    EXPECT_EQ(g->calculateCheckSum(), before);
    EXPECT_EQ(countsOf(*g), counts);
}

} // namespace
