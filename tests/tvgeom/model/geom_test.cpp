// Tests of Geom: the base answers of the virtual table, construction and copies, type codes,
// the box cache (also under concurrent first use), scales and tolerances, counts, parallel edge
// polygons and their failures, sampling, attributes and their block, and geom_cast.
#include "geom.h"

#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <barrier>
#include <cmath>
#include <functional>
#include <latch>
#include <limits>
#include <map>
#include <random>
#include <sstream>
#include <thread>

#include "assoc/assoctest.h"
#include "assochistory.h"
#include "box.h"
#include "domadj.h"
#include "edgepolygon.h"
#include "freshprocess.h"
#include "geom0.h"
#include "geomattrib.h"
#include "geom3real.h"
#include "model/checksumoracle.h"
#include "model/tablegeom.h"
#include "real/parttables.h"
#include "parallel.h"
#include "parallelexception.h"
#include "pyoracle.h"
#include "prop.h"
#include "runinfo.h"
#include "serialstream.h"
#include "sparse.h"
#include "threadcount.h"
#include "transform.h"

namespace {

using checksumoracle::checksumPairs;
using checksumoracle::oracleChecksums;
using checksumoracle::oracleLine;

using adjtest::thrown;
using modeltest::CountingTableGeom;
using modeltest::GeomTable;
using modeltest::TableGeom;
using qnvec::DVec3;

constexpr const char* kUnsupported = "Unsupported_operation_on_this_type_of_object";

// A geometry that answers only the slots without a base body; every answer is fixed.
class PureGeom : public Geom {
public:
    PureGeom() = default;
    PureGeom(int type, double gtol) : Geom(type, gtol) {}
    void serializeRaw(OSerialStream&, qnbase::Prop&) const override {}
    void deserializeRaw(ISerialStream&) override {}
    std::string getClassID() const override { return "PureGeom"; }
    int getSdim() const override { return 2; }
    bool isEntityLinear(int, int) const override { return true; }
    void getLinearEntityData(int, int, LinearEntityData&) const override {}
    const std::shared_ptr<EdgePolygon>& getEdgePolygon(int, bool) const override { return polygon_; }
    void getVtxCoord(Array<double, 2>& c) const override { c.resize(2, 3); }
    // Three vertices joined by two edges in a path 0-1-2, with one domain. getNumVtx, getNumEdg,
    // getNumDom, getEdgVtx and getDomAdj have to agree with these numbers, because the expected
    // answers in the slot table are derived from them.
    int getNumEnt(int dim) const override { return dim == 0 ? 3 : dim == 1 ? 2 : dim == 2 ? 1 : 0; }
    std::shared_ptr<qngeom::DomAdj> getDomAdj() const override { return adjtest::makeAdj(adjtest::edges2(3, {{0, 1}, {1, 2}})); }
    std::shared_ptr<Geom> duplicate() const override { return std::make_shared<PureGeom>(*this); }
    bool isVirtual(int, int) const override { return false; }
    bool isVirtual() const override { return false; }
    bool isAssembly() const override { return false; }
    int getNumParts() const override { return 1; }
    bool isSolid() const override { return false; }
    int getNumVtx() const override { return 3; }
    int getNumEdg() const override { return 2; }
    int getNumDom() const override { return 1; }
    int getNumFiniteVoids() const override { return 0; }
    void getVtxIsolDomExt(std::vector<std::pair<bool, int>>& v) const override { v.assign(3, {false, 0}); }
    void getEdgVtx(Array<int, 2>& ev) const override {
        ev.resize(2, 2);
        // One column for each edge, with the start vertex in row 0 and the end vertex in row 1.
        ev(0, 0) = 0, ev(1, 0) = 1, ev(0, 1) = 1, ev(1, 1) = 2;
    }
    void getUpDownExt(Array<int, 2>& ud) const override { ud.resize(2, 2); }
    std::shared_ptr<qngeom::DomAdj> getDomAdjPartial(const DimPairs&) const override { return getDomAdj(); }
    int getEdgCrvSense(int) const override { return 1; }
    int getBndMfdSense(int) const override { return 1; }
    void getSubMinMaxCoord(int, Array<double, 2>&, Array<double, 2>&, BoxType) const override {}
    void getEdgParam(Array<double, 2>&) const override {}
    // Counts calls and makes no polygon, so the base's computeEdgePolygons can be checked by the
    // count alone.
    void computeEdgePolygon(int) const override { ++polygons; }
    void transform(const qngeom::Transform&, qnbase::Prop&, qnbase::Prop&) override {}
    void checkValidityImpl(double) const override {}

    mutable int polygons = 0;
    using Geom::getBox;
    using Geom::sampleBoundaryEntity;

protected:
    void adj(const DimPairs&, AdjGraphs&, bool) const override {}

private:
    std::shared_ptr<qngeom::Box> makeBox(BoxType) const override {
        // The same box for both box types. Its largest absolute coordinate is the 5 in y, which is
        // where the scale 5.0 and the absolute tolerance 5e-10 in the slot table come from.
        return std::make_shared<qngeom::Box>(qnvec::DVec2(-3, 1), qnvec::DVec2(2, 5));
    }
    void checkType(int) const override {}

