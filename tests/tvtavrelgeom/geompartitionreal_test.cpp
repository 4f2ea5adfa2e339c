// Tests of the partitioning of domains on real 3-D results of the kernel: domain volumes and
// face areas against closed forms, the histories of the tools, and the selection of the new
// edges to hide.
#include "geom.h"

#include <gtest/gtest.h>

#include <BRepGProp.hxx>
#include <GProp_GProps.hxx>

#include <algorithm>
#include <memory>
#include <set>
#include <vector>

#include "assochistory.h"
#include "exception.h"
#include "geomassoc.h"
#include "occtbridge.h"
#include "prop.h"
#include "real/parttables.h"
#include "runinfo.h"
#include "sparse.h"
#include "tavrel3part.h"
#include "tvtavrelgeom.h"

namespace {

using namespace parttest;
using GeomPtr = std::shared_ptr<Geom>;

// The protected statics of the partitioning.
struct Partition : Geom {
    using Geom::getPartitioningObjectForEntity;
    using Geom::hiddenAfterPartition;
    using Geom::partitionEntities;
};

GeomPtr block(DVec3 lo, DVec3 hi, int type = 3) {
    return std::make_shared<qntavrel::Tavrel3Part>(qntavrel::makeBlock(lo, hi, type));
}

// The face of the box from lo to hi at the low side of axis (the box flat along it): a
// rectangle as a surface object.
GeomPtr rectangle(DVec3 lo, DVec3 hi, int axis) {
    const GeomPtr box = block(lo, hi, 2);
    std::shared_ptr<qngeom::GeomAssoc> assoc;
    return box->extractEntities(2, {2 * axis}, assoc);
}

// A rectangle across the box [-1, 5]^3 at coordinate c of axis.
GeomPtr plane(int axis, double c) {
    DVec3 lo(-1, -1, -1), hi(5, 5, 5);
    double* l[3] = {&lo.x, &lo.y, &lo.z};
    double* h[3] = {&hi.x, &hi.y, &hi.z};
    *l[axis] = c;
    *h[axis] = c + 1;
    return rectangle(lo, hi, axis);
}

const qntavrel::Tavrel3Part& tablePart(const GeomPtr& g) {
    const auto* p = dynamic_cast<const qntavrel::Tavrel3Part*>(g.get());
    if (!p) throw std::runtime_error("no table part");
    return *p;
}

std::vector<double> domainVolumes(const GeomPtr& g) {
    const qntavrel::occt::TableShape s = qntavrel::occt::tableToShape(tablePart(g).table(), 3.0);
    std::vector<double> v;
    for (const TopoDS_Solid& solid : s.solids) {
        GProp_GProps props;
        BRepGProp::VolumeProperties(solid, props);
        v.push_back(props.Mass());
    }
    std::sort(v.begin(), v.end());
    return v;
}

double faceArea(const GeomPtr& g, int f) {
    const qntavrel::occt::TableShape s = qntavrel::occt::tableToShape(tablePart(g).table(), 3.0);
    GProp_GProps props;
    BRepGProp::SurfaceProperties(s.faces.at(static_cast<std::size_t>(f)), props);
    return props.Mass();
}

// (input, output) of the nonzero entries of one map, outputs complemented where reversed.
std::set<std::pair<int, int>> entries(const qngeom::GeomAssoc& a, int d) {
    std::vector<std::pair<int, int>> p;
    a.getAssocMapRef(d).getVectorPair(p);
    return {p.begin(), p.end()};
}

qnbase::Prop options(int toolsAssoc, int checkIgnore) {
    qnbase::Prop in;
    in.set("toolsassoc", toolsAssoc);
    in.set("toolshistory", 0);
    in.set("checkignore", checkIgnore);
    return in;
}

class GeomPartitionReal : public ::testing::Test {
protected:
    void SetUp() override { initializeTavrelGeom(); }
    qnutil::RunInfo info;
};

// The block [0, 2] x [0, 3] x [0, 4] cut at x = 0.5, y = 1 and z = 3 by rectangles larger than
// it: 2, 4 and 8 domains whose volumes are the products of the slab widths, every domain from
// the block's domain and one parent per tool.
TEST_F(GeomPartitionReal, BlockByPerpendicularRectangles) {
    const double widths[3][2] = {{0.5, 1.5}, {1, 2}, {3, 1}};
    const std::vector<GeomPtr> planes = {plane(0, 0.5), plane(1, 1), plane(2, 3)};
    for (std::size_t n = 1; n <= 3; ++n) {
        SCOPED_TRACE(n);
        const GeomPtr b = block(DVec3(0, 0, 0), DVec3(2, 3, 4));
        const std::vector<GeomPtr> tools(planes.begin(), planes.begin() + static_cast<long>(n));
        qnbase::Prop in = options(1, 0), out;
        GeomPtr r;
        reported([&] { r = Geom::partitionDomains(b, {1}, tools, in, out, info); });
        ASSERT_TRUE(r);
        ASSERT_EQ(r->getNumDom(), 1 << n);
        std::vector<double> expected;
        for (int cell = 0; cell < (1 << n); ++cell) {
            double v = 1;
            for (std::size_t a = 0; a < 3; ++a) v *= a < n ? widths[a][(cell >> a) & 1] : (a == 1 ? 3 : 4);
            expected.push_back(v);
        }
        std::sort(expected.begin(), expected.end());
        const std::vector<double> volumes = domainVolumes(r);
        ASSERT_EQ(volumes.size(), expected.size());
        for (std::size_t i = 0; i < volumes.size(); ++i) EXPECT_NEAR(volumes[i], expected[i], 1e-9);
        EXPECT_TRUE(out.got("usedrepairtol"));
        EXPECT_TRUE(out.got("usedabsrepairtol"));
        const auto h = r->getAssocHistory();
        ASSERT_EQ(h->getNParents(), static_cast<int>(n) + 1);
        std::set<std::pair<int, int>> fromBlock;
        for (int d = 1; d <= r->getNumDom(); ++d) fromBlock.emplace(1, d);
        fromBlock.emplace(0, 0);
        EXPECT_EQ(entries(*h->getParentMap(0), 3), fromBlock);
        // Each tool's rectangle gives the 2^(n-1) faces it cuts out of the block.
        for (std::size_t t = 0; t < n; ++t) {
            const auto faces = entries(*h->getParentMap(static_cast<int>(t) + 1), 2);
            EXPECT_EQ(faces.size(), std::size_t{1} << (n - 1));
            for (const auto& [i, o] : faces) EXPECT_EQ(i, 0);
        }
        EXPECT_EQ(b->getNumDom(), 1);
        EXPECT_EQ(b->getNumEnt(2), 6);
    }
}

// The partitioning object of a plane larger than the block is the one cross-section face,
// the plane's face mapped to it.
TEST_F(GeomPartitionReal, PartitioningObjectOfAPlaneIsTheCrossSection) {
    const GeomPtr b = block(DVec3(0, 0, 0), DVec3(2, 3, 4));
    qnbase::Prop in = options(1, 0), out;
    GeomPtr object;
    std::vector<std::shared_ptr<qngeom::GeomAssoc>> assocs;
    reported([&] { Partition::getPartitioningObjectForEntity(*b, 3, 1, {plane(1, 1)}, in, out, info, object, assocs); });
    ASSERT_TRUE(object);
    ASSERT_EQ(object->getNumEnt(2), 1);
    EXPECT_EQ(object->getNumDom(), 0);
    EXPECT_NEAR(faceArea(object, 0), 2.0 * 4.0, 1e-9);
    ASSERT_EQ(assocs.size(), 1u);
    ASSERT_TRUE(assocs[0]);
    EXPECT_EQ(entries(*assocs[0], 2), (std::set<std::pair<int, int>>{{0, 0}}));
    EXPECT_FALSE(out.got("usedrepairtol"));
}

// A tool that misses the block: an empty object mapping only the outside domain, and the
// partitioned block as it was.
TEST_F(GeomPartitionReal, ToolThatMissesChangesNothing) {
    const GeomPtr b = block(DVec3(0, 0, 0), DVec3(1, 1, 1));
    const GeomPtr far = block(DVec3(3, 3, 3), DVec3(4, 4, 4));
    qnbase::Prop in = options(1, 0), out;
    GeomPtr object;
    std::vector<std::shared_ptr<qngeom::GeomAssoc>> assocs;
    reported([&] { Partition::getPartitioningObjectForEntity(*b, 3, 1, {far}, in, out, info, object, assocs); });
    ASSERT_TRUE(object);
    std::vector<int> n;
    object->getNEnt(n);
    EXPECT_EQ(n, (std::vector<int>{0, 0, 0, 0}));
    ASSERT_TRUE(assocs[0]);
    // Nothing of the tool reaches the object but into its outside domain.
    for (int d = 0; d < 3; ++d) EXPECT_TRUE(entries(*assocs[0], d).empty());
    for (const auto& [i, o] : entries(*assocs[0], 3)) EXPECT_EQ(o, 0);

    GeomPtr r;
    reported([&] { r = Geom::partitionDomains(b, {1}, {far}, in, out, info); });
    r->getNEnt(n);
    EXPECT_EQ(n, (std::vector<int>{8, 12, 6, 1}));
    EXPECT_NEAR(domainVolumes(r).at(0), 1.0, 1e-9);
    ASSERT_EQ(r->getAssocHistory()->getNParents(), 2);
    for (int d = 0; d < 3; ++d) EXPECT_TRUE(entries(*r->getAssocHistory()->getParentMap(1), d).empty());
}

// Two blocks sharing a face, both cut by one plane: two parents, the plane's face mapped to
// the two faces it makes, one in each block (the sum over both partitioning objects).
TEST_F(GeomPartitionReal, TwoDomainsAndOnePlane) {
    const GeomPtr a = block(DVec3(0, 0, 0), DVec3(1, 1, 1)), b = block(DVec3(1, 0, 0), DVec3(2, 1, 1));
    std::vector<GeomPtr> both = {a, b};
    qnbase::Prop none, noneOut;
    const GeomPtr g = Geom::comp(both, 3, none, noneOut, info);
    ASSERT_EQ(g->getNumDom(), 2);
    qnbase::Prop in = options(1, 0), out;
    GeomPtr r;
    reported([&] { r = Geom::partitionDomains(g, {1, 2}, {plane(1, 0.25)}, in, out, info); });
    ASSERT_EQ(r->getNumDom(), 4);
    const std::vector<double> volumes = domainVolumes(r);
    EXPECT_NEAR(volumes[0], 0.25, 1e-9);
    EXPECT_NEAR(volumes[3], 0.75, 1e-9);
    const auto h = r->getAssocHistory();
    ASSERT_EQ(h->getNParents(), 2);
    const auto faces = entries(*h->getParentMap(1), 2);
    ASSERT_EQ(faces.size(), 2u);
    for (const auto& [i, o] : faces) {
        EXPECT_EQ(i, 0);
        EXPECT_NEAR(faceArea(r, o < 0 ? ~o : o), 1.0, 1e-9);
    }
    // Seven faces cross y = 0.25 (the shared one among them) and split; two faces are new.
    EXPECT_EQ(r->getNumEnt(2), 11 + 7 + 2);
}

// The new edges of a domain cut by a block-shaped tool lie between two new planar faces: all
// twelve are selected, and partitioning with "checkignore" reaches the virtual layer.
TEST_F(GeomPartitionReal, BlockToolEdgesAreHidden) {
    const GeomPtr b = block(DVec3(0, 0, 0), DVec3(4, 4, 4));
    const GeomPtr tool = block(DVec3(1, 1, 1), DVec3(2, 2, 2));
    qnbase::Prop in = options(0, 0), out;
    GeomPtr r;
    reported([&] { r = Geom::partitionDomains(b, {1}, {tool}, in, out, info); });
    ASSERT_EQ(r->getNumDom(), 2);
    ASSERT_EQ(r->getAssocHistory()->getNParents(), 1);
    const std::vector<int> hidden = Partition::hiddenAfterPartition(*r, 3);
    EXPECT_EQ(hidden.size(), 12u);
    std::set<int> oldEdges;
    for (const auto& [i, o] : entries(*r->getAssocHistory()->getParentMap(0), 1)) oldEdges.insert(o < 0 ? ~o : o);
    for (int e : hidden) EXPECT_FALSE(oldEdges.count(e));
    EXPECT_TRUE(Partition::hiddenAfterPartition(*r, 1).empty());

    qnbase::Prop hide = options(0, 1);
    try {
        Geom::partitionDomains(b, {1}, {tool}, hide, out, info);
        ADD_FAILURE() << "no virtual layer reached";
    } catch (const qnbase::Exception& e) {
        EXPECT_EQ(e.getMessage(0), "Unsupported_operation_on_virtual_geometry");
    }
    std::vector<int> n;
    b->getNEnt(n);
    EXPECT_EQ(n, (std::vector<int>{8, 12, 6, 1}));
}

// A cylinder inside the block: the seams lie between two new cylinder faces that have further
// new edges and stay; the circles, between a cylinder face and a disc, are hidden.
TEST_F(GeomPartitionReal, CylinderSeamsAreKept) {
    const GeomPtr b = block(DVec3(0, 0, 0), DVec3(4, 4, 4));
    const GeomPtr cyl = std::make_shared<qntavrel::Tavrel3Part>(
        qntavrel::makeCylinder(DVec3(2, 2, 1), DVec3(0, 0, 1), 1.0, 2.0));
    qnbase::Prop in = options(0, 0), out;
    GeomPtr r;
    reported([&] { r = Geom::partitionDomains(b, {1}, {cyl}, in, out, info); });
    ASSERT_EQ(r->getNumDom(), 2);
    const std::vector<int> hidden = Partition::hiddenAfterPartition(*r, 3);
    std::set<int> oldEdges;
    for (const auto& [i, o] : entries(*r->getAssocHistory()->getParentMap(0), 1)) oldEdges.insert(o < 0 ? ~o : o);
    const int newEdges = r->getNumEdg() - static_cast<int>(oldEdges.size());
    ASSERT_EQ(newEdges, 6);
    EXPECT_EQ(hidden.size(), 4u);
    const qntavrel::Tavrel3Part& p = tablePart(r);
    for (int e : hidden) {
        SCOPED_TRACE(e);
        // A circle of the cylinder lies at z = 1 or z = 3 along its whole length.
        const auto& row = p.table().edges.at(static_cast<std::size_t>(e));
        const auto& v0 = p.table().vertices.at(static_cast<std::size_t>(row.start)).point;
        const auto& v1 = p.table().vertices.at(static_cast<std::size_t>(row.end)).point;
        EXPECT_NEAR(v0.z, v1.z, 1e-9);
    }
}

}  // namespace
