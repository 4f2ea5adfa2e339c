// Tests of Geom3 through the kernel's table part: counts, type checks, the adjacency builder
// against a brute force of the tables, its cache, edge parameters, the casts, boundary
// orientation, normals at singular points, face records, chain projections and sampling.
#include "geom3.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <map>
#include <random>
#include <thread>

#include "assoc/assoctest.h"
#include "assochistory.h"
#include "edgepolygon.h"
#include "facparrep.h"
#include "geomassoc.h"
#include "model/tablegeom.h"
#include "prop.h"
#include "sparse.h"
#include "real/curvedtables.h"
#include "real/parttables.h"

namespace {

using namespace parttest;
using adjtest::thrown;

struct Shape {
    const char* name;
    Part3Table table;
    int nVtx, nEdg, nFac, nDom;
};

// The counts are the expected answers, written down independently of the tables. A single closed
// shell satisfies V - E + F = 2, as the sphere does with 6 - 12 + 8; the block with a void has two
// shells, 16 - 24 + 12 = 4, yet one domain, since the void is not counted.
std::vector<Shape> shapes() {
    return {
        {"cube", cube(), 8, 12, 6, 1},
        {"cube surface", cube(2), 8, 12, 6, 0},
        {"cylinder", qntavrel::makeCylinder(DVec3(1, 2, 3), DVec3(0, 0, 1), 2.0, 5.0), 4, 6, 4, 1},
        {"tube", qntavrel::makeCylinder(DVec3(0, 0, 0), DVec3(1, 1, 0), 1.0, 2.0, 2), 4, 6, 2, 0},
        {"sphere", qntavrel::makeSphere(DVec3(0, 0, 1), 3.0), 6, 12, 8, 1},
        {"block with void", blockWithVoid(), 16, 24, 12, 1},
        {"inner entities", cubeWithInnerEntities(), 13, 13, 6, 1},
        {"non-manifold edge", nonManifoldEdge(), 14, 23, 12, 2},
        {"hole and bridge", faceWithHoleAndBridge(), 8, 9, 1, 0},
        {"seam", seamTube(), 2, 3, 1, 0},
        {"prism", prism(), 6, 9, 5, 1},
    };
}

void shapeAnswers(const Shape& s);

TEST(Geom3, ShapesAnswerCountsAndAdjacencyOfTheirTables) {
    for (const Shape& s : shapes()) {
        SCOPED_TRACE(s.name);
        reported([&] { shapeAnswers(s); });
    }
}

void shapeAnswers(const Shape& s) {
    {
        auto p = part(s.table);
        EXPECT_EQ(p->getSdim(), 3);
        EXPECT_EQ(p->getNumEnt(0), s.nVtx);
        EXPECT_EQ(p->getNumEnt(1), s.nEdg);
        EXPECT_EQ(p->getNumEnt(2), s.nFac);
        EXPECT_EQ(p->getNumEnt(3), s.nDom);
        // A dimension above 3 has no entities and is answered with 0, not with a failure.
        EXPECT_EQ(p->getNumEnt(4), 0);
        expectAdjacencyOfTable(*p);
        p->checkValidity();
    }
}

// With the voids merged into the exterior (the builder's flag false, as adjSparse asks), every
// pair equals the brute force of the table whose void labels are 0.
TEST(Geom3, AdjacencyWithVoidsMergedMatchesTheBruteForce) {
    reported([] {
        for (const Part3Table& t : {blockWithVoid(), cubeWithInnerEntities(), nonManifoldEdge()}) {
            auto p = part(t);
            adjtest::Topo topo = topoOf(t);
            // Negative labels stand for voids. Clamping them to 0 merges them into the exterior
            // and leaves domain labels alone: -1 becomes 0, 2 stays 2. The isolated vertices and
            // edges need the same treatment, and nVoids must drop to 0 to match.
            for (auto& ud : topo.upDown)
                for (int& label : ud) label = std::max(label, 0);
            for (auto& [v, d] : topo.isolVtxDom) d = std::max(d, 0);
            for (auto& [e, d] : topo.isolEdgDom) d = std::max(d, 0);
            topo.nVoids = 0;
            const auto expected = adjtest::makeAdj(topo);
            // The pairs are read column by column: (0, 0), (0, 1), up to (3, 3), which are the ten
            // combinations with the first dimension not above the second.
            const Geom::DimPairs pairs = {{0, 0, 0, 0, 1, 1, 1, 2, 2, 3}, {0, 1, 2, 3, 1, 2, 3, 2, 3, 3}};
            qnbase::Prop out;
            p->adjSparse(pairs, out);
            const auto matrices = out.get<std::shared_ptr<std::vector<Sparse>>>("adj");
            ASSERT_EQ(matrices->size(), 10u);
            for (std::size_t i = 0; i < 10; ++i) {
                SCOPED_TRACE(testing::Message() << "pair (" << pairs[0][i] << "," << pairs[1][i] << ")");
                const assoctest::Dense got = assoctest::dense((*matrices)[i]);
                std::vector<std::array<int, 3>> seen;
                // Scanning row by row gives the entries in ascending order, the order in which the
                // brute-force records are compared. The test is on stored entries, not on nonzero
                // values, so an explicit zero would count as a record.
                for (int r = 0; r < got.m; ++r)
                    for (int c = 0; c < got.n; ++c)
                        if (got.stored(r, c)) seen.push_back({r, c, static_cast<int>(got.val(r, c))});
                EXPECT_EQ(seen, records(*expected, pairs[0][i], pairs[1][i]));
            }
        }
    });
}

TEST(Geom3, ClosedShellsHaveEulerCharacteristicTwo) {
    for (const Part3Table& t : {cube(), qntavrel::makeCylinder(DVec3(0, 0, 0), DVec3(0, 1, 0), 1, 1),
                                qntavrel::makeSphere(DVec3(0, 0, 0), 1)}) {
        auto p = part(t);
        // The cube gives 8 - 12 + 6, the cylinder 4 - 6 + 4 and the sphere 6 - 12 + 8, each with a
        // single connected component.
        EXPECT_EQ(p->getNumVtx() - p->getNumEdg() + p->getNumFac(), 2);
        EXPECT_EQ(p->getNumConComp(), 1);
    }
}

TEST(Geom3, PartialAdjacencyIsTheCacheOnceCached) {
    auto p = part(cube());
    // With nothing cached, the request builds the pair (1, 2) alone, which is why the pair (0, 3)
    // then throws. Once getDomAdj has filled the cache, the same request returns the full
    // adjacency.
    auto partial = p->getDomAdjPartial({{1}, {2}});
    EXPECT_THROW(partial->getAdjForDimPair(0, 3, qngeom::KeepVoids), qnbase::Exception);
    auto full = p->getDomAdj();
    EXPECT_EQ(p->getDomAdj(), full);
    EXPECT_EQ(p->getDomAdjPartial({{1}, {2}}), full);
    // The reset comes first, so that the request cannot be answered from the cache and its
    // dimension 4 is really examined.
    thrown("Illegal_domain_type_in_adjacency_algorithm", "geom3", [&] { p->resetAdjCache(); p->getDomAdjPartial({{0, 4}, {1, 1}}); });
}

TEST(Geom3, CopiesShareTheCacheUntilTheyReset) {
    auto p = part(cube());
    auto adj = p->getDomAdj();
    // The copy takes over the cached pointer. Its own reset drops only its reference, so the
    // original keeps the old adjacency while the copy builds a new object.
    Tavrel3Part copy(*p);
    EXPECT_EQ(copy.getDomAdj(), adj);
    copy.resetAdjCache();
    EXPECT_EQ(p->getDomAdj(), adj);
    EXPECT_NE(copy.getDomAdj(), adj);
}

// checkType rules in table order, each with the first violation it reports.
TEST(Geom3, CheckTypeRulesInOrder) {
    // One expected violation. A value of 0 or more is the index reported under the parameter name;
    // -1 marks messages without an index, whose text is then the detail.
    struct Case {
        const char* what;
        Part3Table table;
        int type;
        std::string param;  // parameter name, or detail when value < 0
        int value;
    };
    // Vertex 1 is isolated inside domain 1, which a point object must not have. The curve table
    // derived from it moves that vertex to domain 0, so that only the rule on isolated vertices
    // can fail.
    Part3Table point;
    point.vertices.resize(2);
    point.vertices[0].point = DVec3(5, 5, 5);
    point.vertices[1].point = DVec3(6, 6, 6);
    point.vertices[1].isolated = true;
    point.vertices[1].domain = 1;
    point.numDomains = 1;
    Part3Table curve = point;
    curve.vertices[1].domain = 0;
    curve.numDomains = 0;
    // Merging appends the second table, so the first face of the cube surface becomes face 6. In
    // the same way vertex 1 of the curve table becomes vertex 8 + 1 = 9 in the surface case.
    Part3Table isolatedFaceSolid = merge(cube(), cube(2));
    std::vector<Case> cases = {
        {"point with faces", cube(), 0, "Point objects must not contain faces", -1},
        {"point with domains", point, 0, "Point objects must not contain domains: Vertex", 1},
        {"curve with faces", cube(), 1, "Curve objects must not contain faces", -1},
        {"curve with isolated vertex", curve, 1, "Curve objects must not contain isolated vertices: Vertex", 1},
        {"surface with domains", cube(), 2, "Surface objects must not contain domains: Face", 0},
        {"surface with isolated vertex", merge(cube(2), curve), 2,
         "Surface objects must not contain isolated vertices: Vertex", 9},
        {"solid with an isolated face", isolatedFaceSolid, 3, "Solid objects must not contain isolated faces: Face", 6},
        {"solid with a free vertex", cubeWithInnerEntities(), 3, "Solid objects must not contain isolated vertices: Vertex", 12},
        {"type 4", cube(), 4, "Invalid geometry object type", 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto p = part(c.table);
        auto e = thrown("Internal_geometry_error", "geom3", [&] { p->setType(c.type); });
        // An empty exception has no level to read parameters from, so the case ends here.
        if (e.empty()) continue;
        if (c.value < 0) {
            EXPECT_EQ(e.getDetail(0), c.param);
        } else {
            ASSERT_EQ(e.nParams(0), 1);
            EXPECT_EQ(e.getParamFirst(0, 0), c.param);
            EXPECT_EQ(e.getParamSecond(0, 0), std::to_string(c.value));
        }
    }
    // Type -1 accepts the mixed table that type 3 refuses above; the cubes show that the stricter
    // types pass when their rules hold.
    EXPECT_NO_THROW(part(cubeWithInnerEntities())->setType(-1));
    EXPECT_NO_THROW(part(cube())->setType(3));
    EXPECT_NO_THROW(part(cube(2))->setType(2));
}

TEST(Geom3, EdgeParametersAreArcLengths) {
    auto sphere = part(qntavrel::makeSphere(DVec3(0, 0, 0), 2.0));
    Array<double, 2> params;
    sphere->getEdgParam(params);
    ASSERT_EQ(params.extent(1), 12u);
    // Each edge is a quarter of a great circle of radius 2, so its length is 2 * pi / 2 = pi.
    for (int e = 0; e < 12; ++e) {
        EXPECT_EQ(params(0, e), 0.0);
        EXPECT_NEAR(params(1, e), M_PI * 2.0 / 2, 1e-6);
    }
    auto block = part(qntavrel::makeBlock(DVec3(0, 0, 0), DVec3(1, 2, 3)));
    block->getEdgParam(params);
    EXPECT_NEAR(params(1, 0), 1.0, 1e-12);
    EXPECT_NEAR(params(1, 1), 2.0, 1e-12);
    EXPECT_NEAR(params(1, 2), 3.0, 1e-12);
    // Without edges the array still has its two rows, and the reused array must shrink from the
    // block's columns to none.
    Part3Table empty;
    part(empty)->getEdgParam(params);
    EXPECT_EQ(params.extent(0), 2u);
    EXPECT_EQ(params.extent(1), 0u);
}

TEST(Geom3, FaceSenseAtACommonEdge) {
    auto p = part(cube());
    // Edge 0 (vertex 0 to 1) bounds faces 2 (y = 0) and 4 (z = 0), used in opposite senses.
    EXPECT_EQ(p->getFacAdjFacSense(2, 4, 0), qngeom::Forward);
    EXPECT_EQ(p->getFacAdjFacSense(2, 5, 0), qngeom::Reverse);
    std::vector<Geom3::EdgAdjFac> edgFac;
    p->getEdgFac(edgFac);
    ASSERT_EQ(edgFac.size(), 12u);
    // Every edge of a closed block bounds two faces.
    for (const auto& list : edgFac) EXPECT_EQ(list.size(), 2);
}

TEST(Geom3, CastsByDimension) {
    std::shared_ptr<Geom> g = part(cube());
    EXPECT_EQ(geom3_cast(g).get(), g.get());
    EXPECT_EQ(&geom3_cast(static_cast<const GeomMesh&>(*g)), g.get());
    std::shared_ptr<const Geom> cg = g;
    EXPECT_EQ(geom3_const_ptr_cast(cg).get(), g.get());
    // A 2-D geometry is a Geom as well, so the casts have to test the dimension: both the pointer
    // and the reference form must refuse it.
    std::shared_ptr<Geom> plane = modeltest::make(modeltest::rect2());
    thrown("Internal_geometry_error", "geom3", [&] { geom3_cast(plane); });
    thrown("Internal_geometry_error", "geom3", [&] { geom3_cast(static_cast<const GeomMesh&>(*plane)); });
}

}  // namespace

// --- Boundary orientation, normals at singular points, face records, projections, sampling ---

namespace {

using qnvec::DVec2;

// The diagonal of the history's self-association in dimension d.
std::vector<int> historyDiagonal(const Geom& g, int d) {
    // Entry (i, i) is 1 for an entity that kept its orientation and -1 for a reversed one. Reading
    // the diagonal is enough because reorientation does not renumber entities.
    const assoctest::Dense map = assoctest::dense(g.getAssocHistory()->getParentMap(0)->getAssocMapRef(d));
    std::vector<int> out;
    for (int i = 0; i < map.m; ++i) out.push_back(static_cast<int>(map.val(i, i)));
    return out;
}

std::vector<int> faceSenses(const Tavrel3Part& p) {
    std::vector<int> out;
    for (const auto& f : p.table().faces) out.push_back(f.sense);
    return out;
}

// Every edge between exactly two faces is used by them in opposite senses, and every edge of
// one face runs along its boundary.
void expectConsistent(const Tavrel3Part& p) {
    std::vector<Geom3::EdgAdjFac> edgFac;
    p.getEdgFac(edgFac);
    for (std::size_t e = 0; e < edgFac.size(); ++e) {
        // The second member is the sense of use, +1 or -1, so opposite senses have the product -1.
        // Edges listed with more than two faces, as at a non-manifold junction, carry no such
        // condition and are passed over.
        if (edgFac[e].size() == 2) {
            EXPECT_EQ(edgFac[e][0].second * edgFac[e][1].second, -1) << "edge " << e;
        }
        if (edgFac[e].size() == 1) {
            EXPECT_EQ(edgFac[e][0].second, 1) << "edge " << e;
        }
    }
}

Part3Table withoutDomains(Part3Table t) {
    // Type, domain count and face labels have to change together, since a surface object must not
    // have domains on its faces. The table is taken by value, so the caller's one is unchanged.
    t.type = 2;
    t.numDomains = 0;
    for (auto& f : t.faces) f.up = f.down = 0;
    return t;
}

Part3Table::Edge lineEdge(const Part3Table& t, int a, int b) {
    Part3Table::Edge e;
    e.start = a;
    e.end = b;
    // The direction is scaled to unit length, which makes the curve parameter the distance from
    // the start vertex. Both vertices must already be in the table and must not coincide, or the
    // length would be 0 and the division fail.
    const DVec3 p = t.vertices[static_cast<std::size_t>(a)].point, d = t.vertices[static_cast<std::size_t>(b)].point - p;
    e.curve = std::make_shared<qntavrel::TavrelLine3>(p, d * (1.0 / d.norm()), 0.0, d.norm());
    e.t1 = d.norm();
    return e;
}

Part3Table::Vertex vertexAt(const DVec3& p) {
    Part3Table::Vertex v;
    v.point = p;
    return v;
}

// The square [-1, 1]^2 in z = 0 on the given surface (parameters x and y), edges counter-clockwise;
// a surface object.
Part3Table squareOn(const std::shared_ptr<GeomSurf>& surface) {
    Part3Table t;
    t.type = 2;
    const double c[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    Part3Table::Face f;
    f.surface = surface;
    f.parBox = {-1, 1, -1, 1};
    // The vertices are completed before the edges because lineEdge reads both end points from the
    // table, and edge 3 leads back to vertex 0. The vertex parameters equal x and y, so a surface
    // passed in must map (u, v) to (u, v, 0).
    for (int k = 0; k < 4; ++k) {
        t.vertices.push_back(vertexAt(DVec3(c[k][0], c[k][1], 0)));
        f.vertexParams.push_back({k, c[k][0], c[k][1]});
    }
    for (int k = 0; k < 4; ++k) {
        t.edges.push_back(lineEdge(t, k, (k + 1) % 4));
        f.edges.emplace_back(k, 1);
    }
    t.faces.push_back(f);
    return t;
}

std::shared_ptr<GeomSurf> unitPlane() {
    // The origin with unit x and y directions makes the parameters the coordinates themselves,
    // over the same range as squareOn and disc use for their faces.
    return std::make_shared<qntavrel::TavrelPlane>(DVec3(0, 0, 0), DVec3(1, 0, 0), DVec3(0, 1, 0), -1, 1, -1, 1);
}

// The unit disc in z = 0 bounded by one full circle, closed at the vertex (1, 0, 0) or, without
// withVertex, at no vertex.
Part3Table disc(bool withVertex) {
    Part3Table t;
    t.type = 2;
    Part3Table::Edge e;
    if (withVertex) {
        t.vertices.push_back(vertexAt(DVec3(1, 0, 0)));
        // Giving both ends the same vertex closes the edge. Without a vertex the ends keep their
        // defaults, and the face must then list no vertex parameters either, so both steps depend
        // on withVertex.
        e.start = e.end = 0;
    }
    e.curve = std::make_shared<qntavrel::TavrelCircle3>(DVec3(0, 0, 0), DVec3(1, 0, 0), DVec3(0, 1, 0), 1.0);
    e.t0 = 0;
    e.t1 = 2 * M_PI;
    t.edges.push_back(e);
    Part3Table::Face f;
    f.surface = unitPlane();
    f.parBox = {-1, 1, -1, 1};
    f.edges = {{0, 1}};
    if (withVertex) f.vertexParams = {{0, 1.0, 0.0}};
    t.faces.push_back(f);
    return t;
}

// The half sphere y >= 0 of radius 1 about the origin on the given sphere surface (longitude
// 0..pi): edge 0 the meridian at longitude 0 from the north pole (vertex 0) to the south pole
// (vertex 1), edge 1 the one at longitude pi back up; both poles are vertices.
Part3Table lune(const std::shared_ptr<GeomSurf>& sphere) {
    Part3Table t;
    t.type = 2;
    t.vertices = {vertexAt(DVec3(0, 0, 1)), vertexAt(DVec3(0, 0, -1))};
    // The circle starts at first, passes second at pi/2 and ends opposite first at pi. Edge 0 thus
    // runs (0, 0, 1), (1, 0, 0), (0, 0, -1), and edge 1 returns through (-1, 0, 0).
    auto meridian = [&](int from, int to, DVec3 first, DVec3 second) {
        Part3Table::Edge e;
        e.start = from;
        e.end = to;
        e.curve = std::make_shared<qntavrel::TavrelCircle3>(DVec3(0, 0, 0), first, second, 1.0, 0.0, M_PI);
        e.t0 = 0;
        e.t1 = M_PI;
        t.edges.push_back(e);
    };
    meridian(0, 1, DVec3(0, 0, 1), DVec3(1, 0, 0));
    meridian(1, 0, DVec3(0, 0, -1), DVec3(-1, 0, 0));
    Part3Table::Face f;
    f.surface = sphere;
    f.parBox = {0, M_PI, -M_PI / 2, M_PI / 2};
    f.edges = {{0, 1}, {1, 1}};
    // A whole side of the parameter box collapses into each pole, so the pole's longitude is
    // arbitrary. The middle value pi/2 is stored, and tests at the poles should compare latitudes
    // or points, not longitudes.
    f.vertexParams = {{0, M_PI / 2, M_PI / 2}, {1, M_PI / 2, -M_PI / 2}};
    t.faces.push_back(f);
    return t;
}

// A sphere surface that records every point handed to its projection, in order.
class RecordingSphere : public qntavrel::TavrelSphere {
public:
    RecordingSphere()
        : TavrelSphere(DVec3(0, 0, 0), DVec3(1, 0, 0), DVec3(0, 1, 0), DVec3(0, 0, 1), 1.0, 0, M_PI, -M_PI / 2,
                       M_PI / 2) {}
    // The points are recorded before the real projection runs, in the order of the calls and
    // within each call, so the list shows how a chain was split up and in which direction each
    // piece went.
    void surfProjectImpl(const ProjectionData<GeomSurf>& d, DVec2* uv, double* dist) const override {
        for (int i = 0; i < d.numPoints; ++i) seen.push_back(d.points[i]);
        TavrelSphere::surfProjectImpl(d, uv, dist);
    }
    // Mutable because the projection is const. The list grows over all calls, so a test clears it
    // just before the projection it wants to observe.
    mutable std::vector<DVec3> seen;
};

// Test doubles of a table part that answer one query differently.
class VirtualPart : public Tavrel3Part {
public:
    using Tavrel3Part::Tavrel3Part;
    bool isVirtual() const override { return true; }
};

class VirtualFacePart : public Tavrel3Part {
public:
    using Tavrel3Part::Tavrel3Part;
    // Only faces are virtual here; vertices and edges answer as real ones, and the part as a whole
    // is not declared virtual by this overload.
    bool isVirtual(int dim, int) const override { return dim == 2; }
    // Three planes z = 0, 1, 2 over [k, k + 1] x [0, 1].
    void getSurfacesForFace(int, std::vector<std::shared_ptr<GeomSurf>>& out) const override {
        out.clear();
        for (int k = 0; k < 3; ++k)
            out.push_back(std::make_shared<qntavrel::TavrelPlane>(DVec3(0, 0, k), DVec3(1, 0, 0), DVec3(0, 1, 0), k,
                                                                  k + 1, 0, 1));
    }
};

class FailingFacePart : public Tavrel3Part {
public:
    using Tavrel3Part::Tavrel3Part;
    void getVtxParFac(int face, int vertex, DVec2& out) const override {
        // The failure is tied to one face in the middle, so some faces are analysed successfully
        // before it strikes.
        if (face == 3) QN_THROW("Internal_geometry_error", "Vertex", vertex, "No parameters");
        Tavrel3Part::getVtxParFac(face, vertex, out);
    }
};

class GrowingPart : public Tavrel3Part {
public:
    using Tavrel3Part::Tavrel3Part;
    // The count follows extra, which stays 0 until a test raises it. That simulates a geometry
    // that gains a face after its records were built.
    int getNumFac() const override { return Tavrel3Part::getNumFac() + extra; }
    int extra = 0;
};

// Records the arguments of the projection that the member form hands on.
class ProjectionRecorder : public Tavrel3Part {
public:
    using Tavrel3Part::Tavrel3Part;
    using Geom3::edgProjectFac;
    // The inherited form that takes an edge and a representation works out these arguments and
    // calls this one virtually. Overriding it would hide that form by name, hence the using
    // declaration. One default value per point keeps the size of the result right.
    void edgProjectFac(int face, const std::vector<DVec3>& points, bool startSingular, bool endSingular,
                       const DVec2& startParam, const DVec2& endParam, std::vector<DVec2>& out) const override {
        got = {face, startSingular, endSingular, startParam, endParam};
        out.assign(points.size(), DVec2());
    }
    // The face -1 tells a recorder that was never called from one called for face 0.
    struct Call {
        int face = -1;
        bool startSingular = false, endSingular = false;
        DVec2 startParam, endParam;
    };
    mutable Call got;
};

// The list is indexed by edge number, as setupVirtFacTopo expects it, so no edge may be left out.
qnvec::Vector<std::shared_ptr<EdgePolygon>> polygonsOf(const Geom3& g) {
    qnvec::Vector<std::shared_ptr<EdgePolygon>> out;
    for (int e = 0; e < g.getNumEdg(); ++e) out.push_back(g.getEdgePolygon(e, false));
    return out;
}

void expectNear(const DVec3& a, const DVec3& b, double tol) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

// Random face reversals of closed surfaces and solids: orientBnd makes every two-face edge
// consistent, keeps the first face of each component of a surface object, puts the domain of a
// solid below every face, and the history negates exactly the faces it reversed.
TEST(Geom3Orient, RandomFaceSensesEndConsistent) {
    struct Case {
        const char* name;
        Part3Table table;
        // Empty for solids: there the domain decides the orientation, and even the first face may
        // be reversed.
        std::vector<int> firstFaces;  // the first face of each component (surface objects)
    };
    const std::vector<Case> cases = {
        {"sphere surface", withoutDomains(qntavrel::makeSphere(DVec3(0, 0, 0), 1.0)), {0}},
        {"cube surface", cube(2), {0}},
        {"tube", qntavrel::makeCylinder(DVec3(0, 0, 0), DVec3(0, 0, 1), 1.0, 2.0, 2), {0}},
        // The shared edge has four faces: the propagation does not cross it.
        {"cubes at a non-manifold edge", withoutDomains(nonManifoldEdge()), {0, 6}},
        {"cone surface", unitCone(2), {0}},
        {"sphere with poles", sphereWithPoles(2), {0}},
        {"torus patch", torusPatch(), {0}},
        {"solid cube", cube(), {}},
        {"solid cone", unitCone(), {}},
        {"solid cylinder", qntavrel::makeCylinder(DVec3(0, 0, 0), DVec3(1, 0, 0), 1.0, 2.0), {}},
    };
    // The fixed seed makes a failure repeatable. One generator runs through all cases, so
    // inserting a case changes the reversals drawn for those after it.
    std::mt19937 rng(7);
    for (const Case& c : cases)
        for (int round = 0; round < 8; ++round) {
            SCOPED_TRACE(testing::Message() << c.name << " round " << round);
            reported([&] {
                auto p = part(c.table);
                for (int f = 0; f < p->getNumFac(); ++f)
                    if (rng() % 2) p->swapFacOrient(f);
                // The senses and start vertices are noted after the random swaps and before
                // orientBnd, as they are the state that its changes are measured against.
                const std::vector<int> before = faceSenses(*p);
                std::vector<int> startsBefore;
                for (const auto& e : p->table().edges) startsBefore.push_back(e.start);
                // The history is restarted after the random swaps; otherwise its diagonal would
                // mix those reversals with the ones orientBnd makes.
                p->setIdentityAssocHistory(false);
                qnbase::Prop prop;
                p->orientBnd(prop);
                const std::vector<int> after = faceSenses(*p);
                expectConsistent(*p);
                for (int f : c.firstFaces) EXPECT_EQ(after[static_cast<std::size_t>(f)], before[static_cast<std::size_t>(f)]);
                if (c.table.type == 3)
                    for (const auto& f : p->table().faces) {
                        // Below the face lies a domain, with a positive label; above it lies the
                        // exterior, 0, or a void, which is negative.
                        EXPECT_GT(f.down, 0);
                        EXPECT_LE(f.up, 0);
                    }
                const std::vector<int> faces = historyDiagonal(*p, 2);
                for (std::size_t f = 0; f < after.size(); ++f) EXPECT_EQ(faces[f], after[f] == before[f] ? 1 : -1) << f;
                // Edges of one face follow it; the others keep their direction here.
                const std::vector<int> edges = historyDiagonal(*p, 1);
                // An edge whose start vertex changed was reversed. This comparison can tell a
                // reversal only where the two ends differ.
                for (std::size_t e = 0; e < edges.size(); ++e)
                    EXPECT_EQ(edges[e], p->table().edges[e].start == startsBefore[e] ? 1 : -1) << "edge " << e;
                // The adjacency has to be available again after the faces and edges were turned.
                EXPECT_EQ(p->getDomAdj()->getNumEnt(2), p->getNumFac());
            });
        }
}

// A square face whose edge 2 runs against its boundary, and a free chain of three edges of
// which the middle one runs backwards: the face edge turns to follow the face, the chain to
// follow its lowest edge; the history negates those two edges.
TEST(Geom3Orient, FaceEdgesFollowTheFaceAndFreeChainsTheirFirstEdge) {
    Part3Table t = squareOn(unitPlane());
    // The table mixes a face with free edges, which a surface object would not accept, so the type
    // is set to -1.
    t.type = -1;
    // Reversing an edge without touching its geometry takes three changes at once: the ends are
    // exchanged, the sense against the curve becomes -1, and so does the use by the face.
    std::swap(t.edges[2].start, t.edges[2].end);
    t.edges[2].sense = -1;
    t.faces[0].edges[2].second = -1;
    // These become vertices 4 to 7 at x = 5 to 8, clear of the square, so the chain is a component
    // of its own.
    for (int k = 0; k < 4; ++k) t.vertices.push_back(vertexAt(DVec3(5 + k, 0, 0)));
    t.edges.push_back(lineEdge(t, 4, 5));
    // The middle edge runs from vertex 6 back to 5, while its neighbours run 4 to 5 and 6 to 7.
    t.edges.push_back(lineEdge(t, 6, 5));
    t.edges.push_back(lineEdge(t, 6, 7));
    reported([&] {
        auto p = part(t);
        p->setIdentityAssocHistory(false);
        qnbase::Prop prop;
        p->orientBnd(prop);
        const auto& e = p->table().edges;
        EXPECT_EQ(p->table().faces[0].edges[2].second, 1);
        EXPECT_EQ(e[2].start, 2);
        EXPECT_EQ(e[2].end, 3);
        const int chain[3][2] = {{4, 5}, {5, 6}, {6, 7}};
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(e[static_cast<std::size_t>(4 + k)].start, chain[k][0]) << k;
            EXPECT_EQ(e[static_cast<std::size_t>(4 + k)].end, chain[k][1]) << k;
        }
        // The entries -1 stand at edge 2, the one of the face, and at edge 5, the middle of the
        // chain. The face itself was not turned.
        EXPECT_EQ(historyDiagonal(*p, 1), (std::vector<int>{1, 1, -1, 1, 1, -1, 1}));
        EXPECT_EQ(historyDiagonal(*p, 2), (std::vector<int>{1}));
    });
}

TEST(Geom3Orient, SwapBoundaryReversesFacesOnlyWithoutCadRepresentation) {
    for (bool cad : {false, true}) {
        SCOPED_TRACE(cad ? "CAD" : "kernel");
        auto p = part(cube());
        p->setCadRep(cad);
        // A copy of the table, since swapBndOrient changes the part's own one.
        const Part3Table before = p->table();
        p->setIdentityAssocHistory(false);
        p->swapBndOrient();
        for (std::size_t f = 0; f < before.faces.size(); ++f) {
            EXPECT_EQ(p->table().faces[f].sense, cad ? before.faces[f].sense : -before.faces[f].sense);
            // Turning a face exchanges its two sides, so the new upper label is the old lower one.
            // With a CAD representation the labels stay with the unturned face.
            EXPECT_EQ(p->table().faces[f].up, cad ? before.faces[f].up : before.faces[f].down);
        }
        for (std::size_t e = 0; e < before.edges.size(); ++e) {
            // The edges are reversed in both modes, so the expected edge diagonal is -1 throughout
            // whatever the faces do.
            EXPECT_EQ(p->table().edges[e].start, before.edges[e].end);
            EXPECT_EQ(p->table().edges[e].end, before.edges[e].start);
        }
        EXPECT_EQ(historyDiagonal(*p, 2), std::vector<int>(6, cad ? 1 : -1));
        EXPECT_EQ(historyDiagonal(*p, 1), std::vector<int>(12, -1));
    }
}

TEST(Geom3Orient, ContinuousNormalComponents) {
    const double degree = M_PI / 180;
    auto block = part(cube());
    std::map<int, int> cc;
    // The map receives a component number for each requested face. Neighbouring faces of the cube
    // meet at 90 degrees, far above the tolerance of one degree, so each face stands alone.
    EXPECT_EQ(block->getContinuousNormalFaceCC({0, 1, 2, 3, 4, 5}, *block->getDomAdj(), cc, degree), 6);
    EXPECT_EQ(cc.size(), 6u);
    // An empty request gives 0 and also empties the map, which still held six entries from the
    // call before.
    EXPECT_EQ(block->getContinuousNormalFaceCC({}, *block->getDomAdj(), cc, degree), 0);
    EXPECT_TRUE(cc.empty());
    EXPECT_EQ(block->getContinuousNormalFaceCC({3}, *block->getDomAdj(), cc, degree), 1);
    // The component numbers start at 1, not 0.
    EXPECT_EQ(cc, (std::map<int, int>{{3, 1}}));
    // At a right angle the block's faces all join.
    EXPECT_EQ(block->getContinuousNormalFaceCC({0, 1, 2, 3, 4, 5}, *block->getDomAdj(), cc, M_PI / 2 + 1e-9), 1);

    auto cyl = part(qntavrel::makeCylinder(DVec3(0, 0, 0), DVec3(0, 0, 1), 1.0, 2.0));
    std::vector<int> sides;
    // The half sides are picked by their surface type, so the test does not depend on where
    // makeCylinder places them among the faces.
    for (int f = 0; f < cyl->getNumFac(); ++f)
        if (dynamic_cast<const qntavrel::TavrelCylinder*>(cyl->table().faces[static_cast<std::size_t>(f)].surface.get()))
            sides.push_back(f);
    ASSERT_EQ(sides.size(), 2u);
    // The two half sides meet with equal normals and join, while each cap stays alone: 1 + 2 = 3.
    EXPECT_EQ(cyl->getContinuousNormalFaceCC({0, 1, 2, 3}, *cyl->getDomAdj(), cc, degree), 3);
    EXPECT_EQ(cc[sides[0]], cc[sides[1]]);
    // The cylinder has faces 0 to 3, so index 7 must be refused before it is used.
    thrown("Face_index_not_valid", "geom3", [&] { cyl->getContinuousNormalFaceCC({7}, *cyl->getDomAdj(), cc, degree); });
    // The cone's half sides join; the base stays apart.
    auto cone = part(unitCone());
    EXPECT_EQ(cone->getContinuousNormalFaceCC({0, 1, 2}, *cone->getDomAdj(), cc, degree), 2);
    EXPECT_EQ(cc[0], cc[1]);
}

// A plane whose normal turns about x with the angle tilt(u): Su = (1, 0, 0) and
// Sv = (0, cos, sin), so the unit normal is (0, -sin, cos).
class TiltedNormals : public qntavrel::TavrelPlane {
public:
    // The tilt is a plain function pointer, so the lambdas handed in may not capture anything.
    explicit TiltedNormals(double (*tilt)(double))
        : TavrelPlane(DVec3(0, 0, 0), DVec3(1, 0, 0), DVec3(0, 1, 0), -1, 1, -1, 1), tilt_(tilt) {}
    void evaluate(double u, double v, int nDeriv, DVec3* p, DVec3* su, DVec3* sv, DVec3* suu, DVec3* suv,
                  DVec3* svv) const override {
        TavrelPlane::evaluate(u, v, nDeriv, p, su, sv, suu, suv, svv);
        // Only the derivative in v is replaced. The points stay on the flat plane, so the vertices
        // and edges of the square still fit, while the normals turn. Without requested derivatives
        // sv is left alone, as it may not be given then.
        if (nDeriv >= 1) *sv = DVec3(0, std::cos(tilt_(u)), std::sin(tilt_(u)));
    }

private:
    double (*tilt_)(double);
};

DVec3 tilted(double angle) { return DVec3(0, -std::sin(angle), std::cos(angle)); }

// From p = (0, 0) with a = (-1, 0) and b = (1, 0) the pairs sit at u = -+0.5 t_k. The
// estimate of pair k is the normal at the mean angle of its two points.
TEST(Geom3SingularNormal, AcceptedEstimatesAndExtrapolation) {
    // Powers of two, written in hexadecimal so that they are exact: 1, 1/4, 1/32, 1/512 and
    // 1/16384. The pairs thus close in on the singular point.
    const double t[5] = {1.0, 0x1p-2, 0x1p-5, 0x1p-9, 0x1p-14};
    // The sum of two unit normals in one plane points along their mean angle, so this angle
    // describes the normalised estimate of a pair.
    auto meanAngle = [&](double (*tilt)(double), int k) { return (tilt(-0.5 * t[k]) + tilt(0.5 * t[k])) / 2; };
    struct Case {
        const char* name;
        double (*tilt)(double);
        // The number of pairs taken before the two normals of a pair move apart again.
        int accepted;
    };
    // In the first case the angles of a pair differ by 0.6 (1 - |u|): 0.3 at |u| = 0.5 but 0.525
    // at |u| = 0.125. Pair 1 is therefore rejected and the mean angle 0.2 of pair 0 remains.
    const Case cases[] = {
        // The two normals of pair 1 lie farther apart than those of pair 0.
        {"one", [](double u) { return 0.2 + (u < 0 ? -1 : 1) * 0.3 * (1 - std::fabs(u)); }, 1},
        // Pair 2 spreads again.
        {"two",
         [](double u) {
             // For |u| = 0.5, 0.125 and 0.0156 the angles of a pair differ by 0.6, 0.15 and 0.4.
             // The growth at the third pair stops the sequence, and the mean angle 0.125 of pair 1
             // is the answer.
             const double x = std::fabs(u);
             return x + (u < 0 ? -1 : 1) * (x < 0.05 ? 0.2 : 0.6 * x);
         },
         2},
        {"five", [](double u) { return 0.3 + u * u + u; }, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto p = part(squareOn(std::make_shared<TiltedNormals>(c.tilt)));
        DVec3 n;
        // The third coordinate of each argument is the face index, here 0; the first two are
        // surface parameters.
        p->faceNormalSingular({0, 0, 0}, {-1, 0, 0}, {1, 0, 0}, n);
        DVec3 expected;
        // With fewer than three accepted pairs there is nothing to extrapolate, so the last
        // accepted estimate is the result.
        if (c.accepted < 3) {
            expected = tilted(meanAngle(c.tilt, c.accepted - 1));
        } else {
            // Through pairs 2, 3 and 4: x_a = 512, x_b = 32.
            const double xa = 512, xb = 32;
            // Quadratic Lagrange weights at 0 for the nodes 512, 32 and 1, which are t[2], t[3]
            // and t[4] divided by t[4]. The weights are about 0.0001, -0.0344 and 1.0343; they add
            // up to 1, and the closest pair dominates.
            expected = tilted(meanAngle(c.tilt, 2)) * (xb / ((1 - xa) * (xb - xa))) +
                       tilted(meanAngle(c.tilt, 3)) * (-xa / ((1 - xb) * (xb - xa))) +
                       tilted(meanAngle(c.tilt, 4)) * (xa * xb / ((1 - xa) * (1 - xb)));
            // A weighted sum of unit vectors is in general not of unit length.
            expected /= expected.norm();
        }
        expectNear(n, expected, 1e-12);
        EXPECT_NEAR(n.norm(), 1.0, 1e-12);
    }
}

TEST(Geom3SingularNormal, SpherePolesGiveTheAxis) {
    auto p = part(qntavrel::makeSphere(DVec3(1, 2, 3), 2.0));
    const double h = M_PI / 2;
    DVec3 n;
    // The first point is the pole in the middle of the collapsed side, the other two lie on face 0
    // to its left and right. The surface derivative in longitude vanishes at the pole, so the
    // normal cannot be taken there directly.
    p->faceNormalSingular({h / 2, h, 0}, {0.1, 1.2, 0}, {1.4, 1.2, 0}, n);
    expectNear(n, DVec3(0, 0, 1), 1e-6);
    // Face 4 touches the south pole. Its two side points lie at unequal distances, -1.0 and -1.3,
    // so the result may not rely on a symmetric choice.
    p->faceNormalSingular({h / 2, -h, 4}, {0.2, -1.0, 4}, {1.3, -1.3, 4}, n);
    expectNear(n, DVec3(0, 0, -1), 1e-6);
    // At the cone's apex: the normal along the generator through the apex vertex's angle,
    // which is constant along it.
    auto cone = part(unitCone());
    DVec2 apex;
    cone->getVtxParFac(0, 2, apex);
    DVec3 q, su, sv;
    // The reference is evaluated away from the apex at v = 0.5, where both derivatives are
    // nonzero, but at the apex vertex's angle. The boundary sense then turns the surface normal
    // outward.
    cone->getFacMfd(0)->surfEval1(DVec2(apex.x, 0.5), q, su, sv);
    const DVec3 generator = cross(su, sv) * (cone->getBndMfdSense(0) / cross(su, sv).norm());
    cone->faceNormalSingular({apex.x, apex.y, 0}, {apex.x - 0.3, 0.2, 0}, {apex.x + 0.3, 0.2, 0}, n);
    expectNear(n, generator, 1e-6);
    EXPECT_GT(n.z, 0.0);  // outward and up
    auto v = std::make_shared<VirtualPart>(qntavrel::makeSphere(DVec3(0, 0, 0), 1.0));
    // The virtual branch reads the real geometry of a Geom3Virtual, which this stand-in is not.
    thrown("Internal_geometry_error", "geom3virtual",
           [&] { v->faceNormalSingular({h / 2, h, 0}, {0.1, 1.2, 0}, {1.4, 1.2, 0}, n); });
}

TEST(Geom3FacParRep, VerticesEdgesAndUses) {
    reported([&] {
        auto p = part(cube());
        for (int f = 0; f < 6; ++f) {
            SCOPED_TRACE(testing::Message() << "face " << f);
            qngeom::FacParRep rep;
            p->getFacParRep(f, *p->getDomAdj(), rep);
            ASSERT_EQ(rep.vtxIds.size(), 4u);
            ASSERT_EQ(rep.vtxPar.extent(1), 4u);
            EXPECT_EQ(rep.vtxSingType, std::vector<qngeom::SingularVertexType>(4, qngeom::NotSingular));
            for (int i = 0; i < 4; ++i) {
                DVec2 uv;
                // The representation must hold the very numbers of getVtxParFac, so they are
                // compared exactly.
                p->getVtxParFac(f, rep.vtxIds[static_cast<std::size_t>(i)], uv);
                EXPECT_EQ(rep.vtxPar(0, i), uv.x);
                EXPECT_EQ(rep.vtxPar(1, i), uv.y);
            }
            ASSERT_EQ(rep.edgIds.size(), 4u);
            const auto& face = p->table().faces[static_cast<std::size_t>(f)];
            for (std::size_t j = 0; j < 4; ++j) {
                const auto& edge = p->table().edges[static_cast<std::size_t>(rep.edgIds[j])];
                // edgVtx holds positions within vtxIds, not vertex numbers of the part, so a
                // lookup in vtxIds is needed before comparing with the table.
                EXPECT_EQ(rep.vtxIds[static_cast<std::size_t>(rep.edgVtx[j].first)], edge.start);
                EXPECT_EQ(rep.vtxIds[static_cast<std::size_t>(rep.edgVtx[j].second)], edge.end);
                int value = 0;
                for (const auto& [e, val] : face.edges)
                    if (e == rep.edgIds[j]) value = val;
                // The use is counted relative to the surface, not to the oriented face: an edge
                // used with -1 by a face of sense -1 runs along the surface's own orientation and
                // gives (1, 0).
                EXPECT_EQ(rep.edgUse[j], value == face.sense ? std::make_pair(1, 0) : std::make_pair(0, 1));
            }
            Array<double, 2> box;
            p->getFacParBox(box, f);
            // k runs over the four entries of the 2 by 2 box, with the row k % 2 and the column k
            // / 2.
            for (int k = 0; k < 4; ++k) EXPECT_EQ(rep.parBox(k % 2, k / 2), box(k % 2, k / 2));
        }
    });
}

// A geometry with many more vertices than the face maps them by hash: the same representation.
TEST(Geom3FacParRep, ManyVerticesGiveTheSameRepresentation) {
    reported([&] {
        const Part3Table square = squareOn(unitPlane());
        Part3Table crowded = square;
        crowded.type = -1;
        // The isolated vertices are appended behind the four of the square, so those keep the
        // numbers 0 to 3 and the two representations can be compared directly.
        for (int k = 0; k < 100; ++k) {
            Part3Table::Vertex v = vertexAt(DVec3(5, k, 0));
            v.isolated = true;
            crowded.vertices.push_back(v);
        }
        qngeom::FacParRep a, b;
        auto p = part(square), q = part(crowded);
        p->getFacParRep(0, *p->getDomAdj(), a);
        q->getFacParRep(0, *q->getDomAdj(), b);
        EXPECT_EQ(b.vtxIds, a.vtxIds);
        EXPECT_EQ(b.edgVtx, a.edgVtx);
        EXPECT_EQ(b.edgUse, a.edgUse);
        EXPECT_EQ(b.edgIds, a.edgIds);
        // This pins the answer itself; the comparisons above would also hold if both
        // representations were wrong in the same way.
        EXPECT_EQ(a.edgVtx, (std::vector<std::pair<int, int>>{{0, 1}, {1, 2}, {2, 3}, {3, 0}}));
    });
}

TEST(Geom3FacParRep, SeamsClosedEdgesAndPoles) {
    reported([&] {
        qngeom::FacParRep rep;
        auto tube = part(seamTube());
        tube->getFacParRep(0, *tube->getDomAdj(), rep);
        ASSERT_EQ(rep.edgIds, (std::vector<int>{0, 1, 2}));
        // The seam is used once in each direction by the same face, so both counts are 1.
        EXPECT_EQ(rep.edgUse[2], std::make_pair(1, 1));
        // The rim is a closed edge, and both of its ends refer to the same local vertex.
        EXPECT_EQ(rep.edgVtx[0].first, rep.edgVtx[0].second);
        EXPECT_EQ(rep.edgVtx[2], std::make_pair(0, 1));

        auto closed = part(disc(true));
        closed->getFacParRep(0, *closed->getDomAdj(), rep);
        EXPECT_EQ(rep.edgVtx, (std::vector<std::pair<int, int>>{{0, 0}}));
        auto bare = part(disc(false));
        bare->getFacParRep(0, *bare->getDomAdj(), rep);
        // An edge without vertices has -1 at both ends, and the parameter array has no columns.
        // Users of edgVtx must test for -1 before indexing vtxIds.
        EXPECT_EQ(rep.edgVtx, (std::vector<std::pair<int, int>>{{-1, -1}}));
        EXPECT_EQ(rep.vtxPar.extent(1), 0u);

        auto sphere = part(qntavrel::makeSphere(DVec3(0, 0, 0), 2.0));
        // Vertices 4 and 5 are the poles of this sphere, so exactly the corner of a face with such
        // a number must be marked singular. The faces 0 and 5 cover one of the upper and one of
        // the lower half.
        for (int f : {0, 5}) {
            sphere->getFacParRep(f, *sphere->getDomAdj(), rep);
            for (std::size_t i = 0; i < rep.vtxIds.size(); ++i)
                EXPECT_EQ(rep.vtxSingType[i] != qngeom::NotSingular, rep.vtxIds[i] >= 4) << "vertex " << rep.vtxIds[i];
        }
        // The cone's apex (vertex 2) and the polar disc's centre (vertex 0) collapse a side.
        auto cone = part(unitCone());
        cone->getFacParRep(1, *cone->getDomAdj(), rep);
        // The equality holds in both directions: the apex must be marked as collapsing the lower v
        // side, and no other vertex may be.
        for (std::size_t i = 0; i < rep.vtxIds.size(); ++i)
            EXPECT_EQ(rep.vtxSingType[i] == qngeom::SingularVMin, rep.vtxIds[i] == 2) << "vertex " << rep.vtxIds[i];
        auto polar = part(quarterPolarDisc());
        polar->getFacParRep(0, *polar->getDomAdj(), rep);
        for (std::size_t i = 0; i < rep.vtxIds.size(); ++i)
            EXPECT_EQ(rep.vtxSingType[i] != qngeom::NotSingular, rep.vtxIds[i] == 0) << "vertex " << rep.vtxIds[i];
        auto v = std::make_shared<VirtualFacePart>(cube());
        thrown("Unsupported_operation_on_virtual_face", "geom3", [&] { v->getFacParRep(0, *v->getDomAdj(), rep); });
    });
}

TEST(Geom3FacTopo, RecordsOfRealFaces) {
    reported([&] {
        auto p = part(cube());
        // The records share these polygons, as the check on e.polygon below shows, instead of
        // computing their own.
        const auto polygons = polygonsOf(*p);
        p->setupVirtFacTopo(polygons);
        const auto& records = p->getVirtFacTopo();
        ASSERT_EQ(records.size(), 6u);
        for (int j = 0; j < 6; ++j) {
            SCOPED_TRACE(testing::Message() << "face " << j);
            const VirtualFacTopo& r = *records[static_cast<std::size_t>(j)];
            EXPECT_EQ(r.face, j);
            EXPECT_FALSE(r.meshControl);
            ASSERT_EQ(r.vertices.size(), 4u);
            for (const VirtualVtxFac& v : r.vertices) {
                // On a real geometry the virtual and the real numbers of a vertex coincide.
                EXPECT_EQ(v.virtVtx, v.realVtx);
                expectNear(v.coord, p->table().vertices[static_cast<std::size_t>(v.realVtx)].point, 0);
            }
            ASSERT_EQ(r.edges.size(), 4u);
            ASSERT_EQ(r.realFaces.size(), 1u);
            const VirtualFacFac& real = r.realFaces[0];
            for (std::size_t i = 0; i < r.edges.size(); ++i) {
                const VirtualEdgFac& e = r.edges[i];
                const auto& edge = p->table().edges[static_cast<std::size_t>(e.virtEdg)];
                EXPECT_EQ(e.realEdges, std::vector<int>{e.virtEdg});
                EXPECT_EQ(e.polygon, polygons[static_cast<std::size_t>(e.virtEdg)]);
                EXPECT_EQ(e.startArcLen, 0.0);
                // The polygon of a real edge is used over its full length, from 0 to 1 on the unit
                // cube.
                EXPECT_NEAR(e.endArcLen, 1.0, 1e-12);
                // startVtx and endVtx are positions in the vertex list of the record, so the real
                // vertex number is read through that list.
                EXPECT_EQ(r.vertices[static_cast<std::size_t>(e.startVtx)].realVtx, edge.start);
                EXPECT_EQ(r.vertices[static_cast<std::size_t>(e.endVtx)].realVtx, edge.end);
                int value = 0;
                for (const auto& [fe, val] : p->table().faces[static_cast<std::size_t>(j)].edges)
                    if (fe == e.virtEdg) value = val;
                // The side entries are positions in realFaces, which has one element here, so they
                // are 0 for every face number j and -1 where no face lies. They follow the use by
                // the oriented face directly, unlike edgUse in the parameter representation.
                EXPECT_EQ(e.posSideFac, value == 1 ? 0 : -1);
                EXPECT_EQ(e.negSideFac, value == -1 ? 0 : -1);
                EXPECT_FALSE(e.repeated);
                EXPECT_EQ(real.edgeRefs[i], (std::array<int, 3>{static_cast<int>(i), -1, 0}));
            }
            EXPECT_EQ(real.realFac, j);
            EXPECT_EQ(real.dir, 1);
            EXPECT_EQ(real.vertices, (std::vector<int>{0, 1, 2, 3}));
            ASSERT_EQ(real.params.size(), 4u);
            for (std::size_t i = 0; i < 4; ++i) {
                DVec2 uv;
                p->getVtxParFac(j, r.vertices[i].realVtx, uv);
                EXPECT_EQ(real.params[i].x, uv.x);
                EXPECT_EQ(real.params[i].y, uv.y);
            }
            EXPECT_EQ(real.singular, std::vector<qngeom::SingularVertexType>(4, qngeom::NotSingular));
            EXPECT_EQ(real.parBox.extent(0), 2u);
        }
        // A second call keeps the records.
        const auto first = records[0];
        p->setupVirtFacTopo(polygons);
        EXPECT_EQ(p->getVirtFacTopo()[0], first);
    });
}

// Per record, per edge: the edge, its start and end vertex and its +1 and -1 side faces, all
// of which follow the orientation of the edges and faces.
std::vector<std::array<int, 5>> recordSides(const Geom3& g) {
    // The local vertex positions are looked up with at(), so a record with an edge without
    // vertices, whose position is -1, would throw. The helper is meant for parts such as the cube.
    std::vector<std::array<int, 5>> out;
    for (const auto& r : g.getVirtFacTopo())
        for (const VirtualEdgFac& e : r->edges)
            out.push_back({e.virtEdg, r->vertices.at(static_cast<std::size_t>(e.startVtx)).realVtx,
                           r->vertices.at(static_cast<std::size_t>(e.endVtx)).realVtx, e.posSideFac, e.negSideFac});
    return out;
}

TEST(Geom3FacTopo, OrientationSwapsRenewTheRecords) {
    reported([&] {
        const struct {
            const char* name;
            std::function<void(Geom3&)> change;
        } cases[] = {{"edge", [](Geom3& g) { g.swapEdgOrient(0); }},
                     {"face", [](Geom3& g) { g.swapFacOrient(2); }},
                     {"boundary", [](Geom3& g) { g.swapBndOrient(); }}};
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            auto p = part(cube());
            p->setupVirtFacTopo(polygonsOf(*p));
            const auto before = recordSides(*p);
            // A copy of the list of shared pointers. It keeps the old records alive while the part
            // replaces its own.
            const auto kept = p->getVirtFacTopo();
            c.change(*p);
            p->setupVirtFacTopo(polygonsOf(*p));
            // The reference is built from scratch on a duplicate of the changed part. If the part
            // had kept its stale records, the two lists would differ.
            const auto fresh = std::dynamic_pointer_cast<Geom3>(p->duplicate());
            fresh->setupVirtFacTopo(polygonsOf(*fresh));
            EXPECT_EQ(recordSides(*p), recordSides(*fresh));
            // This makes sure that the change shows up in the compared values at all; otherwise
            // the comparison with the fresh records would prove nothing.
            EXPECT_NE(recordSides(*p), before);
            // Records handed out before stay as they were.
            EXPECT_EQ(kept.size(), 6u);
            EXPECT_NE(p->getVirtFacTopo()[0], kept[0]);
        }
    });
}

TEST(Geom3FacTopo, SeamsClosedEdgesAndPoles) {
    reported([&] {
        auto tube = part(seamTube());
        tube->setupVirtFacTopo(polygonsOf(*tube));
        const VirtualFacTopo& t = *tube->getVirtFacTopo()[0];
        ASSERT_EQ(t.edges.size(), 3u);
        // The one face lies on both sides of the seam, so both entries refer to realFaces[0].
        EXPECT_EQ(t.edges[2].posSideFac, 0);
        EXPECT_EQ(t.edges[2].negSideFac, 0);
        EXPECT_EQ(t.edges[0].startVtx, t.edges[0].endVtx);
        // The rim of radius 1 has the length 2 pi, measured once around although start and end are
        // the same vertex.
        EXPECT_NEAR(t.edges[0].endArcLen, 2 * M_PI, 1e-9);

        auto bare = part(disc(false));
        bare->setupVirtFacTopo(polygonsOf(*bare));
        const VirtualEdgFac& e = bare->getVirtFacTopo()[0]->edges.at(0);
        EXPECT_EQ(e.startVtx, -1);
        EXPECT_EQ(e.endVtx, -1);

        auto sphere = part(qntavrel::makeSphere(DVec3(0, 0, 0), 1.0));
        sphere->setupVirtFacTopo(polygonsOf(*sphere));
        const VirtualFacTopo& f = *sphere->getVirtFacTopo()[0];
        for (std::size_t i = 0; i < f.vertices.size(); ++i)
            EXPECT_EQ(f.realFaces[0].singular[i] != qngeom::NotSingular, f.vertices[i].realVtx == 4);
    });
}

TEST(Geom3FacTopo, FailuresLeaveNoRecords) {
    auto failing = std::make_shared<FailingFacePart>(cube());
    const qnbase::Exception e =
        thrown("Failed_to_analyze_local_face_topology", "geom3", [&] { failing->setupVirtFacTopo(polygonsOf(*failing)); });
    ASSERT_GE(e.getDepth(), 2);
    EXPECT_EQ(e.getParamFirst(0, 0), "Face");
    // The face with index 3 fails, and the outer message counts from 1, hence "4". The index
    // errors of edges elsewhere in these tests report the plain index.
    EXPECT_EQ(e.getParamSecond(0, 0), "4");
    EXPECT_EQ(e.getMessage(1), "Internal_geometry_error");
    // The faces before the failing one were analysed, but their records must not stay behind: the
    // query fails as if no setup had happened.
    thrown("Internal_geometry_error", "geom3", [&] { failing->getVirtFacTopo(); });

    // A polygon list without the edges of the later faces.
    auto p = part(cube());
    auto polygons = polygonsOf(*p);
    // Only the polygon of edge 0 remains, so a face with other edges cannot find its polygons.
    polygons.resize(1);
    thrown("Failed_to_analyze_local_face_topology", "geom3", [&] { p->setupVirtFacTopo(polygons); });

    auto growing = std::make_shared<GrowingPart>(cube());
    growing->setupVirtFacTopo(polygonsOf(*growing));
    // Records for six faces exist by now. With the count at seven the second setup must refuse to
    // continue, neither reusing the old records nor extending them.
    growing->extra = 1;
    const qnbase::Exception modified =
        thrown("Internal_geometry_error", "geom3", [&] { growing->setupVirtFacTopo(polygonsOf(*growing)); });
    EXPECT_EQ(modified.getDetail(0), "The geometry has been modified");
}

// The projections of the points along the edge, checked on the surface.
void expectOnPoints(const Geom3& g, int face, const std::vector<DVec3>& points, const std::vector<DVec2>& uv) {
    ASSERT_EQ(uv.size(), points.size());
    // The parameters are evaluated back to space and compared there. At a pole every longitude
    // gives the same point, so comparing parameters would reject correct results.
    for (std::size_t i = 0; i < points.size(); ++i) {
        DVec3 q;
        g.getFacMfd(face)->surfEval0(uv[i], q);
        expectNear(q, points[i], 1e-7);
    }
}

// Indices of the recorded points in points.
std::vector<int> order(const std::vector<DVec3>& seen, const std::vector<DVec3>& points) {
    std::vector<int> out;
    for (const DVec3& s : seen)
        for (std::size_t i = 0; i < points.size(); ++i)
            if ((s - points[i]).norm() == 0) out.push_back(static_cast<int>(i));
    return out;
}

TEST(Geom3ChainProject, BetweenTwoPolesFromTheMiddle) {
    auto sphere = std::make_shared<RecordingSphere>();
    auto p = part(lune(sphere));
    qngeom::FacParRep rep;
    p->getFacParRep(0, *p->getDomAdj(), rep);
    ASSERT_EQ(rep.vtxSingType.size(), 2u);
    EXPECT_NE(rep.vtxSingType[0], qngeom::NotSingular);
    EXPECT_NE(rep.vtxSingType[1], qngeom::NotSingular);
    // Edge 0 runs down the meridian at longitude 0.
    auto along = [](int n) {
        std::vector<DVec3> pts;
        for (int i = 0; i < n; ++i) {
            const double a = M_PI * i / (n - 1);
            pts.emplace_back(std::sin(a), 0, std::cos(a));
        }
        return pts;
    };
    std::vector<DVec2> uv;
    // With singular points at both ends, three points are refused; the minimum is four.
    const qnbase::Exception e = thrown("Edge_adjacent_to_singularity_in_both_ends_must_be_resolved_by_at_least_4_points",
                                       "geom3", [&] { p->chainProjectEdgFac(0, 0, nullptr, rep, along(3), uv); });
    // The message counts edges from 1, so edge 0 is reported as "1".
    EXPECT_EQ(e.getParamSecond(0, 0), "1");
    // The failed call and the setup may have recorded points already; they must not mix with the
    // order checked below.
    sphere->seen.clear();
    const std::vector<DVec3> pts = along(5);
    reported([&] { p->chainProjectEdgFac(0, 0, nullptr, rep, pts, uv); });
    // The middle point 2 is projected alone first, as neither pole gives a usable start. From its
    // parameters one chain runs 2, 1, 0 and another 2, 3, 4, which is why it appears three times.
    EXPECT_EQ(order(sphere->seen, pts), (std::vector<int>{2, 2, 1, 0, 2, 3, 4}));
    expectOnPoints(*p, 0, pts, uv);
    EXPECT_NEAR(uv[2].x, 0.0, 1e-9);
    EXPECT_NEAR(uv[2].y, 0.0, 1e-9);
    // Only the latitude is checked at the two poles, as their longitude is not determined.
    EXPECT_NEAR(uv[0].y, M_PI / 2, 1e-7);
    EXPECT_NEAR(uv[4].y, -M_PI / 2, 1e-7);
}

// The meridians of the sphere with poles run from pole to pole: both ends singular.
TEST(Geom3ChainProject, SphereWithPolesFromTheMiddle) {
    reported([&] {
        auto p = part(sphereWithPoles());
        // Edge 1 borders both faces, so the same points have to project onto each of them.
        for (int face : {0, 1}) {
            SCOPED_TRACE(testing::Message() << "face " << face);
            qngeom::FacParRep rep;
            p->getFacParRep(face, *p->getDomAdj(), rep);
            std::vector<DVec3> pts;
            // Seven latitudes from -pi/2 to pi/2 in steps of 30 degrees; index 3 is the equator
            // point, whose longitude is well defined and must be pi.
            for (int i = 0; i < 7; ++i) {
                const double lat = -M_PI / 2 + M_PI * i / 6;
                pts.emplace_back(-std::cos(lat), 0, std::sin(lat));  // edge 1, longitude pi
            }
            std::vector<DVec2> uv;
            p->chainProjectEdgFac(1, face, nullptr, rep, pts, uv);
            expectOnPoints(*p, face, pts, uv);
            EXPECT_NEAR(uv[3].x, M_PI, 1e-9);
            std::vector<DVec3> three(pts.begin(), pts.begin() + 3);
            thrown("Edge_adjacent_to_singularity_in_both_ends_must_be_resolved_by_at_least_4_points", "geom3",
                   [&] { p->chainProjectEdgFac(1, face, nullptr, rep, three, uv); });
        }
    });
}

TEST(Geom3ChainProject, StartsAtTheRegularEnd) {
    auto sphere = std::make_shared<RecordingSphere>();
    Part3Table t = lune(sphere);
    // An equator vertex on edge 0 splits it into a regular end for both halves.
    t.vertices.push_back(vertexAt(DVec3(1, 0, 0)));
    // The second half is copied before edge 0 is shortened, so it keeps the old end vertex 1 and
    // the end parameter pi. Both halves stay on the same circle and share the parameter pi/2 at
    // the new vertex.
    Part3Table::Edge lower = t.edges[0];
    t.edges[0].end = 2;
    t.edges[0].t1 = M_PI / 2;
    lower.start = 2;
    lower.t0 = M_PI / 2;
    t.edges.push_back(lower);
    // The face has to learn about the new edge and the new vertex, both with index 2. At (1, 0, 0)
    // longitude and latitude are 0.
    t.faces[0].edges.emplace_back(2, 1);
    t.faces[0].vertexParams.push_back({2, 0.0, 0.0});
    reported([&] {
        auto p = part(t);
        qngeom::FacParRep rep;
        p->getFacParRep(0, *p->getDomAdj(), rep);
        // Edge 0 from the north pole (singular) to the equator: projected backwards from the
        // equator; edge 2 from the equator (regular) forwards.
        std::vector<DVec3> down, up;
        // Both lists follow the direction of their edge: down runs from the pole to the equator,
        // up from the equator on to the south pole.
        for (int i = 0; i < 4; ++i) {
            const double a = M_PI / 2 * i / 3;
            down.emplace_back(std::sin(a), 0, std::cos(a));
            up.emplace_back(std::cos(a), 0, -std::sin(a));
        }
        std::vector<DVec2> uv;
        sphere->seen.clear();
        p->chainProjectEdgFac(0, 0, nullptr, rep, down, uv);
        // The chain starts at point 3, whose parameters are known from the equator vertex, and
        // ends in the singular point. The results still come back in the order of the input
        // points, as the next check shows.
        EXPECT_EQ(order(sphere->seen, down), (std::vector<int>{3, 2, 1, 0}));
        expectOnPoints(*p, 0, down, uv);
        sphere->seen.clear();
        p->chainProjectEdgFac(2, 0, nullptr, rep, up, uv);
        EXPECT_EQ(order(sphere->seen, up), (std::vector<int>{0, 1, 2, 3}));
        expectOnPoints(*p, 0, up, uv);

        // The recorder is built from the same table, so the representation computed for p fits it
        // as well.
        auto recorder = std::make_shared<ProjectionRecorder>(t);
        recorder->edgProjectFac(0, 0, down, rep, uv);
        EXPECT_TRUE(recorder->got.startSingular);
        EXPECT_FALSE(recorder->got.endSingular);
        EXPECT_EQ(recorder->got.endParam.x, 0.0);
        EXPECT_EQ(recorder->got.endParam.y, 0.0);
        // The singular start still gets the stored parameters of its vertex. Only the latitude is
        // compared, as the longitude there has no meaning.
        EXPECT_EQ(recorder->got.startParam.y, M_PI / 2);
        EXPECT_EQ(uv.size(), down.size());
    });
}

TEST(Geom3ChainProject, EdgesWithoutVerticesAndForeignEdges) {
    reported([&] {
        auto p = part(disc(false));
        qngeom::FacParRep rep;
        p->getFacParRep(0, *p->getDomAdj(), rep);
        std::vector<DVec3> pts;
        // Six points at angles 0 to 2.5, so the chain covers just part of the closed circle.
        for (int i = 0; i < 6; ++i) pts.emplace_back(std::cos(i * 0.5), std::sin(i * 0.5), 0);
        std::vector<DVec2> uv;
        p->chainProjectEdgFac(0, 0, nullptr, rep, pts, uv);
        expectOnPoints(*p, 0, pts, uv);

        auto recorder = std::make_shared<ProjectionRecorder>(disc(false));
        recorder->edgProjectFac(0, 0, pts, rep, uv);
        // Without end vertices there are no known parameters, which is passed on as NaN, and
        // neither end counts as singular.
        EXPECT_TRUE(std::isnan(recorder->got.startParam.x) && std::isnan(recorder->got.endParam.y));
        EXPECT_FALSE(recorder->got.startSingular || recorder->got.endSingular);
    });
    // An edge that the representation does not hold.
    auto cubePart = part(cube());
    qngeom::FacParRep rep;
    cubePart->getFacParRep(0, *cubePart->getDomAdj(), rep);
    std::vector<DVec2> uv;
    const std::vector<DVec3> pts = {DVec3(0.5, 0.5, 1)};
    // chainProjectEdgFac takes the edge first and then the face, edgProjectFac the face first.
    // Edge 11 is not in the representation of face 0, and both calls must report that.
    const qnbase::Exception e =
        thrown("Internal_geometry_error", "geom3", [&] { cubePart->chainProjectEdgFac(11, 0, nullptr, rep, pts, uv); });
    EXPECT_EQ(e.getParamFirst(0, 0), "Edge");
    thrown("Internal_geometry_error", "geom3", [&] { cubePart->edgProjectFac(0, 11, pts, rep, uv); });
}

TEST(Geom3Sampling, FacesGiveSquareGridsPerSurface) {
    reported([&] {
        auto sphere = part(qntavrel::makeSphere(DVec3(0, 0, 0), 2.0));
        Array<double, 2> pts, normals;
        // Ten requested points are rounded up to the next square grid, 4 by 4 = 16, so callers
        // must go by the returned number and not by the requested one.
        ASSERT_EQ(sphere->sampleBoundaryEntity(2, 1, 10, pts, normals), 16);
        ASSERT_EQ(pts.extent(1), 16u);
        for (int i = 0; i < 16; ++i) {
            const DVec3 q(pts(0, i), pts(1, i), pts(2, i)), n(normals(0, i), normals(1, i), normals(2, i));
            EXPECT_NEAR(q.norm(), 2.0, 1e-12);
            // On a sphere about the origin the normal is parallel to the position, so the cross
            // product vanishes; the positive scalar product then fixes the outward direction.
            EXPECT_NEAR(cross(q, n).norm(), 0.0, 1e-12);
            EXPECT_GT(q * n, 0.0);
            EXPECT_LE(q.x, 1e-12);  // face 1: longitudes pi/2 to pi, the upper half
            EXPECT_GE(q.y, -1e-12);
            EXPECT_GE(q.z, -1e-12);
        }
        // Zero points are a valid request with an empty result, a negative number is an error, and
        // edges deliver exactly the requested number without rounding to a grid.
        EXPECT_EQ(sphere->sampleBoundaryEntity(2, 1, 0, pts, normals), 0);
        EXPECT_EQ(sphere->sampleBoundaryEntity(1, 1, 3, pts, normals), 3);
        thrown("Internal_geometry_error", "geom3", [&] { sphere->sampleBoundaryEntity(2, 1, -1, pts, normals); });
        thrown("Unsupported_operation_on_this_type_of_object", "geom3",
               [&] { sphere->sampleBoundaryEntity(3, 1, 4, pts, normals); });

        auto composite = std::make_shared<VirtualFacePart>(cube());
        // The ten points are shared among three surfaces: 10 / 3 rounded up is 4, a 2 by 2 grid on
        // each, 12 in all.
        ASSERT_EQ(composite->sampleBoundaryEntity(2, 0, 10, pts, normals), 12);
        for (int i = 0; i < 12; ++i) {
            // The samples come surface by surface, four at a time. They lie strictly inside the
            // range from k to k + 1, so no sample falls on a border shared by two surfaces.
            const int k = i / 4;
            EXPECT_EQ(pts(2, i), k);
            EXPECT_GT(pts(0, i), k);
            EXPECT_LT(pts(0, i), k + 1);
            EXPECT_EQ(normals(2, i), 1.0);
        }
    });
}

// The curvature properties of faces start from the samples of sampleBoundaryEntity: centre and
// radius of spheres, radius and axis of cylinders, an infinite radius on planes.
TEST(Geom3Sampling, CurvaturePropertiesOfFaces) {
    reported([&] {
        qnbase::Prop out;
        auto sphere = part(qntavrel::makeSphere(DVec3(1, 2, 3), 2.0));
        for (int f : {0, 6}) {
            sphere->getCurvatureProperties(2, f, false, out);
            EXPECT_NEAR(out.getDouble("curvProp.radius"), 2.0, 1e-6);
            const auto c = out.getVectorDouble("curvProp.center");
            ASSERT_EQ(c.size(), 3u);
            expectNear(DVec3(c[0], c[1], c[2]), DVec3(1, 2, 3), 1e-6);
        }
        auto cyl = part(qntavrel::makeCylinder(DVec3(0, 0, 0), DVec3(0, 0, 1), 1.5, 5.0));
        cyl->getCurvatureProperties(2, 0, true, out);
        EXPECT_NEAR(out.getDouble("curvProp.radius"), 1.5, 1e-6);
        const auto axis = out.getVectorDouble("curvProp.axis");
        ASSERT_EQ(axis.size(), 3u);
        // The axis may point either way, so only the size of its z component is checked.
        EXPECT_NEAR(std::fabs(axis[2]), 1.0, 1e-6);
        auto block = part(cube());
        block->getCurvatureProperties(2, 3, false, out);
        EXPECT_TRUE(std::isinf(out.getDouble("curvProp.radius")));
    });
}

TEST(Geom3EdgeArcLength, EvaluationAndTangentDeviation) {
    Part3Table t;
    t.type = 1;
    for (int k = 0; k < 3; ++k) t.vertices.push_back(vertexAt(DVec3(k, 0, 0)));
    // Edge 2 covers the same segment as edge 0 in the opposite direction, which provides a turn of
    // 180 degrees at vertex 1 for the tangent check.
    t.edges = {lineEdge(t, 0, 1), lineEdge(t, 1, 2), lineEdge(t, 1, 0)};
    auto p = part(t);
    DVec3 x, dx;
    // Edge 1 begins at x = 1 and the parameter is its arc length, so 0.25 gives x = 1.25 and a
    // tangent of length 1.
    p->edgeEvalArcLenPar1(1, 0.25, x, dx);
    expectNear(x, DVec3(1.25, 0, 0), 1e-12);
    expectNear(dx, DVec3(1, 0, 0), 1e-12);
    double s = 0, d = 0;
    const DVec3 q(0.5, 0.1, 0);
    p->edgeChainProject(0, 1, &q, 0.0, &s, &d);
    EXPECT_NEAR(s, 0.5, 1e-9);
    EXPECT_NEAR(d, 0.1, 1e-9);
    const qnbase::Exception e = thrown("Edge_index_not_valid", "geom3", [&] { p->edgeEvalArcLenPar0(-1, 0.0, x); });
    EXPECT_EQ(e.getParamSecond(0, 0), "-1");
    DVec3 ddx, dddx;
    p->edgeEvalArcLenPar3(0, 0.5, x, dx, ddx, dddx);
    expectNear(ddx, DVec3(0, 0, 0), 1e-12);
    // The highest derivative order is 3. Order 2 in the next call is valid, but the place for the
    // second derivative is missing, which must be refused as well.
    thrown("Internal_geometry_error", "geom3", [&] { p->edgeEvalArcLenPar(0, 0.5, 4, &x, &dx, &ddx, &dddx); });
    thrown("Internal_geometry_error", "geom3", [&] { p->edgeEvalArcLenPar(0, 0.5, 2, &x, &dx, nullptr, nullptr); });

    const auto polygons = polygonsOf(*p);
    // Each item is an edge and its end at the vertex: -1 where the edge ends, 1 where it starts.
    auto list = [](std::initializer_list<qngeom::AdjItem> items) {
        qngeom::AdjSet set;
        for (const auto& i : items) set.insert(i);
        return set;
    };
    // Edge 0 arrives at vertex 1 and edge 1 leaves it in the same direction, so the result is the
    // cosine 1. Leaving along edge 2 instead turns back on edge 0 and gives -1.
    EXPECT_NEAR(Geom3::getEdgTangentDeviationAtVtx(list({{0, -1}, {1, 1}}), polygons), 1.0, 1e-12);
    EXPECT_NEAR(Geom3::getEdgTangentDeviationAtVtx(list({{0, -1}, {2, 1}}), polygons), -1.0, 1e-12);
    // The deviation is defined between exactly two edges, so three items fail, and so does the
    // sign 2 in the last check, as only 1 and -1 name an end.
    thrown("Tavrel_assertion_failure", "geom3",
           [&] { Geom3::getEdgTangentDeviationAtVtx(list({{0, -1}, {1, 1}, {2, 1}}), polygons); });
    thrown("Tavrel_assertion_failure", "geom3",
           [&] { Geom3::getEdgTangentDeviationAtVtx(list({{0, 2}, {1, 1}}), polygons); });
}

}  // namespace
