// Tests of Geom3Real and Geom3Part through the kernel's table part: entity answers, the
// parameter box, linearity and circles, face angles in parallel and their memo, the defaults
// of the part and the casts.
#include "geom3part.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

#include "geom3edg.h"
#include "geom3fac.h"
#include "geomcurve3.h"
#include "model/tablegeom.h"
#include "real/parttables.h"
#include "prop.h"
#include "pyoracle.h"
#include "transform.h"

namespace {

using namespace parttest;
using adjtest::thrown;

// Radius 1 and height 2 along z. The tests below rely on the numbering this builder gives: face 0
// is curved and face 2 flat, edges 0 to 3 are half circles, edges 4 and 5 the straight side lines,
// and edge 2 lies at z = 2.
Part3Table cylinder(int type = 3) { return qntavrel::makeCylinder(DVec3(0, 0, 0), DVec3(0, 0, 1), 1.0, 2.0, type); }
Part3Table sphere() { return qntavrel::makeSphere(DVec3(0, 0, 0), 1.0); }

// Every (edge, face, face) of the edges used by exactly two faces.
void edgeFacePairs(const Geom3& g, std::vector<int>& edges, std::vector<int>& f1, std::vector<int>& f2) {
    // The three outputs are appended to, not cleared, so callers pass empty vectors. Position i in
    // them describes one edge and its two faces, which keeps the lengths equal as edgeMaxFaceAngle
    // demands.
    std::vector<Geom3::EdgAdjFac> edgFac;
    g.getEdgFac(edgFac);
    for (std::size_t e = 0; e < edgFac.size(); ++e) {
        // Edges with no face, a single face or more than two are skipped, so a position in the
        // output need not equal the edge index.
        if (edgFac[e].size() != 2) continue;
        edges.push_back(static_cast<int>(e));
        f1.push_back(edgFac[e][0].first);
        f2.push_back(edgFac[e][1].first);
    }
}

TEST(Geom3Part, FaceAnglesOfTheBuilders) {
    reported([] {
        struct Case {
            const char* name;
            Part3Table table;
            std::vector<double> expected;  // per edge used by two faces, in edge order
        };
        const double q = M_PI / 2;
        // Angles are taken between outward normals, not through the material: smoothly joined
        // faces give 0, and a wedge of pi/4 gives pi - pi/4 = 3 pi/4, written here as 3 * q / 2.
        std::vector<Case> cases = {
            {"cube", cube(), std::vector<double>(12, q)},
            // Bottom and top half circles against the discs, the two side lines between the halves.
            {"cylinder", cylinder(), {q, q, q, q, 0, 0}},
            {"sphere", sphere(), std::vector<double>(12, 0.0)},
            // The slanted face meets y = 0 and x = 0 at a wedge of pi/4.
            {"prism", prism(), {q, q, q, q, q, q, q, 3 * q / 2, 3 * q / 2}},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            auto p = part(c.table);
            std::vector<int> edges, f1, f2;
            edgeFacePairs(*p, edges, f1, f2);
            std::vector<double> angles;
            p->edgeMaxFaceAngle(edges, f1, f2, angles, true);
            // Stops here on a mismatch because the loop below indexes c.expected by the same i. It
            // also pins the number of two-face edges of the shape.
            ASSERT_EQ(angles.size(), c.expected.size());
            for (std::size_t i = 0; i < angles.size(); ++i) EXPECT_NEAR(angles[i], c.expected[i], 1e-7) << "edge " << edges[i];
        }
    });
}

// From 16 entries the loop runs in parallel; its results equal entry-by-entry calls.
TEST(Geom3Part, ParallelFaceAnglesEqualSerialOnes) {
    reported([] {
        auto p = part(qntavrel::makeSphere(DVec3(1, 2, 3), 2.0));
        std::vector<int> edges, f1, f2;
        edgeFacePairs(*p, edges, f1, f2);
        // Both orders of the faces and both flags: 48 entries.
        std::vector<int> e4, a4, b4;
        std::vector<bool> flags;
        for (int rep = 0; rep < 2; ++rep)
            for (std::size_t i = 0; i < edges.size(); ++i) {
                e4.push_back(edges[i]);
                // The first pass takes the faces as found, the second swaps them, so (e, a, b) and
                // (e, b, a) both occur in one call.
                a4.push_back(rep ? f2[i] : f1[i]);
                b4.push_back(rep ? f1[i] : f2[i]);
            }
        std::vector<double> parallel;
        p->edgeMaxFaceAngle(e4, a4, b4, parallel, false);
        // A part built anew from the table does not share the memo of p, so the single calls below
        // compute their angles instead of reading the ones just stored.
        auto fresh = part(p->table());
        for (std::size_t i = 0; i < e4.size(); ++i) {
            std::vector<double> one;
            fresh->edgeMaxFaceAngle({e4[i]}, {a4[i]}, {b4[i]}, one, false);
            // Exact equality is meant: a list of one entry stays below the parallel threshold, and
            // splitting the work must not change a single bit.
            EXPECT_EQ(one[0], parallel[i]) << i;
        }
    });
}

TEST(Geom3Part, FaceAngleInputsAreCheckedFirst) {
    auto p = part(cube());
    std::vector<double> angles;
    // Three edges and three first faces stand against two second faces.
    thrown("Input_vectors_must_have_the_same_length", "geom3part",
           [&] { p->edgeMaxFaceAngle({0, 1, 2}, {2, 2, 4}, {4, 4}, angles, true); });
    // The message counts from one: the bad face index 9 is reported as "10", and the edge index -1
    // below as "0".
    auto e = thrown("Face_index_not_valid", "geom3part", [&] { p->edgeMaxFaceAngle({0, 1, 2}, {2, 2, 4}, {4, 4, 9}, angles, true); });
    EXPECT_EQ(e.getParamSecond(0, 0), "10");
    e = thrown("Edge_index_not_valid", "geom3part", [&] { p->edgeMaxFaceAngle({0, -1}, {2, 2}, {4, 4}, angles, true); });
    EXPECT_EQ(e.getParamSecond(0, 0), "0");
    // The first entries of the refused calls were valid, yet nothing was stored: the whole input
    // is checked before any angle is computed.
    EXPECT_EQ(p->angleMemoSize(), 0u);
}

TEST(Geom3Part, AngleMemoIsSharedByCopiesAndRenewedByChanges) {
    reported([] {
        auto p = part(cube());
        std::vector<double> angles;
        p->edgeMaxFaceAngle({0}, {2}, {4}, angles, true);
        EXPECT_EQ(p->angleMemoSize(), 1u);
        // The copy starts with the memo of p itself, not a duplicate, so what the copy computes
        // next shows up in the size seen through p.
        Tavrel3Part copy(*p);
        copy.edgeMaxFaceAngle({0}, {2}, {4}, angles, false);
        EXPECT_EQ(p->angleMemoSize(), 2u);  // flag true and false are different keys
        // The same key with another direction comes from the memo.
        const auto& edgFac = p->getDomAdj()->getAdjForDimPair(1, 2, qngeom::MergeVoids);
        // angles[0] was last written by the call with flag false. Comparing it with a result for
        // flag true works because faces 2 and 4 use edge 0 with opposite values, where the flag
        // has no effect.
        EXPECT_EQ(p->edgeMaxFaceAngleSingleCached(0, 2, 0, 4, true, qngeom::Reverse, edgFac), angles[0]);
        // The size stays at 2, so the direction is not part of the key; a stored angle is returned
        // whatever direction is asked for.
        EXPECT_EQ(p->angleMemoSize(), 2u);
        // A changed copy takes a fresh memo: a stretched cube keeps right angles, a sheared one not.
        qngeom::Transform shear(3);
        // Homogeneous 4 x 4 matrix, set to the identity first because the loops must give all 16
        // entries a value.
        Array<double, 2> h(4, 4);
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j) h(i, j) = i == j ? 1.0 : 0.0;
        // Row 0 makes the new x and column 2 takes the old z, so (0, 0, 1) goes to (1, 0, 1) while
        // points with z = 0 stay put.
        h(0, 2) = 1.0;  // x += z
        qnbase::Prop in, out;
        copy.Geom::transform(h, in, out);
        // The changed copy lets go of the shared memo rather than emptying it. Emptying it would
        // also drop the two angles that are still right for the unchanged p.
        EXPECT_EQ(copy.angleMemoSize(), 0u);
        EXPECT_EQ(p->angleMemoSize(), 2u);
        copy.edgeMaxFaceAngle({0}, {2}, {4}, angles, true);
        EXPECT_NEAR(angles[0], M_PI / 2, 1e-9);  // faces y = 0 and z = 0 stay perpendicular
        // The plane x = 0 has become x = z with outward normal (-1, 0, 1)/sqrt(2), and the bottom
        // has (0, 0, -1). Their dot product is -1/sqrt(2), hence 3 pi/4.
        copy.edgeMaxFaceAngle({1}, {0}, {4}, angles, true);
        EXPECT_NEAR(angles[0], 3 * M_PI / 4, 1e-9);  // outward normals of x = z and z = 0
    });
}

