// Tests of the partitioning of domains on real 3-D results of the kernel: domain volumes and
// face areas against closed forms, the histories of the tools, and the selection of the new
// edges to hide.
#include "geom.h"

#include <gtest/gtest.h>

#include <BRepGProp.hxx>
#include <GProp_GProps.hxx>

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "assochistory.h"
#include "domadj.h"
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

// The corners of face f of g.
std::vector<DVec3> facePoints(const Geom& g, int f) {
    Array<double, 2> xyz;
    g.getVtxCoordMesh(xyz);
    std::vector<DVec3> p;
    for (const qngeom::AdjItem& v : g.getDomAdj()->getAdjForDimPair(2, 0, qngeom::MergeVoids).at(static_cast<std::size_t>(f)))
        p.emplace_back(xyz(0, v.first), xyz(1, v.first), xyz(2, v.first));
    return p;
}

DVec3 vertexAt(const Geom& g, int v) {
    Array<double, 2> xyz;
    g.getVtxCoordMesh(xyz);
    return DVec3(xyz(0, v), xyz(1, v), xyz(2, v));
}

// Whether x lies on the planar face with the given corners: in its plane and its box.
bool onPlanarFace(const std::vector<DVec3>& corners, const DVec3& x) {
    if (corners.size() < 3) return false;
    DVec3 n = cross(corners[1] - corners[0], corners[2] - corners[0]);
    for (std::size_t i = 3; n.norm() < 1e-12 && i < corners.size(); ++i) n = cross(corners[1] - corners[0], corners[i] - corners[0]);
    if (std::abs(dot(x - corners[0], n)) > 1e-9 * n.norm()) return false;
    const double c[3] = {x.x, x.y, x.z};
    for (int k = 0; k < 3; ++k) {
        double lo = 1e300, hi = -1e300;
        for (const DVec3& q : corners) {
            const double v[3] = {q.x, q.y, q.z};
            lo = std::min(lo, v[k]);
            hi = std::max(hi, v[k]);
        }
        if (c[k] < lo - 1e-9 || c[k] > hi + 1e-9) return false;
    }
    return true;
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

    struct Partitioned {
        GeomPtr block;
        std::vector<GeomPtr> tools;
        qnbase::Prop out;
        GeomPtr result;
    };
    // The block [0, 2] x [0, 3] x [0, 4] partitioned by the first n of the rectangles x = 0.5,
    // y = 1 and z = 3, each larger than it.
    Partitioned partitionedBlock(std::size_t n) {
        const std::vector<GeomPtr> planes = {plane(0, 0.5), plane(1, 1), plane(2, 3)};
        Partitioned p;
        p.block = block(DVec3(0, 0, 0), DVec3(2, 3, 4));
        p.tools.assign(planes.begin(), planes.begin() + static_cast<long>(n));
        qnbase::Prop in = options(1, 0);
        reported([&] { p.result = Geom::partitionDomains(p.block, {1}, p.tools, in, p.out, info); });
        return p;
    }

    qnutil::RunInfo info;
};

