// Tests of the kernel's Boolean slots csg and selfCsg, called through tavrelGeomUtil with
// option lists completed as the dispatch's option check completes them.
#include "tavrel3csg.h"

#include <gtest/gtest.h>

#include <BRepGProp.hxx>
#include <GProp_GProps.hxx>

#include <algorithm>
#include <array>
#include <atomic>
#include <set>
#include <thread>

#include <sys/resource.h>
#include <unistd.h>

#include "assochistory.h"
#include "csgfixtures.h"
#include "csgopts.h"
#include "freshprocess.h"
#include "geom3assembly.h"
#include "geomassoc.h"
#include "itavrelgeomutil.h"
#include "kerneltestutil.h"
#include "occtbooleans.h"
#include "occtbridge.h"
#include "prop.h"
#include "real/parttables.h"
#include "runinfo.h"
#include "serialstream.h"
#include "tavrel2part.h"

namespace {

using namespace csgtest;
using namespace parttest;
using kerneltest::detailOf;
using kerneltest::keyOf;

std::shared_ptr<Geom> part(const Part3Table& t) { return std::make_shared<Tavrel3Part>(t); }

const Part3Table& tableOf(const std::shared_ptr<Geom>& g) {
    const auto* p = dynamic_cast<const Tavrel3Part*>(g.get());
    if (!p) throw std::runtime_error("not a Tavrel3Part");
    return p->table();
}

std::shared_ptr<Geom> runCsg(std::vector<std::shared_ptr<Geom>> inputs, bool assembly, qnbase::Prop& in,
                             qnbase::Prop& out) {
    qnutil::RunInfo info;
    std::shared_ptr<Geom> result;
    tavrelGeomUtil().csg(result, inputs, 3, assembly, in, out, info);
    return result;
}

// Two unit blocks side by side along x, sharing the face x = 1.
Part3Table left() { return qntavrel::makeBlock(DVec3(0, 0, 0), DVec3(1, 1, 1)); }
Part3Table right() { return qntavrel::makeBlock(DVec3(1, 0, 0), DVec3(2, 1, 1)); }

class CsgSlots : public ::testing::Test {
protected:
    void SetUp() override { init(); }
};

TEST_F(CsgSlots, OtherDimensionsAndOtherObjectsAreRefused) {
    qnbase::Prop in = options(booleanOpts()), out;
    std::vector<std::shared_ptr<Geom>> inputs{part(left())};
    qnutil::RunInfo info;
    std::shared_ptr<Geom> result;
    for (int sdim : {0, 4}) {
        SCOPED_TRACE(sdim);
        EXPECT_EQ(keyOf([&] { tavrelGeomUtil().csg(result, inputs, sdim, false, in, out, info); }),
                  "Unsupported_operation_on_this_type_of_object@tavrel3csg");
        EXPECT_NE(detailOf([&] { tavrelGeomUtil().csg(result, inputs, sdim, false, in, out, info); })
                      .find(std::to_string(sdim)),
                  std::string::npos);
    }
    std::vector<std::shared_ptr<Geom>> others[] = {{part(left()), std::make_shared<qntavrel::Tavrel2Part>()},
                                                   {nullptr}};
    for (auto& list : others) {
        EXPECT_EQ(keyOf([&] { tavrelGeomUtil().csg(result, list, 3, false, in, out, info); }),
                  "Internal_geometry_error@tavrel3csg");
        EXPECT_EQ(detailOf([&] { tavrelGeomUtil().csg(result, list, 3, false, in, out, info); }),
                  "Tavrel3Part object expected");
    }
    // A 2-D part runs the 2-D slot (tavrel2csg_test); no part at all is refused.
    std::shared_ptr<Geom> nothing;
    qnbase::Prop none;
    EXPECT_EQ(detailOf([&] { tavrelGeomUtil().selfCsg(nothing, none, in, none, info); }), "Tavrel3Part object expected");
    EXPECT_EQ(result, nullptr);
}

TEST_F(CsgSlots, NoInputsGiveAnEmptyPartAndTheTolerances) {
    for (bool assembly : {false, true}) {
        SCOPED_TRACE(assembly);
        qnbase::Prop in = options(booleanOpts(), {}, assembly), out;
        const std::shared_ptr<Geom> r = runCsg({}, assembly, in, out);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->isAssembly(), assembly);
        EXPECT_EQ(r->getNumDom(), 0);
        EXPECT_EQ(r->getAssocHistory()->getNParents(), 0);
        ASSERT_TRUE(out.isDouble("usedrepairtol"));
        ASSERT_TRUE(out.isDouble("usedabsrepairtol"));
        EXPECT_EQ(out.getDouble("usedrepairtol"), qngeom::CsgParam::defaultRepairTol);
        EXPECT_EQ(out.getDouble("usedabsrepairtol"), 0.0);
    }
    // An empty part among the inputs adds nothing.
    qnbase::Prop in = options(booleanOpts()), out;
    const std::shared_ptr<Geom> r = runCsg({std::make_shared<Tavrel3Part>(), part(left())}, false, in, out);
    EXPECT_EQ(tableOf(r).faces.size(), 6u);
    EXPECT_EQ(tableOf(r).numDomains, 1);
    EXPECT_EQ(r->getAssocHistory()->getNParents(), 2);
}