TEST(Geom3Part, SecondNormalNegatedOnlyForEqualValuesWithTheFlag) {
    reported([] {
        Part3Table t = cube();
        auto p = part(t);
        std::vector<double> a, b;
        // Edge 0 is used by faces 2 and 4 with opposite values: the flag changes nothing.
        p->edgeMaxFaceAngle({0}, {2}, {4}, a, true);
        p->edgeMaxFaceAngle({0}, {2}, {4}, b, false);
        EXPECT_NEAR(a[0], b[0], 1e-12);
        // A face against itself uses the edge with one value: negated with the flag.
        p->edgeMaxFaceAngle({0}, {2}, {2}, a, true);
        p->edgeMaxFaceAngle({0}, {2}, {2}, b, false);
        // Both normals come from face 2 and are equal. Negating the second makes them opposite,
        // which gives pi; without the flag they stay parallel and give 0.
        EXPECT_NEAR(a[0], M_PI, 1e-9);
        EXPECT_NEAR(b[0], 0.0, 1e-9);
    });
}

TEST(Geom3Part, FreeIsolatedEntities) {
    auto inner = part(cubeWithInnerEntities());
    EXPECT_EQ(inner->getNumFreeIsolEnt(0), 1);
    EXPECT_EQ(inner->getNumFreeIsolEnt(1), 0);
    EXPECT_EQ(inner->getNumFreeIsolEnt(2), 0);
    EXPECT_EQ(inner->getNumFreeIsolEnt(3), 1);
    // A dimension outside 0 to 3 is answered with 0, not with an exception.
    EXPECT_EQ(inner->getNumFreeIsolEnt(7), 0);
    // The expected six is the face count of one cube, not of the two that were merged.
    EXPECT_EQ(part(merge(cube(), cube(2)))->getNumFreeIsolEnt(2), 6);
}

