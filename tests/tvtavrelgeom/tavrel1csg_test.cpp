// Tests of the kernel's Booleans of 1-D parts: the slots csg and selfCsg in space dimension 1,
// directly and through the dispatch of Geom (comp, group, coerce, selfUnion).
#include "tavrel1csg.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "assochistory.h"
#include "csgfixtures.h"
#include "csgopts.h"
#include "geom1assembly.h"
#include "geom1part.h"
#include "geomassoc.h"
#include "itavrelgeomutil.h"
#include "kerneltestutil.h"
#include "prop.h"
#include "real/parttables.h"
#include "runinfo.h"
#include "sparse.h"

namespace {

using namespace csgtest;
using kerneltest::detailOf;
using kerneltest::keyOf;
using Labels = std::vector<std::array<int, 2>>;  // per vertex (down, up)

// Vertices at x with the given (down, up) labels, in this order.
std::shared_ptr<Geom1Part> line(int type, const std::vector<double>& x, const Labels& labels) {
    std::vector<int> up, down;
    for (const auto& [d, u] : labels) {
        down.push_back(d);
        up.push_back(u);
    }
    return std::make_shared<Geom1Part>(type, x.data(), static_cast<int>(x.size()),
                                       std::vector<const int*>{up.data(), down.data()}, static_cast<int>(x.size()),
                                       1e-10);
}
std::shared_ptr<Geom1Part> interval(double a, double b) { return line(1, {a, b}, {{0, 1}, {1, 0}}); }
std::shared_ptr<Geom1Part> points(const std::vector<double>& x) {
    return std::make_shared<Geom1Part>(0, x.data(), static_cast<int>(x.size()), 1e-10);
}

std::vector<double> coordsOf(const Geom1& g) {
    std::vector<double> out;
    for (int i = 0; i < g.getNumVtx(); ++i) out.push_back(g.getVtx(i)->getCoord());
    return out;
}
Labels labelsOf(const Geom1& g) {
    Array<int, 2> ud;
    g.getUpDownExt(ud);
    Labels out;
    for (int i = 0; i < g.getNumVtx(); ++i) out.push_back({ud(1, i), ud(0, i)});
    return out;
}

// What a Boolean must leave alone in its inputs.
struct Snapshot {
    std::uint64_t sum;
    Labels labels;
    int type;
    bool operator==(const Snapshot&) const = default;
};
Snapshot snapshot(const std::shared_ptr<Geom>& g) {
    return {g->calculateCheckSum(), labelsOf(geom1_cast(*g)), g->getType()};
}

std::shared_ptr<Geom> runCsg(std::vector<std::shared_ptr<Geom>> inputs, bool assembly, qnbase::Prop& in,
                             qnbase::Prop& out) {
    std::vector<Snapshot> before;
    for (const auto& g : inputs) before.push_back(snapshot(g));
    qnutil::RunInfo info;
    std::shared_ptr<Geom> result;
    tavrelGeomUtil().csg(result, inputs, 1, assembly, in, out, info);
    for (std::size_t i = 0; i < inputs.size(); ++i) EXPECT_EQ(snapshot(inputs[i]), before[i]) << "input " << i;
    EXPECT_NE(result, nullptr);
    if (result) result->checkValidity();
    return result;
}

class Tavrel1Csg : public ::testing::Test {
protected:
    void SetUp() override { parttest::init(); }
};

// Overlapping [1, 3] and [0, 2], and [3, 4] touching the first: every interval inside an input
// domain is a domain, numbered by its first origin (input, domain), then by place.
TEST_F(Tavrel1Csg, UnionOfOverlappingAndTouchingIntervals) {
    qnbase::Prop in = options(booleanOpts()), out;
    const auto r = runCsg({interval(1, 3), interval(0, 2), interval(3, 4)}, false, in, out);
    const auto& g = geom1_cast(*r);
    EXPECT_FALSE(r->isAssembly());
    EXPECT_EQ(coordsOf(g), (std::vector<double>{0, 1, 2, 3, 4}));
    // (1, 2) and (2, 3) from the first input's domain, (0, 1) from the second's, (3, 4) the third's.
    EXPECT_EQ(labelsOf(g), (Labels{{0, 3}, {3, 1}, {1, 2}, {2, 4}, {4, 0}}));
    EXPECT_EQ(r->getType(), 1);
    EXPECT_EQ(r->getNumFiniteVoids(), 0);
    ASSERT_EQ(r->getAssocHistory()->getNParents(), 3);
    EXPECT_EQ(imagesOf(*r, 0, 0, 0), (Images{{1, 1}}));
    EXPECT_EQ(imagesOf(*r, 0, 0, 1), (Images{{3, 1}}));
    EXPECT_EQ(imagesOf(*r, 0, 1, 0), (Images{{0, 1}}));
    EXPECT_EQ(imagesOf(*r, 0, 1, 1), (Images{{1, 1}, {2, 1}}));
    EXPECT_EQ(imagesOf(*r, 1, 1, 1), (Images{{1, 1}, {3, 1}}));
    EXPECT_EQ(imagesOf(*r, 2, 0, 0), (Images{{3, 1}}));
    EXPECT_EQ(imagesOf(*r, 2, 1, 1), (Images{{4, 1}}));
    EXPECT_DOUBLE_EQ(out.getDouble("usedrepairtol"), qngeom::CsgParam::defaultRepairTol);
    EXPECT_DOUBLE_EQ(out.getDouble("usedabsrepairtol"), 4 * qngeom::CsgParam::defaultRepairTol);
}

// Ends 5e-6 apart on a scale of 2: one vertex (at the first input's coordinate) with "repairtol"
// 1e-5, two with a void between them with 1e-6. The first input's domain is domain 1.
TEST_F(Tavrel1Csg, VerticesWithinTheRepairToleranceMerge) {
    struct Case {
        const char* repairtol;
        std::vector<double> coords;
        Labels labels;
    } cases[] = {{"1e-5", {0, 1 + 5e-6, 2}, {{0, 2}, {2, 1}, {1, 0}}},
                 {"1e-6", {0, 1, 1 + 5e-6, 2}, {{0, 2}, {2, -1}, {-1, 1}, {1, 0}}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.repairtol);
        qnbase::Prop in = options(booleanOpts(), {{"repairtol", c.repairtol}}), out;
        const auto r = runCsg({interval(1 + 5e-6, 2), interval(0, 1)}, false, in, out);
        EXPECT_EQ(coordsOf(geom1_cast(*r)), c.coords);
        EXPECT_EQ(labelsOf(geom1_cast(*r)), c.labels);
        EXPECT_DOUBLE_EQ(out.getDouble("usedabsrepairtol"), 2 * std::stod(c.repairtol));
        // Both inputs' touching ends go to one vertex, or each to its own.
        EXPECT_EQ(imagesOf(*r, 0, 0, 0) == imagesOf(*r, 1, 0, 1), c.coords.size() == 3);
    }
}

// Two segments of one part and a point object beyond: the gaps next to a domain are voids from
// below, the one next to none the exterior; "solidify" makes every bounded interval a domain,
// those without origin after the others.
TEST_F(Tavrel1Csg, VoidsAndSolidify) {
    const auto two = line(1, {0, 1, 2, 3}, {{0, 1}, {1, 0}, {0, 2}, {2, 0}});
    for (const bool solidify : {false, true}) {
        SCOPED_TRACE(solidify);
        qnbase::Prop in = options(booleanOpts(), {{"solidify", solidify ? "on" : "off"}}), out;
        const auto r = runCsg({two, points({6, 5})}, false, in, out);
        EXPECT_EQ(coordsOf(geom1_cast(*r)), (std::vector<double>{0, 1, 2, 3, 5, 6}));
        if (!solidify) {
            EXPECT_EQ(labelsOf(geom1_cast(*r)), (Labels{{0, 1}, {1, -1}, {-1, 2}, {2, -2}, {-2, 0}, {0, 0}}));
            EXPECT_EQ(r->getType(), -1);
            EXPECT_EQ(r->getNumFiniteVoids(), 2);
        } else {
            EXPECT_EQ(labelsOf(geom1_cast(*r)), (Labels{{0, 1}, {1, 3}, {3, 2}, {2, 4}, {4, 5}, {5, 0}}));
            EXPECT_EQ(r->getType(), 1);
        }
        EXPECT_EQ(imagesOf(*r, 0, 1, 2), (Images{{2, 1}}));
        EXPECT_EQ(imagesOf(*r, 1, 0, 0), (Images{{4, 1}}));
    }
}

// Without kernelFlag1 the inputs are joined unchanged in input order, their domains and voids
// shifted; the types differ.
TEST_F(Tavrel1Csg, WithoutIntersectionTheInputsAreJoined) {
    qnbase::Prop in = options(canonizationOpts()), out;
    const auto withVoid = line(1, {5, 6, 7, 8}, {{0, 1}, {1, -1}, {-1, 2}, {2, 0}});
    const auto r = runCsg({interval(0, 2), points({1}), withVoid}, false, in, out);
    const auto& g = geom1_cast(*r);
    EXPECT_EQ(coordsOf(g), (std::vector<double>{0, 2, 1, 5, 6, 7, 8}));
    EXPECT_EQ(labelsOf(g), (Labels{{0, 1}, {1, 0}, {0, 0}, {0, 2}, {2, -1}, {-1, 3}, {3, 0}}));
    EXPECT_EQ(r->getType(), -1);
    EXPECT_EQ(imagesOf(*r, 2, 0, 3), (Images{{6, 1}}));
    EXPECT_EQ(imagesOf(*r, 2, 1, 2), (Images{{3, 1}}));
    EXPECT_EQ(imagesOf(*r, 2, 1, 0), (Images{{0, 1}}));
    EXPECT_DOUBLE_EQ(out.getDouble("usedabsrepairtol"), 8 * qngeom::CsgParam::defaultRepairTol);
}

// Grouping: with imprint the point inside [0, 1] splits that part's domain and pairs with the
// point object's vertex, the shared end pairs the two intervals; without imprint the parts are
// the inputs and only the shared end pairs.
TEST_F(Tavrel1Csg, GroupingWithVertexPairs) {
    const std::vector<std::shared_ptr<Geom>> inputs{interval(0, 1), interval(1, 2), points({0.5})};
    qnbase::Prop in = options(booleanOpts(), {}, true), out;
    auto r = runCsg(inputs, true, in, out);
    ASSERT_TRUE(r->isAssembly());
    const auto assembly = geom1assembly_cast(r);
    ASSERT_EQ(assembly->getNumParts(), 3);
    EXPECT_EQ(coordsOf(*assembly->getPart(0)), (std::vector<double>{0, 0.5, 1}));
    EXPECT_EQ(labelsOf(*assembly->getPart(0)), (Labels{{0, 1}, {1, 2}, {2, 0}}));
    EXPECT_EQ(assembly->getNumVtx(), 6);
    EXPECT_EQ(assembly->getNumDom(), 3);
    EXPECT_EQ(r->getType(), -1);
    EXPECT_EQ(out.getVector2Int("pairs0"), (qnbase::Vec2Int{{0, 1, 2}, {1, 2}, {0, 1, 2}, {5, 3}}));
    ASSERT_EQ(r->getAssocHistory()->getNParents(), 3);
    EXPECT_EQ(imagesOf(*r, 0, 1, 1), (Images{{1, 1}, {2, 1}}));
    EXPECT_EQ(imagesOf(*r, 1, 1, 1), (Images{{3, 1}}));
    EXPECT_EQ(imagesOf(*r, 2, 0, 0), (Images{{5, 1}}));

    qnbase::Prop plain = options(booleanOpts(), {{"imprint", "off"}}, true), plainOut;
    r = runCsg(inputs, true, plain, plainOut);
    EXPECT_EQ(r->getNumVtx(), 5);
    EXPECT_EQ(r->getNumDom(), 2);
    EXPECT_EQ(plainOut.getVector2Int("pairs0"), (qnbase::Vec2Int{{0, 1}, {1}, {0, 1}, {2}}));
    EXPECT_EQ(imagesOf(*r, 1, 0, 0), (Images{{2, 1}}));

    // No candidates, no pairs; no vertex bit, no record.
    qnbase::Prop none = options(booleanOpts(), {{"paircand", "none"}}, true), noneOut;
    runCsg(inputs, true, none, noneOut);
    EXPECT_EQ(noneOut.getVector2Int("pairs0"), (qnbase::Vec2Int{{0}, {}, {0}, {}}));
    qnbase::Prop edges = options(booleanOpts(), {{"createpairs", "2"}}, true), edgesOut;
    runCsg(inputs, true, edges, edgesOut);
    EXPECT_FALSE(edgesOut.got("pairs0"));
}

// An assembly as input is its parts joined in its numbering: composing the grouping of the
// inputs gives what composing the inputs gives.
TEST_F(Tavrel1Csg, AssemblyInputsAreJoinedInTheirNumbering) {
    const std::vector<std::shared_ptr<Geom>> inputs{interval(0, 2), interval(1, 3)};
    qnbase::Prop g = options(booleanOpts(), {{"imprint", "off"}}, true), gOut;
    const auto grouped = runCsg(inputs, true, g, gOut);
    qnbase::Prop a = options(booleanOpts()), aOut, b = options(booleanOpts()), bOut;
    const auto fromAssembly = runCsg({grouped}, false, a, aOut);
    const auto fromParts = runCsg(inputs, false, b, bOut);
    EXPECT_EQ(coordsOf(geom1_cast(*fromAssembly)), coordsOf(geom1_cast(*fromParts)));
    EXPECT_EQ(labelsOf(geom1_cast(*fromAssembly)), labelsOf(geom1_cast(*fromParts)));
    EXPECT_EQ(imagesOf(*fromAssembly, 0, 1, 2), (Images{{2, 1}, {3, 1}}));
}

// Self union and solidification in place: the part's overlapping domains are split, a
// canonization leaves it as it is; the history is one parent, the part before.
TEST_F(Tavrel1Csg, SelfOperationsInPlace) {
    const auto overlapping = line(1, {0, 2, 1, 3}, {{0, 1}, {1, 0}, {0, 2}, {2, 0}});
    std::shared_ptr<Geom> self = overlapping->duplicate();
    qnbase::Prop union_ = options(booleanOpts()), none;
    qnutil::RunInfo info;
    tavrelGeomUtil().selfCsg(self, none, union_, none, info);
    EXPECT_EQ(coordsOf(geom1_cast(*self)), (std::vector<double>{0, 1, 2, 3}));
    EXPECT_EQ(labelsOf(geom1_cast(*self)), (Labels{{0, 1}, {1, 2}, {2, 3}, {3, 0}}));
    ASSERT_EQ(self->getAssocHistory()->getNParents(), 1);
    EXPECT_EQ(imagesOf(*self, 0, 1, 2), (Images{{2, 1}, {3, 1}}));
    EXPECT_EQ(imagesOf(*self, 0, 0, 2), (Images{{1, 1}}));

    std::shared_ptr<Geom> kept = overlapping->duplicate();
    qnbase::Prop canon = options(canonizationOpts());
    tavrelGeomUtil().selfCsg(kept, none, canon, none, info);
    EXPECT_EQ(labelsOf(geom1_cast(*kept)), labelsOf(*overlapping));
    EXPECT_EQ(imagesOf(*kept, 0, 0, 3), (Images{{3, 1}}));

    // A domain shorter than the fuzzy value collapses into a vertex with no domain beside it:
    // the part is no longer a solid, and the domain has no image.
    std::shared_ptr<Geom> collapsing = line(1, {0, 1, 5, 5 + 1e-9}, {{0, 1}, {1, 0}, {0, 2}, {2, 0}});
    tavrelGeomUtil().selfCsg(collapsing, none, union_, none, info);
    EXPECT_EQ(labelsOf(geom1_cast(*collapsing)), (Labels{{0, 1}, {1, -1}, {-1, 0}}));
    EXPECT_EQ(collapsing->getType(), -1);
    EXPECT_EQ(imagesOf(*collapsing, 0, 1, 2), Images{});
    EXPECT_EQ(imagesOf(*collapsing, 0, 0, 3), (Images{{2, 1}}));

    // Through the dispatch: selfUnion as above, the copy made before keeps its vertices.
    Geom1Part copy = *overlapping;
    qnbase::Prop dispatch;
    overlapping->selfUnion(dispatch);
    EXPECT_EQ(overlapping->getNumDom(), 3);
    EXPECT_EQ(copy.getNumDom(), 2);
}

// A point object coerced to a solid: the solidification runs through the dispatch and the
// kernel, and the gaps become domains as the construction from coordinates gives them.
TEST_F(Tavrel1Csg, PointObjectCoercedToASolid) {
    const std::vector<double> x{3, 0, 7, 1};
    const Geom1Part solid(1, x.data(), 4, 1e-10);
    auto point = points(x);
    qnbase::Prop in, out;
    point->coerce(1, in, out);
    EXPECT_EQ(point->getType(), 1);
    EXPECT_EQ(coordsOf(*point), coordsOf(solid));
    EXPECT_EQ(labelsOf(*point), labelsOf(solid));
    EXPECT_EQ(point->getAssocHistory()->getNParents(), 1);
    EXPECT_EQ(imagesOf(*point, 0, 0, 2), (Images{{2, 1}}));

    std::vector<std::shared_ptr<Geom>> inputs{points(x)};
    qnbase::Prop cin, cout;
    qnutil::RunInfo info;
    const auto r = Geom::convertUnion(1, inputs, 1, cin, cout, info);
    EXPECT_EQ(r->getType(), 1);
    EXPECT_EQ(labelsOf(geom1_cast(*r)), labelsOf(solid));
}

// Composition and grouping end to end on 1-D parts.
TEST_F(Tavrel1Csg, CompAndGroupThroughTheDispatch) {
    std::vector<std::shared_ptr<Geom>> inputs{interval(0, 2), interval(1, 3)};
    qnbase::Prop in, out;
    qnutil::RunInfo info;
    const auto composed = Geom::comp(inputs, 1, in, out, info);
    EXPECT_EQ(composed->getNumDom(), 3);
    EXPECT_EQ(composed->getNumVtx(), 4);
    EXPECT_TRUE(out.isDouble("usedrepairtol"));
    EXPECT_TRUE(out.isDouble("usedabsrepairtol"));

    std::vector<std::shared_ptr<Geom>> touching{interval(0, 1), interval(1, 2)};
    qnbase::Prop gin, gout;
    const auto grouped = Geom::group(touching, 1, gin, gout, info);
    ASSERT_TRUE(grouped->isAssembly());
    EXPECT_EQ(grouped->getNumParts(), 2);
    EXPECT_EQ(gout.getVector2Int("pairs0"), (qnbase::Vec2Int{{0, 1}, {1}, {0, 1}, {2}}));

    // Deletion after composition: "subdomain" 2 drops the overlap's domain.
    qnbase::Prop din, dout;
    din.setVectorInt("subdomain", {2});
    const auto deleted = Geom::comp(inputs, 1, din, dout, info);
    EXPECT_EQ(deleted->getNumDom(), 2);
}

TEST_F(Tavrel1Csg, RefusalsAndTheEmptyPart) {
    std::shared_ptr<Geom> result, empty;
    tavrelGeomUtil().createEmptyPart(empty, 1);
    ASSERT_NE(dynamic_cast<Geom1Part*>(empty.get()), nullptr);
    EXPECT_EQ(empty->getNumVtx(), 0);

    qnbase::Prop in = options(booleanOpts()), out;
    qnutil::RunInfo info;
    const auto nan = interval(0, 1);
    nan->getVtx(1)->setCoord(std::numeric_limits<double>::quiet_NaN());
    struct Case {
        const char* name;
        std::vector<std::shared_ptr<Geom>> inputs;
        const char* detail;
    } cases[] = {{"3-D part", {interval(0, 1), parttest::part(qntavrel::makeBlock(qnvec::DVec3(0, 0, 0), qnvec::DVec3(1, 1, 1)))},
                  "Geom1Part object expected"},
                 {"none", {nullptr}, "Geom1Part object expected"},
                 {"NaN", {nan}, "Vertex coordinate not finite"}};
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (bool assembly : {false, true}) {
            EXPECT_EQ(keyOf([&] { tavrelGeomUtil().csg(result, c.inputs, 1, assembly, in, out, info); }),
                      "Internal_geometry_error@tavrel1csg");
            EXPECT_EQ(detailOf([&] { tavrelGeomUtil().csg(result, c.inputs, 1, assembly, in, out, info); }),
                      c.detail);
        }
    }
    EXPECT_EQ(result, nullptr);
    EXPECT_FALSE(out.got("usedrepairtol"));
    // selfCsg takes a part only.
    std::vector<std::shared_ptr<Geom>> two{interval(0, 1), interval(2, 3)};
    qnbase::Prop gin = options(booleanOpts(), {}, true), gout;
    std::shared_ptr<Geom> grouped = runCsg(two, true, gin, gout), none;
    qnbase::Prop nothing;
    EXPECT_EQ(detailOf([&] { tavrelGeomUtil().selfCsg(grouped, nothing, in, nothing, info); }),
              "Geom1Part object expected");

    // No inputs: an empty part, or assembly, without parents.
    for (bool assembly : {false, true}) {
        qnbase::Prop e = options(booleanOpts(), {}, assembly), eOut;
        const auto r = runCsg({}, assembly, e, eOut);
        EXPECT_EQ(r->getNumVtx(), 0);
        EXPECT_EQ(r->isAssembly(), assembly);
        EXPECT_EQ(r->getAssocHistory()->getNParents(), 0);
        EXPECT_EQ(eOut.getDouble("usedabsrepairtol"), 0.0);
    }
}

}  // namespace