    // Stays null, so a base method that needs an edge polygon fails with Internal_geometry_error,
    // as the sampling rows expect.
    std::shared_ptr<EdgePolygon> polygon_;
};

// Each slot with a base body, in the order of the virtual table, with what the base answers:
// the key it throws, or "" with a check of its result.
TEST(GeomSlotTable, EverySlotWithABaseBodyAnswersAsTheBase) {
    PureGeom g;
    // The const slots are called through c and the changing ones through g, so a slot that loses
    // its const no longer compiles.
    const PureGeom& c = g;
    qnbase::Prop in, out;
    Array<double, 2> a2, b2;
    Array<double, 1> a1;
    std::vector<int> v;
    struct Row {
        const char* slot;
        // An empty key means that the call must succeed and that the lambda itself checks the
        // result.
        const char* key;
        std::function<void()> call;
    };
    const std::vector<Row> rows = {
        {"calculateCheckSum", kUnsupported, [&] { c.calculateCheckSum(); }},
        {"isClassID", "", [&] { EXPECT_TRUE(c.isClassID("PureGeom")); EXPECT_FALSE(c.isClassID("puregeom")); }},
        {"getBounds", "", [&] {
             double b[4];
             c.getBounds(b, false);
             EXPECT_EQ(std::vector<double>(b, b + 4), std::vector<double>({-3, 2, 1, 5}));
         }},
        {"computeEdgePolygons", "", [&] { c.computeEdgePolygons(); EXPECT_EQ(g.polygons, 2); }},
        {"resetAdjCache", "", [&] { g.resetAdjCache(); }},
        {"getGScale", "", [&] { EXPECT_EQ(c.getGScale(GeomMesh::BOX0), 5.0); }},
        {"generateRenderDraw", kUnsupported, [&] { c.generateRenderDraw(nullptr, 0); }},
        // Samples the edge first, and PureGeom has no edge polygons.
        {"getCurvaturePropertiesStartGuess", "Internal_geometry_error", [&] {
             // The call is made from inside a class derived from PureGeom, which also owns the
             // output arrays; they are mutable because call is const.
             struct Probe : PureGeom {
                 void call() const { getCurvaturePropertiesStartGuess(1, 0, 0.1, true, a2_, a1_); }
                 mutable Array<double, 2> a2_;
                 mutable Array<double, 1> a1_;
             };
             Probe().call();
         }},
        {"duplicateVirt", kUnsupported, [&] { c.duplicateVirt(); }},
        {"getEntityPartID", "", [&] { c.getEntityPartID(2, v); EXPECT_EQ(v, std::vector<int>({0, 0})); }},
        {"getEntityIndicesInPart", "", [&] { c.getEntityIndicesInPart(1, v); EXPECT_EQ(v, std::vector<int>({0, 1})); }},
        {"hasCadRep", "", [&] { EXPECT_FALSE(c.hasCadRep()); }},
        {"getAbsTol", "", [&] { EXPECT_DOUBLE_EQ(c.getAbsTol(), 5e-10); }},
        {"getSizeInMemory", "", [&] { EXPECT_EQ(c.getSizeInMemory(), 1024u + 2048u * (3 + 4 * 2)); }},
        {"isEdgeCircular", kUnsupported, [&] { c.isEdgeCircular(); }},
        {"getNumFreeIsolEnt", kUnsupported, [&] { c.getNumFreeIsolEnt(0); }},
        {"getNumConComp", "", [&] { EXPECT_EQ(c.getNumConComp(), 1); }},
        {"getEdgVtxVec", "", [&] {
             // The two columns of getEdgVtx, (0, 1) and (1, 2), repacked as a list of pairs.
             std::vector<qngeom::StartEnd> se;
             c.getEdgVtxVec(se);
             EXPECT_EQ(se, (std::vector<qngeom::StartEnd>{{0, 1}, {1, 2}}));
         }},
        {"getDomAdjMeshGeom", "", [&] { EXPECT_EQ(c.getDomAdjMeshGeom()->getNumEnt(0), 3); }},
        {"setUseSurfaceNormal", "", [&] { g.setUseSurfaceNormal(true); }},
        {"orientBnd", kUnsupported, [&] { g.orientBnd(in); }},
        {"swapBndOrient", kUnsupported, [&] { g.swapBndOrient(); }},
        {"getCoordBox", "", [&] { EXPECT_EQ(c.getCoordBox(GeomMesh::BOX1)->getScale(), 5.0); }},
        {"getBox", "", [&] { EXPECT_EQ(c.getBox(GeomMesh::BOX1), c.getCoordBox(GeomMesh::BOX1)); }},
        {"getManifolds", kUnsupported, [&] { c.getManifolds(); }},
        {"isParallelEdgeEvalBuggy", "", [&] { EXPECT_FALSE(c.isParallelEdgeEvalBuggy(0)); }},
        {"sampleBoundaryEntity", "Internal_geometry_error", [&] { c.sampleBoundaryEntity(1, 0, -1, a2, b2); }},
        // A scaled duplicate (the transforms' own tests cover it).
        {"scale", "", [&] {
             Array<double, 2> f(2, 1), p(2, 1);
             // Factor 2 on both axes about the origin. The row checks just that a separate object
             // comes back.
             f.fill(2.0);
             p.fill(0.0);
             const auto copy = c.scale(f, p);
             EXPECT_NE(copy.get(), &c);
         }},
        {"coerce", "Unsupported_operation_on_assembly_object", [&] { g.coerce(2, in, out); }},
        {"del", "Unsupported_operation_on_assembly_object", [&] { g.del(in, out); }},
        {"extractEntities", kUnsupported, [&] {
             std::vector<std::vector<int>> labels;
             c.extractEntities(1, {0}, labels);
         }},
        {"split", kUnsupported, [&] {
             std::vector<std::shared_ptr<Geom>> pieces;
             c.split(in, out, pieces);
         }},
        {"getNEntMesh", "", [&] { c.getNEntMesh(v); EXPECT_EQ(v, std::vector<int>({3, 2, 1})); }},
        {"getNEntPhysics", "", [&] { c.getNEntPhysics(v); EXPECT_EQ(v, std::vector<int>({3, 2, 1})); }},
        {"getMeshGeometry", "", [&] {
             std::shared_ptr<Geom> holder;
             EXPECT_EQ(&c.getMeshGeometry({}, holder), &c);
             EXPECT_FALSE(holder);
         }},
        {"getGeomToMeshGeom", "", [&] {
             // The map starts with an entry to show that the base empties it and does not merely
             // leave it alone.
             std::map<int, std::vector<int>> m{{1, {2}}};
             c.getGeomToMeshGeom(1, m);
             EXPECT_TRUE(m.empty());
         }},
        {"automaticVirtualProcessing", kUnsupported, [&] {
             qnutil::RunInfo run;
             g.automaticVirtualProcessing(in, out, run);
         }},
        {"calcCADLinkAssoc", kUnsupported, [&] { c.calcCADLinkAssoc({}, false); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.slot);
        // generateRenderDraw is answered one class further down, so its exception names geommesh
        // and not geom.
        if (*row.key)
            thrown(row.key, row.slot == std::string("generateRenderDraw") ? "geommesh" : "geom", row.call);
        else
            row.call();
    }
}

TEST(Geom, ConstructionKeepsTypeAndReplacesAZeroTolerance) {
    const PureGeom plain;
    EXPECT_EQ(plain.getType(), -1);
    EXPECT_EQ(plain.getGTol(), 1e-10);
    EXPECT_TRUE(plain.voidsAreLabeled());
    EXPECT_EQ(plain.getResTol(), 1e-4);
    PureGeom g(7, 0.0);
    EXPECT_EQ(g.getType(), 7);
    // The constructor takes 0 as "not given" and stores 1e-10, but setGTol below stores the 0 as
    // it is. Code that sets a tolerance later can't count on the replacement.
    EXPECT_EQ(g.getGTol(), 1e-10);
    g.setGTol(0.0);
    EXPECT_EQ(g.getGTol(), 0.0);
    // NaN compares unequal to 0, so the replacement passes it through.
    EXPECT_TRUE(std::isnan(PureGeom(0, std::nan("")).getGTol()));
}

TEST(Geom, CopiesShareAttributesAndCachedBoxes) {
    TableGeom a(modeltest::rect2());
    a.addAttrib(std::make_shared<qngeom::AssocHistoryAttrib>());
    // The box is made before the copy so that its pointer is already in the slot which the copy
    // takes over.
    const auto box = a.getCoordBox(GeomMesh::BOX0);
    TableGeom b(a);
    EXPECT_EQ(b.getCoordBox(GeomMesh::BOX0), box);
    EXPECT_EQ(b.getAttrib("AssocHistoryAttrib"), a.getAttrib("AssocHistoryAttrib"));
    // A box filled after the copy lives in the filling object's slot only.
    const auto late = b.getCoordBox(GeomMesh::BOX1);
    // Resetting a empties the slots of a alone; b keeps the box it made itself.
    a.resetBoxes();
    EXPECT_EQ(b.getCoordBox(GeomMesh::BOX1), late);
    // The test still holds box, so its address can't have been reused, and a different pointer
    // really means a new box.
    EXPECT_NE(a.getCoordBox(GeomMesh::BOX0), box);

    // The target is 1-D and the source 2-D, so the assignment must replace the whole table and not
    // just the base state.
    TableGeom c(modeltest::interval1());
    c = a;
    EXPECT_EQ(c.getSdim(), 2);
    EXPECT_EQ(c.getAttribList().size(), 1u);
    // Self-assignment must neither empty the attribute list nor double it.
    c = c;
    EXPECT_EQ(c.getAttribList().size(), 1u);
}

TEST(Geom, SetTypeStoresOnlyWhatTheClassAccepts) {
    TableGeom g(modeltest::rect2());
    g.setType(2);
    EXPECT_EQ(g.getType(), 2);
    thrown("Internal_geometry_error", "tablegeom", [&] { g.setType(5); });
    // The refused code 5 leaves the earlier 2, so the class check has to run before the store.
    EXPECT_EQ(g.getType(), 2);
}

// An unset type (-1) is replaced when free entities exist in exactly one dimension, and that
// dimension becomes the type. With none, or with several as in {0, 1, 3, 0}, it stays -1, and a
// type that is already set is not touched.
TEST(Geom, UpdateTypeFollowsTheFreeEntities) {
    const struct {
        const char* name;
        int type;
        std::vector<int> freeIsol;
        int expected;
    } cases[] = {
        {"type set", 2, {0, 1, 3, 0}, 2},
        {"faces and edges", -1, {0, 1, 3, 0}, -1},
        {"faces only", -1, {0, 0, 3, 0}, 2},
        {"domains only", -1, {0, 0, 0, 1}, 3},
        {"nothing free", -1, {0, 0, 0, 0}, -1},
        {"vertices only", -1, {2, 0, 0, 0}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GeomTable t = modeltest::box3();
        t.type = c.type;
        // Index d holds the number of free or isolated entities of dimension d. The table is
        // overwritten, so the actual entities of the box play no part.
        t.freeIsol = c.freeIsol;
        TableGeom g(t);
        g.updateType();
        EXPECT_EQ(g.getType(), c.expected);
    }
}

// --- Boxes, scales and tolerances ---

TEST(GeomBox, EmptyBoxGivesUnitScale) {
    GeomTable t = modeltest::empty2();
    t.gtol = 1e-6;
    const TableGeom g(t);
    // The true scale reports the empty box as 0, while getGScale puts 1 in its place. The absolute
    // tolerance multiplies by the latter and so stays at gtol instead of falling to 0.
    EXPECT_EQ(g.getTrueGScale(GeomMesh::BOX0), 0.0);
    EXPECT_EQ(g.getGScale(GeomMesh::BOX0), 1.0);
    EXPECT_EQ(g.getAbsTol(), 1e-6);
    EXPECT_EQ(g.getMaxDist(GeomMesh::BOX0), 1.0);
    EXPECT_EQ(g.getMinCoord(1, GeomMesh::BOX0), 0.0);
    EXPECT_EQ(g.getMaxCoord(0, GeomMesh::BOX0), 0.0);
    // Filled with 9 so that the zeros expected afterwards must have been written by the call.
    double b[4] = {9, 9, 9, 9};
    g.getBounds(b, true);
    EXPECT_EQ(std::vector<double>(b, b + 4), std::vector<double>(4, 0.0));
}

TEST(GeomBox, ScalesExtremesAndBounds) {
    const struct {
        qnvec::DVec2 lo, hi;
        // The scale is the largest absolute coordinate and maxDist the longest side. From (-7, 1)
        // to (2, 5) the scale is 7, but the x side is 2 + 7 = 9. A box shrunk to the point (1, 1)
        // has no side, and its distance is given as 1.
        double scale, maxDist;
    } cases[] = {{{-3, 1}, {2, 5}, 5, 5}, {{-7, 1}, {2, 5}, 7, 9}, {{1, 1}, {1, 1}, 1, 1}, {{-0.5, -2}, {0.25, 0}, 2, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scale);
        GeomTable t = modeltest::rect2(c.lo, c.hi);
        t.gtol = 1e-8;
        const TableGeom g(t);
        EXPECT_EQ(g.getTrueGScale(GeomMesh::BOX0), c.scale);
        EXPECT_EQ(g.getGScale(GeomMesh::BOX0), c.scale);
        EXPECT_DOUBLE_EQ(g.getAbsTol(), 1e-8 * c.scale);
        EXPECT_EQ(g.getMaxDist(GeomMesh::BOX0), c.maxDist);
        EXPECT_EQ(g.getMinCoord(0, GeomMesh::BOX0), c.lo.x);
        EXPECT_EQ(g.getMaxCoord(1, GeomMesh::BOX0), c.hi.y);
    }
    // 3-D, flat in z: the largest of the x and y extents; bounds axis by axis.
    const TableGeom flat(modeltest::box3(DVec3(0, -1, 2), DVec3(3, 5, 2)));
    EXPECT_EQ(flat.getMaxDist(GeomMesh::BOX0), 6.0);
    double b[6];
    flat.getBounds(b, false);
    // The order is minimum then maximum for each axis in turn, not all minima followed by all
    // maxima.
    EXPECT_EQ(std::vector<double>(b, b + 6), std::vector<double>({0, 3, -1, 5, 2, 2}));
}

TEST(GeomBox, AxisOutsideTheSpaceIsRefused) {
    const TableGeom g(modeltest::rect2());
    // Axis 2 exists in 3-D but not here: the limit is the dimension of this geometry and not a
    // constant 3. The refused axis is handed back as the exception's parameter.
    for (int axis : {-1, 2, 3}) {
        SCOPED_TRACE(axis);
        auto e = thrown("Internal_geometry_error", "geom", [&] { g.getMinCoord(axis, GeomMesh::BOX0); });
        ASSERT_EQ(e.nParams(0), 1);
        EXPECT_EQ(e.getParamSecond(0, 0), std::to_string(axis));
        thrown("Internal_geometry_error", "geom", [&] { g.getMaxCoord(axis, GeomMesh::BOX1); });
    }
}

TEST(GeomBox, TheTwoBoxTypesAreCachedApart) {
    GeomTable t = modeltest::rect2({-3, 1}, {2, 5});
    // Widens the BOX1 box alone by 1, so the scales are 5 + 1 = 6 and 5. With equal boxes, a
    // mix-up of the slots would go unseen.
    t.box1Margin = 1.0;
    CountingTableGeom g(t);
    const auto b0 = g.getCoordBox(GeomMesh::BOX0);
    EXPECT_EQ(g.getCoordBox(GeomMesh::BOX0), b0);
    EXPECT_EQ(g.getGScale(GeomMesh::BOX1), 6.0);
    EXPECT_EQ(g.getGScale(GeomMesh::BOX0), 5.0);
    // 1e-10 times the BOX0 scale 5. Taking BOX1 would give 6e-10.
    EXPECT_DOUBLE_EQ(g.getAbsTol(), 5e-10);
    // Five requests made two boxes, one for each type.
    EXPECT_EQ(g.makeBoxCalls(), 2);
    g.resetBoxes();
    const auto fresh = g.getCoordBox(GeomMesh::BOX0);
    EXPECT_NE(fresh, b0);
    // The reset emptied both slots, but just BOX0 has been asked for since, which makes the third
    // call.
    EXPECT_EQ(g.makeBoxCalls(), 3);
    // setGTol leaves the boxes; init empties them.
    g.setGTol(1e-3);
    // The tolerance does not enter the box, so changing it must keep the cached pointer.
    EXPECT_EQ(g.getCoordBox(GeomMesh::BOX0), fresh);
}

TEST(GeomBox, AFailedFillLeavesTheSlotEmptyAndIsRetried) {
    CountingTableGeom g(modeltest::rect2());
    g.failMakeBox = true;
    thrown("Internal_geometry_error", "tablegeom", [&] { g.getCoordBox(GeomMesh::BOX0); });
    g.failMakeBox = false;
    // The request after the failure has to make the box again. If the failed attempt had marked
    // the slot as filled, this would use a null box or repeat the old error.
    EXPECT_EQ(g.getGScale(GeomMesh::BOX0), 1.0);
    // The counter includes the attempt that threw.
    EXPECT_EQ(g.makeBoxCalls(), 2);
}

TEST(GeomBox, RandomGeometriesAgainstBruteForce) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> coord(-50, 50);
    for (int round = 0; round < 30; ++round) {
        SCOPED_TRACE(round);
        // Cycles through 1, 2 and 3 dimensions. The vertex count grows from 1 to 30, so the first
        // round has a single point with no extent.
        const int sdim = 1 + round % 3;
        GeomTable t;
        t.sdim = sdim;
        const int n = 1 + round;
        // Coordinates beyond the space dimension stay 0, and the loops over j below never look at
        // them.
        for (int i = 0; i < n; ++i) t.vtx.push_back(DVec3(coord(rng), sdim > 1 ? coord(rng) : 0, sdim > 2 ? coord(rng) : 0));
        const TableGeom g(t);
        double scale = 0, maxDist = 0;
        for (int j = 0; j < sdim; ++j) {
            double lo = std::numeric_limits<double>::infinity(), hi = -lo;
            for (const DVec3& v : t.vtx) {
                const double x = j == 0 ? v.x : j == 1 ? v.y : v.z;
                lo = std::min(lo, x);
                hi = std::max(hi, x);
            }
            EXPECT_EQ(g.getMinCoord(j, GeomMesh::BOX0), lo);
            EXPECT_EQ(g.getMaxCoord(j, GeomMesh::BOX0), hi);
            // The largest absolute coordinate is either the negated minimum or the maximum; which
            // one depends on the side of the origin where the points lie.
            scale = std::max({scale, -lo, hi});
            maxDist = std::max(maxDist, hi - lo);
        }
        EXPECT_EQ(g.getGScale(GeomMesh::BOX0), scale);
        // A single point has extent 0, for which getMaxDist answers 1.
        EXPECT_EQ(g.getMaxDist(GeomMesh::BOX0), maxDist > 0 ? maxDist : 1.0);
    }
}

TEST(GeomBox, DomainBoundingBoxScalesAboutTheCentre) {
    const auto a = modeltest::make(modeltest::rect2({0, 0}, {10, 2}));
    GeomTable two = modeltest::rect2({4, -2}, {6, 1});
    two.nDom = 2;
    // Gives the first edge domain 2 on one side and the outside on the other, so that domain 2
    // touches this edge and no other.
    two.upDown[0] = {{2, 0}};
    const auto b = modeltest::make(two);
    Array<double, 2> out;
    Geom::getDomBoundingBox({a}, {{1}}, out, 1.1);
    ASSERT_EQ(out.extent(0), 2u);
    // Column 0 is the lower corner and column 1 the size, not the upper corner. The x range 0 to
    // 10 has centre 5 and size 10; the factor 1.1 makes the size 11, so the corner is 5 - 5.5 =
    // -0.5.
    EXPECT_DOUBLE_EQ(out(0, 0), -0.5);
    EXPECT_DOUBLE_EQ(out(0, 1), 11.0);
    // Domain 2 of b is bounded by its first edge only, from (4, -2) to (6, -2).
    Geom::getDomBoundingBox({a, b}, {{}, {2}}, out, 1.0);
    EXPECT_EQ(out(0, 0), 4.0);
    EXPECT_EQ(out(0, 1), 2.0);
    EXPECT_EQ(out(1, 0), -2.0);
    EXPECT_EQ(out(1, 1), 0.0);
    // Domains picked from several geometries give one common box: y reaches from -2 in b to 2 in
    // a, so the size is 4.
    Geom::getDomBoundingBox({a, b}, {{1}, {1}}, out, 1.0);
    EXPECT_EQ(out(1, 0), -2.0);
    EXPECT_EQ(out(1, 1), 4.0);
    // Refused are an empty list, fewer domain lists than geometries, and geometries of different
    // space dimension.
    thrown("Internal_geometry_error", "geom", [&] { Geom::getDomBoundingBox({}, {}, out, 1.0); });
    thrown("Internal_geometry_error", "geom", [&] { Geom::getDomBoundingBox({a, b}, {{1}}, out, 1.0); });
    const auto line = modeltest::make(modeltest::interval1());
    thrown("Internal_geometry_error", "geom", [&] { Geom::getDomBoundingBox({a, line}, {{1}, {1}}, out, 1.0); });
}

// POSIX threads, outside any OpenMP team, fill one box at once: one makeBox, one box.
TEST(GeomBoxCacheRace, PlainThreadsFillOneBoxOnce) {
    for (int round = 0; round < 20; ++round) {
        CountingTableGeom g(modeltest::rect2({-1, -1}, {3, 2}));
        // Odd rounds hold the box maker for 200 microseconds so that the other threads arrive
        // while the slot is being filled; even rounds race without the delay.
        g.makeBoxDelay = std::chrono::microseconds(round % 2 ? 200 : 0);
        constexpr int n = 8;
        // Holds the threads until all eight exist. Without it the first could finish before the
        // last is started, and nothing would race.
        std::latch start(n);
        // Each thread writes its own element, so the result vectors need no lock.
        std::vector<std::shared_ptr<qngeom::Box>> seen(n);
        std::vector<double> scales(n);
        std::vector<std::thread> threads;
        for (int i = 0; i < n; ++i)
            threads.emplace_back([&, i] {
                start.arrive_and_wait();
                // Odd threads begin with BOX0 and even ones with BOX1, and then every thread reads
                // the BOX0 scale. Both slots are therefore contested, and a correct run makes
                // exactly two boxes.
                seen[static_cast<std::size_t>(i)] = g.getCoordBox(i % 2 ? GeomMesh::BOX0 : GeomMesh::BOX1);
                scales[static_cast<std::size_t>(i)] = g.getGScale(GeomMesh::BOX0);
            });
        // Joining makes the threads' writes visible here; nothing may be read from seen or scales
        // before it.
        for (auto& t : threads) t.join();
        EXPECT_EQ(g.makeBoxCalls(), 2);
        for (int i = 0; i < n; ++i) {
            EXPECT_EQ(seen[static_cast<std::size_t>(i)], g.getCoordBox(i % 2 ? GeomMesh::BOX0 : GeomMesh::BOX1));
            EXPECT_EQ(scales[static_cast<std::size_t>(i)], 3.0);
        }
    }
}

// A copy shares the lock: threads filling the original and the copy exclude each other and
// each object ends with its own box.
TEST(GeomBoxCacheRace, CopiesFillTheirOwnSlotsUnderOneLock) {
    TableGeom a(modeltest::rect2({0, 0}, {2, 2}));
    TableGeom b(a);
    std::latch start(2);
    std::shared_ptr<qngeom::Box> fromA, fromB;
    // Both threads start together on the same box type, one on the original and one on the copy.
    // Afterwards each object must still return the very box its thread received.
    std::thread ta([&] { start.arrive_and_wait(); fromA = a.getCoordBox(GeomMesh::BOX0); });
    std::thread tb([&] { start.arrive_and_wait(); fromB = b.getCoordBox(GeomMesh::BOX0); });
    ta.join();
    tb.join();
    EXPECT_EQ(fromA->getScale(), 2.0);
    EXPECT_EQ(fromB->getScale(), 2.0);
    EXPECT_EQ(a.getCoordBox(GeomMesh::BOX0), fromA);
    EXPECT_EQ(b.getCoordBox(GeomMesh::BOX0), fromB);
}

// Copying reads the source's slots under the shared lock: a copy made while the source fills a
// box holds that box whole or not at all.
TEST(GeomBoxCacheRace, CopiesMadeWhileTheSourceFills) {
    for (int round = 0; round < 20; ++round) {
        CountingTableGeom g(modeltest::rect2({0, 0}, {5, 1}));
        // Steps through 0, 100 and 200 microseconds, so that the copy is made before, during and
        // after the fill in different rounds.
        g.makeBoxDelay = std::chrono::microseconds(round % 3 * 100);
        std::latch start(2);
        std::unique_ptr<TableGeom> copy;
        std::thread filler([&] {
            start.arrive_and_wait();
            g.getCoordBox(GeomMesh::BOX0);
        });
        std::thread copier([&] {
            start.arrive_and_wait();
            // The cast copies the TableGeom part alone, so the copy has no call counter and its
            // own box making is not added to that of g.
            copy = std::make_unique<TableGeom>(static_cast<const TableGeom&>(g));
        });
        filler.join();
        copier.join();
        // Holds whether the copy took over the finished box or found the slot empty and made its
        // own.
        EXPECT_EQ(copy->getGScale(GeomMesh::BOX0), 5.0);
        EXPECT_EQ(g.makeBoxCalls(), 1);
    }
}

TEST(GeomBoxCacheTeam, AnOpenMPTeamSeesTheSameBox) {
    CountingTableGeom g(modeltest::rect2({-1, -1}, {3, 2}));
    constexpr std::uint64_t n = 20000;
    // Plain pointers are enough: the slot in g keeps the box alive, and nothing resets it during
    // the test.
    std::vector<qngeom::Box*> seen(n);
    qnbase::parallelFor(n, [&](std::uint64_t b, std::uint64_t e) {
        for (std::uint64_t i = b; i < e; ++i) seen[i] = g.getCoordBox(GeomMesh::BOX0).get();
    });
    // All 20000 requests from the team must be served by one fill.
    EXPECT_EQ(g.makeBoxCalls(), 1);
    for (qngeom::Box* p : seen) ASSERT_EQ(p, g.getCoordBox(GeomMesh::BOX0).get());
}

// --- Counts and topology ---

TEST(GeomCounts, CountsFromTheTables) {
    const TableGeom square(modeltest::rect2());
    std::vector<int> n;
    square.getNEnt(n);
    EXPECT_EQ(n, std::vector<int>({4, 4, 1}));
    square.getEntityPartID(2, n);
    // Two entries for one domain, because the outside domain 0 is counted for the highest
    // dimension. Vertices and edges get no such extra entry, as the four edge indices below show.
    EXPECT_EQ(n, std::vector<int>({0, 0}));
    square.getEntityIndicesInPart(1, n);
    EXPECT_EQ(n, std::vector<int>({0, 1, 2, 3}));
    square.getEntityPartID(5, n);
    // A dimension above the space gives one entry and no exception.
    EXPECT_EQ(n, std::vector<int>({0}));
    EXPECT_FALSE(square.empty());
    // In 2-D the estimate is 1024 + 2048 * (vertices + 4 * edges), here 1024 + 2048 * (4 + 16) =
    // 41984.
    EXPECT_EQ(square.getSizeInMemory(), 41984u);
    EXPECT_EQ(TableGeom(modeltest::box3()).getSizeInMemory(), 320512u);
    EXPECT_EQ(TableGeom(modeltest::interval1()).getSizeInMemory(), 1024u + 8192u * 2);
    EXPECT_EQ(square.getNumConComp(), 1);

    const TableGeom empty(modeltest::empty2());
    EXPECT_TRUE(empty.empty());
    // Starts with an entry to show that the output is replaced even when there is nothing to put
    // in.
    std::vector<qngeom::StartEnd> se{{1, 2}};
    empty.getEdgVtxVec(se);
    EXPECT_TRUE(se.empty());
}

TEST(GeomCounts, VoidLabelsBecomeOutsideUnlessKept) {
    GeomTable t = modeltest::rect2();
    t.nDom = 2;
    t.nVoids = 3;
    // Negative labels name finite voids: -1 lies beside edge 0 and -3 beside edge 2. The array has
    // one column for each edge, with the two sides in its rows.
    t.upDown = {{{2, -1}}, {{1, 0}}, {{-3, 2}}, {{1, 2}}};
    // Vertex 0 is isolated in void -3 and vertex 2 in domain 1; the other two vertices are not
    // isolated.
    t.isolVtxDom = {{0, -3}, {2, 1}};
    const TableGeom g(t);
    Array<int, 2> ud;
    // With false the void labels fold into the outside 0, while positive labels pass unchanged;
    // with true, below, the -1 and the -3 come through.
    g.getUpDown(ud, false);
    EXPECT_EQ(ud(0, 0), 2);
    EXPECT_EQ(ud(1, 0), 0);
    EXPECT_EQ(ud(0, 2), 0);
    g.getUpDown(ud, true);
    EXPECT_EQ(ud(1, 0), -1);
    EXPECT_EQ(ud(0, 2), -3);
    std::vector<std::pair<bool, int>> v;
    g.getVtxIsolDom(v, false);
    EXPECT_EQ(v, (std::vector<std::pair<bool, int>>{{true, 0}, {false, 0}, {true, 1}, {false, 0}}));
    // Only isolated vertices change: a non-isolated vertex keeps a negative domain.
    struct NegativeFree : TableGeom {
        using TableGeom::TableGeom;
        void getVtxIsolDomExt(std::vector<std::pair<bool, int>>& out) const override { out = {{true, -3}, {false, -3}}; }
    };
    // The flag of the pair decides, not the sign of its number: (true, -3) becomes 0, but (false,
    // -3) keeps its value.
    NegativeFree(t).getVtxIsolDom(v, false);
    EXPECT_EQ(v, (std::vector<std::pair<bool, int>>{{true, 0}, {false, -3}}));
    NegativeFree(t).getVtxIsolDom(v, true);
    EXPECT_EQ(v, (std::vector<std::pair<bool, int>>{{true, -3}, {false, -3}}));
}

TEST(GeomCounts, RandomTablesAgainstTheirCounts) {
    std::mt19937 rng(11);
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        GeomTable t;
        t.sdim = 2;
        const int nV = 2 + round % 7;
        for (int i = 0; i < nV; ++i) t.vtx.push_back(DVec3(i, (i * 7) % 5, 0));
        // From 0 to 8 edges, so rounds with no edge are possible and the counts must cope with
        // them.
        const int nE = static_cast<int>(rng() % 9);
        for (int e = 0; e < nE; ++e) {
            modeltest::TableEdge te;
            te.start = static_cast<int>(rng() % nV);
            // Adds between 1 and nV - 1 to the start, modulo nV, so an edge never closes on its
            // own vertex. nV is at least 2, which keeps the divisor nV - 1 above zero.
            te.end = (te.start + 1 + static_cast<int>(rng() % (nV - 1))) % nV;
            t.edges.push_back(te);
            t.upDown.push_back({{1, 0}});
        }
        const TableGeom g(t);
        std::vector<int> n;
        g.getNEnt(n);
        EXPECT_EQ(n, std::vector<int>({nV, nE, 1}));
        std::vector<qngeom::StartEnd> se;
        g.getEdgVtxVec(se);
        ASSERT_EQ(static_cast<int>(se.size()), nE);
        for (int e = 0; e < nE; ++e) {
            EXPECT_EQ(se[static_cast<std::size_t>(e)].start, t.edges[static_cast<std::size_t>(e)].start);
            EXPECT_EQ(se[static_cast<std::size_t>(e)].end, t.edges[static_cast<std::size_t>(e)].end);
        }
        // The 2-D size formula on random counts: an edge weighs as much as four vertices, and the
        // domain does not enter.
        EXPECT_EQ(g.getSizeInMemory(), 1024u + 2048u * static_cast<std::uint64_t>(nV + 4 * nE));
    }
}

TEST(GeomCounts, CheckValidityPassesTheScale) {
    const TableGeom g(modeltest::rect2({-4, 0}, {1, 1}));
    g.checkValidity();
    // The checker receives the scale of the box, the 4 from the coordinate -4, so that its
    // tolerances can follow the size of the geometry.
    EXPECT_EQ(g.lastValidityScale(), 4.0);
    GeomTable broken = modeltest::rect2();
    // A rectangle has vertices 0 to 3, so an end at 9 points outside the vertex table.
    broken.edges[2].end = 9;
    thrown("Internal_geometry_error", "tablegeom", [&] { TableGeom(broken).checkValidity(); });
}

TEST(GeomCounts, MeshCoordinatesAreThoseOfTheGeometry) {
    const TableGeom g(modeltest::rect2({0, 0}, {2, 3}));
    Array<double, 2> c;
    // A plain geometry is its own mesh geometry, so the mesh coordinates are the ordinary ones;
    // column 2 is the corner (2, 3).
    g.getVtxCoordMesh(c);
    ASSERT_EQ(c.extent(1), 4u);
    EXPECT_EQ(c(0, 2), 2.0);
    EXPECT_EQ(c(1, 2), 3.0);
}

// --- Edge polygons ---

// Whether the calls form the blocks of 50 in ascending order, each on one thread.
void expectBlocks(const std::vector<CountingTableGeom::Call>& calls, int nEdg) {
    ASSERT_EQ(static_cast<int>(calls.size()), nEdg);
    std::map<int, std::thread::id> threadOf;
    std::map<int, int> position;
    for (std::size_t k = 0; k < calls.size(); ++k) {
        threadOf[calls[k].edge] = calls[k].thread;
        position[calls[k].edge] = static_cast<int>(k);
    }
    // The log has nEdg entries and names nEdg different edges, so every edge was made exactly
    // once.
    ASSERT_EQ(static_cast<int>(threadOf.size()), nEdg);
    for (int e = 0; e < nEdg; ++e) {
        if (e % 50 == 0) continue;
        EXPECT_EQ(threadOf[e], threadOf[e - 1]) << "edge " << e;
        EXPECT_GT(position[e], position[e - 1]) << "edge " << e;
    }
}

TEST(GeomEdgePolygons, FewEdgesRunInOrderOnTheCallingThread) {
    // One edge below the block size of 50, the largest count that must stay on the calling thread.
    CountingTableGeom g(modeltest::arcs2(49));
    g.computeEdgePolygons();
    const auto calls = g.calls();
    ASSERT_EQ(calls.size(), 49u);
    for (int e = 0; e < 49; ++e) {
        EXPECT_EQ(calls[static_cast<std::size_t>(e)].edge, e);
        EXPECT_EQ(calls[static_cast<std::size_t>(e)].thread, std::this_thread::get_id());
    }
}

TEST(GeomEdgePolygons, ManyEdgesRunInBlocksOfFifty) {
    // One exact block, then blocks of 50, 50 and 20, then 21 blocks of which the last has a single
    // edge.
    for (int n : {50, 120, 1001}) {
        SCOPED_TRACE(n);
        CountingTableGeom g(modeltest::arcs2(n));
        g.computeEdgePolygons();
        expectBlocks(g.calls(), n);
        for (int e = 0; e < n; ++e) {
            const auto& p = g.getEdgePolygon(e, false);
            ASSERT_TRUE(p && p->isValid());
            // Each edge is a quarter turn with radius 1, so its length is known without a second
            // computation.
            EXPECT_DOUBLE_EQ(p->getTotArcLen(), M_PI / 2);
        }
    }
}

// The polygon made by one thread equals that made in a team.
void oneThreadEqualsATeam() {
    // The thread count stays set for the rest of the process. This is why the function is run in a
    // process of its own.
    omp_set_num_threads(1);
    CountingTableGeom one(modeltest::arcs2(130));
    one.computeEdgePolygons();
    for (const auto& c : one.calls()) EXPECT_EQ(c.thread, std::this_thread::get_id());
    // The block order must hold for a team of one as well, not just for several threads.
    expectBlocks(one.calls(), 130);
    omp_set_num_threads(4);
    CountingTableGeom team(modeltest::arcs2(130));
    team.computeEdgePolygons();
    // The start, an inner point and the end of the quarter turn.
    const double s[3] = {0.0, 0.7, M_PI / 2};
    for (int e = 0; e < 130; ++e) {
        DVec3 p[3], q[3];
        one.getEdgePolygon(e, false)->edgeChainEval(3, s, 0, p, static_cast<DVec3*>(nullptr), nullptr, nullptr);
        team.getEdgePolygon(e, false)->edgeChainEval(3, s, 0, q, static_cast<DVec3*>(nullptr), nullptr, nullptr);
        for (int k = 0; k < 3; ++k) EXPECT_TRUE(modeltest::same(p[k], q[k]));
    }
}

TEST(GeomEdgePolygons, OneThreadEqualsATeam) { IN_FRESH_PROCESS(oneThreadEqualsATeam()); }

TEST(GeomEdgePolygons, BuggyEdgesAreMadeAfterTheLoop) {
    CountingTableGeom g(modeltest::arcs2(120));
    // Edges marked this way are left out of the parallel loop. The other 118 take positions 0 to
    // 117 of the log, and then 3 and 77 follow in order on the calling thread.
    g.buggyEdges = {3, 77};
    g.computeEdgePolygons();
    const auto calls = g.calls();
    ASSERT_EQ(calls.size(), 120u);
    EXPECT_EQ(calls[118].edge, 3);
    EXPECT_EQ(calls[119].edge, 77);
    EXPECT_EQ(calls[119].thread, std::this_thread::get_id());
}

// A keyed exception reaches the caller unchanged; memory exhaustion and other exceptions are
// turned into keys of their own. An exception with an empty text gets "Unknown exception" as its
// detail.
TEST(GeomEdgePolygons, FailuresReachTheCallerOnceInTheirKey) {
    const struct {
        modeltest::FailKind kind;
        const char* key;
        const char* detail;
    } cases[] = {
        {modeltest::FailKind::Key, "Edge_index_not_valid", ""},
        {modeltest::FailKind::BadAlloc, "Out_of_memory_geometry_processing", ""},
        {modeltest::FailKind::StdError, "Internal_error_geometry_processing", "edge 60 broke"},
        {modeltest::FailKind::EmptyWhat, "Internal_error_geometry_processing", "Unknown exception"},
        {modeltest::FailKind::Other, "Internal_error_geometry_processing", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        CountingTableGeom g(modeltest::arcs2(200));
        // Edge 60 lies in the block 50 to 99, and edge 5 waits for the serial pass after the loop.
        // Between them they show which work a failure stops.
        g.failEdges = {60};
        g.buggyEdges = {5};
        g.failKind = c.kind;
        // The exception names the file that raised it: tablegeom for the one passed through, geom
        // for those converted by computeEdgePolygons.
        auto e = thrown(c.key, c.kind == modeltest::FailKind::Key ? "tablegeom" : "geom", [&] { g.computeEdgePolygons(); });
        // An empty string in the table means that the detail is not checked.
        if (*c.detail) {
            EXPECT_EQ(e.getDetail(0), c.detail);
        }
        // The rest of the failing block is skipped, the other blocks run, the serial pass not.
        const auto calls = g.calls();
        std::set<int> made;
        for (const auto& call : calls) made.insert(call.edge);
        // Edge 61 comes after the failure in the same block and is skipped, and edge 5 belongs to
        // the serial pass. Edge 50 ran before the failure, and edge 150 lies in another block,
        // which runs in spite of it.
        EXPECT_EQ(made.count(61), 0u);
        EXPECT_EQ(made.count(5), 0u);
        EXPECT_EQ(made.count(50), 1u);
        EXPECT_EQ(made.count(150), 1u);
        // A newly made ParallelException must find nothing: a failure left in store would surface
        // in some later, unrelated parallel loop.
        EXPECT_FALSE(qnbase::ParallelException().safeHasException());
    }
    // Two failing edges: one failure reaches the caller, and nothing stays stored.
    CountingTableGeom two(modeltest::arcs2(200));
    // In the first and the last of the four blocks, so both may fail in the same loop.
    two.failEdges = {10, 180};
    thrown("Edge_index_not_valid", "tablegeom", [&] { two.computeEdgePolygons(); });
    EXPECT_FALSE(qnbase::ParallelException().safeHasException());
    two.failEdges.clear();
    // The same object succeeds once its edges no longer fail. A leftover of the earlier failure
    // would make this throw.
    two.computeEdgePolygons();
}

TEST(GeomEdgePolygons, FewEdgesStopAtTheFirstFailure) {
    CountingTableGeom g(modeltest::arcs2(10));
    g.failEdges = {4, 6};
    thrown("Edge_index_not_valid", "tablegeom", [&] { g.computeEdgePolygons(); });
    // Ten edges run in order on the caller: 0 to 3 succeed and 4 throws, which makes five calls.
    // Edge 6 is not reached, unlike in the block loop, where other blocks go on.
    EXPECT_EQ(g.polygonCalls(), 5);
}

// How a call of computeEdgePolygons ended: "" for success, else the newest key.
std::string polygonOutcome(const Geom& g) {
    try {
        g.computeEdgePolygons();
    } catch (const qnbase::Exception& e) {
        return e.getMessage(0);
    } catch (...) {
        // A text that equals none of the expected outcomes, so a foreign exception lowers the
        // counts below instead of ending the thread and with it the process.
        return "not a qnbase::Exception";
    }
    return "";
}

// Two POSIX threads compute the polygons of two geometries in the same rounds, each in a team
// of its own: each receives its own geometry's outcome, never the other's failure, and a
// failure is never reported as success.
void eachThreadGetsItsOwnOutcome() {
#if defined(__SANITIZE_THREAD__)
    // The thread sanitizer does not see libgomp's own synchronisation and would take every
    // team's work for races; under it each caller's team is the caller alone, which leaves the
    // state the two callers share to be checked.
    omp_set_num_threads(1);
    // Makes sure that the setting took effect; otherwise the sanitizer would report the team's own
    // work.
    ASSERT_EQ(AVAILABLETHREADS(), 1);
#endif
    struct Side {
        std::set<int> failEdges;
        modeltest::FailKind kind;
        const char* outcome;
    };
    // In the first case both sides fail with different keys, so a swapped failure shows. In the
    // second one side succeeds, so a failure leaking across, or one lost, shows.
    const struct {
        Side a, b;
    } cases[] = {
        {{{60}, modeltest::FailKind::Key, "Edge_index_not_valid"},
         {{120}, modeltest::FailKind::StdError, "Internal_error_geometry_processing"}},
        {{{}, modeltest::FailKind::Key, ""}, {{60}, modeltest::FailKind::BadAlloc, "Out_of_memory_geometry_processing"}},
    };
    constexpr int rounds = 200;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("'") + c.a.outcome + "' beside '" + c.b.outcome + "'");
        CountingTableGeom ga(modeltest::arcs2(200));
        ga.failEdges = c.a.failEdges;
        ga.failKind = c.a.kind;
        CountingTableGeom gb(modeltest::arcs2(200));
        gb.failEdges = c.b.failEdges;
        gb.failKind = c.b.kind;
        // A barrier can be used again after each release, unlike a latch, so the two threads line
        // up anew in every round.
        std::barrier sync(2);
        std::vector<std::string> outA(rounds), outB(rounds);
        // Runs one round for each element of out. Both vectors must have the same length, or the
        // longer side would wait at the barrier for a partner that has already left.
        auto run = [&](const Geom& g, std::vector<std::string>& out) {
            for (std::string& o : out) {
                sync.arrive_and_wait();
                o = polygonOutcome(g);
            }
        };
        // std::thread copies its arguments, so the geometry and the result vector are passed by
        // reference wrappers; Geom is abstract and can't be copied by value.
        std::thread ta(run, std::cref(ga), std::ref(outA));
        std::thread tb(run, std::cref(gb), std::ref(outB));
        ta.join();
        tb.join();
        // Every round must have the expected outcome; a single wrong one among the 200 lowers the
        // count.
        EXPECT_EQ(std::count(outA.begin(), outA.end(), c.a.outcome), rounds);
        EXPECT_EQ(std::count(outB.begin(), outB.end(), c.b.outcome), rounds);
        EXPECT_FALSE(qnbase::ParallelException().safeHasException());
    }
}