TEST(Geom3Part, TopologyFromTheEntities) {
    auto p = part(cubeWithInnerEntities());
    Array<int, 2> edgVtx, upDown;
    p->getEdgVtx(edgVtx);
    // Edge 12 is the first one after the cube's own edges 0 to 11. The first index picks the end
    // of the edge, the second the edge.
    EXPECT_EQ(edgVtx(0, 12), 9);
    EXPECT_EQ(edgVtx(1, 12), 10);
    p->getUpDownExt(upDown);
    // The two rows give the domains on the two sides of face 3: 0 on one side and domain 1 on the
    // other.
    EXPECT_EQ(upDown(0, 3), 0);
    EXPECT_EQ(upDown(1, 3), 1);
    std::vector<std::pair<bool, int>> isol;
    p->getEdgIsolDomExt(isol);
    // The flag says whether the edge is isolated and the number gives its domain. Edge 0 bounds
    // faces, so it answers false with 0.
    EXPECT_EQ(isol[12], std::make_pair(true, 1));
    EXPECT_EQ(isol[0], std::make_pair(false, 0));
    // Without and with the cached adjacency the same faces hold vertex 11.
    for (int cached = 0; cached < 2; ++cached) {
        // The pass without the cache has to come first, since getDomAdj leaves the adjacency in
        // the part for later calls.
        if (cached) p->getDomAdj();
        std::vector<std::vector<int>> faces;
        p->getIsolVtxFac(faces);
        // One list per vertex, empty for vertices that are not isolated in a face. The size must
        // hold before index 11 is read.
        ASSERT_EQ(faces.size(), 13u);
        EXPECT_EQ(faces[11], std::vector<int>{5});
        EXPECT_TRUE(faces[0].empty());
    }
}