// The general fuse behind the slot: two domains sharing one interior face, a history of one
// parent per input, the repair tolerance relative to the largest coordinate.
TEST_F(CsgSlots, FuseOfBlocksSharingAFace) {
    qnbase::Prop in = options(booleanOpts(), {{"repairtol", "1e-6"}}), out;
    const std::shared_ptr<Geom> r = runCsg({part(left()), part(right())}, false, in, out);
    const Part3Table& t = tableOf(r);
    EXPECT_EQ(t.type, 3);
    EXPECT_EQ(t.numDomains, 2);
    EXPECT_EQ(t.faces.size(), 11u);
    EXPECT_DOUBLE_EQ(out.getDouble("usedrepairtol"), 1e-6);
    EXPECT_DOUBLE_EQ(out.getDouble("usedabsrepairtol"), 2e-6);
    ASSERT_EQ(r->getAssocHistory()->getNParents(), 2);
    // a's face x = 1 (face 1) and b's (face 0) both become the interior face, with opposite values.
    const auto a = imagesOf(*r, 0, 2, 1), b = imagesOf(*r, 1, 2, 0);
    ASSERT_EQ(a.size(), 1u);
    ASSERT_EQ(b.size(), 1u);
    EXPECT_EQ(a[0].first, b[0].first);
    EXPECT_EQ(a[0].second, -b[0].second);
    // Domains: each input's to its own, the exterior to the exterior.
    EXPECT_EQ(imagesOf(*r, 0, 3, 0), (std::vector<std::pair<int, int>>{{0, 1}}));
    EXPECT_EQ(imagesOf(*r, 0, 3, 1).size(), 1u);
    EXPECT_NE(imagesOf(*r, 0, 3, 1), imagesOf(*r, 1, 3, 1));
}

// Without kernelFlag1 the inputs are joined unchanged in input order; the types differ.
TEST_F(CsgSlots, WithoutIntersectionTheInputsAreJoined) {
    qnbase::Prop in = options(canonizationOpts()), out;
    const Part3Table a = qntavrel::makeBlock(DVec3(0, 0, 0), DVec3(2, 2, 2));
    const Part3Table b = qntavrel::makeBlock(DVec3(1, 1, 1), DVec3(3, 3, 3), 2);
    const Part3Table c = qntavrel::makeBlock(DVec3(5, 0, 0), DVec3(6, 1, 1));
    const std::shared_ptr<Geom> r = runCsg({part(a), part(b), part(c)}, false, in, out);
    const Part3Table& t = tableOf(r);
    EXPECT_EQ(t.type, -1);
    EXPECT_EQ(t.vertices.size(), 24u);
    EXPECT_EQ(t.faces.size(), 18u);
    EXPECT_EQ(t.numDomains, 2);
    for (std::size_t f = 0; f < 6; ++f) {
        EXPECT_EQ(t.faces[f].surface, a.faces[f].surface);
        EXPECT_EQ(t.faces[6 + f].surface, b.faces[f].surface);
        EXPECT_EQ(t.faces[6 + f].up + t.faces[6 + f].down, 0);
        EXPECT_EQ(t.faces[12 + f].down, 2);
    }
    EXPECT_EQ(imagesOf(*r, 2, 2, 3), (std::vector<std::pair<int, int>>{{15, 1}}));
    EXPECT_EQ(imagesOf(*r, 2, 3, 1), (std::vector<std::pair<int, int>>{{2, 1}}));
    EXPECT_DOUBLE_EQ(out.getDouble("usedabsrepairtol"), 6 * qngeom::CsgParam::defaultRepairTol);
}

// An assembly as input: its parts joined in its numbering, one parent for the whole assembly.
TEST_F(CsgSlots, AssemblyInputsGiveTheirParts) {
    auto assembly = std::make_shared<Geom3Assembly>(3);
    assembly->initFromParts(3, true, 1e-10, 1e-4,
                            {std::make_shared<Tavrel3Part>(left()),
                             std::make_shared<Tavrel3Part>(qntavrel::makeBlock(DVec3(5, 0, 0), DVec3(6, 1, 1)))});
    qnbase::Prop in = options(booleanOpts()), out;
    const std::shared_ptr<Geom> r = runCsg({assembly, part(right())}, false, in, out);
    const Part3Table& t = tableOf(r);
    EXPECT_EQ(t.numDomains, 3);
    EXPECT_EQ(t.faces.size(), 17u);
    ASSERT_EQ(r->getAssocHistory()->getNParents(), 2);
    // The assembly's face 7 (the second part's face x = 6) is unchanged.
    EXPECT_EQ(imagesOf(*r, 0, 2, 7).size(), 1u);
}