TEST(EdgePolygonFailureRace, EachThreadGetsItsOwnOutcome) { IN_FRESH_PROCESS(eachThreadGetsItsOwnOutcome()); }

TEST(GeomEdgePolygons, SamplingSpreadsPointsByArcLength) {
    GeomTable t = modeltest::rect2({0, 0}, {4, 1});
    const TableGeom g(t);
    Array<double, 2> c, d;
    EXPECT_EQ(g.sampleBoundaryEntity(1, 0, 3, c, d), 3);
    ASSERT_EQ(c.extent(0), 2u);
    ASSERT_EQ(c.extent(1), 3u);
    for (int i = 0; i < 3; ++i) {
        // Three samples split the edge from (0, 0) to (4, 0) into four equal parts, at x = 1, 2
        // and 3, so the end points are not sampled. The second array holds the unit tangent.
        EXPECT_NEAR(c(0, i), i + 1.0, 1e-12);
        EXPECT_NEAR(c(1, i), 0.0, 1e-12);
        EXPECT_NEAR(d(0, i), 1.0, 1e-12);
    }
    // A count of 0 is a valid request that empties both arrays, while a negative count is an
    // error.
    EXPECT_EQ(g.sampleBoundaryEntity(1, 0, 0, c, d), 0);
    EXPECT_EQ(c.size(), 0u);
    EXPECT_EQ(d.size(), 0u);
    auto e = thrown("Internal_geometry_error", "geom", [&] { g.sampleBoundaryEntity(1, 0, -1, c, d); });
    // The base samples edges alone: a 2-D domain has no sampler here, and the entities of a 1-D
    // geometry aren't edges.
    thrown(kUnsupported, "geom", [&] { g.sampleBoundaryEntity(2, 0, 3, c, d); });
    thrown(kUnsupported, "geom", [&] { TableGeom(modeltest::interval1()).sampleBoundaryEntity(1, 0, 3, c, d); });
}