TEST(Geom3Part, EntityIndicesOutsideTheTablesAreRefused) {
    auto p = part(cube());
    struct Case {
        const char* key;
        const char* param;
        std::function<void()> call;
    };
    const std::vector<Case> cases = {
        {"Vertex_index_not_valid", "Vertex", [&] { p->getVtx(8); }},
        {"Vertex_index_not_valid", "Vertex", [&] { p->getVtx(-1); }},
        {"Edge_index_not_valid", "Edge", [&] { p->getEdg(12); }},
        {"Face_index_not_valid", "Face", [&] { p->getFac(-1); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        auto e = thrown(c.key, "tavrel3part", c.call);
        EXPECT_EQ(e.getParamFirst(0, 0), c.param);
    }
    Array<double, 2> box;
    // The two values lie just outside the cube's valid faces 0 to 5, one at either end.
    for (int f : {-1, 6}) {
        auto e = thrown("Face_index_not_valid", "geom3real", [&] { p->getFacParBox(box, f); });
        // Here the index is reported as it was passed, unlike in edgeMaxFaceAngle, which reports
        // it plus one.
        EXPECT_EQ(e.getParamSecond(0, 0), std::to_string(f));
    }
    p->getFacParBox(box, 5);
    EXPECT_EQ(box(0, 0), 0.0);
    EXPECT_EQ(box(1, 1), 1.0);
    qnvec::DVec2 uv;
    // The face comes first, then the vertex. Both indices are valid, but vertex 7 does not lie on
    // face 0, so there are no parameters to return; on face 5 it sits at (1, 1).
    thrown("Internal_geometry_error", "tavrel3part", [&] { p->getVtxParFac(0, 7, uv); });
    p->getVtxParFac(5, 7, uv);
    EXPECT_EQ(uv.x, 1.0);
    EXPECT_EQ(uv.y, 1.0);
}

TEST(Geom3Real, LinearityCirclesAndSpannedDimension) {
    reported([] {
        auto cyl = part(cylinder());
        EXPECT_FALSE(cyl->isEntityLinear(2, 0));
        EXPECT_TRUE(cyl->isEntityLinear(2, 2));
        EXPECT_FALSE(cyl->isEntityLinear(1, 0));
        EXPECT_TRUE(cyl->isEntityLinear(1, 4));
        EXPECT_TRUE(cyl->isEntityLinear(0, 0));
        EXPECT_TRUE(cyl->isEntityLinear(3, 1));
        EXPECT_EQ(cyl->isEdgeCircular(), (std::vector<int>{1, 1, 1, 1, 0, 0}));
        // A half circle needs a plane, so it spans 2 dimensions; the side lines span 1.
        EXPECT_EQ(cyl->getEdgeSpannedDimension(), (std::vector<int>{2, 2, 2, 2, 1, 1}));
        // Edge 2 belongs to the top circle, so its centre has z equal to the height 2. For the
        // straight edge 4 the result is empty, not an exception.
        auto circle = cyl->getCircularData(2, 1e-3);
        ASSERT_TRUE(circle);
        EXPECT_NEAR(circle->radius, 1.0, 1e-9);
        EXPECT_NEAR(circle->center.z, 2.0, 1e-9);
        EXPECT_FALSE(cyl->getCircularData(4, 1e-3));
        // An edge without curve is straight only between at least two planar faces.
        Part3Table t = faceWithHoleAndBridge();
        t.edges[8].curve.reset();
        // The three points lie on one line, and still the edge is not linear below: without a
        // curve the faces decide, not the positions of the points.
        t.edges[8].points = {DVec3(0, 0, 0), DVec3(0.5, 0.5, 0), DVec3(1, 1, 0)};
        auto poly = part(t);
        EXPECT_FALSE(poly->isEntityLinear(1, 8));
        EXPECT_EQ(poly->getEdgNumMeshResPoints(8), 20);
    });
}

TEST(Geom3Real, VertexCoordinatesToleranceAndMemory) {
    auto p = part(qntavrel::makeBlock(DVec3(1, 2, 3), DVec3(4, 5, 6)));
    Array<double, 2> all;
    p->getVtxCoord(all);
    // Rows are coordinates and columns are vertices. The value 6 and not 3 + 6 = 9 shows that
    // makeBlock takes the opposite corner, not the side lengths.
    EXPECT_EQ(all(2, 7), 6.0);
    Array<double, 1> one;
    p->getVtxCoord(one, 1);
    EXPECT_EQ(one(0), 4.0);
    // In a part without the CAD switch the second argument is the scale that multiplies the
    // geometry tolerance.
    EXPECT_EQ(p->getVtxAbsTol(0, 2.0), 2.0 * p->getGTol());
    const std::uint64_t size = p->getSizeInMemory();
    // With 8 vertices, 12 edges and 6 faces the base is 3072 * (8 + 48 + 48) = 319488 bytes; the
    // strict comparison requires the manifolds to add to it.
    EXPECT_GT(size, 3072u * (8 + 4 * 12 + 8 * 6));  // the base estimate plus the manifolds
    EXPECT_EQ(Tavrel3Part(*p).getSizeInMemory(), size);
    std::vector<std::vector<int>> virt;
    // With nothing in the list the map is the identity, one vector for each dimension from 0 to 3.
    p->getRealToVirtualMap({}, virt);
    ASSERT_EQ(virt.size(), 4u);
    EXPECT_EQ(virt[2], (std::vector<int>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(virt[3], std::vector<int>{0});
}

TEST(Geom3Real, CadPartsAnswerVertexTolerancesAndConvertWithoutTheSwitch) {
    Part3Table t = cube();
    t.vertices[0].relTol = 1e-6;
    auto p = part(t);
    // The table already holds a tolerance for vertex 0, but it is not handed out until
    // setCadRep(true).
    thrown("Unsupported_operation_on_this_type_of_object", "geom3vtx", [&] { p->getVtx(0).getRelTol(); });
    p->setCadRep(true);
    EXPECT_EQ(p->getVtx(0).getRelTol(), 1e-6);
    // With the switch on, the passed scale 5.0 has no influence: the vertex's relative tolerance
    // is multiplied by the scale of the box.
    EXPECT_NEAR(p->getVtxAbsTol(0, 5.0), 1e-6 * p->getGScale(GeomMesh::BOX0), 1e-18);
    // Vertex 1 was given no tolerance of its own here and falls back to the geometry tolerance
    // times the same box scale.
    EXPECT_NEAR(p->getVtx(1).getAbsTol(), p->getGTol() * p->getGScale(GeomMesh::BOX0), 1e-22);
    auto plain = std::dynamic_pointer_cast<Tavrel3Part>(p->convertToTavrel());
    ASSERT_TRUE(plain);
    EXPECT_FALSE(plain->hasCadRep());
    EXPECT_TRUE(plain->getAssocHistory());
}

// Without the switch a table part answers gtol for its vertices, its copies too, and the
// switch still gives the table's own tolerance.
TEST(Geom3Real, TablePartVertexTolerancesWithoutTheSwitch) {
    Part3Table t = cube();
    t.vertices[0].relTol = 1e-6;
    auto p = part(t);
    const Tavrel3Part copy(*p);
    Tavrel3Part assigned;
    // Assignment to a default-built part is tested beside the copy constructor above, because
    // either could carry the state behind the tolerance answer differently.
    assigned = *p;
    for (const Tavrel3Part* g : std::initializer_list<const Tavrel3Part*>{p.get(), &copy, &assigned})
        for (int v = 0; v < 8; ++v) EXPECT_EQ(g->getVtxAbsTol(v, 3.0), 3.0 * g->getGTol());
    // The vertex itself still refuses, and the switch still gives the table's tolerance.
    thrown("Unsupported_operation_on_this_type_of_object", "geom3vtx", [&] { p->getVtx(0).getRelTol(); });
    p->setCadRep(true);
    EXPECT_NEAR(p->getVtxAbsTol(0, 5.0), 1e-6 * p->getGScale(GeomMesh::BOX0), 1e-18);
}

TEST(Geom3Part, DefaultsAndCasts) {
    std::shared_ptr<Geom> g = part(cube());
    auto& p = geom3part_cast(*g);
    EXPECT_EQ(p.getNameAttribute(), u"");
    thrown("Unsupported_operation_on_this_type_of_object", "geom3part", [&] { p.getBodyID(); });
    EXPECT_EQ(p.getNumParts(), 1);
    EXPECT_FALSE(p.isAssembly());
    // Comparing addresses shows that the casts hand back the same object and do not make a copy.
    EXPECT_EQ(geom3part_cast(g).get(), &p);
    EXPECT_EQ(geom3real_cast(g).get(), &p);
    EXPECT_EQ(&geom3real_cast(*g), &p);
    // A base pointer may differ in address from a pointer to the whole object, so the expected
    // side is converted to GeomPart* before the comparison.
    EXPECT_EQ(geompart_cast(g).get(), static_cast<GeomPart*>(&p));
    std::shared_ptr<GeomReal> real = geomreal_cast(g);
    EXPECT_EQ(geom3real_cast(real).get(), &p);
    std::shared_ptr<Geom> plane = modeltest::make(modeltest::rect2());
    // Both forms, shared pointer and reference, must throw for a geometry of the wrong dimension;
    // returning a null pointer would fail the test.
    for (auto call : std::vector<std::function<void()>>{[&] { geom3part_cast(plane); }, [&] { geom3part_cast(*plane); },
                                                        [&] { geom3real_cast(plane); }, [&] { geom3real_cast(*plane); }}) {
        try {
            call();
            // Records the failure without leaving the loop, so the remaining casts are still
            // tried.
            ADD_FAILURE() << "a 2-D geometry was cast";
        } catch (const qnbase::Exception& e) {
            EXPECT_TRUE(e.is("Internal_geometry_error"));
        }
    }
}

TEST(Geom3Edg, ChecksumPolygonAndApproxCurve) {
    reported([] {
        auto p = part(cube());
        const Geom3Edg& e = p->getEdg(0);
        // The orientation is swapped in a copy, so the reference e into p keeps describing the
        // unchanged edge.
        Tavrel3Part swapped(*p);
        swapped.swapEdgOrient(0);
        EXPECT_NE(swapped.getEdg(0).calculateChecksum(), e.calculateChecksum());
        // A separately built cube gives the same checksum, so it depends on the content of the
        // edge and not on object addresses.
        EXPECT_EQ(part(cube())->getEdg(0).calculateChecksum(), e.calculateChecksum());
        Part3Table t = faceWithHoleAndBridge();
        t.edges[8].curve.reset();
        t.edges[8].points = {DVec3(0, 0, 0), DVec3(1, 1, 0)};
        auto poly = part(t);
        thrown("Unsupported_operation_on_this_type_of_object", "geom3edg", [&] { poly->getEdg(8).calculateChecksum(); });
        // The count is 20 with two stored points here and also with three in the linearity test,
        // so it does not follow the number of points.
        EXPECT_EQ(poly->getEdg(8).getNumMeshResPoints(), 20);
        const auto& first = p->getEdgePolygon(0, false);
        EXPECT_EQ(p->getEdgePolygon(0, false), first);
        // Held by value on purpose: while this pointer keeps the old curve alive, a new curve
        // cannot get the same address, which would make the inequality below meaningless.
        const std::shared_ptr<GeomCurve3> before = e.getApproxCurve(1e-6, 1.0);
        const_cast<Geom3Edg&>(e).resetEdgePolygon();
        // Without arguments getEdgePolygon just reports what is stored, null after the reset, and
        // does not build a polygon. The next getApproxCurve therefore has to make a new curve.
        EXPECT_FALSE(e.getEdgePolygon());
        EXPECT_NE(e.getApproxCurve(1e-6, 1.0), before);
    });
}

std::vector<double> edgParams(const Geom3& g) {
    Array<double, 2> a;
    // The array is flattened in storage order, so comparing two results with == demands equal
    // values bit for bit up to the sign of zero.
    g.getEdgParam(a);
    return std::vector<double>(a.data(), a.data() + a.extent(0) * a.extent(1));
}

// The edge lengths, read beside the edge polygons once these are built, follow every change
// that drops the polygons: they equal those of a fresh part of the changed table. A failed
// polygon fails every call.
TEST(Geom3Real, EdgParamFollowsThePolygonResets) {
    reported([] {
        auto p = part(cube());
        const std::vector<double> unit = edgParams(*p);
        // The first call has built the polygons, so this one takes the path that reads the stored
        // lengths; both paths must agree.
        EXPECT_EQ(edgParams(*p), unit);
        EXPECT_EQ(edgParams(*part(cube())), unit);
        Array<double, 2> h(4, 4);
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j) h(i, j) = i == j ? 1.0 : 0.0;
        // Stretching x alone changes the edges along x from length 1 to 3 and leaves the others,
        // so stale lengths would be noticed.
        h(0, 0) = 3.0;  // x *= 3
        qnbase::Prop in, out;
        p->Geom::transform(h, in, out);
        const std::vector<double> stretched = edgParams(*p);
        EXPECT_NE(stretched, unit);
        // The table of p already holds the changed geometry, and a part built from it has no
        // earlier polygons, so it serves as the reference after each change.
        EXPECT_EQ(stretched, edgParams(*part(p->table())));
        Tavrel3Part copy(*p);
        EXPECT_EQ(edgParams(copy), stretched);
        p->swapEdgOrient(0);
        EXPECT_EQ(edgParams(*p), edgParams(*part(p->table())));
        // Dropping the polygon of a single edge must not leave lengths behind that no longer match
        // it.
        const_cast<Geom3Edg&>(p->getEdg(1)).resetEdgePolygon();
        EXPECT_EQ(edgParams(*p), edgParams(*part(p->table())));
        Part3Table t = faceWithHoleAndBridge();
        t.edges[8].curve.reset();
        // Both points coincide, so the edge has no length and no polygon can be made from it.
        t.edges[8].points = {DVec3(0, 0, 0), DVec3(0, 0, 0)};
        auto failing = part(t);
        // The second round shows that a failure is not remembered as a finished result: the same
        // exception with the same inner message comes again.
        for (int call = 0; call < 2; ++call) {
            SCOPED_TRACE(call);
            const qnbase::Exception e =
                thrown("Failed_to_generate_edge_polygon", "edgepolygon", [&] { edgParams(*failing); });
            EXPECT_EQ(e.getMessage(1), "Internal_error_geometry_decomposition") << e.toString();
        }
    });
}

// The vertices, the middle of every edge interval and of every face box, as the part's
// manifolds give them.
std::vector<DVec3> samplePoints(const Tavrel3Part& p) {
    // The order is fixed as vertices, edges, faces. That lets points taken before and after a
    // transform be compared one by one.
    std::vector<DVec3> out;
    for (const auto& v : p.table().vertices) out.push_back(v.point);
    for (const auto& e : p.table().edges) {
        DVec3 q;
        // The curve is used without a null check, so this helper suits parts whose edges all have
        // curves, not the ones above with a reset curve.
        e.curve->curveEval0((e.t0 + e.t1) / 2, q);
        out.push_back(q);
    }
    for (const auto& f : p.table().faces) {
        DVec3 q;
        // parBox holds both u limits and then both v limits. The middle may fall outside a trimmed
        // face, which does no harm, since the surface itself is moved.
        f.surface->surfEval0(qnvec::DVec2((f.parBox[0] + f.parBox[1]) / 2, (f.parBox[2] + f.parBox[3]) / 2), q);
        out.push_back(q);
    }
    return out;
}

// Rotation, uniform scaling and a mirror of a sphere and a cylinder against numpy's matrices.
TEST(Geom3Real, TransformsAgainstTheNumpyOracle) {
    reported([] {
        struct Op {
            const char* name;
            // The record and the call in run must describe the same transform; changing a number
            // in one requires the same change in the other.
            std::string record;  // the oracle's record up to the points
            std::function<void(Geom&, qnbase::Prop&, qnbase::Prop&)> run;
        };
        auto vec = [](std::initializer_list<double> v) {
            Array<double, 2> a(static_cast<std::int64_t>(v.size()), 1);
            std::int64_t i = 0;
            for (double x : v) a(i++, 0) = x;
            return a;
        };
        const std::vector<Op> ops = {
            {"rotate", "3 3 0.7 1 2 3 3 1 1 2 0",
             [&](Geom& g, qnbase::Prop& in, qnbase::Prop& out) { g.rotate(0.7, vec({1, 2, 3}), vec({1, 1, 2}), in, out); }},
            {"scale", "4 3 2.5 2.5 2.5 -1 0 1 0",
             [&](Geom& g, qnbase::Prop& in, qnbase::Prop& out) { g.scale(vec({2.5, 2.5, 2.5}), vec({-1, 0, 1}), in, out); }},
            {"mirror", "1 3 0 1 0 1 2 -1 0",
             [&](Geom& g, qnbase::Prop& in, qnbase::Prop& out) { g.mirror(vec({0, 1, 0}), vec({1, 2, -1}), in, out); }},
        };
        // Both shapes lie away from the origin and the cylinder is tilted, so errors in the
        // translation part or in the order of the steps become visible.
        const std::vector<Part3Table> shapes = {qntavrel::makeSphere(DVec3(0.5, -1, 2), 1.5),
                                                qntavrel::makeCylinder(DVec3(1, 1, 0), DVec3(0, 1, 1), 0.5, 3)};
        std::ostringstream input;
        // 17 significant digits bring a double back unchanged from text; the default of 6 would
        // swamp the tolerance of 1e-12.
        input.precision(17);
        for (const Part3Table& t : shapes)
            for (const Op& op : ops) {
                // These are the points before the transform. The oracle moves them itself, while
                // the part below moves its manifolds and is sampled afterwards.
                const std::vector<DVec3> pts = samplePoints(*part(t));
                input << op.record << ' ' << pts.size();
                for (const DVec3& q : pts) input << ' ' << q.x << ' ' << q.y << ' ' << q.z;
                input << '\n';
            }
        const std::vector<double> expected = pyoracle::run("geomtransform.py", input.str());
        ASSERT_FALSE(expected.empty()) << "the oracle did not run";
        // k runs on through all shapes and operations, so the loops must nest in the same order as
        // those that wrote the input.
        std::size_t k = 0;
        for (const Part3Table& t : shapes)
            for (const Op& op : ops) {
                SCOPED_TRACE(op.name);
                // The operation changes the part in place, so each one starts from a new part of
                // the untouched table.
                auto p = part(t);
                qnbase::Prop in, out;
                op.run(*p, in, out);
                p->checkValidity();
                for (const DVec3& q : samplePoints(*p)) {
                    ASSERT_LT(k + 2, expected.size());
                    // The tolerance is absolute near zero and relative for large values: 1e-12 for
                    // an expected 0 and 5e-12 for an expected 4.
                    EXPECT_NEAR(q.x, expected[k], 1e-12 * (1 + std::abs(expected[k])));
                    EXPECT_NEAR(q.y, expected[k + 1], 1e-12 * (1 + std::abs(expected[k + 1])));
                    EXPECT_NEAR(q.z, expected[k + 2], 1e-12 * (1 + std::abs(expected[k + 2])));
                    k += 3;
                }
                // A mirror turns the domain to the other side of every face.
                if (std::string(op.name) == "mirror") {
                    for (const auto& f : p->table().faces) EXPECT_EQ(f.up, 1);
                }
            }
        // Numbers left over would mean that the oracle and the transformed parts disagree about
        // how many points there are.
        EXPECT_EQ(k, expected.size());
    });
}

}  // namespace