// "solidify": the closed shell of a surface block bounds a domain; type 3.
TEST_F(CsgSlots, SolidifyFillsClosedShells) {
    const Part3Table shell = qntavrel::makeBlock(DVec3(0, 0, 0), DVec3(1, 1, 1), 2);
    for (const Opts& opts : {booleanOpts(), canonizationOpts()}) {
        qnbase::Prop in = options(opts, {{"solidify", "on"}}), out;
        const std::shared_ptr<Geom> r = runCsg({part(shell)}, false, in, out);
        const Part3Table& t = tableOf(r);
        EXPECT_EQ(t.type, 3);
        EXPECT_EQ(t.numDomains, 1);
        ASSERT_EQ(t.faces.size(), 6u);
        for (const Part3Table::Face& f : t.faces) EXPECT_EQ(std::set<int>({f.up, f.down}), std::set<int>({0, 1}));
        EXPECT_EQ(imagesOf(*r, 0, 2, 4).size(), 1u);
    }
    // Solids rebuilt from their faces are still the images of the input domains.
    qnbase::Prop in = options(booleanOpts(), {{"solidify", "on"}}), out;
    const std::shared_ptr<Geom> r = runCsg({part(left()), part(right())}, false, in, out);
    EXPECT_EQ(tableOf(r).numDomains, 2);
    const auto a = imagesOf(*r, 0, 3, 1), b = imagesOf(*r, 1, 3, 1);
    ASSERT_EQ(a.size(), 1u);
    ASSERT_EQ(b.size(), 1u);
    EXPECT_NE(a[0].first, b[0].first);
}

// Two crossing rectangles, the unit block's face z = 0 and a plane x = 0.5 wider than it in
// one direction: the face whose extent the intersection line crosses is split in two, the other
// keeps the line as a slit (one edge used from both sides, value 2) ending inside it; every
// boundary closes, the areas are the rectangles' pieces, and the slit survives a second fuse.
TEST_F(CsgSlots, CrossingFacesSplitOneAndSlitTheOther) {
    const std::shared_ptr<Geom> block = part(left());
    std::shared_ptr<qngeom::GeomAssoc> assoc;
    const std::shared_ptr<Geom> bottom = block->extractEntities(2, {4}, assoc);
    struct Case {
        DVec3 lo, hi;               // the flat block whose face 0 is the plane
        std::vector<double> areas;  // of the result's faces, ascending
        double slitFaceArea;        // the face holding the slit
    };
    const Case cases[] = {
        {DVec3(0.5, -1, -1), DVec3(1.5, 2, 2), {0.5, 0.5, 9.0}, 9.0},         // the block's face split
        {DVec3(0.5, 0.25, -1), DVec3(1.5, 0.75, 2), {0.5, 1.0, 1.0}, 1.0},  // the plane split
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lo.y);
        const std::shared_ptr<Geom> plane = part(qntavrel::makeBlock(c.lo, c.hi, 2))->extractEntities(2, {0}, assoc);
        qnbase::Prop in = options(booleanOpts()), out;
        const std::shared_ptr<Geom> r = runCsg({bottom, plane}, false, in, out);
        const Part3Table& t = tableOf(r);
        EXPECT_NO_THROW(qntavrel::checkTable(t));
        EXPECT_EQ(t.numDomains, 0);
        ASSERT_EQ(t.faces.size(), 3u);
        const qntavrel::occt::TableShape s = qntavrel::occt::tableToShape(t, 2.0);
        std::vector<double> areas;
        int slits = 0;
        for (std::size_t f = 0; f < t.faces.size(); ++f) {
            GProp_GProps props;
            BRepGProp::SurfaceProperties(s.faces.at(f), props);
            areas.push_back(props.Mass());
            for (const auto& [e, value] : t.faces[f].edges) {
                if (value != 2) continue;
                ++slits;
                EXPECT_NEAR(props.Mass(), c.slitFaceArea, 1e-9);
                const Part3Table::Edge& edge = t.edges[static_cast<std::size_t>(e)];
                EXPECT_NEAR((t.vertices[static_cast<std::size_t>(edge.start)].point -
                             t.vertices[static_cast<std::size_t>(edge.end)].point).norm(),
                            c.lo.y < 0 ? 1.0 : 0.5, 1e-9);
            }
        }
        EXPECT_EQ(slits, 1);
        std::sort(areas.begin(), areas.end());
        ASSERT_EQ(areas.size(), c.areas.size());
        for (std::size_t k = 0; k < areas.size(); ++k) EXPECT_NEAR(areas[k], c.areas[k], 1e-9);
        // The result composed again: the slit goes to Open CASCADE and comes back unchanged.
        qnbase::Prop again = options(booleanOpts()), againOut;
        const std::shared_ptr<Geom> composedAgain = runCsg({r}, false, again, againOut);
        const Part3Table& u = tableOf(composedAgain);
        EXPECT_EQ(u.faces.size(), 3u);
        EXPECT_EQ(u.edges.size(), t.edges.size());
    }
}

}  // namespace