TEST(GeomEdgePolygons, LinearDataOfAnEdgeIsItsStartAndUnitTangent) {
    const TableGeom g(modeltest::box3(DVec3(0, 0, 0), DVec3(2, 3, 4)));
    LinearEntityData d;
    g.getLinearEntityDataForEdge(1, d);
    Array<int, 2> ev;
    g.getEdgVtx(ev);
    Array<double, 2> c;
    g.getVtxCoord(c);
    // Start and end are looked up from the geometry's own tables, so the test does not depend on
    // how box3 numbers its edges.
    const DVec3 start(c(0, ev(0, 1)), c(1, ev(0, 1)), c(2, ev(0, 1)));
    const DVec3 end(c(0, ev(1, 1)), c(1, ev(1, 1)), c(2, ev(1, 1)));
    EXPECT_LT((d.point - start).norm(), 1e-12);
    // The direction must have length 1 whatever the length of the edge, here up to 4.
    EXPECT_LT((d.direction - (end - start) * (1.0 / (end - start).norm())).norm(), 1e-12);
    thrown(kUnsupported, "geom", [&] { TableGeom(modeltest::interval1()).getLinearEntityDataForEdge(0, d); });
}

TEST(GeomEdgePolygons, VertexDerivativesAreTheCoordinates) {
    const TableGeom g(modeltest::rect2({0, 0}, {2, 3}));
    Array<int, 1> vtx(3);
    // Out of order on purpose: the output follows the request and not the vertex numbering. Vertex
    // 2 is (2, 3) and vertex 3 is (0, 3).
    vtx(0) = 2, vtx(1) = 0, vtx(2) = 3;
    // Left empty, since a vertex has no parameters to evaluate at.
    Array<double, 2> params;
    Array<double, 3> out;
    g.vertexDeriv(vtx, params, 2, out);
    ASSERT_EQ(out.extent(0), 2u);
    ASSERT_EQ(out.extent(1), 3u);
    EXPECT_EQ(out(0, 0, 0), 2.0);
    EXPECT_EQ(out(1, 0, 0), 3.0);
    EXPECT_EQ(out(0, 2, 0), 0.0);
    EXPECT_EQ(out(1, 2, 0), 3.0);
    for (int bad : {-1, 4}) {
        SCOPED_TRACE(bad);
        // The invalid index stands in the middle, behind a valid one, so the indices must all be
        // checked before the output is touched; the 2.0 read below is left from the earlier
        // successful call.
        vtx(1) = bad;
        auto e = thrown("Vertex_index_not_valid", "geom", [&] { g.vertexDeriv(vtx, params, 0, out); });
        ASSERT_EQ(e.nParams(0), 1);
        EXPECT_EQ(e.getParamFirst(0, 0), "Vertex");
        EXPECT_EQ(e.getParamSecond(0, 0), std::to_string(bad));
        EXPECT_EQ(out(0, 0, 0), 2.0);
    }
}

