// Tests of Geom1Part: construction from coordinates, labels and meshes, queries, deletion and
// coercion with their histories (the examples and a geometric brute force on random parts),
// transforms, extraction, validity, copies, and the record "Geom1" (goldens written by hand,
// round trips at both versions, truncated prefixes, the factory and the native file).
#include "geom1part.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <boost/graph/adjacency_list.hpp>
#include <boost/graph/connected_components.hpp>

#include "assoc/adjfixture.h"
#include "model/checksumoracle.h"
#include "model/scriptedkernel.h"
#include "assochistory.h"
#include "filehandler.h"
#include "geomserialfactory.h"
#include "initializegeom.h"
#include "domadj.h"
#include "prop.h"
#include "real/geom1recordoracle.h"
#include "pyoracle.h"
#include "runinfo.h"
#include "serialstream.h"
#include "transform.h"

namespace {

using adjtest::thrown;

// NaN is unequal to itself, so it serves only as input here and not as an expected value.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Both lists are indexed by vertex: up is the label above it, down the one below it.
struct Labels {
    std::vector<int> up, down;
};

// Row 0 of the array holds the up labels and row 1 the down labels, in assembly or part numbering
// as the object gives them.
Labels labelsOf(const Geom& g) {
    Array<int, 2> ud;
    g.getUpDownExt(ud);
    Labels l;
    for (std::uint64_t i = 0; i < ud.extent(1); ++i) {
        l.up.push_back(ud(0, i));
        l.down.push_back(ud(1, i));
    }
    return l;
}

// Read in index order and not sorted, so comparisons also check the order of the vertices.
std::vector<double> coordsOf(const Geom1Part& g) {
    std::vector<double> x;
    for (int i = 0; i < g.getNumVtx(); ++i) x.push_back(g.getVtx(i)->getCoord());
    return x;
}

// l.up and l.down need at least as many entries as x, because the constructor gets bare pointers
// and the length of x. The vertices are taken as given; the labels are not derived from the
// coordinates.
std::shared_ptr<Geom1Part> labelled(int type, std::vector<double> x, const Labels& l, double gtol = 1e-10) {
    return std::make_shared<Geom1Part>(type, x.data(), static_cast<int>(x.size()),
                                       std::vector<const int*>{l.up.data(), l.down.data()}, static_cast<int>(x.size()),
                                       gtol);
}

// Consecutive domains 1..n-1 between n vertices at 0, 1, ...
std::shared_ptr<Geom1Part> chain(int n) {
    // The labels come from the constructor, which puts a domain in each gap of a solid: chain(3)
    // has up {1, 2, 0} and down {0, 1, 2}.
    std::vector<double> x(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) x[static_cast<std::size_t>(i)] = i;
    return std::make_shared<Geom1Part>(1, x.data(), n, 1e-10);
}

// Indexed by the old number and holding the new one. A removed vertex has -1, while a domain that
// is gone has 0, the outside. Entry 0 of domains is the outside itself.
struct Maps {
    std::vector<int> vertices, domains;
};

Maps historyOf(const Geom& g) {
    Maps m;
    const std::shared_ptr<AssocHistory> h = g.getAssocHistory();
    // ASSERT_TRUE cannot be used in a function that returns a value. With no history the empty
    // maps are returned, so the caller's comparison fails instead of a null pointer being
    // followed.
    EXPECT_TRUE(h);
    if (!h) return m;
    h->getMapFromAllParents(m.vertices, 0);
    h->getMapFromAllParents(m.domains, 1);
    return m;
}

std::shared_ptr<Geom1Part> withVoidPart() {
    return labelled(-1, {0, 0.5, 1}, {{1, -1, 0}, {0, 1, -1}}, 0.25);
}

class Geom1PartTest : public ::testing::Test {
protected:
    void SetUp() override { qngeom::initializeGeom(); }
};

TEST_F(Geom1PartTest, ConstructionFromCoordinates) {
    // The type decides how gaps are filled: a point object (0) gets voids, solids (1) and general
    // objects (-1) get domains. Voids count upward from left to right, so three of them are -3,
    // -2, -1. The vertices 0 and 1e-11 merge because the tolerance is relative to the largest
    // coordinate, here 1 * 1e-10.
    const struct {
        const char* name;
        std::vector<double> x;
        int type;
        std::vector<double> coords;
        Labels labels;
        int doms, voids;
    } cases[] = {
        {"solid, first two merge", {0, 1e-11, 1}, 1, {0, 1}, {{1, 0}, {0, 1}}, 1, 0},
        {"point object, voids", {0, 1e-11, 1}, 0, {0, 1}, {{-1, 0}, {0, -1}}, 0, 1},
        {"general", {0, 1e-11, 1}, -1, {0, 1}, {{1, 0}, {0, 1}}, 1, 0},
        {"unsorted", {3, 1, 2, 0.5}, 1, {0.5, 1, 2, 3}, {{1, 2, 3, 0}, {0, 1, 2, 3}}, 3, 0},
        {"three voids", {2, 0, 1, 3}, 0, {0, 1, 2, 3}, {{-3, -2, -1, 0}, {0, -3, -2, -1}}, 0, 3},
        {"none", {}, 1, {}, {}, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // With no coordinates the data pointer may be null, and a count of 0 has to be enough for
        // the constructor not to read it.
        Geom1Part g(c.type, c.x.data(), static_cast<int>(c.x.size()), 1e-10);
        EXPECT_EQ(coordsOf(g), c.coords);
        const Labels l = labelsOf(g);
        EXPECT_EQ(l.up, c.labels.up);
        EXPECT_EQ(l.down, c.labels.down);
        EXPECT_EQ(g.getNumDom(), c.doms);
        EXPECT_EQ(g.getNumFiniteVoids(), c.voids);
        EXPECT_EQ(g.getType(), c.type);
        EXPECT_TRUE(g.voidsAreLabeled());
    }
    // One vertex is isolated: no solid.
    const double one = 4.0;
    thrown("Internal_geometry_error", "geom1", [&] { Geom1Part(1, &one, 1, 1e-10); });
}

// Large inputs take a bucketed sort: the vertices must be those of a plain sort that keeps the
// first value of each snapped value, for spread, clustered, repeated, signed and extreme input.
TEST_F(Geom1PartTest, LargeInputsKeepTheFirstOfEachSnappedValue) {
    std::mt19937_64 rng(4044);
    std::uniform_real_distribution<double> u(0, 1);
    // Fills a vector by calling value with each index; the cases that only need random numbers
    // ignore the index.
    const auto make = [&](std::size_t n, auto value) {
        std::vector<double> x(n);
        for (std::size_t i = 0; i < n; ++i) x[i] = value(i);
        return x;
    };
    // Each input strains a different assumption of a bucketed sort. With the outlier 1e6 the
    // snapping width is 1e-4, so the whole cluster within 1e-6 of 1 becomes one vertex and lies
    // far from the other. In the overflow case the largest minus the smallest value can exceed the
    // range of a double, so no bucket width can be taken from it directly.
    const struct {
        const char* name;
        std::vector<double> x;
    } cases[] = {
        {"spread", make(5000, [&](std::size_t) { return u(rng); })},
        {"near pairs", make(5000, [&](std::size_t i) { return i % 2 ? 1e-12 * u(rng) + i / 2 : i / 2.0; })},
        {"one cluster and one outlier", make(5000, [&](std::size_t i) { return i ? 1 + 1e-6 * u(rng) : 1e6; })},
        {"few values repeated", make(5000, [&](std::size_t i) { return static_cast<double>(i % 7) - 3; })},
        {"signed with zeros", make(5000, [&](std::size_t i) { return i % 3 == 0 ? (i % 2 ? -0.0 : 0.0) : u(rng) - 0.5; })},
        {"range overflows", make(5000, [&](std::size_t i) { return i % 2 ? -1e308 * u(rng) : 1e308 * u(rng); })},
        {"magnitudes", make(5000, [&](std::size_t) { return std::ldexp(u(rng) - 0.5, static_cast<int>(u(rng) * 600) - 300); })},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Geom1Part g(-1, c.x.data(), static_cast<int>(c.x.size()), 1e-10);
        std::vector<double> sorted = c.x;
        std::sort(sorted.begin(), sorted.end());
        // The snapping width is the largest absolute coordinate times the tolerance. No case
        // consists of zeros only, so t is not 0 in the divisions below.
        double scale = 0;
        for (double v : c.x) scale = std::max(scale, std::fabs(v));
        const double t = scale * 1e-10;
        std::vector<double> expected;
        // Values belong together when they round to the same multiple of t. Comparing each with
        // its predecessor in sorted order keeps the smallest of each group, and the value itself
        // is kept, not the multiple. Two close values on either side of a rounding boundary stay
        // apart.
        for (std::size_t k = 0; k < sorted.size(); ++k)
            if (k == 0 || std::floor(sorted[k] / t + 0.5) != std::floor(sorted[k - 1] / t + 0.5))
                expected.push_back(sorted[k]);
        const std::vector<double> got = coordsOf(g);
        // Has to be an ASSERT, since the loop below reads both lists with one index.
        ASSERT_EQ(got.size(), expected.size());
        for (std::size_t k = 0; k < got.size(); ++k) ASSERT_EQ(got[k], expected[k]) << k;
    }
}

TEST_F(Geom1PartTest, TolerancesAndCoordinatesFromOutside) {
    const double x[] = {0, 1e-11, 1};
    // None of these is a usable tolerance: zero, negative, NaN and infinite values all fall back
    // to 1e-10.
    for (double gtol : {0.0, -1.0, kNaN, kInf}) {
        SCOPED_TRACE(gtol);
        Geom1Part g(1, x, 3, gtol);
        EXPECT_EQ(g.getGTol(), 1e-10);
        // Shows that the fallback is also the tolerance applied: 0 and 1e-11 merge just as with
        // 1e-10 given.
        EXPECT_EQ(g.getNumVtx(), 2);
    }
    // The labels are valid for a general object, with the last vertex isolated, so only the
    // coordinate can cause the refusal below.
    const Labels l{{1, 0, 0}, {0, 1, 0}};
    for (double bad : {kNaN, kInf, -kInf}) {
        SCOPED_TRACE(bad);
        const double y[] = {0, bad, 1};
        const qnbase::Exception e = thrown("Internal_geometry_error", "geom1part", [&] { Geom1Part(1, y, 3, 1e-10); });
        // The second parameter is the index of the offending coordinate, counted from 0.
        EXPECT_EQ(e.getParamSecond(0, 0), "1");
        thrown("Internal_geometry_error", "geom1part", [&] { labelled(-1, {0, bad, 1}, l); });
    }
}

TEST_F(Geom1PartTest, ConstructionFromLabels) {
    const auto g = labelled(-1, {0, 1, 2}, {{1, -1, 0}, {0, 1, -1}});
    EXPECT_EQ(g->getNumDom(), 1);
    EXPECT_EQ(g->getNumFiniteVoids(), 1);
    Array<int, 2> ud;
    // The flag chooses how voids are reported: with false the label -1 reads as the outside 0,
    // with true it is kept.
    g->getVtxInt(ud, false);
    EXPECT_EQ(ud(0, 1), 0);
    EXPECT_EQ(ud(1, 2), 0);
    g->getVtxInt(ud, true);
    EXPECT_EQ(ud(0, 1), -1);
    Array<double, 2> x;
    g->getVtxDbl(x);
    EXPECT_EQ(x(0, 2), 2.0);

    const double c[] = {0, 1};
    const int up[] = {1, 0}, down[] = {0, 1};
    // Two coordinates come with label rows of length 1.
    thrown("Input_parameters_has_incompatible_sizes", "geom1part", [&] { Geom1Part(1, c, 2, {up, down}, 1, 1e-10); });
    // Labels beyond -2n..2n.
    for (const Labels& bad : {Labels{{5, 0}, {0, 1}}, Labels{{1, 0}, {0, -5}}, Labels{{2000000000, 0}, {0, 1}}}) {
        // With two vertices the range is -4 to 4, so 5 and -5 are the first labels outside it, and
        // the huge value is refused as well.
        thrown("Internal_geometry_error", "geom1part", [&] { labelled(-1, {0, 1}, bad); });
    }
    // A gap in the labels stays accepted.
    EXPECT_EQ(labelled(-1, {0, 1}, {{3, 0}, {0, 3}})->getNumDom(), 3);
}

TEST_F(Geom1PartTest, FromMesh) {
    Geom1Part g;
    // The second argument lists the vertices as point indices and the labels follow that list, not
    // the points: its first entry is point 1 at 1.0, with domain 1 above and the outside below.
    // The vertices therefore come out as 1, 3, 5.
    g.fromMesh1({{5.0, 1.0, 3.0}}, {{1, 2, 0}}, {}, {{1, 2, 0}, {0, 1, 2}}, 0.0);
    EXPECT_EQ(coordsOf(g), (std::vector<double>{1, 3, 5}));
    EXPECT_EQ(g.getType(), 1);
    // The tolerance 0 passed in is replaced as in the constructors.
    EXPECT_EQ(g.getGTol(), 1e-10);
    EXPECT_EQ(g.getNumDom(), 2);
    // Refusals leave the part as it was.
    thrown("Input_parameters_has_incompatible_sizes", "geom1part",
           [&] { g.fromMesh1({{5.0, 1.0}}, {{1, 0}}, {}, {{1, 0}, {0}}, 1e-10); });
    // Point index 2 does not exist among two points.
    thrown("Internal_geometry_error", "geom1part",
           [&] { g.fromMesh1({{5.0, 1.0}}, {{1, 2}}, {}, {{1, 0}, {0, 1}}, 1e-10); });
    thrown("Internal_geometry_error", "geom1part",
           [&] { g.fromMesh1({{5.0, kNaN}}, {{0, 1}}, {}, {{1, 0}, {0, 1}}, 1e-10); });
    // Label 9 exceeds the limit of 4 for two vertices.
    thrown("Internal_geometry_error", "geom1part",
           [&] { g.fromMesh1({{5.0, 1.0}}, {{0, 1}}, {}, {{9, 0}, {0, 1}}, 1e-10); });
    // The part read successfully at the start is still there after each refused mesh.
    EXPECT_EQ(coordsOf(g), (std::vector<double>{1, 3, 5}));
}

TEST_F(Geom1PartTest, Queries) {
    // Domain 1 over [0, 1], a void over [1, 2], domain 2 over [2, 3], an isolated vertex at 5.
    const auto g = labelled(-1, {0, 1, 2, 3, 5}, {{1, -1, 2, 0, 0}, {0, 1, -1, 2, 0}});
    EXPECT_FALSE(g->isSolid());
    EXPECT_EQ(g->getNumFreeIsolEnt(0), 1);
    // Only domains 1 and 2 count; the void between them does not. Dimension 2 gives 0 and no
    // error.
    EXPECT_EQ(g->getNumFreeIsolEnt(1), 2);
    EXPECT_EQ(g->getNumFreeIsolEnt(2), 0);
    EXPECT_EQ(g->getNumIsolEnt(0), 1);
    EXPECT_FALSE(g->isAssembly());
    EXPECT_EQ(g->getNumParts(), 1);
    Array<double, 2> lo, hi;
    g->getSubMinMaxCoord(2, lo, hi, GeomMesh::BOX0);
    EXPECT_EQ(lo(0, 0), 2.0);
    EXPECT_EQ(hi(0, 0), 3.0);
    // -1 is the label of an existing void, but only domains have extents that can be asked for.
    for (int bad : {0, 3, -1}) thrown("Invalid_domain_number", "geom1part", [&] { g->getSubMinMaxCoord(bad, lo, hi, GeomMesh::BOX0); });
    EXPECT_EQ(g->getMinCoord(0, GeomMesh::BOX0), 0.0);
    // The box reaches to the isolated vertex at 5, beyond the last domain's end at 3.
    EXPECT_EQ(g->getMaxCoord(0, GeomMesh::BOX0), 5.0);
    for (int bad : {-1, 5}) {
        const qnbase::Exception e = thrown("Vertex_index_not_valid", "geom1part", [&] { g->getVtx(bad); });
        EXPECT_EQ(e.getParamFirst(0, 0), "Vertex");
        EXPECT_EQ(e.getParamSecond(0, 0), std::to_string(bad));
    }
    EXPECT_TRUE(chain(3)->isSolid());
    // A part without vertices is not solid.
    EXPECT_FALSE(Geom1Part(-1).isSolid());
}

TEST_F(Geom1PartTest, DeleteExamples) {
    // Deleting all points removes only vertex 1, which lies between two domains; 0 and 2 border
    // the outside and stay. Domains 1 and 2 then become one, hence the map {0, 1, 1}. A deleted
    // domain between others turns into void -1 and maps to 0, and domain 3 moves up to 2. A
    // deleted domain at the end joins the outside, and its free vertex goes with it.
    const struct {
        const char* name;
        int n;
        const char* option;
        std::vector<int> list;  // empty: "all"
        std::vector<double> coords;
        Labels labels;
        int type;
        std::vector<int> vertexMap, domainMap;  // old -> new; domains from the outside 0
    } cases[] = {
        {"interior points", 3, "point", {}, {0, 2}, {{1, 0}, {0, 1}}, 1, {0, -1, 1}, {0, 1, 1}},
        {"middle domain", 4, "subdomain", {2}, {0, 1, 2, 3}, {{1, -1, 2, 0}, {0, 1, -1, 2}}, 1, {0, 1, 2, 3}, {0, 1, 0, 2}},
        {"first domain", 3, "subdomain", {1}, {1, 2}, {{1, 0}, {0, 1}}, 1, {-1, 0, 1}, {0, 0, 1}},
        {"one point", 4, "point", {2}, {0, 1, 3}, {{1, 2, 0}, {0, 1, 2}}, 1, {0, 1, -1, 2}, {0, 1, 2, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto g = chain(c.n);
        qnbase::Prop in, out;
        // The choice of all entities is passed as a string, a selection as an integer vector.
        if (c.list.empty())
            in.init(c.option, std::string("all"));
        else
            in.set(c.option, qnvec::Vector<int>(c.list.begin(), c.list.end()));
        g->del(in, out);
        EXPECT_EQ(coordsOf(*g), c.coords);
        const Labels l = labelsOf(*g);
        EXPECT_EQ(l.up, c.labels.up);
        EXPECT_EQ(l.down, c.labels.down);
        EXPECT_EQ(g->getType(), c.type);
        const Maps m = historyOf(*g);
        EXPECT_EQ(m.vertices, c.vertexMap);
        EXPECT_EQ(m.domains, c.domainMap);
    }
}

// The part has domains 1 and 2 and vertices 0 to 2, so the numbers lie directly outside these
// ranges; domain 0, the outside, cannot be deleted.
TEST_F(Geom1PartTest, DeleteRefusesBadNumbersBeforeAnyChange) {
    const struct {
        const char* option;
        std::vector<int> list;
        const char* key;
    } cases[] = {
        {"subdomain", {0}, "Domain_index_out_of_range"},
        {"subdomain", {3}, "Domain_index_out_of_range"},
        {"point", {-1}, "Vertex_index_out_of_range"},
        {"point", {3}, "Vertex_index_out_of_range"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        const auto g = chain(3);
        qnbase::Prop in, out;
        in.set(c.option, qnvec::Vector<int>(c.list.begin(), c.list.end()));
        thrown(c.key, "geom1part", [&] { g->del(in, out); });
        EXPECT_EQ(g->getNumVtx(), 3);
        EXPECT_EQ(g->getNumDom(), 2);
        // A history is attached only by a deletion that succeeds.
        EXPECT_FALSE(g->getAssocHistory());
    }
    const auto g = chain(3);
    qnbase::Prop in, out;
    // Deletion does not know this property, although coercion accepts it.
    in.init("repairtol", std::string("0.1"));
    thrown("Unknown_or_unsupported_property", "prop", [&] { g->del(in, out); });
}

// A random part on the vertices 0, 1, ..., n-1: each gap is the outside, a void or a domain of
// its own; solids have no isolated vertex.
std::shared_ptr<Geom1Part> randomPart(std::mt19937& rng, bool solid) {
    // Between 2 and 50 vertices, so there is at least one inner gap and a solid has at least one
    // domain.
    const int n = 2 + static_cast<int>(rng() % 49);
    std::vector<int> gap(static_cast<std::size_t>(n) + 1, 0);
    int doms = 0, voids = 0;
    for (int k = 1; k < n; ++k) {
        const unsigned r = rng() % 6;
        // A solid gets a domain in each gap. Otherwise four of six draws give a domain, one a void
        // and one the outside; two gaps without a domain next to each other leave an isolated
        // vertex between them.
        gap[static_cast<std::size_t>(k)] = solid || r >= 2 ? ++doms : r == 1 ? -(++voids) : 0;
    }
    // Voids numbered -voids..-1 in any order: reverse them.
    Labels l;
    std::vector<double> x;
    for (int i = 0; i < n; ++i) {
        // Vertex i sits at coordinate i, so the gap above it has its midpoint at i + 0.5. The
        // checks below depend on this.
        x.push_back(i);
        l.down.push_back(gap[static_cast<std::size_t>(i)]);
        l.up.push_back(gap[static_cast<std::size_t>(i) + 1]);
    }
    return labelled(solid ? 1 : -1, x, l);
}

// The label of the gap holding x in g: the up label of the last vertex below it.
int labelAt(const Geom1Part& g, double x) {
    int label = 0;
    // Later vertices overwrite the label, so the vertices must be in ascending order. Below the
    // first vertex, or in an empty part, the answer is 0, the outside.
    for (int i = 0; i < g.getNumVtx(); ++i)
        if (g.getVtx(i)->getCoord() < x) label = g.getVtx(i)->getUp();
    return label;
}

// Every old vertex found by coordinate, every old domain by its midpoint, and the history's
// maps naming exactly what was found.
void expectHistoryMatchesGeometry(const Geom1Part& before, const Geom1Part& after) {
    const Maps m = historyOf(after);
    // The sizes are asserted before the loops index the maps by old numbers.
    ASSERT_EQ(m.vertices.size(), static_cast<std::size_t>(before.getNumVtx()));
    for (int i = 0; i < before.getNumVtx(); ++i) {
        const double x = before.getVtx(i)->getCoord();
        int found = -1;
        for (int j = 0; j < after.getNumVtx(); ++j)
            if (after.getVtx(j)->getCoord() == x) found = j;
        EXPECT_EQ(m.vertices[static_cast<std::size_t>(i)], found) << "vertex " << i;
    }
    // One entry more than there are domains, for the outside at index 0.
    ASSERT_EQ(m.domains.size(), static_cast<std::size_t>(before.getNumDom()) + 1);
    for (int i = 0; i + 1 < before.getNumVtx(); ++i) {
        const int d = before.getVtx(i)->getUp();
        // The outside and voids have no entry in the map.
        if (d <= 0) continue;
        const int now = labelAt(after, i + 0.5);
        // The history knows domains only, so a place that is now a void or the outside has to be
        // recorded as 0.
        EXPECT_EQ(m.domains[static_cast<std::size_t>(d)], std::max(now, 0)) << "domain " << d;
    }
    // The labels are dense.
    std::vector<bool> seen(static_cast<std::size_t>(after.getNumDom() + after.getNumFiniteVoids()) + 1, false);
    // Labels are shifted by the number of voids: with two voids, -2 goes to index 0 and the
    // outside to index 2. The outside is marked beforehand because a result without vertices names
    // no label at all.
    seen[static_cast<std::size_t>(after.getNumFiniteVoids())] = true;  // the outside
    for (int j = 0; j < after.getNumVtx(); ++j)
        for (int l : {after.getVtx(j)->getUp(), after.getVtx(j)->getDown()})
            seen[static_cast<std::size_t>(l + after.getNumFiniteVoids())] = true;
    EXPECT_TRUE(std::all_of(seen.begin(), seen.end(), [](bool b) { return b; }));
}

// The labels joined through removed vertices, as Boost.Graph's components over their label
// pairs: gaps whose old labels share a component share their new label, the component of
// the outside becomes the outside, and gaps of different components stay apart.
void expectGroupsOfRemovedVertices(const Geom1Part& before, const Geom1Part& after) {
    const int v = before.getNumFiniteVoids(), d = before.getNumDom();
    using Graph = boost::adjacency_list<boost::vecS, boost::vecS, boost::undirectedS>;
    // One node for each old label, at label + v, so that voids, the outside and domains fit into
    // one range starting at 0.
    Graph graph(static_cast<std::size_t>(v + d) + 1);
    const Maps m = historyOf(after);
    // Removing a vertex joins what was on its two sides. The history tells which vertices went,
    // including those that were not requested.
    for (int i = 0; i < before.getNumVtx(); ++i)
        if (m.vertices[static_cast<std::size_t>(i)] < 0)
            boost::add_edge(static_cast<std::size_t>(before.getVtx(i)->getUp() + v),
                            static_cast<std::size_t>(before.getVtx(i)->getDown() + v), graph);
    std::vector<int> comp(static_cast<std::size_t>(v + d) + 1);
    boost::connected_components(graph, comp.data());
    // One gap before the first vertex (the outside) and one per pair of neighbours.
    std::vector<std::pair<int, int>> gaps = {{comp[static_cast<std::size_t>(v)], labelAt(after, -0.5)}};
    for (int i = 0; i + 1 < before.getNumVtx(); ++i)
        gaps.emplace_back(comp[static_cast<std::size_t>(before.getVtx(i)->getUp() + v)], labelAt(after, i + 0.5));
    // Comparing the two equalities for all pairs catches both kinds of mistake: gaps that should
    // have been joined and were not, and gaps that were joined without a removed vertex between
    // them.
    for (const auto& [ca, la] : gaps)
        for (const auto& [cb, lb] : gaps) EXPECT_EQ(ca == cb, la == lb) << ca << " " << cb << " " << la << " " << lb;
}

TEST_F(Geom1PartTest, DeleteAgainstTheGeometryOfRandomParts) {
    std::mt19937 rng(4040);
    for (int trial = 0; trial < 400; ++trial) {
        SCOPED_TRACE(trial);
        // Four trials in a row cover the combinations: solid and general with the current
        // behaviour, then solid and general with compat 4.2a.
        const bool solid = trial % 2 == 0, compat42 = trial % 4 >= 2;
        const auto g = randomPart(rng, solid);
        // g is changed in place, so the state before needs its own vertices; a plain copy would
        // share them.
        const auto before = std::static_pointer_cast<Geom1Part>(g->duplicate());
        qnbase::Prop in, out;
        qnvec::Vector<int> points, doms;
        for (int i = 0; i < g->getNumVtx(); ++i)
            if (rng() % 4 == 0) points.push_back(i);
        // Domains are drawn from 1, and either list may stay empty.
        for (int d = 1; d <= g->getNumDom(); ++d)
            if (rng() % 4 == 0) doms.push_back(d);
        in.set("point", points);
        in.set("subdomain", doms);
        if (compat42) in.set("compat", std::string("4.2a"));
        g->del(in, out);
        expectHistoryMatchesGeometry(*before, *g);
        // The history has to fit in each mode, but the rule of joined labels is not required of
        // solids under compat 4.2a.
        if (!compat42 || !solid) expectGroupsOfRemovedVertices(*before, *g);
    }
}

TEST_F(Geom1PartTest, CoerceAgainstTheGeometryOfRandomParts) {
    std::mt19937 rng(4041);
    for (int trial = 0; trial < 200; ++trial) {
        SCOPED_TRACE(trial);
        const auto g = randomPart(rng, false);
        const auto before = std::static_pointer_cast<Geom1Part>(g->duplicate());
        // Cycles through the targets -1, 0 and 1. The source is a general object, so isolated
        // vertices and voids do occur.
        const int to = static_cast<int>(trial % 3) - 1;
        qnbase::Prop in, out;
        g->coerce(to, in, out);
        EXPECT_EQ(g->getType(), to);
        expectHistoryMatchesGeometry(*before, *g);
        // Becoming a solid drops voids and isolated vertices but no domain.
        if (to == 1) {
            EXPECT_EQ(g->getNumIsolEnt(0), 0);
            EXPECT_EQ(g->getNumFiniteVoids(), 0);
            EXPECT_EQ(g->getNumDom(), before->getNumDom());
        }
        if (to == 0) {
            EXPECT_EQ(g->getNumDom(), 0);
        }
    }
}

TEST_F(Geom1PartTest, Coerce) {
    // A general object with a void and an isolated vertex at 5.
    const auto g = labelled(-1, {0, 1, 2, 5}, {{1, -1, 0, 0}, {0, 1, -1, 0}});
    qnbase::Prop in, out;
    // Coercion accepts a repair tolerance, and the same properties are used for the calls further
    // down.
    in.set("repairtol", 1e-3);
    g->coerce(1, in, out);
    // Vertex 2 has only the void beside it: isolated too.
    EXPECT_EQ(coordsOf(*g), (std::vector<double>{0, 1}));
    EXPECT_EQ(labelsOf(*g).up, (std::vector<int>{1, 0}));
    EXPECT_EQ(labelsOf(*g).down, (std::vector<int>{0, 1}));
    // A part coerced to a solid no longer counts its voids as labelled.
    EXPECT_FALSE(g->voidsAreLabeled());

    const auto p = chain(3);
    p->coerce(0, in, out);
    EXPECT_EQ(p->getNumDom(), 0);
    EXPECT_EQ(p->getNumVtx(), 3);
    // Both domains are lost in a point object, so they map to the outside, while the three
    // vertices stay.
    EXPECT_EQ(historyOf(*p).domains, (std::vector<int>{0, 0, 0}));

    // From a point object to a solid: the solidification's failure (here the kernel's) passes
    // on, nothing changed.
    const double x[] = {0, 1};
    Geom1Part point(0, x, 2, 1e-10);
    {
        // The scripted kernel stands in for the real one while this scope lives, so the failure
        // can be dictated without an input that would really cause it.
        kerneltest::ScriptedKernelScope kernel;
        kerneltest::KernelAnswer refusal;
        refusal.key = "Internal_error_geometry_decomposition";
        kernel->selfCsgScript.push_back(refusal);
        thrown("Internal_error_geometry_decomposition", "scriptedkernel", [&] { point.coerce(1, in, out); });
        // Exactly one request went to the kernel: the failure is passed on without a second
        // attempt.
        EXPECT_EQ(kernel->callsOf("selfCsg").size(), 1u);
    }
    EXPECT_EQ(point.getType(), 0);
    // The void between the two vertices is still labelled -1, as the constructor of a point object
    // made it.
    EXPECT_EQ(labelsOf(point).up, (std::vector<int>{-1, 0}));
    EXPECT_FALSE(point.getAssocHistory());

    // 2 is not a valid target type.
    const qnbase::Exception e =
        thrown("Internal_error_geometry_decomposition", "geom1part", [&] { p->coerce(2, in, out); });
    EXPECT_EQ(e.getDetail(0), "Invalid from/to range in coercion");
    qnbase::Prop unknown;
    unknown.init("point", std::string("all"));
    thrown("Unknown_or_unsupported_property", "prop", [&] { p->coerce(1, unknown, out); });
}

TEST_F(Geom1PartTest, MirrorSwapsTheSides) {
    const auto g = labelled(-1, {0, 1, 3}, {{1, 2, 0}, {0, 1, 2}});
    Array<double, 2> point(1, 1), normal(1, 1);
    point(0, 0) = 0.5;
    normal(0, 0) = 1.0;
    qnbase::Prop in, out;
    g->mirror(point, normal, in, out);
    // Mirroring at 0.5 takes x to 1 - x, so 0, 1, 3 become 1, 0, -2. The vertices keep their
    // indices and now run downward.
    EXPECT_EQ(coordsOf(*g), (std::vector<double>{1, 0, -2}));
    // Each domain keeps its two vertices: domain 1 still between vertices 0 and 1.
    EXPECT_EQ(labelsOf(*g).up, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(labelsOf(*g).down, (std::vector<int>{1, 2, 0}));
    // The minimum now belongs to the last vertex, so the box cannot be taken from the first and
    // last index in a fixed order.
    EXPECT_EQ(g->getMinCoord(0, GeomMesh::BOX0), -2.0);
    Array<double, 2> d(1, 1);
    d(0, 0) = 2.0;
    g->move(d, in, out);
    EXPECT_EQ(coordsOf(*g), (std::vector<double>{3, 2, 0}));
    // Moving keeps the orientation, so the labels are not swapped again.
    EXPECT_EQ(labelsOf(*g).up, (std::vector<int>{0, 1, 2}));
}

TEST_F(Geom1PartTest, Extraction) {
    const auto g = chain(4);
    std::vector<std::vector<int>> maps;
    auto dom = std::static_pointer_cast<Geom1Part>(g->extractEntities(1, {2}, maps));
    EXPECT_EQ(coordsOf(*dom), (std::vector<double>{1, 2}));
    EXPECT_EQ(labelsOf(*dom).up, (std::vector<int>{1, 0}));
    EXPECT_EQ(dom->getType(), 1);
    // These maps lead from the extracted part back to the source: its vertices 0 and 1 were
    // vertices 1 and 2, and its domain 1 was domain 2. The leading 0 is the outside.
    EXPECT_EQ(maps, (std::vector<std::vector<int>>{{1, 2}, {0, 2}}));
    auto vtx = std::static_pointer_cast<Geom1Part>(g->extractEntities(0, {3}, maps));
    EXPECT_EQ(coordsOf(*vtx), (std::vector<double>{3}));
    EXPECT_EQ(vtx->getType(), 0);
    // A single vertex gives a point object without domains, so the domain map has the outside
    // only.
    EXPECT_EQ(maps, (std::vector<std::vector<int>>{{3}, {0}}));

    // Just one entity can be extracted at a time, so an empty list and a list of two are refused
    // with a key of their own. An empty detail means that the text is not compared.
    const struct {
        int dim;
        std::vector<int> ents;
        const char* key;
        const char* detail;
    } cases[] = {
        {1, {0}, "Internal_geometry_error", "Invalid domain number."},
        {1, {4}, "Internal_geometry_error", "Invalid domain number."},
        {0, {4}, "Internal_geometry_error", "Invalid vertex index."},
        {2, {9}, "Internal_geometry_error", "Invalid dimension of entity to extract."},
        {1, {}, "Unsupported_operation_on_this_type_of_object", ""},
        {1, {1, 2}, "Unsupported_operation_on_this_type_of_object", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.detail);
        const qnbase::Exception e = thrown(c.key, "geom1part", [&] { g->extractEntities(c.dim, c.ents, maps); });
        if (*c.detail) {
            EXPECT_EQ(e.getDetail(0), c.detail);
        }
    }
}

TEST_F(Geom1PartTest, ValidityAndCopies) {
    Geom1Part g;
    auto v = std::make_shared<Geom1Vtx>(0.0, 1, 0, nullptr);
    // Initialization takes the null entry without complaint; only the validity check reports it.
    g.initFromEntities(-1, true, 1e-10, {v, nullptr, std::make_shared<Geom1Vtx>(1.0, 0, 1, nullptr)});
    const qnbase::Exception e = thrown("The_checked_geometry_is_invalid", "geom1part", [&] { g.checkValidity(); });
    // The message counts vertices from 1, so the null at index 1 is called Vertex 2.
    EXPECT_EQ(e.getParamFirst(0, 0), "Vertex 2");
    EXPECT_EQ(e.getParamSecond(0, 0), "Missing representation");
    EXPECT_NO_THROW(chain(3)->checkValidity());

    // Copies share the vertices; duplicates do not.
    const auto a = chain(3);
    Geom1Part copy = *a;
    const auto dup = std::static_pointer_cast<Geom1Part>(a->duplicate());
    // Written directly on a vertex, so the change shows in whatever shares that vertex: the copy
    // sees 7 and the duplicate keeps 1.
    a->getVtx(0)->setUp(7);
    EXPECT_EQ(copy.getVtx(0)->getUp(), 7);
    EXPECT_EQ(dup->getVtx(0)->getUp(), 1);
    EXPECT_EQ(dup->getType(), 1);

    thrown("Internal_geometry_error", "geom1part", [&] { geom1part_cast(nullptr); });
    EXPECT_EQ(geom1part_cast(std::shared_ptr<Geom>(a)), a);
}

TEST_F(Geom1PartTest, ChecksumAgainstTheOracle) {
    std::mt19937 rng(4042);
    // Besides the random parts this covers one domain, a void with its negative label and a part
    // without vertices.
    std::vector<std::shared_ptr<Geom1Part>> parts = {chain(2), withVoidPart(), std::make_shared<Geom1Part>(-1)};
    for (int k = 0; k < 4; ++k) parts.push_back(randomPart(rng, k % 2 == 0));
    std::string input;
    // The lines are gathered first so that a single oracle call answers for all parts, in the same
    // order.
    for (const auto& p : parts) input += checksumoracle::oracleLine(*p);
    const std::vector<std::uint64_t> expected = checksumoracle::oracleChecksums(input);
    ASSERT_EQ(expected.size(), parts.size());
    for (std::size_t k = 0; k < parts.size(); ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(parts[k]->calculateCheckSum(), expected[k]);
    }
}

// --- Record ---

std::string textOf(const Geom& g, const char* compat) {
    std::ostringstream text;
    text.precision(17);
    OSerialTextStream os(text);
    qnbase::Prop prop;
    if (compat) prop.set("compat", std::string(compat));
    g.serializeRaw(os, prop);
    return text.str();
}

SerialByteVector bytesOf(const Geom& g, const char* compat) {
    SerialByteVector bytes;
    OSerialBinaryMemoryStream os(bytes);
    qnbase::Prop prop;
    if (compat) prop.set("compat", std::string(compat));
    g.serializeRaw(os, prop);
    return bytes;
}

// Strings the bytes of the values together without padding. The type of each argument sets its
// width, so a coordinate has to be written as 1.0 and the flag as unsigned char. memcpy takes the
// byte order of the host, which matches the record on a little-endian machine.
template <class... T> SerialByteVector le(T... values) {
    SerialByteVector out;
    auto put = [&](auto v) {
        unsigned char b[sizeof(v)];
        std::memcpy(b, &v, sizeof(v));
        out.insert(out.end(), b, b + sizeof(v));
    };
    (put(values), ...);
    return out;
}

// Domain 1 over [0, 0.5], the void -1 over [0.5, 1].
std::shared_ptr<Geom1Part> withVoid() { return labelled(-1, {0, 0.5, 1}, {{1, -1, 0}, {0, 1, -1}}, 0.25); }

// After the coordinates each vertex has a line with its up label and then its down label; the
// vertex at 0.5 has the void above and domain 1 below.
const char* const kText55 =
    "2 # version\n-1 # type\n1 # voidsLabeled\n0.25 # gtol\n\n3 # number of vertices\n# Vertex coordinates\n"
    "0 \n0.5 \n1 \n\n# Vertex up/down\n1 0 \n-1 1 \n0 -1 \n# Attributes\n0 # nof attributes\n";
// The older format has no void flag and writes the void as 0, which leaves the last vertex with 0
// on both sides.
const char* const kText40 =
    "1 # version\n-1 # type\n0.25 # gtol\n\n3 # number of vertices\n# Vertex coordinates\n"
    "0 \n0.5 \n1 \n\n# Vertex up/down\n1 0 \n0 1 \n0 0 \n# Attributes\n0 # nof attributes\n";

TEST_F(Geom1PartTest, GoldenRecords) {
    const auto g = withVoid();
    EXPECT_EQ(textOf(*g, nullptr), kText55);
    EXPECT_EQ(textOf(*g, "5.5"), kText55);
    EXPECT_EQ(textOf(*g, "4.0"), kText40);
    // Three coordinates and six labels give 73 bytes: 4 + 4 + 1 + 8 + 4 in front, 24 for the
    // coordinates, 24 for the labels and 4 for the attribute count. The older record below is one
    // byte shorter, as it lacks the flag.
    EXPECT_EQ(bytesOf(*g, "5.5"), le(2, -1, static_cast<unsigned char>(1), 0.25, 3, 0.0, 0.5, 1.0, 1, 0, -1, 1, 0, -1, 0));
    EXPECT_EQ(bytesOf(*g, "4.0a"), le(1, -1, 0.25, 3, 0.0, 0.5, 1.0, 1, 0, 0, 1, 0, 0, 0));
}

// The binary records of the fixtures and of random parts, against the fields packed one by one
// with Python's struct.
TEST_F(Geom1PartTest, BinaryRecordsMatchTheStructOracle) {
    std::mt19937 rng(4043);
    std::vector<std::shared_ptr<Geom1Part>> parts = {withVoid(), chain(2), std::make_shared<Geom1Part>(-1)};
    for (int k = 0; k < 4; ++k) parts.push_back(randomPart(rng, k % 2 == 0));
    for (std::size_t k = 0; k < parts.size(); ++k) {
        SCOPED_TRACE(k);
        // The number passed to partLine is the record version, 2 for 5.5 and 1 for 4.0.
        EXPECT_EQ(bytesOf(*parts[k], "5.5"), recordoracle::pack(recordoracle::partLine(*parts[k], 2)));
        EXPECT_EQ(bytesOf(*parts[k], "4.0"), recordoracle::pack(recordoracle::partLine(*parts[k], 1)));
    }
}

std::shared_ptr<Geom1Part> fromText(const std::string& text) {
    std::istringstream in(text);
    ISerialTextStream is(in);
    auto g = std::make_shared<Geom1Part>();
    g->deserializeRaw(is);
    return g;
}

std::shared_ptr<Geom1Part> fromBytes(const SerialByteVector& bytes) {
    ISerialBinaryMemoryStream is(bytes);
    auto g = std::make_shared<Geom1Part>();
    g->deserializeRaw(is);
    return g;
}

// Attributes are compared by number only, not by content.
void expectSame(const Geom1Part& a, const Geom1Part& b) {
    EXPECT_EQ(coordsOf(a), coordsOf(b));
    EXPECT_EQ(labelsOf(a).up, labelsOf(b).up);
    EXPECT_EQ(labelsOf(a).down, labelsOf(b).down);
    EXPECT_EQ(a.getType(), b.getType());
    EXPECT_EQ(a.getGTol(), b.getGTol());
    EXPECT_EQ(a.voidsAreLabeled(), b.voidsAreLabeled());
    EXPECT_EQ(a.getAttribList().size(), b.getAttribList().size());
}

TEST_F(Geom1PartTest, RoundTripsAtBothVersions) {
    const auto g = withVoid();
    qnbase::Prop in, out;
    // With a history attached the attribute block is not empty, so the round trip covers it as
    // well.
    g->setAssocHistory(std::make_shared<AssocHistory>(std::vector<int>{0}, 1));
    for (const bool text : {true, false}) {
        SCOPED_TRACE(text);
        const auto back55 = text ? fromText(textOf(*g, "5.5")) : fromBytes(bytesOf(*g, "5.5"));
        expectSame(*g, *back55);
        const auto back40 = text ? fromText(textOf(*g, "4.0")) : fromBytes(bytesOf(*g, "4.0"));
        EXPECT_FALSE(back40->voidsAreLabeled());
        // The void above the second vertex and below the third has become the outside, so the
        // third vertex is now isolated.
        EXPECT_EQ(labelsOf(*back40).up, (std::vector<int>{1, 0, 0}));
        EXPECT_EQ(labelsOf(*back40).down, (std::vector<int>{0, 1, 0}));
        EXPECT_EQ(back40->getAttribList().size(), 1u);
    }
}

TEST_F(Geom1PartTest, RecordVersionsAndBadRecords) {
    // Version 0 has no attribute block.
    const auto v0 = fromText("0 1 0.5 2 0 1 1 0 0 1 \n");
    // The text reads as version 0, type 1, tolerance 0.5, two vertices at 0 and 1, and the label
    // pairs 1 0 and 0 1. It ends there, so a reader that expected attributes would fail.
    EXPECT_EQ(v0->getNumVtx(), 2);
    EXPECT_EQ(v0->getType(), 1);
    EXPECT_FALSE(v0->voidsAreLabeled());

    // The last two texts are well formed but break the rules for parts: label 9 is beyond the
    // limit for two vertices, and a solid may not have vertices with the outside on both sides.
    const struct {
        const char* name;
        const char* text;
        const char* key;
    } cases[] = {
        {"version 3", "3 1 1 0.5 0 0", "Incompatible_native_file_version"},
        {"negative version", "-1 1 0.5 0", "Incompatible_native_file_version"},
        {"negative count", "2 1 1 0.5 -2", "Error_reading_file"},
        {"count beyond the data", "2 1 1 0.5 1000000000 0", "Error_reading_file"},
        {"label out of range", "2 -1 1 0.5 2 0 1 9 0 0 1 0", "Internal_geometry_error"},
        {"type check", "2 1 1 0.5 2 0 1 0 0 0 0 0", "Internal_geometry_error"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto g = withVoid();
        std::istringstream in(c.text);
        ISerialTextStream is(in);
        try {
            g->deserializeRaw(is);
            ADD_FAILURE() << "read";
        } catch (const qnbase::Exception& e) {
            EXPECT_TRUE(e.is(c.key)) << e.toString();
        }
        // The part held other data before the read, and a refused record must not have replaced a
        // piece of it.
        expectSame(*withVoid(), *g);
    }
    // In binary the stream knows what remains, and a coordinate may be NaN.
    const struct {
        const char* name;
        SerialByteVector bytes;
        const char* key;
    } binary[] = {
        {"count beyond the data", le(2, -1, static_cast<unsigned char>(1), 0.5, 1000000, 0.0), "End_of_file_reached"},
        {"NaN coordinate", le(2, -1, static_cast<unsigned char>(1), 0.5, 2, kNaN, 1.0, 1, 0, 0, 1, 0),
         "Internal_geometry_error"},
    };
    for (const auto& c : binary) {
        SCOPED_TRACE(c.name);
        const auto g = withVoid();
        ISerialBinaryMemoryStream is(c.bytes);
        try {
            g->deserializeRaw(is);
            ADD_FAILURE() << "read";
        } catch (const qnbase::Exception& e) {
            EXPECT_TRUE(e.is(c.key)) << e.toString();
        }
        expectSame(*withVoid(), *g);
    }
}

TEST_F(Geom1PartTest, EveryTruncatedPrefixFailsAndLeavesThePart) {
    const auto g = withVoid();
    // The history makes the record end in a real attribute, so that cuts inside the attribute
    // block are tried too.
    g->setAssocHistory(std::make_shared<AssocHistory>(std::vector<int>{0}, 1));
    const SerialByteVector bytes = bytesOf(*g, nullptr);
    for (std::size_t n = 0; n < bytes.size(); ++n) {
        SCOPED_TRACE(n);
        const SerialByteVector prefix(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
        // A part unlike the one in the record, so that a partial read would show in the comparison
        // below.
        const auto back = chain(2);
        try {
            ISerialBinaryMemoryStream is(prefix);
            back->deserializeRaw(is);
            ADD_FAILURE() << "a prefix was read";
        } catch (const qnbase::Exception& e) {
            // Which key appears depends on whether the cut falls in the fields of the part or in
            // its attribute data.
            EXPECT_TRUE(e.is("End_of_file_reached") || e.is("Invalid_attribute_data")) << e.toString();
        }
        expectSame(*chain(2), *back);
    }
}

TEST_F(Geom1PartTest, FactoryAndNativeFile) {
    boost::any none;
    const auto made = qngeom::GeomSerialFactory::createStatic("Geom1", none);
    ASSERT_TRUE(std::dynamic_pointer_cast<Geom1Part>(made));
    const auto g = withVoid();
    // With a part in the argument the factory returns a filled object instead of an empty one.
    boost::any arg = g;
    const auto copy = std::dynamic_pointer_cast<Geom1Part>(qngeom::GeomSerialFactory::createStatic("Geom1", arg));
    ASSERT_TRUE(copy);
    expectSame(*g, *copy);

    const auto dir = std::filesystem::temp_directory_path() / ("geom1part_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    for (const bool text : {true, false}) {
        SCOPED_TRACE(text);
        const std::string path = (dir / (text ? "g.kvntxt" : "g.kvnbin")).string();
        const std::u16string wide(path.begin(), path.end());
        if (text)
            Geom::saveTextFile({g, chain(3)}, wide);
        else
            Geom::saveBinaryFile({g, chain(3)}, wide);
        qnbase::FileHandler h(wide);
        qnutil::RunInfo info;
        jobject nothing = nullptr;
        h.load(info, nullptr, nothing);
        // Both objects come back as separate entries in the order in which they were saved, which
        // the comparisons below rely on.
        ASSERT_EQ(h.getObjs().size(), 2u);
        const auto back = std::dynamic_pointer_cast<Geom1Part>(h.getObjs()[0]);
        ASSERT_TRUE(back);
        expectSame(*g, *back);
        expectSame(*chain(3), *std::dynamic_pointer_cast<Geom1Part>(h.getObjs()[1]));
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