namespace {

// The records of one dimension: per record its sources and destinations.
using Records = std::vector<std::pair<std::vector<int>, std::vector<int>>>;

Records recordsOf(const qnbase::Prop& out, int d) {
    const qnbase::Vec2Int lists = out.getVector2Int("pairs" + std::to_string(d));
    EXPECT_EQ(lists.size(), 4u);
    Records r;
    for (std::size_t k = 0; k + 1 < lists[0].size(); ++k)
        r.emplace_back(std::vector<int>(lists[1].begin() + lists[0][k], lists[1].begin() + lists[0][k + 1]),
                       std::vector<int>(lists[3].begin() + lists[2][k], lists[3].begin() + lists[2][k + 1]));
    return r;
}

std::shared_ptr<Geom3Assembly> group(std::vector<std::shared_ptr<Geom>> inputs, qnbase::Prop& in, qnbase::Prop& out) {
    return geom3assembly_cast(runCsg(std::move(inputs), true, in, out));
}

// Two blocks sharing a face: one face pair between the two parts, a's face x = 1 (assembly
// face 1) and b's face x = 1 (assembly face 6); the edges and vertices of that face pair too.
// With "imprint" the sides are one to one (one record per pair, list 2 equal to list 0).
TEST_F(CsgSlots, BlocksSharingAFaceGiveOneFacePair) {
    for (const char* imprint : {"off", "on"}) {
        SCOPED_TRACE(imprint);
        qnbase::Prop in = options(booleanOpts(), {{"imprint", imprint}}, true), out;
        const std::shared_ptr<Geom3Assembly> a = group({part(left()), part(right())}, in, out);
        ASSERT_EQ(a->getNumParts(), 2);
        EXPECT_EQ(a->getNumFac(), 12);
        EXPECT_EQ(a->getNumDom(), 2);
        EXPECT_EQ(recordsOf(out, 2), (Records{{{1}, {6}}}));
        const Records edges = recordsOf(out, 1), vertices = recordsOf(out, 0);
        const qnbase::Vec2Int lists = out.getVector2Int("pairs1");
        if (std::string(imprint) == "on") {
            EXPECT_EQ(edges.size(), 4u);
            EXPECT_EQ(vertices.size(), 4u);
            EXPECT_EQ(lists[0], lists[2]);
        } else {
            ASSERT_EQ(edges.size(), 1u);
            EXPECT_EQ(edges[0].first.size(), 4u);
            EXPECT_EQ(vertices.size(), 1u);
        }
        for (const auto& [sources, destinations] : edges) {
            for (int e : sources) EXPECT_LT(e, 12);
            for (int e : destinations) EXPECT_GE(e, 12);
        }
        // One parent per input, each to its own part.
        ASSERT_EQ(a->getAssocHistory()->getNParents(), 2);
        const auto shared = imagesOf(*a, 1, 2, 0);
        ASSERT_EQ(shared.size(), 1u);
        EXPECT_EQ(shared[0].first, 6);
        EXPECT_EQ(imagesOf(*a, 1, 3, 1), (std::vector<std::pair<int, int>>{{2, 1}}));
    }
}

// A small block on a large one: with "imprint" the large top face splits into the contact
// patch, which pairs with the small block's bottom, and the rest; without, the parts are the
// inputs unchanged and the whole top face pairs.
TEST_F(CsgSlots, ImprintSplitsTheTouchedFace) {
    const Part3Table large = qntavrel::makeBlock(DVec3(0, 0, 0), DVec3(4, 4, 1));
    const Part3Table small = qntavrel::makeBlock(DVec3(1, 1, 1), DVec3(2, 2, 2));
    qnbase::Prop in = options(booleanOpts(), {{"imprint", "on"}}, true), out;
    const std::shared_ptr<Geom3Assembly> a = group({part(large), part(small)}, in, out);
    const Part3Table& bottom = tableOf(a->getParts()[0]);
    EXPECT_EQ(bottom.faces.size(), 7u);
    EXPECT_EQ(tableOf(a->getParts()[1]).faces.size(), 6u);
    const Records faces = recordsOf(out, 2);
    ASSERT_EQ(faces.size(), 1u);
    // The small block's face z = 1 is its face 4, assembly face 7 + 4.
    EXPECT_EQ(faces[0].second, std::vector<int>{7 + 4});
    const Part3Table::Face& patch = bottom.faces[static_cast<std::size_t>(faces[0].first.at(0))];
    ASSERT_EQ(patch.edges.size(), 4u);
    for (const auto& [e, value] : patch.edges)
        for (int v : {bottom.edges[static_cast<std::size_t>(e)].start, bottom.edges[static_cast<std::size_t>(e)].end}) {
            const DVec3& p = bottom.vertices[static_cast<std::size_t>(v)].point;
            EXPECT_TRUE((p.x == 1 || p.x == 2) && (p.y == 1 || p.y == 2) && p.z == 1);
        }
    // The top face's history names both pieces.
    EXPECT_EQ(imagesOf(*a, 0, 2, 5).size(), 2u);

    qnbase::Prop plain = options(booleanOpts(), {{"imprint", "off"}}, true), plainOut;
    const std::shared_ptr<Geom3Assembly> b = group({part(large), part(small)}, plain, plainOut);
    EXPECT_EQ(b->getNumFac(), 12);
    EXPECT_EQ(recordsOf(plainOut, 2), (Records{{{5}, {6 + 4}}}));
}

// Two contact patches between the same parts: two records with "splitpairs", one without.
TEST_F(CsgSlots, SplitPairsGiveOneRecordPerContactPatch) {
    qnbase::Prop joinOpts = options(canonizationOpts()), joinOut;
    const std::shared_ptr<Geom> two = runCsg({part(qntavrel::makeBlock(DVec3(0, 0, 1), DVec3(1, 1, 2))),
                                              part(qntavrel::makeBlock(DVec3(2, 0, 1), DVec3(3, 1, 2)))},
                                             false, joinOpts, joinOut);
    const std::shared_ptr<Geom> slab = part(qntavrel::makeBlock(DVec3(0, 0, 0), DVec3(3, 1, 1)));
    for (const char* split : {"on", "off"}) {
        SCOPED_TRACE(split);
        qnbase::Prop in = options(booleanOpts(), {{"imprint", "off"}, {"splitpairs", split}}, true), out;
        const std::shared_ptr<Geom3Assembly> a = group({slab, two}, in, out);
        const Records faces = recordsOf(out, 2);
        if (std::string(split) == "on") {
            EXPECT_EQ(faces, (Records{{{5}, {6 + 4}}, {{5}, {6 + 6 + 4}}}));
        } else {
            EXPECT_EQ(faces, (Records{{{5}, {6 + 4, 6 + 6 + 4}}}));
        }
    }
}

// "paircand" and "createpairs" choose the parts and dimensions.
TEST_F(CsgSlots, PairCandidatesAndDimensions) {
    qnbase::Prop in = options(booleanOpts(), {{"imprint", "off"}}, true), out;
    in.setVectorString("paircand", {"a", "c"});
    in.setVectorString("ns", {"a", "b", "c"});
    in.setInt("createpairs", 4);
    const Part3Table far = qntavrel::makeBlock(DVec3(5, 0, 0), DVec3(6, 1, 1));
    group({part(left()), part(right()), part(far)}, in, out);
    EXPECT_TRUE(recordsOf(out, 2).empty());
    EXPECT_FALSE(out.got("pairs1"));
    EXPECT_FALSE(out.got("pairs0"));
}

}  // namespace