// --- Attributes ---

std::shared_ptr<AssocHistory> history(int sdim) { return std::make_shared<AssocHistory>(std::vector<int>{0}, sdim); }

TEST(GeomAttrib, ListKeepsOrderAndMatchesKeysExactly) {
    TableGeom g(modeltest::rect2());
    EXPECT_FALSE(g.getAttrib("AssocHistoryAttrib"));
    auto h1 = std::make_shared<qngeom::AssocHistoryAttrib>(history(2));
    auto a = std::make_shared<qngeom::AssocAttrib>();
    auto h2 = std::make_shared<qngeom::AssocHistoryAttrib>();
    g.addAttrib(h1);
    g.addAttrib(a);
    g.addAttrib(h2);
    // h1 and h2 have the same class, and the search returns the one added first.
    EXPECT_EQ(g.getAttrib("AssocHistoryAttrib"), h1);
    EXPECT_FALSE(g.getAttrib("assochistoryattrib"));
    // Removing a class that is not in the list does nothing and does not throw.
    g.rmAttrib("Nothing");
    EXPECT_EQ(g.getAttribList().size(), 3u);
    // Removes every attribute of the class, h1 and h2 alike, and keeps the order of the rest.
    g.rmAttrib("AssocHistoryAttrib");
    ASSERT_EQ(g.getAttribList().size(), 1u);
    EXPECT_EQ(g.getAttribList()[0], a);
    thrown("Internal_geometry_error", "geom", [&] { g.addAttrib(nullptr); });
    EXPECT_EQ(g.getAttribList().size(), 1u);
}

