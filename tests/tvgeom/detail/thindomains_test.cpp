// Tests of the thin-domain steps: which domains are thin (plates against the size, curved and
// bent shells, a sphere), the side chosen beside the exterior, and a plate on a block removed
// by one face collapse and one face ignore.
#include "removedetailsoperation.h"

#include <gtest/gtest.h>

#include <BRepAlgoAPI_BuilderAlgo.hxx>
#include <BRepAlgoAPI_Cut.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <BRepPrimAPI_MakeSphere.hxx>
#include <TopTools_ListOfShape.hxx>
#include <gp_Pnt.hxx>

#include <algorithm>
#include <array>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "automaticvirtualprocess.h"
#include "box.h"
#include "detail/occtmodels.h"
#include "detail/removedetailsstepsfixtures.h"
#include "geom3virtual.h"
#include "prop.h"

namespace {

using namespace stepstest;
using qngeom::RemoveDetailsCollapseFacThinDom;
using qngeom::RemoveDetailsIgnoreFacThinDom;
using Groups = RemoveDetailsCollapseFacThinDom::FaceGroups;
using Sides = RemoveDetailsCollapseFacThinDom::LargeSides;

// The block [0, 10]^2 x [0, 5] and the plate [0, 10]^2 x [5, 5 + t] joined by the general fuse
// into two domains sharing the face at z = 5; with covered, a second block [0, 10]^2 x
// [5 + t, 10] on the plate (three domains).
occtmodels::Model platedBlock(double t = 0.1, bool covered = false) {
    TopTools_ListOfShape args;
    args.Append(BRepPrimAPI_MakeBox(gp_Pnt(0, 0, 0), gp_Pnt(10, 10, 5)).Shape());
    args.Append(BRepPrimAPI_MakeBox(gp_Pnt(0, 0, 5), gp_Pnt(10, 10, 5 + t)).Shape());
    if (covered) args.Append(BRepPrimAPI_MakeBox(gp_Pnt(0, 0, 5 + t), gp_Pnt(10, 10, 10)).Shape());
    BRepAlgoAPI_BuilderAlgo op;
    op.SetArguments(args);
    op.SetRunParallel(false);
    op.Build();
    return occtmodels::modelOf(op.Shape());
}

// The block [0, 10]^2 x [0, 5] with a spherical cap 0.1 high on its top (sphere of radius 10
// about (5, 5, -4.9) above z = 5), joined by the general fuse: the cap is a domain of two
// faces, its flat disc shared with the block.
occtmodels::Model cappedBlock() {
    const TopoDS_Shape sphere = BRepPrimAPI_MakeSphere(gp_Pnt(5, 5, -4.9), 10.0).Shape();
    const TopoDS_Shape below = BRepPrimAPI_MakeBox(gp_Pnt(-10, -10, -20), gp_Pnt(20, 20, 5)).Shape();
    BRepAlgoAPI_Cut cut(sphere, below);
    cut.Build();
    TopTools_ListOfShape args;
    args.Append(BRepPrimAPI_MakeBox(gp_Pnt(0, 0, 0), gp_Pnt(10, 10, 5)).Shape());
    args.Append(cut.Shape());
    BRepAlgoAPI_BuilderAlgo op;
    op.SetArguments(args);
    op.SetRunParallel(false);
    op.Build();
    return occtmodels::modelOf(op.Shape());
}

// A process at the iteration with render data of level 13 of the current geometry.
std::shared_ptr<AutomaticVirtualProcess> processAt(const Model& m, Options o, int iteration) {
    const auto p = processOf(m.geom, std::move(o));
    EXPECT_TRUE(advanceTo<RemoveDetailsCollapseFacThinDom>(*p, iteration));
    auto rd = renderOf(*m.real, *m.geom, 13);
    p->setRenderDrawGeom(rd, 13);
    return p;
}

Model asModel(const occtmodels::Model& m) { return Model{m.real, m.geom}; }

bool detect(const Model& m, int domain, double size, Groups& groups, Sides& sides) {
    const auto p = processAt(m, Options(size, 0.2, {"thindomains"}), 2);
    return RemoveDetailsCollapseFacThinDom::detectThinDomain(*m.geom, domain, *p->getRendering(), size, groups, sides);
}

// The thickness is the volume over the mean area of the two large sides: a plate 0.125 thick
// is thin below that size and not at it; a sphere (one smooth group) never is; a disc's side is
// one curved group of two faces; a bent plate's large sides are two faces each at 90 degrees, joined when
// regrouped.
TEST(ThinDomainsDetect, PlatesShellsAndSpheres) {
    struct Case {
        const char* name;
        Part3Table table;
        double size;
        bool thin;
        std::size_t sideGroups;
        std::size_t largeFaces;
    };
    const double t = 0.125;
    const std::vector<DVec2> bent{{0, 0}, {5, 0}, {5, 0.1}, {0.1, 0.1}, {0.1, 5}, {0, 5}};
    Case cases[] = {
        {"plate just below", qntavrel::makeBlock(DVec3(0, 0, 0), DVec3(8, 8, t)), t * 1.0001, true, 4, 1},
        {"plate at the size", qntavrel::makeBlock(DVec3(0, 0, 0), DVec3(8, 8, t)), t, false, 0, 0},
        {"sphere", qntavrel::makeSphere(DVec3(0, 0, 0), 1.0), 0.5, false, 0, 0},
        {"thin disc", qntavrel::makeCylinder(DVec3(0, 0, 0), DVec3(0, 0, 1), 5.0, 0.1), 0.15, true, 1, 1},
        {"bent plate", detailtest::prismAlongX(bent, 10.0), 0.15, true, 4, 2},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Model m = identityOver(c.table);
        Groups groups;
        Sides sides;
        ASSERT_EQ(detect(m, 0, c.size, groups, sides), c.thin);
        if (!c.thin) continue;
        EXPECT_EQ(groups.size(), c.sideGroups);
        EXPECT_EQ(sides[0].size(), c.largeFaces);
        EXPECT_EQ(sides[1].size(), c.largeFaces);
        std::set<int> all;
        for (const auto& g : groups) all.insert(g.begin(), g.end());
        for (const auto& s : sides) all.insert(s.begin(), s.end());
        EXPECT_EQ(static_cast<int>(all.size()), m.geom->getNumFac());
    }
}

// A thin plate alone has both large sides on the exterior: its sides are marked for the
// sliver step and the detail is found, but nothing is collapsed or chosen for ignoring.
TEST(ThinDomainsCollapse, BothSidesOnTheExteriorDoNothing) {
    const Model m = identityOver(qntavrel::makeBlock(DVec3(0, 0, 0), DVec3(8, 8, 0.1)));
    const auto p = processAt(m, Options(0.5, 0.2, {"thindomains"}), 1);
    qnbase::Prop out;
    EXPECT_FALSE(RemoveDetailsCollapseFacThinDom().apply(*p, *m.geom, out));
    EXPECT_TRUE(p->isAnyDetailFound());
    EXPECT_EQ(p->getSliverFacThinDom().size(), 4u);
    EXPECT_TRUE(p->getIgnoFacThinDom().empty());
    EXPECT_FALSE(RemoveDetailsIgnoreFacThinDom().apply(*p, *m.geom, out));
    EXPECT_FALSE(out.got("VirtOpName"));
}

// The index of the domain of the model that is thin at size, -1 for none.
int thinDomain(const Model& m, double size) {
    for (int d = 0; d < m.geom->getNumDom(); ++d) {
        Groups g;
        Sides s;
        if (detect(m, d, size, g, s)) return d;
    }
    return -1;
}

// The plate on the block at 0.15: its four sides collapse in one record, its top lies on the
// exterior, so the shared face is the side ignored next; the result is one box.
TEST(ThinDomainsCollapse, PlateOnBlockBecomesOneBox) {
    const occtmodels::Model om = platedBlock();
    const Model m = asModel(om);
    ASSERT_EQ(m.geom->getNumDom(), 2);
    ASSERT_EQ(m.geom->getNumFac(), 11);
    const int plate = thinDomain(m, 0.15);
    ASSERT_GE(plate, 0);

    const auto p = processAt(m, Options(0.5, 0.2, {"thindomains"}), 1);
    qnbase::Prop out;
    ASSERT_TRUE(RemoveDetailsCollapseFacThinDom().apply(*p, *m.geom, out));
    EXPECT_EQ(out.getString("VirtOpName"), "CollapseFaces");
    EXPECT_EQ(out.getInt("hasError"), 0);
    EXPECT_EQ(out.getVector2Int("VirtOpSelectionEntities").at(0).size(), 4u);
    EXPECT_TRUE(p->isAnyDetailFound());
    ASSERT_EQ(p->getIgnoFacThinDom().size(), 1u);
    // The face chosen is the one between the two domains.
    const int shared = *p->getIgnoFacThinDom().begin();
    const auto& facDom = m.geom->getDomAdj()->getAdjForDimPair(2, 3, qngeom::MergeVoids);
    for (const auto& [d, side] : facDom.at(static_cast<std::size_t>(shared))) EXPECT_NE(d, 0);

    const auto next = p->getNextOperation();
    ASSERT_TRUE(dynamic_cast<RemoveDetailsIgnoreFacThinDom*>(next.get()));
    qnbase::Prop ignored;
    ASSERT_TRUE(next->apply(*p, *m.geom, ignored));
    EXPECT_EQ(ignored.getString("VirtOpName"), "IgnoreFaces");
    EXPECT_EQ(ignored.getVector2Int("VirtOpSelectionEntities").at(0).size(), 1u);
    EXPECT_TRUE(p->getIgnoFacThinDom().empty());
    EXPECT_EQ(m.geom->getNumDom(), 1);
    EXPECT_EQ(m.geom->getNumFac(), 6);
    EXPECT_EQ(m.geom->getNumEdg(), 12);
    EXPECT_EQ(m.geom->getNumVtx(), 8);
    const auto rows = p->getRemovedDetailsInfo();
    EXPECT_EQ(*rows, (AutomaticVirtualProcess::Table{{"Collapsed_faces", "4"}, {"Collapsed_domains", "1"}}));
}

// An unselected thin domain is neither collapsed nor chosen, but its sides are still kept
// from the sliver step.
TEST(ThinDomainsCollapse, UnselectedThinDomainStillProtectsItsSides) {
    const occtmodels::Model om = platedBlock();
    const Model m = asModel(om);
    const int plate = thinDomain(m, 0.15);
    ASSERT_GE(plate, 0);
    const auto p = processAt(m, Options(0.5, 0.2, {"thindomains"}).select(3, {2 - plate}), 1);
    qnbase::Prop out;
    EXPECT_FALSE(RemoveDetailsCollapseFacThinDom().apply(*p, *m.geom, out));
    EXPECT_FALSE(p->isAnyDetailFound());
    EXPECT_EQ(p->getSliverFacThinDom().size(), 4u);
    EXPECT_TRUE(p->getIgnoFacThinDom().empty());
    EXPECT_EQ(m.geom->getNumFac(), 11);
}

// A plate between two blocks may lose either large side: the side whose smallest face number
// is the larger is chosen.
TEST(ThinDomainsCollapse, BetweenTwoBlocksTheSideOfLargerFaceNumberGoes) {
    const occtmodels::Model om = platedBlock(0.1, true);
    const Model m = asModel(om);
    ASSERT_EQ(m.geom->getNumDom(), 3);
    const int plate = thinDomain(m, 0.15);
    ASSERT_GE(plate, 0);
    Groups groups;
    Sides sides;
    ASSERT_TRUE(detect(m, plate, 0.15, groups, sides));
    ASSERT_EQ(sides[0].size(), 1u);
    ASSERT_EQ(sides[1].size(), 1u);
    std::array<bool, 2> mayIgnore{false, false};
    EXPECT_TRUE(RemoveDetailsCollapseFacThinDom::checkThinDomainSides(*m.geom, m.geom->virtualTopoConstRef(), plate,
                                                                      groups, sides, mayIgnore));
    EXPECT_TRUE(mayIgnore[0] && mayIgnore[1]);
    // The side going, by its height; the other stays as the face between the two domains left.
    const int chosen = std::max(sides[0][0], sides[1][0]);
    const double kept = chosen == sides[0][0] ? m.geom->getFacBox(sides[1][0])->getMinCoord(2)
                                              : m.geom->getFacBox(sides[0][0])->getMinCoord(2);
    const auto p = processAt(m, Options(0.5, 0.2, {"thindomains"}), 1);
    qnbase::Prop out;
    ASSERT_TRUE(RemoveDetailsCollapseFacThinDom().apply(*p, *m.geom, out));
    EXPECT_EQ(out.getInt("hasError"), 0);
    ASSERT_EQ(p->getIgnoFacThinDom().size(), 1u);
    const auto next = p->getNextOperation();
    qnbase::Prop ignored;
    ASSERT_TRUE(next->apply(*p, *m.geom, ignored));
    EXPECT_EQ(ignored.getString("VirtOpName"), "IgnoreFaces");
    ASSERT_EQ(m.geom->getNumDom(), 2);
    const auto& facDom = m.geom->getDomAdj()->getAdjForDimPair(2, 3, qngeom::MergeVoids);
    int inner = -1;
    for (std::size_t f = 0; f < facDom.size(); ++f)
        if (facDom[f].size() == 2 && facDom[f][0].first != 0 && facDom[f][1].first != 0) inner = static_cast<int>(f);
    ASSERT_GE(inner, 0);
    EXPECT_NEAR(m.geom->getFacBox(inner)->getMinCoord(2), kept, 1e-9);
}

// A thin cap has no side groups: nothing collapses, but the disc it shares with the block is
// chosen (its curved side lies on the exterior) and the next step ignores it.
TEST(ThinDomainsCollapse, NoSideGroupsStillIgnoresTheChosenSide) {
    const occtmodels::Model om = cappedBlock();
    const Model m = asModel(om);
    ASSERT_EQ(m.geom->getNumDom(), 2);
    const int cap = thinDomain(m, 0.15);
    ASSERT_GE(cap, 0);
    Groups groups;
    Sides sides;
    ASSERT_TRUE(detect(m, cap, 0.15, groups, sides));
    EXPECT_TRUE(groups.empty());
    const auto p = processAt(m, Options(0.5, 0.2, {"thindomains"}), 1);
    qnbase::Prop out;
    EXPECT_FALSE(RemoveDetailsCollapseFacThinDom().apply(*p, *m.geom, out));
    EXPECT_TRUE(p->isAnyDetailFound());
    ASSERT_EQ(p->getIgnoFacThinDom().size(), 1u);
    EXPECT_EQ(*p->getIgnoFacThinDom().begin(), sides[1].at(0));
    const auto next = p->getNextOperation();
    ASSERT_TRUE(dynamic_cast<RemoveDetailsIgnoreFacThinDom*>(next.get()));
    qnbase::Prop ignored;
    ASSERT_TRUE(next->apply(*p, *m.geom, ignored));
    EXPECT_EQ(ignored.getString("VirtOpName"), "IgnoreFaces");
    EXPECT_EQ(m.geom->getNumDom(), 1);
    EXPECT_EQ(*p->getRemovedDetailsInfo(), (AutomaticVirtualProcess::Table{{"Collapsed_domains", "1"}}));
}

} // namespace