namespace {

// The options that the dispatch's selfCsg passes: the record with selfOperation set.
qnbase::Prop selfOptions(const Opts& csgopts, const std::vector<std::pair<std::string, std::string>>& strings = {}) {
    csgopts->selfOperation = true;
    return options(csgopts, strings);
}

void runSelfCsg(std::shared_ptr<Geom>& g, qnbase::Prop& opts, qnutil::RunInfo& info) {
    qnbase::Prop discarded, fresh;
    tavrelGeomUtil().selfCsg(g, discarded, opts, fresh, info);
}

void runSelfCsg(std::shared_ptr<Geom>& g, qnbase::Prop& opts) {
    qnutil::RunInfo info;
    reported([&] { runSelfCsg(g, opts, info); });
}

// Two fused blocks without their interior face: one domain, 10 faces, 20 edges, 12 vertices.
Part3Table fusedBlocksWithoutInteriorFace() {
    const Part3Table a = left(), b = right();
    Part3Table t = qntavrel::occt::generalFuse({&a, &b}, 1e-9, 2.0).table;
    t.faces.erase(std::remove_if(t.faces.begin(), t.faces.end(), [](const Part3Table::Face& f) { return f.up > 0 && f.down > 0; }),
                  t.faces.end());
    for (Part3Table::Face& f : t.faces) {
        f.up = std::min(f.up, 1);
        f.down = std::min(f.down, 1);
    }
    t.numDomains = 1;
    return t;
}

int numEdgesOf(const Geom& g) { return g.getDomAdj()->getNumEnt(1); }

// Canonization: the two blocks' coplanar faces and collinear edges become one block, in
// place; the adjacency cached before is dropped, the type stays, one parent.
TEST_F(CsgSlots, CanonizationMergesFacesOfOneSurface) {
    const Part3Table before = fusedBlocksWithoutInteriorFace();
    ASSERT_EQ(before.faces.size(), 10u);
    std::shared_ptr<Geom> g = part(before);
    EXPECT_EQ(numEdgesOf(*g), 20);
    qnbase::Prop opts = selfOptions(canonizationOpts());
    runSelfCsg(g, opts);
    const Part3Table& t = tableOf(g);
    EXPECT_EQ(t.vertices.size(), 8u);
    EXPECT_EQ(t.edges.size(), 12u);
    EXPECT_EQ(t.faces.size(), 6u);
    EXPECT_EQ(t.numDomains, 1);
    EXPECT_EQ(t.type, 3);
    EXPECT_EQ(g->getType(), 3);
    EXPECT_EQ(numEdgesOf(*g), 12);
    ASSERT_EQ(g->getAssocHistory()->getNParents(), 1);
    // Every input face goes to exactly one face; the four long faces each take two.
    std::vector<int> taken(6, 0);
    for (int f = 0; f < 10; ++f) {
        const auto images = imagesOf(*g, 0, 2, f);
        ASSERT_EQ(images.size(), 1u);
        ++taken[static_cast<std::size_t>(images[0].first)];
    }
    std::sort(taken.begin(), taken.end());
    EXPECT_EQ(taken, (std::vector<int>{1, 1, 2, 2, 2, 2}));
    // The vertices of the removed face go, the others stay.
    for (int v = 0; v < 12; ++v)
        EXPECT_EQ(imagesOf(*g, 0, 0, v).size(), before.vertices[static_cast<std::size_t>(v)].point.x == 1 ? 0u : 1u);
    g->checkValidity();
}

// A split edge stays split: the new vertices end exactly two edges of one line, and no face
// merging takes an edge away from them.
TEST_F(CsgSlots, CanonizationKeepsSplitEdges) {
    std::shared_ptr<Geom> g = part(left());
    auto& p = dynamic_cast<Tavrel3Part&>(*g);
    std::vector<int> newVertices, newEdges;
    for (int e : {2, 4}) p.partitionEdgeFromParam(e, {0.5}, false, newVertices, newEdges);
    ASSERT_EQ(p.table().edges.size(), 14u);
    qnbase::Prop opts = selfOptions(canonizationOpts());
    runSelfCsg(g, opts);
    const Part3Table& t = tableOf(g);
    EXPECT_EQ((std::array<std::size_t, 3>{t.vertices.size(), t.edges.size(), t.faces.size()}),
              (std::array<std::size_t, 3>{10, 14, 6}));
    g->checkValidity();
}

// The builders' spheres and cylinders keep their faces: their edges run along parameter lines
// of periodic surfaces. Faces of different labels across an edge stay apart too.
TEST_F(CsgSlots, CanonizationKeepsIsoParametricEdgesAndLabels) {
    struct Case {
        const char* name;
        Part3Table table;
        std::array<std::size_t, 3> counts;
    };
    const Part3Table a = left(), b = right();
    const Case cases[] = {
        {"sphere", qntavrel::makeSphere(DVec3(0, 0, 0), 1.0), {6, 12, 8}},
        {"cylinder", qntavrel::makeCylinder(DVec3(0, 0, 0), DVec3(0, 0, 1), 1.0, 2.0), {4, 6, 4}},
        {"two domains", qntavrel::occt::generalFuse({&a, &b}, 1e-9, 2.0).table, {12, 20, 11}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::shared_ptr<Geom> g = part(c.table);
        qnbase::Prop opts = selfOptions(canonizationOpts());
        runSelfCsg(g, opts);
        const Part3Table& t = tableOf(g);
        EXPECT_EQ((std::array<std::size_t, 3>{t.vertices.size(), t.edges.size(), t.faces.size()}), c.counts);
        EXPECT_EQ(t.numDomains, c.table.numDomains);
    }
}

// Self union: the overlapping domains of a joined table become their cells; with the record of
// the dispatch's self union (a BooleanOpts) the cells' faces are unified too, and faces of
// different labels stay apart (the 17 faces of the fuse remain).
TEST_F(CsgSlots, SelfUnionFusesTheOwnDomains) {
    const Part3Table a = qntavrel::makeBlock(DVec3(0, 0, 0), DVec3(2, 2, 2));
    const Part3Table b = qntavrel::makeBlock(DVec3(1, 0.5, 0.5), DVec3(3, 1.5, 1.5));
    for (const Opts& record : {std::shared_ptr<qngeom::CsgOpts>(std::make_shared<qngeom::NoImprintOpts>(qngeom::PairAnalysisDefault)),
                               booleanOpts()}) {
        std::shared_ptr<Geom> g = part(qntavrel::occt::joinTables({&a, &b}).table);
        qnbase::Prop opts = selfOptions(record);
        runSelfCsg(g, opts);
        const Part3Table& t = tableOf(g);
        EXPECT_EQ(t.numDomains, 3);
        EXPECT_EQ(t.faces.size(), 17u);
        ASSERT_EQ(g->getAssocHistory()->getNParents(), 1);
        EXPECT_EQ(imagesOf(*g, 0, 3, 1).size(), 2u);
        EXPECT_EQ(imagesOf(*g, 0, 3, 2).size(), 2u);
        g->checkValidity();
    }
}

// "solidify" in place: the shell of a surface block bounds a domain, type 3.
TEST_F(CsgSlots, SolidifyInPlace) {
    std::shared_ptr<Geom> g = part(qntavrel::makeBlock(DVec3(0, 0, 0), DVec3(1, 1, 1), 2));
    qnbase::Prop opts = selfOptions(canonizationOpts(), {{"solidify", "on"}});
    runSelfCsg(g, opts);
    EXPECT_EQ(tableOf(g).numDomains, 1);
    EXPECT_EQ(tableOf(g).faces.size(), 6u);
    EXPECT_EQ(g->getType(), 3);
    EXPECT_EQ(imagesOf(*g, 0, 3, 0), (std::vector<std::pair<int, int>>{{0, 1}}));
}

}  // namespace

namespace {

SerialByteVector bytesOf(const Geom& g) {
    SerialByteVector bytes;
    OSerialBinaryMemoryStream os(bytes);
    qnbase::Prop prop;
    g.serializeRaw(os, prop);
    return bytes;
}

// The cancel exception's key, or what else was thrown.
template <class F> std::string cancelOf(F&& f) {
    try {
        f();
    } catch (const qnbase::CancelException& e) {
        const std::string key = "CSG_operation_cancelled";
        return (e.isCancel() && e.getMessage(0).find(key) != std::string::npos ? key : e.getMessage(0)) + "@" +
               e.getFile(0);
    } catch (const qnbase::Exception& e) {
        return "not a cancel: " + e.toString();
    }
    return "none";
}

std::vector<std::shared_ptr<Geom>> overlappingBlocks(int n) {
    std::vector<std::shared_ptr<Geom>> out;
    for (int k = 0; k < n; ++k)
        out.push_back(part(qntavrel::makeBlock(DVec3(0.3 * k, 0.2 * k, 0.1 * k), DVec3(0.3 * k + 1, 0.2 * k + 1.5, 0.1 * k + 2))));
    return out;
}

// An error that the general fuse reports (a fuzzy value far beyond the features), and a cancel
// before the start: the inputs, and the part of selfCsg, stay as they were.
TEST_F(CsgSlots, FailuresLeaveTheInputsUnchanged) {
    const Part3Table c = qntavrel::makeCylinder(DVec3(0.5, 0.5, -1), DVec3(0, 0, 1), 0.25, 3.0);
    std::vector<std::shared_ptr<Geom>> inputs{part(left()), part(right()), part(c)};
    std::vector<SerialByteVector> before;
    for (const auto& g : inputs) before.push_back(bytesOf(*g));
    qnbase::Prop in = options(booleanOpts(), {{"repairtol", "0.3"}}), out;
    EXPECT_EQ(keyOf([&] { runCsg(inputs, false, in, out); }), "Internal_error_geometry_decomposition@occtbooleans");
    EXPECT_EQ(detailOf([&] { runCsg(inputs, false, in, out); }), "General fuse: BOPAlgo_AlertBuilderFailed");

    qnutil::RunInfo info;
    info.initRun(nullptr, nullptr, false, false);
    info.cancel();
    qnbase::Prop plain = options(booleanOpts(), {}, true);
    for (bool assembly : {false, true}) {
        std::shared_ptr<Geom> result;
        EXPECT_EQ(cancelOf([&] { tavrelGeomUtil().csg(result, inputs, 3, assembly, plain, out, info); }),
                  "CSG_operation_cancelled@geomutil");
        EXPECT_EQ(result, nullptr);
    }
    for (std::size_t k = 0; k < inputs.size(); ++k) EXPECT_EQ(bytesOf(*inputs[k]), before[k]);

    std::shared_ptr<Geom> g = part(fusedBlocksWithoutInteriorFace());
    const SerialByteVector self = bytesOf(*g);
    qnbase::Prop opts = selfOptions(canonizationOpts());
    EXPECT_EQ(cancelOf([&] { runSelfCsg(g, opts, info); }), "CSG_operation_cancelled@geomutil");
    EXPECT_EQ(bytesOf(*g), self);
    EXPECT_EQ(g->getAssocHistory(), nullptr);
}

// The sub-tasks report into the run: the last one entered is the conversion back, whose range
// starts at 7.5 of the 9 weights.
TEST_F(CsgSlots, ProgressGoesThroughTheSubTasks) {
    qnutil::RunInfo info;
    info.initRun(nullptr, nullptr, false, false);
    qnbase::Prop in = options(booleanOpts()), out;
    std::shared_ptr<Geom> result;
    std::vector<std::shared_ptr<Geom>> inputs = overlappingBlocks(3);
    tavrelGeomUtil().csg(result, inputs, 3, false, in, out, info);
    qnvec::Vector<std::string> descr;
    info.getRunInfoDescr(descr);
    ASSERT_FALSE(descr.empty());
    EXPECT_EQ(descr[0], "Converting the result");
    qnvec::Vector<double> values;
    info.getRunInfoValues(values);
    ASSERT_FALSE(values.empty());
    EXPECT_GE(values[0], 7.5 / 9 - 1e-12);
}

// A cancel while Open CASCADE intersects reaches it through the progress indicator and ends
// as the runner's cancel.
TEST_F(CsgSlots, CancelDuringTheFuse) {
    const std::vector<std::shared_ptr<Geom>> inputs = overlappingBlocks(30);
    qnutil::RunInfo info;
    info.initRun(nullptr, nullptr, false, false);
    std::atomic<bool> done{false}, cancelled{false};
    std::thread watcher([&] {
        while (!done) {
            qnvec::Vector<std::string> descr;
            info.getRunInfoDescr(descr);
            if (!descr.empty() && descr[0] == "Intersecting") {
                info.cancel();
                cancelled = true;
                return;
            }
            std::this_thread::yield();
        }
    });
    qnbase::Prop in = options(booleanOpts()), out;
    std::shared_ptr<Geom> result;
    std::vector<std::shared_ptr<Geom>> list = inputs;
    const std::string key = cancelOf([&] { tavrelGeomUtil().csg(result, list, 3, false, in, out, info); });
    done = true;
    watcher.join();
    ASSERT_TRUE(cancelled);
    EXPECT_EQ(key, "CSG_operation_cancelled@geomutil");
    EXPECT_EQ(result, nullptr);
}

#if !defined(__SANITIZE_ADDRESS__)
// A curve object of one straight edge without a curve, through two million points.
Part3Table longPolyline() {
    const int n = 2000000;
    std::vector<DVec3> points;
    points.reserve(n + 1);
    for (int k = 0; k <= n; ++k) points.emplace_back(static_cast<double>(k) / n, 0.0, 0.0);
    return curveObject(std::move(points));
}

// Memory running out in a real run (the address space limited to a few megabytes more than the
// child process holds, too little for the conversion of the long edge) is the kernel's key,
// not std::bad_alloc or an Open CASCADE exception.
void csgWithLittleMemory(const std::vector<std::shared_ptr<Geom>>& inputs) {
    long pages = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld", &pages) != 1) pages = 0;
        std::fclose(f);
    }
    const rlim_t limit = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + (8u << 20);
    rlimit old{};
    getrlimit(RLIMIT_AS, &old);
    const rlimit r{limit, old.rlim_max};
    setrlimit(RLIMIT_AS, &r);
    qnbase::Prop in = options(booleanOpts()), out;
    std::string key = "none", detail;
    try {
        runCsg(inputs, false, in, out);
    } catch (const qnbase::Exception& e) {
        key = e.getMessage(0);
        detail = e.toString();
    }
    setrlimit(RLIMIT_AS, &old);
    EXPECT_EQ(key, "Out_of_memory_geometry_processing") << detail;
}

TEST_F(CsgSlots, OutOfMemoryIsTheKernelsKey) {
    const std::vector<std::shared_ptr<Geom>> inputs{part(longPolyline())};
    IN_FRESH_PROCESS(csgWithLittleMemory(inputs));
}
#endif

}  // namespace