TEST(GeomAttrib, BlockRoundTripsInBothStreamKinds) {
    modeltest::registerTestFactories();
    TableGeom g(modeltest::rect2());
    g.addAttrib(std::make_shared<qngeom::AssocHistoryAttrib>(history(2)));
    // An association attribute without an association, placed between two that have a value, so
    // that its loss on reading must not disturb its neighbours.
    g.addAttrib(std::make_shared<qngeom::AssocAttrib>());
    g.addAttrib(std::make_shared<qngeom::ExtAssocAttrib>(std::make_shared<qngeom::GeomAssoc>(2)));
    for (bool binary : {true, false}) {
        SCOPED_TRACE(binary);
        SerialByteVector bytes;
        std::ostringstream text;
        qnbase::Prop prop;
        {
            // The stream lives in its own scope, so it is destroyed, and whatever it still holds
            // written out, before bytes and text are read.
            std::unique_ptr<OSerialStream> os;
            if (binary) os = std::make_unique<OSerialBinaryMemoryStream>(bytes);
            else os = std::make_unique<OSerialTextStream>(text);
            g.serializeAttributes(*os, prop);
        }
        if (!binary) {
            // rfind with position 0 can match at the start alone, which makes this a prefix test.
            // The written count is 3: the empty attribute is stored and is left out on reading.
            EXPECT_EQ(text.str().rfind("# Attributes\n3 # nof attributes\n", 0), 0u) << text.str();
        }
        TableGeom back(modeltest::rect2());
        std::istringstream in(text.str());
        std::unique_ptr<ISerialStream> is;
        if (binary) is = std::make_unique<ISerialBinaryMemoryStream>(bytes);
        else is = std::make_unique<ISerialTextStream>(in);
        back.deserializeAttributes(*is);
        // The association attribute without an association is dropped.
        ASSERT_EQ(back.getAttribList().size(), 2u);
        EXPECT_EQ(back.getAttribList()[0]->getClassID(), "AssocHistoryAttrib");
        EXPECT_EQ(back.getAttribList()[1]->getClassID(), "ExtAssocAttrib");
        auto h = boost::any_cast<std::shared_ptr<AssocHistory>>(back.getAttribList()[0]->getVal());
        ASSERT_TRUE(h);
        // The history read back is a new object, so both are compared in their serialized form.
        AssocHistory::IntVector got, want;
        h->getSerialization(2, got);
        history(2)->getSerialization(2, want);
        EXPECT_EQ(got, want);
    }
}

TEST(GeomAttrib, AssocAttribOffWritesNone) {
    TableGeom g(modeltest::rect2());
    g.addAttrib(std::make_shared<qngeom::AssocHistoryAttrib>(history(2)));
    // The option is compared exactly: "off" suppresses the attributes, while "Off" counts as any
    // other value and leaves them in.
    for (const char* value : {"off", "on", "Off"}) {
        SCOPED_TRACE(value);
        qnbase::Prop prop;
        prop.setString("assocattrib", value);
        std::ostringstream text;
        {
            OSerialTextStream os(text);
            g.serializeAttributes(os, prop);
        }
        const bool none = std::string(value) == "off";
        EXPECT_EQ(text.str().rfind(none ? "# Attributes\n0 # nof attributes\n" : "# Attributes\n1 # nof attributes\n", 0), 0u)
            << text.str();
        EXPECT_EQ(text.str().find("AssocHistoryAttrib") == std::string::npos, none);
    }
}

TEST(GeomAttrib, CountsAreCheckedBeforeAnythingIsReserved) {
    modeltest::registerTestFactories();
    const struct {
        int count;
        const char* key;
    } cases[] = {{-1, "Error_reading_file"}, {1000000000, "End_of_file_reached"}, {2, "End_of_file_reached"}};
    // The block holds just the count. A billion must run into the end of the stream; reserving
    // room for that many attributes first would fail for lack of memory, or take it for nothing.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        SerialByteVector bytes;
        {
            OSerialBinaryMemoryStream os(bytes);
            os << c.count;
        }
        TableGeom g(modeltest::rect2());
        ISerialBinaryMemoryStream is(bytes);
        auto e = thrown(c.key, "geom", [&] { g.deserializeAttributes(is); });
        EXPECT_TRUE(g.getAttribList().empty());
    }
    // Every truncated prefix of a block fails with the stream's key and adds nothing.
    TableGeom g(modeltest::rect2());
    // With two attributes some cuts leave the first one complete. It must not be added either: the
    // list changes when the whole block has been read, or not at all.
    g.addAttrib(std::make_shared<qngeom::AssocHistoryAttrib>(history(2)));
    g.addAttrib(std::make_shared<qngeom::AssocHistoryAttrib>(history(2)));
    SerialByteVector bytes;
    {
        OSerialBinaryMemoryStream os(bytes);
        qnbase::Prop prop;
        g.serializeAttributes(os, prop);
    }
    for (std::size_t n = 0; n < bytes.size(); ++n) {
        SCOPED_TRACE(n);
        const SerialByteVector prefix(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
        TableGeom back(modeltest::rect2());
        ISerialBinaryMemoryStream is(prefix);
        try {
            back.deserializeAttributes(is);
            ADD_FAILURE() << "prefix read";
        } catch (const qnbase::Exception& e) {
            // The key depends on whether the cut falls between values or inside the data of an
            // attribute.
            EXPECT_TRUE(e.is("End_of_file_reached") || e.is("Invalid_attribute_data")) << e.toString();
        }
        EXPECT_TRUE(back.getAttribList().empty());
    }
}

TEST(GeomAttrib, AnObjectThatIsNoAttributeIsRefused) {
    modeltest::registerTestFactories();
    SerialByteVector bytes;
    {
        OSerialBinaryMemoryStream os(bytes);
        // Announces one attribute, but what follows is a complete geometry. The factory registered
        // for the tests can build it, so the refusal must come from checking the type of the
        // finished object.
        os << 1;
        qnbase::Prop prop;
        TableGeom(modeltest::rect2()).serialize(os, prop);
    }
    TableGeom g(modeltest::rect2());
    ISerialBinaryMemoryStream is(bytes);
    auto e = thrown("Unknown_attribute", "geom", [&] { g.deserializeAttributes(is); });
    // The detail names the class that was found in place of an attribute.
    EXPECT_EQ(e.getDetail(0), "TableGeom");
}

TEST(Geom, GeomCastAcceptsGeometriesOnly) {
    // Held through the common base of attributes and geometries, so that geom_cast has something
    // to decide at run time.
    const std::shared_ptr<qnbase::Serializable> g = modeltest::make(modeltest::rect2());
    EXPECT_EQ(geom_cast(g), g);
    const struct {
        const char* name;
        std::shared_ptr<qnbase::Serializable> object;
    } refused[] = {{"attribute", std::make_shared<qngeom::AssocHistoryAttrib>()}, {"null", nullptr}};
    for (const auto& r : refused) {
        SCOPED_TRACE(r.name);
        auto e = thrown("Internal_geometry_error", "geom", [&] { geom_cast(r.object); });
        EXPECT_EQ(e.getDetail(0), "Geom object expected");
    }
}

// --- Checksums and adjacency export ---

GeomTable withCad(GeomTable t) {
    t.cadRep = true;
    return t;
}

// n free 3-D vertices at random coordinates, enough for the fold's wide paths.
GeomTable cloud3(int n) {
    GeomTable t;
    t.sdim = 3;
    // A fixed seed gives the same cloud in each run, so a failure can be repeated.
    std::mt19937_64 rng(13);
    std::uniform_real_distribution<double> coord(-1e4, 1e4);
    for (int v = 0; v < n; ++v) t.vtx.emplace_back(coord(rng), coord(rng), coord(rng));
    return t;
}

TEST(GeomChecksum, FixturesAgainstTheOracle) {
    GeomTable arcRect = modeltest::rect2({-2.5, 0.125}, {3, 7e-3});
    arcRect.edges[1].kind = modeltest::CurveKind::Arc;
    arcRect.edges[1].center = DVec3(3, 0.5, 0);
    arcRect.edges[1].span = 1.0;
    const struct {
        const char* name;
        GeomTable table;
    } rows[] = {
        {"1-D", modeltest::interval1()},
        {"1-D with a CAD representation", withCad(modeltest::interval1())},
        {"2-D", modeltest::rect2()},
        {"2-D with an arc", arcRect},
        {"2-D with a CAD representation", withCad(modeltest::rect2())},
        {"2-D free arcs", modeltest::arcs2(3)},
        {"3-D box", modeltest::box3({-1, 0.5, 2}, {4, 1e5, 2.25})},
        {"3-D cloud of 1001 vertices", cloud3(1001)},
    };
    std::string input;
    // All rows go into one input, so Python is started once and answers them in order.
    for (const auto& r : rows) input += oracleLine(TableGeom(r.table));
    const std::vector<std::uint64_t> expected = oracleChecksums(input);
    // Stops the test if the oracle gave a different number of answers, because the loop would then
    // read past the end.
    ASSERT_EQ(expected.size(), std::size(rows));
    for (std::size_t k = 0; k < std::size(rows); ++k) {
        SCOPED_TRACE(rows[k].name);
        EXPECT_EQ(TableGeom(rows[k].table).calculateCheckSum(), expected[k]);
    }
    // The seed alone tells a CAD representation apart.
    EXPECT_NE(expected[0], expected[1]);
    EXPECT_NE(expected[2], expected[4]);
    // A 3-D part with a CAD representation folds its edge curves and face manifolds.
    const auto plain = parttest::part(qntavrel::makeCylinder(qnvec::DVec3(0, 0, 0), qnvec::DVec3(0, 0, 1), 1, 2));
    // The flag is set on a copy, so both parts hold the same geometry and differ in how the
    // checksum reads it.
    auto cad = std::make_shared<qntavrel::Tavrel3Part>(*plain);
    cad->setCadRep(true);
    const std::vector<std::uint64_t> parts = oracleChecksums(oracleLine(*plain) + oracleLine(*cad));
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(plain->calculateCheckSum(), parts[0]);
    EXPECT_EQ(cad->calculateCheckSum(), parts[1]);
    EXPECT_NE(parts[0], parts[1]);
}

TEST(GeomChecksum, AnUnsortedGraphGivesTheSortedChecksumAndStaysAsItIs) {
    const TableGeom sorted(modeltest::box3());
    const std::uint64_t expected = sorted.calculateCheckSum();
    const TableGeom shuffled(modeltest::box3());
    Geom::AdjGraphs graphs;
    // The graphs come as shared pointers into the adjacency of the geometry, so shuffling the
    // records here changes what its checksum reads.
    shuffled.getDomAdj()->getAdjGraphs(checksumPairs(3), graphs);
    std::mt19937 rng(7);
    for (const auto& graph : graphs) {
        std::shuffle(graph->records.begin(), graph->records.end(), rng);
        // The flag has to be cleared along with the order. Left set, it would promise a sorted
        // graph, and the fold could take the records as they lie.
        graph->sorted = false;
    }
    EXPECT_EQ(shuffled.calculateCheckSum(), expected);
    // The oracle gets the records in their shuffled order and must reach the same number, so the
    // checksum does not depend on how a graph was filled.
    EXPECT_EQ(oracleChecksums(oracleLine(shuffled)), std::vector<std::uint64_t>{expected});
    // Read through a private copy: the shared graphs keep their order and flag.
    for (const auto& graph : graphs) EXPECT_FALSE(graph->sorted);
}