// The block [0, 2] x [0, 3] x [0, 4] cut at x = 0.5, y = 1 and z = 3 by rectangles larger than
// it: 2, 4 and 8 domains whose volumes are the products of the slab widths, every domain from
// the block's domain and one parent per tool.
TEST_F(GeomPartitionReal, BlockByPerpendicularRectangles) {
    const double widths[3][2] = {{0.5, 1.5}, {1, 2}, {3, 1}};
    for (std::size_t n = 1; n <= 3; ++n) {
        SCOPED_TRACE(n);
        Partitioned p = partitionedBlock(n);
        const GeomPtr &b = p.block, &r = p.result;
        qnbase::Prop& out = p.out;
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

// Every face of the block partitioned by one, two and three perpendicular rectangles has as
// history parents exactly the input faces (of the block, parent 0, and of tool t, parent t + 1)
// that the centroid of its corners lies on, and every input face reaches some result face.
TEST_F(GeomPartitionReal, FaceHistoriesAgainstTheInputPlanes) {
    for (std::size_t n = 1; n <= 3; ++n) {
        SCOPED_TRACE(n);
        const Partitioned p = partitionedBlock(n);
        const GeomPtr &b = p.block, &r = p.result;
        const std::vector<GeomPtr>& tools = p.tools;
        ASSERT_TRUE(r);
        std::vector<GeomPtr> inputs{b};
        inputs.insert(inputs.end(), tools.begin(), tools.end());
        const auto h = r->getAssocHistory();
        ASSERT_EQ(h->getNParents(), static_cast<int>(inputs.size()));
        std::vector<std::set<std::pair<int, int>>> named(static_cast<std::size_t>(r->getNumEnt(2)));
        std::set<std::pair<int, int>> reached;
        for (std::size_t i = 0; i < inputs.size(); ++i)
            for (const auto& [q, o] : entries(*h->getParentMap(static_cast<int>(i)), 2)) {
                named.at(static_cast<std::size_t>(o < 0 ? ~o : o)).emplace(static_cast<int>(i), q);
                reached.emplace(static_cast<int>(i), q);
            }
        for (int f = 0; f < r->getNumEnt(2); ++f) {
            SCOPED_TRACE("face " + std::to_string(f));
            const std::vector<DVec3> corners = facePoints(*r, f);
            ASSERT_FALSE(corners.empty());
            DVec3 centroid(0, 0, 0);
            for (const DVec3& c : corners) centroid = centroid + c;
            centroid = centroid * (1.0 / static_cast<double>(corners.size()));
            std::set<std::pair<int, int>> on;
            for (std::size_t i = 0; i < inputs.size(); ++i)
                for (int q = 0; q < inputs[i]->getNumEnt(2); ++q)
                    if (onPlanarFace(facePoints(*inputs[i], q), centroid)) on.emplace(static_cast<int>(i), q);
            EXPECT_FALSE(on.empty());
            EXPECT_EQ(named[static_cast<std::size_t>(f)], on);
        }
        std::size_t inputFaces = 0;
        for (const GeomPtr& g : inputs) inputFaces += static_cast<std::size_t>(g->getNumEnt(2));
        EXPECT_EQ(reached.size(), inputFaces);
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

// A cutting plane and a separate point inside the domain give two parts, the cross-section face
// and the isolated point, composed into one object; each tool maps to its own part.
TEST_F(GeomPartitionReal, PartitioningObjectOfAPlaneAndAPoint) {
    const GeomPtr b = block(DVec3(0, 0, 0), DVec3(2, 3, 4));
    std::shared_ptr<qngeom::GeomAssoc> pick;
    const GeomPtr point = block(DVec3(1.5, 2, 3), DVec3(1.6, 2.1, 3.1))->extractEntities(0, {0}, pick);
    ASSERT_EQ(point->getNumEnt(0), 1);
    qnbase::Prop in = options(1, 0), out;
    GeomPtr object;
    std::vector<std::shared_ptr<qngeom::GeomAssoc>> assocs;
    reported([&] {
        Partition::getPartitioningObjectForEntity(*b, 3, 1, {plane(1, 1), point}, in, out, info, object, assocs);
    });
    ASSERT_TRUE(object);
    std::vector<int> n;
    object->getNEnt(n);
    EXPECT_EQ(n, (std::vector<int>{5, 4, 1, 0}));
    EXPECT_NEAR(faceArea(object, 0), 2.0 * 4.0, 1e-9);
    for (const DVec3& c : facePoints(*object, 0)) EXPECT_NEAR(c.y, 1.0, 1e-12);
    ASSERT_EQ(assocs.size(), 2u);
    ASSERT_TRUE(assocs[0] && assocs[1]);
    EXPECT_EQ(entries(*assocs[0], 2), (std::set<std::pair<int, int>>{{0, 0}}));
    EXPECT_TRUE(entries(*assocs[1], 2).empty());
    const auto fromPoint = entries(*assocs[1], 0);
    ASSERT_EQ(fromPoint.size(), 1u);
    const auto [q, o] = *fromPoint.begin();
    EXPECT_EQ(q, 0);
    const DVec3 at = vertexAt(*object, o);
    EXPECT_NEAR((at - DVec3(1.5, 2, 3)).norm(), 0.0, 1e-12);
    for (const auto& [t, v] : entries(*assocs[0], 0)) EXPECT_NE(v, o);
}

// A face cut from edge to edge by a curve of two pieces lying in it: the pieces' common vertex
// is the one new vertex with two edges and is selected; the curve's ends, splitting the face's
// boundary, keep three edges. With "checkignore" the vertex is hidden in a virtual result.
TEST_F(GeomPartitionReal, FaceCutByTwoPiecesSelectsTheirCommonVertex) {
    GeomPtr g = block(DVec3(0, 0, 0), DVec3(2, 2, 1));
    const auto corner = std::make_shared<qntavrel::Tavrel3Part>(qntavrel::makeBlock(DVec3(0, 1, 0), DVec3(1, 2, 1), 2));
    const DVec3 bend(1, 1, 0);
    const std::vector<std::vector<GeomPtr>> tools = {
        {edgesBetween(*corner, {{DVec3(0, 1, 0), bend}, {bend, DVec3(1, 2, 0)}})}};
    qnbase::Prop in = options(0, 0), out;
    std::vector<int> failed;
    GeomPtr r;
    reported([&] { r = Partition::partitionEntities(g, 2, {4}, tools, false, failed, in, out, info); });
    ASSERT_TRUE(r);
    std::vector<int> n;
    r->getNEnt(n);
    EXPECT_EQ(n, (std::vector<int>{11, 16, 7, 1}));
    const std::vector<int> hidden = Partition::hiddenAfterPartition(*r, 2);
    ASSERT_EQ(hidden.size(), 1u);
    EXPECT_NEAR((vertexAt(*r, hidden[0]) - bend).norm(), 0.0, 1e-12);
    const qngeom::AdjList& vtxEdg = r->getDomAdj()->getAdjForDimPair(0, 1, qngeom::MergeVoids);
    int ends = 0;
    for (int v = 0; v < n[0]; ++v) {
        const DVec3 p = vertexAt(*r, v);
        if ((p - DVec3(0, 1, 0)).norm() < 1e-12 || (p - DVec3(1, 2, 0)).norm() < 1e-12) {
            ++ends;
            EXPECT_EQ(vtxEdg.at(static_cast<std::size_t>(v)).size(), 3u);
        }
    }
    EXPECT_EQ(ends, 2);

    // With "checkignore" the result is virtual and the common vertex hidden, its two edges one;
    // the history runs from the geometry and the tools.
    qnbase::Prop hide = options(1, 1);
    GeomPtr v;
    reported([&] { v = Partition::partitionEntities(g, 2, {4}, tools, false, failed, hide, out, info); });
    ASSERT_TRUE(v);
    EXPECT_TRUE(v->isVirtual());
    v->getNEnt(n);
    EXPECT_EQ(n, (std::vector<int>{10, 15, 7, 1}));
    for (int k = 0; k < n[0]; ++k) EXPECT_GT((vertexAt(*v, k) - bend).norm(), 1e-9) << k;
    const auto h = v->getAssocHistory();
    ASSERT_TRUE(h);
    ASSERT_EQ(h->getNParents(), 2);
    EXPECT_EQ(entries(*h->getParentMap(0), 0).size(), 8u);
    EXPECT_EQ(h->getParentMap(0)->getAssocMapRef(0).getN(), 8);
    g->getNEnt(n);
    EXPECT_EQ(n, (std::vector<int>{8, 12, 6, 1}));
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
// twelve are selected, and partitioning with "checkignore" hides them in a virtual result.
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

    // With "checkignore" the tool's six faces become one composite face with neither edges nor
    // vertices: the result is the block with a cube-shaped domain inside.
    qnbase::Prop hide = options(0, 1);
    GeomPtr v;
    reported([&] { v = Geom::partitionDomains(b, {1}, {tool}, hide, out, info); });
    ASSERT_TRUE(v);
    EXPECT_TRUE(v->isVirtual());
    std::vector<int> n;
    v->getNEnt(n);
    EXPECT_EQ(n, (std::vector<int>{8, 12, 7, 2}));
    ASSERT_EQ(v->getAssocHistory()->getNParents(), 1);
    b->getNEnt(n);
    EXPECT_EQ(n, (std::vector<int>{8, 12, 6, 1}));
}

// A cylinder inside the block: the seams lie between two new cylinder faces that have further
// new edges and stay; the circles, between a cylinder face and a disc, are hidden, also in the
// virtual result of "checkignore".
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

    qnbase::Prop hide = options(0, 1);
    GeomPtr v;
    reported([&] { v = Geom::partitionDomains(b, {1}, {cyl}, hide, out, info); });
    ASSERT_TRUE(v);
    EXPECT_TRUE(v->isVirtual());
    std::vector<int> n;
    v->getNEnt(n);
    // The circles go, the two seams stay: the block's entities, one composite face for the
    // cylinder's four with the seams and their ends inside it, and the two domains.
    EXPECT_EQ(n, (std::vector<int>{12, 14, 7, 2}));
    Array<int, 2> ev;
    v->getEdgVtx(ev);
    int seams = 0;
    for (int e = 0; e < n[1]; ++e) {
        const DVec3 a = vertexAt(*v, ev(0, e)), c = vertexAt(*v, ev(1, e));
        if (std::abs(std::abs(a.z - c.z) - 2.0) < 1e-9 && (a - c).norm() < 2.0 + 1e-9) ++seams;
    }
    EXPECT_EQ(seams, 2);
}

}  // namespace