namespace {

std::vector<std::shared_ptr<Geom>> blockAndSphere(int k) {
    return {part(qntavrel::makeBlock(DVec3(0, 0, 0), DVec3(2, 2, 2))),
            part(qntavrel::makeSphere(DVec3(2, 2 - 0.1 * k, 2), 1.0 + 0.1 * k))};
}

SerialByteVector csgBytes(const std::vector<std::shared_ptr<Geom>>& inputs, bool assembly) {
    qnbase::Prop in = options(booleanOpts(), {}, assembly), out;
    return bytesOf(*runCsg(inputs, assembly, in, out));
}

// Two runs write equal records, a part and an assembly alike.
TEST_F(CsgSlots, RunsWriteEqualRecords) {
    for (bool assembly : {false, true}) {
        SCOPED_TRACE(assembly);
        const std::vector<std::shared_ptr<Geom>> inputs = blockAndSphere(0);
        const SerialByteVector first = csgBytes(inputs, assembly);
        EXPECT_FALSE(first.empty());
        EXPECT_EQ(csgBytes(inputs, assembly), first);
    }
}

// Four threads running csg on separate inputs write the serial records.
TEST_F(CsgSlots, ThreadsWriteTheSerialRecords) {
    std::vector<std::vector<std::shared_ptr<Geom>>> inputs;
    std::vector<SerialByteVector> serial, parallel(4);
    for (int k = 0; k < 4; ++k) {
        inputs.push_back(blockAndSphere(k));
        serial.push_back(csgBytes(inputs.back(), k % 2 == 1));
    }
    std::vector<std::thread> threads;
    std::vector<std::string> failures(4);
    for (std::size_t k = 0; k < 4; ++k)
        threads.emplace_back([&, k] {
            try {
                parallel[k] = csgBytes(inputs[k], k % 2 == 1);
            } catch (const qnbase::Exception& e) {
                failures[k] = e.toString();
            }
        });
    for (std::thread& t : threads) t.join();
    for (std::size_t k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(failures[k], "");
        EXPECT_EQ(parallel[k], serial[k]);
    }
}

}  // namespace