TEST(GeomChecksum, ChangedDataChangesTheChecksum) {
    const std::uint64_t base = TableGeom(modeltest::rect2()).calculateCheckSum();
    GeomTable moved = modeltest::rect2();
    // Moves one coordinate to the next representable double, the smallest change there is; the
    // checksum must see the last bit.
    moved.vtx[2].x = std::nextafter(1.0, 2.0);
    GeomTable flipped = modeltest::rect2();
    flipped.upDown[0] = {{0, 1}};
    for (const GeomTable& t : {moved, flipped}) EXPECT_NE(TableGeom(t).calculateCheckSum(), base);
}

TEST(GeomChecksum, CoordinatesOfAnotherShapeAreRefused) {
    struct WideCoords : TableGeom {
        using TableGeom::TableGeom;
        void getVtxCoord(Array<double, 2>& coords) const override {
            // One row too many: the fold expects as many rows as the space has dimensions. With
            // its zeros the array is valid memory, so the shape alone is wrong.
            coords.resize(getSdim() + 1, getNumVtx());
            std::fill(coords.data(), coords.data() + coords.size(), 0.0);
        }
    };
    thrown("Internal_geometry_error", "geom", [] { WideCoords(modeltest::rect2()).calculateCheckSum(); });
}

// A 3-D geometry with a CAD representation is read as a real 3-D geometry.
TEST(GeomChecksum, ThreeDimensionsWithACadRepresentationAreReadAsRealGeometry) {
    // With the flag set in 3-D the checksum asks for edge curves and face manifolds, which a
    // TableGeom does not have. The cast refuses it, hence the file name geom3real.
    thrown("Internal_geometry_error", "geom3real", [] { TableGeom(withCad(modeltest::box3())).calculateCheckSum(); });
}

TEST(GeomChecksum, AdjacencyChecksumCountsPointsIn0D) {
    // In 0-D there is no adjacency to ask, as getDomAdj of a Geom0 throws, so the number of points
    // stands in for the checksum.
    EXPECT_EQ(Geom0(0, 1, 0).calcAdjChecksum(), 1);
    EXPECT_EQ(Geom0().calcAdjChecksum(), 0);
    const TableGeom g(modeltest::rect2());
    EXPECT_EQ(g.calcAdjChecksum(), g.getDomAdj()->calcAdjChecksum());
}

// The dense adjacency of a table: (d1, d2) entry at (row, column) for every incidence the
// table states, the outside domain 0 counted.
assoctest::Dense denseAdjacency(const GeomTable& t, int d1, int d2) {
    // The highest dimension gets one more index, for the outside domain 0. Vertices and edges are
    // counted as they are.
    const auto count = [&](int d) {
        return d == t.sdim ? t.nDom + 1 : d == 0 ? static_cast<int>(t.vtx.size()) : static_cast<int>(t.edges.size());
    };
    assoctest::Dense out(count(d1), count(d2));
    // Stores each position once. An edge with the same domain, or a void and the outside, on its
    // two sides would otherwise add its entry twice.
    const auto mark = [&](int i, int j) {
        if (!out.stored(i, j)) out.add(i, j, 0.0);
    };
    if (d1 == 0 && d2 == 1)
        for (std::size_t e = 0; e < t.edges.size(); ++e) {
            mark(t.edges[e].start, static_cast<int>(e));
            mark(t.edges[e].end, static_cast<int>(e));
        }
    // A negative void label is raised to 0 and so lands in the column of the outside. Pairs other
    // than (0, 1) and (1, 2) give an empty matrix.
    if (d1 == 1 && d2 == 2)
        for (std::size_t e = 0; e < t.upDown.size(); ++e)
            for (int label : t.upDown[e]) mark(static_cast<int>(e), std::max(label, 0));
    return out;
}

TEST(GeomAdjSparse, MatricesHoldTheTableAdjacencyWithTheGraphValues) {
    GeomTable t = modeltest::rect2();
    t.nVoids = 1;
    t.upDown[3] = {{1, -1}};  // a void label counts as the outside
    const TableGeom g(t);
    const Geom::DimPairs pairs = {{0, 1}, {1, 2}};
    qnbase::Prop out;
    g.adjSparse(pairs, out);
    // One matrix for each pair, stored as a shared list under the name "adj" and in the order of
    // the pairs.
    const auto matrices = out.get<std::shared_ptr<std::vector<Sparse>>>("adj");
    ASSERT_EQ(matrices->size(), 2u);
    Geom::AdjGraphs graphs;
    g.getDomAdj()->getAdjGraphs(pairs, graphs);
    for (std::size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const assoctest::Dense want = denseAdjacency(t, pairs[0][i], pairs[1][i]);
        const assoctest::Dense got = assoctest::dense((*matrices)[i]);
        ASSERT_EQ(got.m, want.m);
        ASSERT_EQ(got.n, want.n);
        EXPECT_EQ(got.s, want.s);
        // Records with a negative index belong to voids, which have no row or column of their own
        // in the matrix, so just the others are compared by value.
        for (const auto& r : graphs[i]->records)
            if (r.first >= 0 && r.second >= 0) {
                EXPECT_EQ(got.val(r.first, r.second), r.value);
            }
    }
}

TEST(GeomAdjSparse, NoPairsStoreAnEmptyList) {
    qnbase::Prop out;
    TableGeom(modeltest::rect2()).adjSparse({{}, {}}, out);
    // The entry must exist even for an empty request, so that a caller can read it without asking
    // first.
    EXPECT_TRUE(out.get<std::shared_ptr<std::vector<Sparse>>>("adj")->empty());
}

// --- Duplication and association records ---

std::shared_ptr<AssocHistory> someHistory(const Geom& g) {
    std::vector<int> n;
    g.getNEnt(n);
    // A new history at each call, so h1 and h2 below can be told apart by pointer.
    return std::make_shared<AssocHistory>(qngeom::GeomAssoc::createIdentity(n, false));
}

TEST(GeomAssocRecords, SetReplacesInPlaceAndAnEmptyHistoryRemovesEvery) {
    TableGeom g(modeltest::rect2());
    EXPECT_FALSE(g.getAssocHistory());
    EXPECT_FALSE(g.getGeomAssoc());
    // Setting no history where there is none must not add an empty attribute.
    g.setAssocHistory(nullptr);
    EXPECT_TRUE(g.getAttribList().empty());

    // An unrelated attribute in front shows that setting and removing a history leaves the others
    // in place.
    auto other = std::make_shared<qngeom::AssocAttrib>();
    g.addAttrib(other);
    const auto h1 = someHistory(g), h2 = someHistory(g);
    g.setAssocHistory(h1);
    g.setAssocHistory(h2);
    // Two sets leave one history attribute: the second takes the place of the first at index 1 and
    // is not appended.
    ASSERT_EQ(g.getAttribList().size(), 2u);
    EXPECT_EQ(g.getAttribList()[1]->getClassID(), "AssocHistoryAttrib");
    EXPECT_EQ(g.getAssocHistory(), h2);

    // Adds a second history past setAssocHistory, because only then does the removal have more
    // than one to find.
    g.addAttrib(std::make_shared<qngeom::AssocHistoryAttrib>(h1));
    g.setAssocHistory(nullptr);
    ASSERT_EQ(g.getAttribList().size(), 1u);
    EXPECT_EQ(g.getAttribList()[0], other);
}

TEST(GeomAssocRecords, TheAssociationIsReadFromItsAttribute) {
    TableGeom g(modeltest::rect2());
    auto assoc = std::make_shared<qngeom::GeomAssoc>(2);
    auto attrib = std::make_shared<qngeom::AssocAttrib>();
    // The any must hold exactly a shared_ptr to GeomAssoc, as it is read back by type.
    attrib->setVal(boost::any(assoc));
    g.addAttrib(attrib);
    EXPECT_EQ(g.getGeomAssoc(), assoc);
}

TEST(GeomAssocRecords, IdentityHistoryReversesBoundariesAbove1D) {
    const struct {
        const char* name;
        GeomTable table;
        bool reversed;
        // The dimension whose diagonal must be -1. In 2-D these are the edges, dimension 1; in 1-D
        // the boundaries are points, and the request to reverse has no effect.
        int negatedDim;  // -1: none
    } rows[] = {
        {"2-D reversed", modeltest::rect2(), true, 1},
        {"2-D kept", modeltest::rect2(), false, -1},
        {"1-D reversed", modeltest::interval1(), true, -1},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        TableGeom g(r.table);
        g.setIdentityAssocHistory(r.reversed);
        const auto h = g.getAssocHistory();
        ASSERT_TRUE(h);
        ASSERT_EQ(h->getNParents(), 1);
        const qngeom::GeomAssoc& a = *h->getParentMap(0);
        for (int d = 0; d <= r.table.sdim; ++d) {
            const assoctest::Dense m = assoctest::dense(a.getAssocMapRef(d));
            // The matrix of the highest dimension has one more row for the outside domain, so a
            // rectangle with one domain gives 2.
            const int n = g.getNumEnt(d) + (d == r.table.sdim ? 1 : 0);
            ASSERT_EQ(m.m, n);
            for (int i = 0; i < n; ++i) EXPECT_EQ(m.val(i, i), d == r.negatedDim ? -1.0 : 1.0) << d << " " << i;
        }
    }
}

TEST(GeomDuplicate, BoxesArePrivateAndAttributeValuesShared) {
    modeltest::registerTestFactories();
    TableGeom src(modeltest::rect2({0, 0}, {2, 3}));
    src.setGTol(1e-7);
    src.setIdentityAssocHistory(false);
    // Fills the box of the source first. Were the slot empty, a duplicate that wrongly shared it
    // would go unnoticed.
    const auto srcBox = src.getCoordBox(Geom::BOX0);
    // Starts as another rectangle, so the maximum y of 3 below proves that the box follows the
    // data of src.
    TableGeom copy(modeltest::rect2());
    src.duplicateGeom(copy);
    EXPECT_EQ(copy.getGTol(), 1e-7);
    EXPECT_EQ(copy.getType(), src.getType());
    const auto copyBox = copy.getCoordBox(Geom::BOX0);
    ASSERT_TRUE(copyBox);
    EXPECT_NE(copyBox, srcBox);
    EXPECT_EQ(copy.getMaxCoord(1, Geom::BOX0), 3.0);
    copy.resetBoxes();
    // Emptying the copy's slots must leave the source's box cached, under the same pointer.
    EXPECT_EQ(src.getCoordBox(Geom::BOX0), srcBox);
    ASSERT_EQ(copy.getAttribList().size(), 1u);
    // The attribute is a new object, while the history inside it is the same one: a change of the
    // list or of the attribute stays private, but a change of the history is seen by both.
    EXPECT_NE(copy.getAttribList()[0], src.getAttribList()[0]);
    EXPECT_EQ(copy.getAssocHistory(), src.getAssocHistory());
}

TEST(GeomDuplicate, AnAttributeClassNoFactoryKnowsStopsTheCopy) {
    // A complete attribute that does nothing. Its class name is registered with no factory, so
    // duplicateGeom can't make a new object of its class.
    struct Stray : qnbase::Attribute {
        std::string getClassID() const override { return "StrayAttrib"; }
        boost::any getVal() override { return {}; }
        void setVal(boost::any) override {}
        int getVersion() const override { return 0; }
        int getNofFields() const override { return 0; }
        std::shared_ptr<qnbase::Serializable> getField(int) const override { return nullptr; }
        void init(int, int, FieldVector&) override {}
    };
    modeltest::registerTestFactories();
    TableGeom src(modeltest::rect2());
    src.addAttrib(std::make_shared<Stray>());
    TableGeom copy(modeltest::rect2());
    // It must throw and not drop the attribute silently, since a copy that lacks some of its
    // attributes would look like a good one.
    EXPECT_THROW(src.duplicateGeom(copy), qnbase::Exception);
}

// --- Curvature properties ---

using modeltest::SampledTableGeom;

struct Curvature {
    // The centre and the axis stay empty when the radius is infinite, and the axis also when no
    // cylinder was asked for.
    double radius = 0;
    std::vector<double> centre, axis;
};

Curvature curvature(const GeomMesh& g, int dim, int ent, bool cylinder) {
    qnbase::Prop out;
    // The results come back through the property list under the prefix curvProp; copying them into
    // plain vectors lets the tests compare sizes and elements directly.
    g.getCurvatureProperties(dim, ent, cylinder, out);
    Curvature c;
    c.radius = out.getDouble("curvProp.radius");
    const auto centre = out.getVectorDouble("curvProp.center"), axis = out.getVectorDouble("curvProp.axis");
    c.centre.assign(centre.begin(), centre.end());
    c.axis.assign(axis.begin(), axis.end());
    return c;
}

// An arc of radius 2 about centre, a quarter turn about the z axis, in a geometry of sdim.
GeomTable arcOfRadius2(int sdim, DVec3 centre) {
    GeomTable t;
    t.sdim = sdim;
    t.nDom = 0;
    // A quarter turn from (2, 0) to (0, 2) relative to the centre. End points, centre, radius and
    // span must agree, because the table stores them independently.
    t.vtx = {centre + DVec3(2, 0, 0), centre + DVec3(0, 2, 0)};
    modeltest::TableEdge e;
    e.end = 1;
    e.kind = modeltest::CurveKind::Arc;
    e.center = centre;
    e.span = M_PI / 2;
    e.radius = 2;
    t.edges = {e};
    // Both sides of the arc are the outside, as there is no domain; the 3-D table is left without
    // this entry.
    if (sdim == 2) t.upDown = {{{0, 0}}};
    return t;
}

// Samples on a unit-speed grid: point(u, v) and its normal for u, v in [0, 1], 4 x 4 of them.
SampledTableGeom::Sampler gridSampler(std::function<DVec3(double, double)> point, std::function<DVec3(double, double)> normal) {
    // Point and normal are captured by value, because the returned sampler is called after this
    // function has ended.
    return [point, normal](int, int n, Array<double, 2>& x, Array<double, 2>& w) {
        x.resize(3, n);
        w.resize(3, n);
        for (int k = 0; k < n; ++k) {
            // Runs through u first: sample 6 has u = 2/3 and v = 1/3. The 16th sample reaches (1,
            // 1).
            const double u = (k % 4) / 3.0, v = (k / 4) / 3.0;
            const DVec3 p = point(u, v), d = normal(u, v) * 2.5;  // directions of any length
            const double pc[3] = {p.x, p.y, p.z}, dc[3] = {d.x, d.y, d.z};
            for (int j = 0; j < 3; ++j) x(j, k) = pc[j], w(j, k) = dc[j];
        }
        return n;
    };
}

TEST(GeomCurvature, StraightEdgesAndPlanarFacesHaveAnInfiniteRadius) {
    const TableGeom square(modeltest::rect2());
    // The y step is twice the x step, which must not matter, and every normal points down, so the
    // face is a plane seen from below.
    const SampledTableGeom plane(modeltest::box3(), gridSampler([](double u, double v) { return DVec3(u, 2 * v, 0.5); },
                                                               [](double, double) { return DVec3(0, 0, -1); }));
    const struct {
        const char* name;
        const GeomMesh& g;
        int dim;
        bool cylinder;
    } rows[] = {{"edge", square, 1, false}, {"face", plane, 2, false}, {"face as cylinder", plane, 2, true}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        const Curvature c = curvature(r.g, r.dim, 0, r.cylinder);
        // A flat entity is a success with radius +infinity, so callers have to test for it before
        // they use a centre.
        EXPECT_TRUE(std::isinf(c.radius) && c.radius > 0);
        EXPECT_TRUE(c.centre.empty());
        EXPECT_TRUE(c.axis.empty());
    }
}

TEST(GeomCurvature, ClosedFormsOfArcsCylindersAndSpheres) {
    const DVec3 arcCentre(1.5, -1, 0.25);
    // An orthonormal frame that is parallel to no coordinate axis: a has length sqrt(1 + 4 + 4) /
    // 3 = 1, and its product with e1 is (2 + 2 - 4) / 9 = 0. A fit that works just for cylinders
    // along an axis would fail here.
    const DVec3 a = DVec3(1, 2, 2) * (1.0 / 3.0), e1 = DVec3(2, 1, -2) * (1.0 / 3.0), e2 = cross(a, e1);
    const DVec3 cylOrigin(0.5, 0.5, 0.5), sphCentre(0.25, 0.75, 0.5);
    const SampledTableGeom cylinder(modeltest::box3(), gridSampler(
        [&](double u, double v) { return cylOrigin + (e1 * std::cos(u) + e2 * std::sin(u)) * 0.4 + a * v * 0.5; },
        [&](double u, double) { return e1 * std::cos(u) + e2 * std::sin(u); }));
    const SampledTableGeom sphere(modeltest::box3(), gridSampler(
        [&](double u, double v) { return sphCentre + DVec3(std::cos(u) * std::cos(v), std::sin(u) * std::cos(v), std::sin(v)) * 0.3; },
        [&](double u, double v) { return DVec3(std::cos(u) * std::cos(v), std::sin(u) * std::cos(v), std::sin(v)); }));
    // The 2-D arc gets the centre without its z, since a plane geometry has no third coordinate,
    // and the expected centre has two numbers.
    const TableGeom arc2(arcOfRadius2(2, DVec3(arcCentre.x, arcCentre.y, 0))), arc3(arcOfRadius2(3, arcCentre));
    const struct {
        const char* name;
        const GeomMesh& g;
        int dim;
        bool cylinder;
        double radius;
        std::vector<double> centre;
    } rows[] = {
        {"2-D arc", arc2, 1, false, 2, {arcCentre.x, arcCentre.y}},
        {"3-D arc", arc3, 1, false, 2, {arcCentre.x, arcCentre.y, arcCentre.z}},
        {"sphere", sphere, 2, false, 0.3, {sphCentre.x, sphCentre.y, sphCentre.z}},
        {"cylinder", cylinder, 2, true, 0.4, {}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        const Curvature c = curvature(r.g, r.dim, 0, r.cylinder);
        // The radius comes from a fit to samples, so it is compared with a tolerance and not for
        // equality.
        EXPECT_NEAR(c.radius, r.radius, 1e-5);
        if (!r.cylinder) {
            ASSERT_EQ(c.centre.size(), r.centre.size());
            for (std::size_t i = 0; i < c.centre.size(); ++i) EXPECT_NEAR(c.centre[i], r.centre[i], 1e-5);
            EXPECT_TRUE(c.axis.empty());
            continue;
        }
        ASSERT_EQ(c.axis.size(), 3u);
        const DVec3 axis(c.axis[0], c.axis[1], c.axis[2]);
        EXPECT_NEAR(axis.norm(), 1.0, 1e-12);
        // The axis may point either way along the cylinder, so the sign of the product is dropped.
        EXPECT_NEAR(std::abs(dot(axis, a)), 1.0, 1e-9);
        // The centre lies on the cylinder's axis.
        ASSERT_EQ(c.centre.size(), 3u);
        // Any point on the axis is a correct centre. The length of the cross product with the unit
        // vector a is the distance from the axis, and the position along it drops out.
        const DVec3 off = DVec3(c.centre[0], c.centre[1], c.centre[2]) - cylOrigin;
        EXPECT_NEAR(cross(off, a).norm(), 0.0, 1e-5);
    }
}

TEST(GeomCurvature, RefusedRequests) {
    const TableGeom square(modeltest::rect2());
    // The normals all agree, but the points lie on z = u * v, which is no plane. Parallel normals
    // alone must not be taken for a flat face.
    const SampledTableGeom tilted(modeltest::box3(), gridSampler([](double u, double v) { return DVec3(u, v, u * v); },
                                                                [](double, double) { return DVec3(0, 0, 1); }));
    // All the points coincide while the normals differ, so the face does not pass for a plane and
    // the fit is really started.
    const SampledTableGeom collapsed(modeltest::box3(), gridSampler([](double, double) { return DVec3(0, 0, 0); },
                                                                   [](double u, double v) { return DVec3(1, u, v); }));
    const struct {
        const char* name;
        const GeomMesh& g;
        int dim, ent;
        bool cylinder;
        const char* key;
        const char* file;
        const char* detail;
    } rows[] = {
        {"faces in 2-D", square, 2, 0, false, "Internal_geometry_error", "geommesh", "Cannot compute curvature properties for entities of this dimension."},
        {"vertices", square, 0, 0, false, "Internal_geometry_error", "geommesh", "Cannot compute curvature properties for entities of this dimension."},
        {"cylinder in 2-D", square, 1, 0, true, "Internal_geometry_error", "geommesh", "Cannot compute cylindrical curvature properties in 2D."},
        {"entity past the last", square, 1, 4, false, "Invalid_entity_number", "geommesh", nullptr},
        {"negative entity", square, 1, -1, false, "Invalid_entity_number", "geommesh", nullptr},
        {"parallel normals off the plane", tilted, 2, 0, false, "Internal_geometry_error", "geom", "Sample points are not co-planar, although normals are parallel."},
        // Every sample at the start centre: the fit divides by a zero distance.
        {"samples at the centre", collapsed, 2, 1, false, "Failed_evaluate_principal_curvatures", "geommesh", nullptr},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        qnbase::Prop out;
        auto e = thrown(r.key, r.file, [&] { r.g.getCurvatureProperties(r.dim, r.ent, r.cylinder, out); });
        // A null detail means that the text is not checked in that row.
        if (r.detail) {
            EXPECT_EQ(e.getDetail(0), r.detail);
        }
        // A refused request must leave no radius behind, or a caller reusing the list could read a
        // stale or half-made result.
        EXPECT_FALSE(out.isDouble("curvProp.radius"));
    }
    qnbase::Prop out;
    auto e = thrown("Failed_evaluate_principal_curvatures", "geommesh", [&] { collapsed.getCurvatureProperties(2, 1, false, out); });
    ASSERT_FALSE(e.getParams().empty());
    EXPECT_EQ(e.getParamFirst(0, 0), "Face");
    // Messages count faces from 1, so the entity with index 1 is reported as 2.
    EXPECT_EQ(e.getParamSecond(0, 0), "2");
}

} // namespace
