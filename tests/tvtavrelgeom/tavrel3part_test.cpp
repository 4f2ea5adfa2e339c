// Tests of the kernel's 3-D table part: the table check, the record in both stream kinds and
// its old form, transforms, orientation swaps, edge splits and the empty part of the kernel.
#include "tavrel3part.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <set>
#include <sstream>

#include "assochistory.h"
#include "csgopts.h"
#include "runinfo.h"
#include "edgepolygon.h"
#include "itavrelgeomutil.h"
#include "prop.h"
#include "real/curvedtables.h"
#include "real/parttables.h"
#include "serialstream.h"
#include "transform.h"

namespace {

using namespace parttest;
using adjtest::thrown;

// Runs the table check and turns its outcome into a string: the detail of the first error, or
// "none" if nothing was thrown. The key and the file name are tested here for every failing table,
// so the callers need to compare only the detail. An exception of another kind is not caught and
// ends the test.
std::string checkDetail(const Part3Table& t) {
    try {
        qntavrel::checkTable(t);
    } catch (const qnbase::Exception& e) {
        EXPECT_TRUE(e.is("Internal_geometry_error"));
        EXPECT_EQ(e.getFile(0), "tavrel3part");
        return e.getDetail(0);
    }
    return "none";
}

TEST(Part3Table, EveryRuleIsCheckedWithItsDetail) {
    struct Case {
        const char* detail;
        std::function<void(Part3Table&)> change;
    };
    // Each entry makes one change to a fresh cube. The detail is matched as a prefix, so an entry
    // may stop before a part it does not want to fix, as "Face 0: no parameters of vertex" does
    // before the vertex number. Where a change could break two rules, the entry also fixes which
    // of them is reported.
    const std::vector<Case> cases = {
        {"Type 5 outside -1..3", [](Part3Table& t) { t.type = 5; }},
        {"Vertex 0: faces not ascending", [](Part3Table& t) { t.vertices[0].faces = {3, 1}; }},
        {"Vertex 0: face index out of range", [](Part3Table& t) { t.vertices[0].faces = {6}; }},
        {"Edge 0: vertex index out of range", [](Part3Table& t) { t.edges[0].start = 8; }},
        {"Edge 0: one end without vertex", [](Part3Table& t) { t.edges[0].end = -1; }},
        {"Edge 0: sense not 1 or -1", [](Part3Table& t) { t.edges[0].sense = 0; }},
        {"Edge 0: interval not finite and increasing", [](Part3Table& t) { t.edges[0].t1 = t.edges[0].t0; }},
        {"Edge 0: fewer than 2 points without a curve",
         [](Part3Table& t) {
             // The curve has to go first: the minimum of two points is a rule for edges without a
             // curve, so a single point on an edge that still had its curve would not reach this
             // message.
             t.edges[0].curve.reset();
             t.edges[0].points = {DVec3(0, 0, 0)};
         }},
        {"Face 0: no surface", [](Part3Table& t) { t.faces[0].surface.reset(); }},
        {"Face 1: sense not 1 or -1", [](Part3Table& t) { t.faces[1].sense = 2; }},
        {"Face 0: label 2 outside the domains and voids", [](Part3Table& t) { t.faces[0].up = 2; }},
        {"Face 0: edge index out of range", [](Part3Table& t) { t.faces[0].edges[0].first = 99; }},
        {"Face 0: edge value not 1, -1 or 2", [](Part3Table& t) { t.faces[0].edges[0].second = 3; }},
        {"Face 0: edge 2 listed twice", [](Part3Table& t) { t.faces[0].edges.push_back(t.faces[0].edges[0]); }},
        {"Face 0: boundary does not close into loops at vertex", [](Part3Table& t) { t.faces[0].edges.pop_back(); }},
        {"Face 0: no parameters of vertex", [](Part3Table& t) { t.faces[0].vertexParams.pop_back(); }},
        {"Domain 2 not used", [](Part3Table& t) { t.numDomains = 2; }},
        {"Void -1 not used", [](Part3Table& t) { t.numVoids = 1; }},
        // Counts beyond what the entities can name (as a record may carry them) are neither
        // sized by nor overflow the label range.
        {"Domain 2 not used", [](Part3Table& t) { t.numDomains = std::numeric_limits<int>::max(); }},
        {"Void -2147483647 not used",
         [](Part3Table& t) {
             // With both counts at the largest int the labels would span -2147483647 to
             // 2147483647, which is more values than an int can count. Domain 2 is unused here as
             // well, so the expected detail also fixes that the lowest void is reported before it.
             t.numDomains = std::numeric_limits<int>::max();
             t.numVoids = std::numeric_limits<int>::max();
         }},
        {"Edge 0: isolated edge on a face",
         [](Part3Table& t) {
             // Edge 0 is still listed by faces of the cube, which contradicts the flag. Giving it
             // the existing domain 1 keeps the label itself valid, so the face's use of the edge
             // is what gets reported.
             t.edges[0].isolated = true;
             t.edges[0].domain = 1;
         }},
    };
    // The unchanged cube has to pass, otherwise the details below could come from the cube rather
    // than from the change.
    EXPECT_EQ(checkDetail(cube()), "none");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.detail);
        Part3Table t = cube();
        c.change(t);
        // rfind with position 0 can match only at the very start, so this is a starts-with test: 0
        // means the detail begins with the expected text.
        EXPECT_EQ(checkDetail(t).rfind(c.detail, 0), 0u) << checkDetail(t);
        init();
        // The constructor has to refuse the same table, so a part cannot come to hold a table that
        // the check rejects.
        EXPECT_THROW(Tavrel3Part{t}, qnbase::Exception);
    }
}

// The fields of two tables, manifolds by checksum.
void expectSameTable(const Part3Table& a, const Part3Table& b) {
    EXPECT_EQ(a.type, b.type);
    EXPECT_EQ(a.gtol, b.gtol);
    EXPECT_EQ(a.numDomains, b.numDomains);
    EXPECT_EQ(a.numVoids, b.numVoids);
    // The loops below index both tables with one counter, so the sizes must agree before they
    // start. ASSERT leaves only this helper; the calling test goes on after it.
    ASSERT_EQ(a.vertices.size(), b.vertices.size());
    ASSERT_EQ(a.edges.size(), b.edges.size());
    ASSERT_EQ(a.faces.size(), b.faces.size());
    for (std::size_t i = 0; i < a.vertices.size(); ++i) {
        // The distance is compared with exactly 0, not with a tolerance: records and double swaps
        // are expected to give back the same numbers bit for bit.
        EXPECT_EQ((a.vertices[i].point - b.vertices[i].point).norm(), 0.0);
        EXPECT_EQ(a.vertices[i].isolated, b.vertices[i].isolated);
        EXPECT_EQ(a.vertices[i].domain, b.vertices[i].domain);
        EXPECT_EQ(a.vertices[i].faces, b.vertices[i].faces);
    }
    for (std::size_t i = 0; i < a.edges.size(); ++i) {
        EXPECT_EQ(a.edges[i].start, b.edges[i].start);
        EXPECT_EQ(a.edges[i].end, b.edges[i].end);
        EXPECT_EQ(a.edges[i].sense, b.edges[i].sense);
        EXPECT_EQ(a.edges[i].t0, b.edges[i].t0);
        EXPECT_EQ(a.edges[i].t1, b.edges[i].t1);
        // Compares whether the curves are present, since a polyline edge has none and there is
        // then no checksum to ask for.
        EXPECT_EQ(!a.edges[i].curve, !b.edges[i].curve);
        if (a.edges[i].curve) {
            EXPECT_EQ(a.edges[i].curve->calculateCheckSum(), b.edges[i].curve->calculateCheckSum());
        }
        // Only the number of polyline points is compared here. The round-trip test also compares
        // complete records byte for byte, which covers the coordinates.
        EXPECT_EQ(a.edges[i].points.size(), b.edges[i].points.size());
    }
    for (std::size_t i = 0; i < a.faces.size(); ++i) {
        EXPECT_EQ(a.faces[i].surface->calculateCheckSum(), b.faces[i].surface->calculateCheckSum());
        EXPECT_EQ(a.faces[i].sense, b.faces[i].sense);
        EXPECT_EQ(a.faces[i].up, b.faces[i].up);
        EXPECT_EQ(a.faces[i].down, b.faces[i].down);
        EXPECT_EQ(a.faces[i].parBox, b.faces[i].parBox);
        EXPECT_EQ(a.faces[i].edges, b.faces[i].edges);
        EXPECT_EQ(a.faces[i].vertexParams.size(), b.faces[i].vertexParams.size());
    }
}

// Writes the raw record, without going through serialize as the factory test does. The default
// empty prop gives the current form; a test passes "compat" in it to get the old one.
SerialByteVector bytesOf(const Tavrel3Part& p, qnbase::Prop prop = {}) {
    SerialByteVector bytes;
    OSerialBinaryMemoryStream os(bytes);
    p.serializeRaw(os, prop);
    return bytes;
}

std::string textOf(const Tavrel3Part& p) {
    std::ostringstream text;
    // 17 significant digits are enough to bring any IEEE double back unchanged. With a stream's
    // default of 6, 1/3 would print as 0.333333 and the exact comparisons after reading would
    // fail. The precision must be set before the first value is written.
    text.precision(17);
    OSerialTextStream os(text);
    qnbase::Prop prop;
    p.serializeRaw(os, prop);
    return text.str();
}

// Reads into a default-constructed part and lets read errors pass through to the caller.
Tavrel3Part fromBytes(const SerialByteVector& bytes) {
    ISerialBinaryMemoryStream is(bytes);
    Tavrel3Part p;
    p.deserializeRaw(is);
    return p;
}

// Gives edge 8, which face 0 uses with value 2, a polyline instead of its curve. The three points
// lie on the diagonal from (0, 0, 0) to (1, 1, 0) with the middle one halfway, so relative arc
// length 0.5 falls on x = 0.5, as the split test expects.
Part3Table withPolylineEdge() {
    Part3Table t = faceWithHoleAndBridge();
    t.edges[8].curve.reset();
    t.edges[8].points = {DVec3(0, 0, 0), DVec3(0.5, 0.5, 0), DVec3(1, 1, 0)};
    return t;
}

TEST(Tavrel3Part, RecordsRoundTripInBothStreamKinds) {
    reported([] {
        for (const Part3Table& t : {cube(), blockWithVoid(), cubeWithInnerEntities(), qntavrel::makeSphere(DVec3(0, 0, 0), 1.0),
                                    withPolylineEdge(), unitCone(), quarterPolarDisc(), torusPatch(), helixOnCylinder(),
                                    sphereWithPoles()}) {
            auto p = part(t);
            // The flag is set only for tables with six faces, so that both of its values pass
            // through the record: the cube is written with it, the cone with its three faces
            // without.
            p->setCadRep(t.faces.size() == 6);
            for (bool binary : {true, false}) {
                SCOPED_TRACE(binary);
                Tavrel3Part back;
                if (binary) {
                    back = fromBytes(bytesOf(*p));
                } else {
                    // The text stream reads from this string stream, so it has to stay alive until
                    // deserializeRaw is done.
                    std::istringstream in(textOf(*p));
                    ISerialTextStream is(in);
                    back.deserializeRaw(is);
                }
                expectSameTable(back.table(), p->table());
                EXPECT_EQ(back.hasCadRep(), p->hasCadRep());
                EXPECT_TRUE(back.voidsAreLabeled());
                EXPECT_EQ(back.calculateCheckSum(), p->calculateCheckSum());
                // Writing the part just read must give the same bytes. This also catches
                // differences in data that expectSameTable compares only by count, such as
                // polyline points and vertex parameters.
                EXPECT_EQ(bytesOf(back), bytesOf(*p));
            }
        }
    });
}

namespace {

// The integral of u dv around face f's boundary in its parameter plane, each edge taken in the
// direction of its value (value-2 edges cancel and are left out): positive when the boundary
// runs counter-clockwise in (u, v). Sides that a surface collapses lie at constant v and add
// nothing, so the missing pieces across them do not matter.
double boundaryArea(const Part3Table& t, int f) {
    const Part3Table::Face& face = t.faces[static_cast<std::size_t>(f)];
    const GeomSurf& s = *face.surface;
    // Shifts a periodic coordinate into the one period that starts at the face's parameter box.
    // With a box from 0 and period 2 pi, -1 becomes 5.283. The start is lowered by 1e-9 so that a
    // value such as -1e-12, a rounded 0 on the seam, stays there instead of jumping a whole period
    // up.
    auto into = [&](double x, int dir) {
        if (!s.isPeriodic(dir)) return x;
        const double lo = face.parBox[2 * dir] - 1e-9, p = s.getPeriod(dir);
        return x - p * std::floor((x - lo) / p);
    };
    double area = 0.0;
    for (const auto& [e, value] : face.edges) {
        if (value == 2) continue;
        const Part3Table::Edge& edge = t.edges[static_cast<std::size_t>(e)];
        // Samples run from 1/64 to 63/64 of the edge and leave out both ends. At a cone's apex or
        // a sphere's pole one parameter is undetermined, and at the end of a full turn 2 pi would
        // be shifted back to 0, which would add a false step to the sum.
        const int n = 64;
        qnvec::DVec2 prev;
        for (int k = 1; k < n; ++k) {
            // The face walks along the curve when value and sense agree and against it otherwise.
            // With value 1 and sense -1 the first sample, k = 1, is taken at 63/64 of the
            // interval.
            const double a = static_cast<double>(value * edge.sense > 0 ? k : n - k) / n;
            DVec3 q;
            // The curve is used without a test, so this function needs one on every edge of value
            // 1 or -1. An edge of value 2 has been skipped before this point and may be a
            // polyline.
            edge.curve->curveEval0(edge.t0 + (edge.t1 - edge.t0) * a, q);
            qnvec::DVec2 uv;
            double dist;
            s.surfProject(q, uv, dist, 1e-12, std::numeric_limits<double>::infinity(), true, true);
            // A sample that is off the surface would make its projected parameters meaningless, so
            // the edge must lie on the surface before its area counts.
            EXPECT_LT(dist, 1e-9) << q << " " << uv;
            uv = qnvec::DVec2(into(uv.x, 0), into(uv.y, 1));
            // Trapezoid rule for u dv, starting at the second sample since the first has no
            // predecessor on its edge. For a unit square run counter-clockwise the side u = 1
            // gives 62/64 = 0.969 and the other three give 0. The sum falls a little short of the
            // true area, which is enough for a test of its sign.
            if (k > 1) area += 0.5 * (prev.x + uv.x) * (uv.y - prev.y);
            prev = uv;
        }
    }
    return area;
}

}  // namespace

// The builder's cone and the hand tables on collapsing and curved surfaces: checked, valid,
// each face's boundary running counter-clockwise about its normal, and the normals of the
// closed bodies pointing out of them.
TEST(Tavrel3Part, CurvedTablesAreValidAndOriented) {
    struct Case {
        const char* name;
        Part3Table table;
        int nVtx, nEdg, nFac;
        bool solid;
        DVec3 inside;
    };
    // The last entry of a row is a point inside the body, used only for solids and left empty for
    // surface objects. For the tilted cone it lies 0.75 along the axis: the direction (1, -1, 2)
    // has length sqrt(1 + 1 + 4), hence the division by sqrt(6).
    const Case cases[] = {
        {"cone", unitCone(), 3, 4, 3, true, DVec3(0, 0, 0.25)},
        {"cone tube", unitCone(2), 3, 4, 2, false, {}},
        {"tilted cone", qntavrel::makeCone(DVec3(1, 2, 3), DVec3(1, -1, 2), 0.5, 3.0), 3, 4, 3, true,
         DVec3(1, 2, 3) + DVec3(1, -1, 2) * (0.75 / std::sqrt(6.0))},
        {"quarter disc", quarterPolarDisc(), 3, 3, 1, false, {}},
        {"torus patch", torusPatch(), 4, 4, 1, false, {}},
        {"helix on cylinder", helixOnCylinder(), 4, 5, 2, false, {}},
        {"sphere with poles", sphereWithPoles(), 2, 2, 2, true, DVec3(0, 0, 0)},
        {"sphere surface with poles", sphereWithPoles(2), 2, 2, 2, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reported([&] {
            auto p = part(c.table);
            p->checkValidity();
            EXPECT_EQ(p->getNumVtx(), c.nVtx);
            EXPECT_EQ(p->getNumEdg(), c.nEdg);
            EXPECT_EQ(p->getNumFac(), c.nFac);
            // Every edge's polygon runs from its start to its end vertex.
            for (int e = 0; e < p->getNumEdg(); ++e) {
                const auto& poly = p->getEdgePolygon(e, false);
                // The polygon is evaluated by arc length, so 0 and the total length are its two
                // ends.
                const double ends[2] = {0.0, poly->getTotArcLen()};
                DVec3 q[2];
                poly->edgeChainEval(2, ends, 0, q, nullptr, nullptr, nullptr);
                const auto& row = c.table.edges[static_cast<std::size_t>(e)];
                // Indexing by start and end requires a vertex at both ends of every edge in these
                // tables. An edge marked with -1 would turn into a huge index through the cast.
                EXPECT_LT((q[0] - c.table.vertices[static_cast<std::size_t>(row.start)].point).norm(), 1e-9) << e;
                EXPECT_LT((q[1] - c.table.vertices[static_cast<std::size_t>(row.end)].point).norm(), 1e-9) << e;
            }
            for (int f = 0; f < p->getNumFac(); ++f) {
                SCOPED_TRACE(f);
                const Part3Table::Face& face = c.table.faces[static_cast<std::size_t>(f)];
                // The integral has its sign with respect to the surface's own (u, v). Multiplying
                // by the sense turns that into the face's normal: a face of sense -1 needs a
                // clockwise boundary in (u, v), and the product is positive again. The bound 1e-3
                // also refuses a boundary that encloses nothing.
                EXPECT_GT(boundaryArea(c.table, f) * face.sense, 1e-3);
                if (!c.solid) continue;
                DVec3 q, su, sv;
                // The middle of the parameter box stands for the whole face. The solids here are
                // convex, so at any surface point an outward normal makes a positive product with
                // the direction from an inner point. On a flat face the product is the same for
                // every point of the plane.
                face.surface->surfEval1(qnvec::DVec2((face.parBox[0] + face.parBox[1]) / 2, (face.parBox[2] + face.parBox[3]) / 2),
                                        q, su, sv);
                EXPECT_GT(dot(cross(su, sv) * face.sense, q - c.inside), 0.0);
                // The normal was just shown to point out of the body, so up, the label on the
                // normal's side, is 0 for the outside and down is domain 1.
                EXPECT_EQ(face.up, 0);
                EXPECT_EQ(face.down, 1);
            }
        });
    }
    // Three inputs that the builder must refuse: a size of 0, an axis of length 0, which has no
    // direction, and a last argument of 1, where 2 gives the surface object used above.
    thrown("Internal_geometry_error", "tavrel3builders", [] { qntavrel::makeCone(DVec3(0, 0, 0), DVec3(0, 0, 1), 1.0, 0.0); });
    thrown("Internal_geometry_error", "tavrel3builders", [] { qntavrel::makeCone(DVec3(0, 0, 0), DVec3(0, 0, 0), 1.0, 1.0); });
    thrown("Internal_geometry_error", "tavrel3builders", [] { qntavrel::makeCone(DVec3(0, 0, 0), DVec3(0, 0, 1), 1.0, 1.0, 1); });
}

TEST(Tavrel3Part, RecordsThroughTheSerialFactory) {
    reported([] {
        auto p = part(cube());
        SerialByteVector bytes;
        OSerialBinaryMemoryStream os(bytes);
        qnbase::Prop prop;
        p->serialize(os, prop);
        ISerialBinaryMemoryStream is(bytes);
        // The polymorphic reader finds the class from the record and returns the base type. The
        // cast gives null if it made an object of another class, so the pointer is tested before
        // use.
        auto back = std::dynamic_pointer_cast<Tavrel3Part>(qnbase::Serializable::deserializePolymorphic(is));
        ASSERT_TRUE(back);
        EXPECT_EQ(back->calculateCheckSum(), p->calculateCheckSum());
    });
}

TEST(Tavrel3Part, OldCompatRecordsWriteNoVoids) {
    reported([] {
        auto p = part(blockWithVoid());
        qnbase::Prop prop;
        prop.setString("compat", "4.0");
        Tavrel3Part back = fromBytes(bytesOf(*p, prop));
        // Without void labels a 0 on a face can mean either the outside or a void, and the part
        // that was read has to say so.
        EXPECT_FALSE(back.voidsAreLabeled());
        EXPECT_EQ(back.getNumFiniteVoids(), 0);
        // Faces 6 to 11 bound the void. The old form has no label for it, so that side reads back
        // as 0, while the outer faces 0 to 5 keep domain 1 below them.
        for (int f = 6; f < 12; ++f) EXPECT_EQ(back.table().faces[static_cast<std::size_t>(f)].down, 0);
        EXPECT_EQ(back.table().faces[0].down, 1);
        // The current form keeps the void.
        EXPECT_EQ(fromBytes(bytesOf(*p)).getNumFiniteVoids(), 1);
    });
}

TEST(Tavrel3Part, VersionsAndTruncatedRecordsAreRefusedWithoutChange) {
    init();
    auto p = part(cube());
    SerialByteVector bytes = bytesOf(*p);
    SerialByteVector newer = bytes;
    // The version is the first value of the record and small enough that its first byte holds it,
    // so raising that byte makes a record of the next version.
    newer[0] = static_cast<unsigned char>(Tavrel3Part::VERSION + 1);
    // A block of another size than the recorded cube: corner 7 has x = 2 here and x = 1 in the
    // record. If a failed read had replaced the table, the last line of the test would see it.
    Tavrel3Part target(qntavrel::makeBlock(DVec3(0, 0, 0), DVec3(2, 2, 2)));
    {
        ISerialBinaryMemoryStream is(newer);
        thrown("Incompatible_native_file_version", "tavrel3part", [&] { target.deserializeRaw(is); });
    }
    // Tries every length up to 64 and then steps that grow with n, 2 bytes from 64 on and 3 from
    // about 128. The start of the record is covered densely and the long remainder at far fewer
    // reads.
    for (std::size_t n = 0; n < bytes.size(); n += 1 + n / 64) {
        SCOPED_TRACE(n);
        const SerialByteVector prefix(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
        ISerialBinaryMemoryStream is(prefix);
        try {
            target.deserializeRaw(is);
            // ADD_FAILURE records the failure without throwing a qnbase::Exception, so it is not
            // mistaken for the expected error in the handler below.
            ADD_FAILURE() << "a prefix was read";
        } catch (const qnbase::Exception& e) {
            EXPECT_TRUE(e.is("End_of_file_reached")) << e.toString();
        }
    }
    EXPECT_EQ(target.table().vertices[7].point.x, 2.0);
}

TEST(Tavrel3Part, TransformsMapCopiesOfTheManifolds) {
    reported([] {
        auto p = part(cube());
        // The copy shares its curves and surfaces with the source. Moving it must therefore
        // replace them by mapped copies; mapping them in place would move the source as well.
        Tavrel3Part moved(*p);
        qnbase::Prop in, out;
        Array<double, 2> d(3, 1);
        d(0, 0) = 1;
        d(1, 0) = 2;
        d(2, 0) = 3;
        // Corner 7 goes from z = 1 to 1 + 3 = 4 in the moved part only.
        moved.move(d, in, out);
        EXPECT_EQ(moved.table().vertices[7].point.z, 4.0);
        EXPECT_EQ(p->table().vertices[7].point.z, 1.0);
        DVec3 q;
        p->table().edges[0].curve->curveEval0(0.0, q);
        EXPECT_EQ(q.x, 0.0);  // the source's shared manifolds are untouched
        moved.checkValidity();
        // A mirror keeps the domain inside: every face has up 1 and down 0 afterwards.
        Tavrel3Part mirrored(*p);
        Array<double, 2> point(3, 1), normal(3, 1);
        point(0, 0) = point(1, 0) = point(2, 0) = 0;
        normal(0, 0) = 1;
        normal(1, 0) = normal(2, 0) = 0;
        // Mirrors at the plane x = 0. A reflection turns the cross product of two mapped tangents
        // against the mapped normal, so the faces' normals now point into the body and the labels
        // of the two sides have to be exchanged.
        mirrored.mirror(point, normal, in, out);
        for (const auto& f : mirrored.table().faces) {
            EXPECT_EQ(f.up, 1);
            EXPECT_EQ(f.down, 0);
        }
        mirrored.checkValidity();
        expectAdjacencyOfTable(mirrored);
        // A circle does not take a non-similarity map: the part stays as it was.
        auto cyl = part(qntavrel::makeCylinder(DVec3(0, 0, 0), DVec3(0, 0, 1), 1, 1));
        // Taken as a copy, not as a reference: a reference would follow the table and the
        // comparison after the refused scale would prove nothing.
        const DVec3 before = cyl->table().vertices[0].point;
        Array<double, 2> factors(3, 1);
        // Factors 2, 1, 1 would turn the circle into an ellipse, which a circle curve cannot
        // represent.
        factors(0, 0) = 2;
        factors(1, 0) = factors(2, 0) = 1;
        EXPECT_THROW(cyl->scale(factors, point, in, out), qnbase::Exception);
        EXPECT_EQ((cyl->table().vertices[0].point - before).norm(), 0.0);
        // Cones, polar planes, tori and helices take mirrors and uniform scales; the parts stay
        // valid with their boundaries as oriented as before.
        Array<double, 2> slanted(3, 1), twice(3, 1);
        // The mirror normal is deliberately not of unit length: sqrt(1 + 4 + 0.25) is about 2.29.
        // The mirror has to normalise it, or the images would not keep their shape.
        slanted(0, 0) = 1;
        slanted(1, 0) = -2;
        slanted(2, 0) = 0.5;
        twice(0, 0) = twice(1, 0) = twice(2, 0) = 2;
        for (const Part3Table& t : {unitCone(), quarterPolarDisc(), torusPatch(), helixOnCylinder(), sphereWithPoles(),
                                    qntavrel::makeSphere(DVec3(0, 0, 0), 1.0)}) {
            SCOPED_TRACE(t.faces.size());
            Tavrel3Part m(*part(t));
            m.mirror(point, slanted, in, out);
            m.scale(twice, point, in, out);
            m.checkValidity();
            for (int f = 0; f < m.getNumFac(); ++f)
                EXPECT_GT(boundaryArea(m.table(), f) * m.table().faces[static_cast<std::size_t>(f)].sense, 1e-3) << f;
        }
        EXPECT_THROW(part(unitCone())->scale(factors, point, in, out), qnbase::Exception);
    });
}

TEST(Tavrel3Part, SwapsReverseSensesValuesAndSides) {
    reported([] {
        auto p = part(cube());
        // Adjacency is asked for before the swap. If results computed from the old table were kept
        // and reused, the comparison with the table after the swap would show it.
        p->getDomAdj();
        p->swapFacOrient(0);
        const auto& f = p->table().faces[0];
        EXPECT_EQ(f.sense, 1);
        EXPECT_EQ(f.up, 1);
        EXPECT_EQ(f.down, 0);
        // Reversing the normal reverses the walk around the face, so the edge values change sign
        // together with the sense and the two sides. A fresh cube serves as the reference.
        EXPECT_EQ(f.edges[0].second, -cube().faces[0].edges[0].second);
        expectAdjacencyOfTable(*p);
        p->swapFacOrient(0);
        expectSameTable(p->table(), cube());
        // A polyline edge runs the other way, its polygon too.
        auto poly = part(withPolylineEdge());
        // The polygon is asked for before the swap for the same reason as the adjacency above: one
        // that was kept has to be turned as well.
        poly->getEdgePolygon(8, false);
        poly->swapEdgOrient(8);
        EXPECT_EQ(poly->table().edges[8].start, 4);
        EXPECT_EQ(poly->table().edges[8].points.front().x, 1.0);
        DVec3 start;
        const double s0 = 0.0;
        poly->getEdgePolygon(8, false)->edgeChainEval(1, &s0, 0, &start, nullptr, nullptr, nullptr);
        EXPECT_NEAR(start.x, 1.0, 1e-12);
        // Value 2 stands for an edge that the face passes in both directions, so reversing the
        // edge leaves it as it is. A value of 1 or -1 would have to change sign.
        EXPECT_EQ(poly->table().faces[0].edges[8].second, 2);
        poly->checkValidity();
    });
}

TEST(Tavrel3Part, EdgeSplitsAppendInOrderAlongTheEdge) {
    reported([] {
        auto p = part(cube());
        p->getDomAdj();
        std::vector<int> nv, ne;
        // The positions are relative arc lengths, given unsorted. 0.0 and 1.0 fall on the existing
        // ends and 0.25 + 1e-9 on its neighbour, so only 0.25 and 0.75 split the edge. The cube
        // has 8 vertices and 12 edges, so the new ones are vertices 8 and 9 and edges 12 and 13.
        p->partitionEdgeFromParam(0, {0.75, 0.25, 0.25 + 1e-9, 0.0, 1.0}, false, nv, ne);
        EXPECT_EQ(nv, (std::vector<int>{8, 9}));
        EXPECT_EQ(ne, (std::vector<int>{0, 12, 13}));
        EXPECT_NEAR(p->table().vertices[8].point.x, 0.25, 1e-12);
        EXPECT_NEAR(p->table().vertices[9].point.x, 0.75, 1e-12);
        // Edge 0 keeps its number and its start and now ends at the first new vertex; edge 12 lies
        // between 8 and 9, and edge 13 takes over the old end, vertex 1.
        EXPECT_EQ(p->table().edges[0].end, 8);
        EXPECT_EQ(p->table().edges[13].end, 1);
        p->checkValidity();
        expectAdjacencyOfTable(*p);
        // Euler's formula for a body without holes: 10 vertices - 14 edges + 6 faces = 2. A split
        // adds as many vertices as edges and cannot change it.
        EXPECT_EQ(p->getNumVtx() - p->getNumEdg() + p->getNumFac(), 2);
        // Against its curve: the first piece starts at the start vertex.
        auto r = part(cube());
        r->swapEdgOrient(0);
        r->partitionEdgeFromParam(0, {0.25}, false, nv, ne);
        // The swapped edge starts at vertex 1, where x = 1, so a quarter of its length leads to x
        // = 0.75 rather than 0.25.
        EXPECT_NEAR(r->table().vertices[8].point.x, 0.75, 1e-12);
        EXPECT_EQ(r->table().edges[0].start, 1);
        r->checkValidity();
        // A half circle of the cylinder, at a point.
        auto c = part(qntavrel::makeCylinder(DVec3(0, 0, 0), DVec3(0, 0, 1), 1, 1));
        const DVec3 mid = [&] {
            DVec3 q;
            c->table().edges[0].curve->curveEval0(M_PI / 2, q);
            return q;
        }();
        // Points are passed as one flat list of coordinates, three for each point. The cylinder
        // has 4 vertices, so the new one is number 4.
        c->partitionEdgeFromCoord(0, {mid.x, mid.y, mid.z}, false, nv, ne);
        EXPECT_NEAR((c->table().vertices[4].point - mid).norm(), 0.0, 1e-9);
        c->checkValidity();
        expectAdjacencyOfTable(*c);
        // At a relative arc length the new vertex lies on the curve, not on its polygon.
        c->partitionEdgeFromParam(0, {0.3}, false, nv, ne);
        DVec3 atParam;
        // The new vertex is the end of edge 0. That is the upper end of the interval when the edge
        // runs with its curve and the lower end when it runs against it. The comparison is exact,
        // so the vertex must come from evaluating the curve at that very parameter.
        c->table().edges[0].curve->curveEval0(c->table().edges[0].sense > 0 ? c->table().edges[0].t1 : c->table().edges[0].t0, atParam);
        EXPECT_EQ((c->table().vertices[static_cast<std::size_t>(nv[0])].point - atParam).norm(), 0.0);
        c->checkValidity();
        // A polyline edge.
        auto poly = part(withPolylineEdge());
        poly->partitionEdgeFromParam(8, {0.5}, false, nv, ne);
        EXPECT_NEAR(poly->table().vertices[8].point.x, 0.5, 1e-12);
        // The new piece is appended to the face's list with the value of the edge it came from.
        // The table had edges 0 to 8, so the piece is edge 9, and both pieces are still passed
        // twice.
        EXPECT_EQ(poly->table().faces[0].edges.back(), std::make_pair(9, 2));
        poly->checkValidity();
    });
}

// A disc of radius 2 in z = 0 bounded by one full circle without vertex (edge 0, counter-
// clockwise about +z), with the tube of height 1 over it when withTube (face 1, its top circle
// edge 1 without vertex too); a surface object. Without curve the rim is the polyline of the
// square inscribed in the circle, closed at (2, 0, 0), and there is no tube.
Part3Table rimWithoutVertex(bool withTube, bool polyline) {
    const double r = 2.0, h = 1.0;
    Part3Table t;
    t.type = 2;
    auto circle = [&](double z) {
        // Start and end stay at their defaults, which mean no vertex; this is what makes the rim a
        // closed edge without one. The edges are numbered in the order of the calls, the rim 0 and
        // the top circle 1.
        Part3Table::Edge e;
        if (polyline) {
            e.points = {DVec3(r, 0, z), DVec3(0, r, z), DVec3(-r, 0, z), DVec3(0, -r, z), DVec3(r, 0, z)};
        } else {
            e.curve = std::make_shared<qntavrel::TavrelCircle3>(DVec3(0, 0, z), DVec3(1, 0, 0), DVec3(0, 1, 0), r);
            e.t0 = 0.0;
            e.t1 = 2 * M_PI;
        }
        t.edges.push_back(e);
    };
    circle(0.0);
    Part3Table::Face disc;
    disc.surface = std::make_shared<qntavrel::TavrelPlane>(DVec3(0, 0, 0), DVec3(1, 0, 0), DVec3(0, 1, 0), -r, r, -r, r);
    disc.parBox = {-r, r, -r, r};
    disc.edges = {{0, 1}};
    t.faces.push_back(disc);
    if (withTube) {
        circle(h);
        Part3Table::Face tube;
        tube.surface = std::make_shared<qntavrel::TavrelCylinder>(DVec3(0, 0, 0), DVec3(1, 0, 0), DVec3(0, 1, 0),
                                                                  DVec3(0, 0, 1), r, 0, 2 * M_PI, 0, h, true);
        tube.parBox = {0, 2 * M_PI, 0, h};
        // In the (u, v) rectangle of the tube a counter-clockwise walk follows the bottom towards
        // growing u and the top back. Both circles run with u, so the bottom has value 1 and the
        // top -1.
        tube.edges = {{0, 1}, {1, -1}};
        t.faces.push_back(tube);
    }
    return t;
}

TEST(Tavrel3Part, ClosedEdgesWithoutVertexSplitIntoARing) {
    struct Case {
        const char* name;
        bool tube;
        bool polyline;
        bool reversed;
        std::vector<double> at;  // relative arc lengths as given
        std::vector<double> sorted;
    };
    // The positions of a case are unsorted, and sorted holds what has to come out. In the second
    // case 0.1 and 0.1 + 1e-9 are one point, so four positions give three vertices. In the
    // reversed case arc length counts clockwise from (2, 0, 0).
    const std::vector<Case> cases = {
        {"disc and tube, one point", true, false, false, {0.25}, {0.25}},
        {"disc and tube, three points", true, false, false, {0.75, 0.1, 0.3, 0.1 + 1e-9}, {0.1, 0.3, 0.75}},
        {"disc and tube reversed, three points", true, false, true, {0.3, 0.75, 0.1}, {0.1, 0.3, 0.75}},
        {"disc, three points", false, false, false, {0.3, 0.1, 0.75}, {0.1, 0.3, 0.75}},
        {"polyline rim, two points", false, true, false, {0.625, 0.125}, {0.125, 0.625}},
    };
    const double r = 2.0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reported([&] {
            auto p = part(rimWithoutVertex(c.tube, c.polyline));
            if (c.reversed) p->swapEdgOrient(0);
            p->checkValidity();
            // The curve, the faces' edge lists and the counts are kept from before the split, as
            // the table is changed by it. The curve is null for the polyline rim.
            const std::shared_ptr<GeomCurve3> circle = p->table().edges[0].curve;
            std::vector<std::vector<std::pair<int, int>>> faceEdges;
            for (const auto& f : p->table().faces) faceEdges.push_back(f.edges);
            const int nV = p->getNumVtx(), nE = p->getNumEdg();
            std::vector<int> nv, ne;
            p->partitionEdgeFromParam(0, c.at, false, nv, ne);
            const Part3Table& t = p->table();
            const int K = static_cast<int>(c.sorted.size());
            std::vector<int> wantV, wantE;
            // K points cut a ring into K pieces, not K + 1 as with an edge that has ends, so only
            // K - 1 edges are new. With the tube and three points there are no vertices and 2
            // edges before, which gives vertices 0, 1, 2 and edges 0, 2, 3.
            for (int k = 0; k < K; ++k) wantV.push_back(nV + k);
            wantE.push_back(0);
            for (int k = 0; k + 1 < K; ++k) wantE.push_back(nE + k);
            EXPECT_EQ(nv, wantV);
            EXPECT_EQ(ne, wantE);
            qntavrel::checkTable(t);
            p->checkValidity();
            expectAdjacencyOfTable(*p);
            // The closed-form points along the rim from its start (2, 0, 0): the circle
            // counter-clockwise, reversed clockwise; the square's perimeter 4 sqrt(2) r.
            auto pointAt = [&](double s) {
                // s * 4 counts the sides of the square: 0.625 gives 2.5, that is side 2 at half
                // its length, the point (-1, -1, 0). The argument must be below 1, since s = 1
                // would read past the repeated fifth corner.
                if (c.polyline) {
                    const DVec3 corners[5] = {{r, 0, 0}, {0, r, 0}, {-r, 0, 0}, {0, -r, 0}, {r, 0, 0}};
                    const int side = static_cast<int>(s * 4);
                    const double f = s * 4 - side;
                    return corners[side] * (1 - f) + corners[side + 1] * f;
                }
                const double a = (c.reversed ? -2 : 2) * M_PI * s;
                return DVec3(r * std::cos(a), r * std::sin(a), 0);
            };
            // Relative arc lengths are read on the edge's polygon, within its tolerance; the
            // vertices lie on the circle itself.
            const double length = c.polyline ? 4 * std::sqrt(2.0) * r : 2 * M_PI * r;
            const double tol = p->getResTol() * p->getGScale(GeomMesh::BOX0);
            for (int k = 0; k < K; ++k) {
                const DVec3& q = t.vertices[static_cast<std::size_t>(nv[k])].point;
                EXPECT_NEAR((q - pointAt(c.sorted[k])).norm(), 0.0, tol) << k;
                if (!c.polyline) {
                    EXPECT_NEAR(q.norm(), r, 1e-12) << k;
                }
            }
            // The edge keeps the piece from the last new vertex across its ends to the first;
            // the other pieces follow from the first new vertex on.
            Array<double, 2> params;
            p->getEdgParam(params);
            // With a single point the first and the last new vertex are the same, so the edge
            // starts and ends at one vertex.
            EXPECT_EQ(t.edges[0].start, nv.back());
            EXPECT_EQ(t.edges[0].end, nv.front());
            // For the points 0.1, 0.3 and 0.75 the kept piece has 1 - 0.75 + 0.1 = 0.35 of the
            // rim, about 4.4 of 12.57. Both of its ends may be off by the tolerance, hence twice
            // the tolerance.
            EXPECT_NEAR(params(1, 0), (1 - c.sorted.back() + c.sorted.front()) * length, 2 * tol);
            for (int k = 0; k + 1 < K; ++k) {
                const int piece = ne[static_cast<std::size_t>(k + 1)];
                const Part3Table::Edge& e = t.edges[static_cast<std::size_t>(piece)];
                EXPECT_EQ(e.start, nv[k]);
                EXPECT_EQ(e.end, nv[k + 1]);
                EXPECT_NEAR(params(1, piece), (c.sorted[k + 1] - c.sorted[k]) * length, 2 * tol);
            }
            // Every interval lies within its curve's range; the kept piece is on a new curve and
            // the rim's circle is untouched and shared by the other pieces.
            for (const Part3Table::Edge& e : t.edges) {
                if (!e.curve) continue;
                EXPECT_LT(e.t0, e.t1);
                EXPECT_GE(e.t0, e.curve->getParMin(0));
                EXPECT_LE(e.t1, e.curve->getParMax(0));
            }
            if (circle) {
                // The kept piece from 0.75 to 0.1 covers the parameters 1.5 pi to 2.2 pi and so
                // runs past 2 pi, where the rim's interval ended. It needs a curve whose range
                // covers this, while the other pieces are plain parts of the old interval.
                EXPECT_NE(t.edges[0].curve, circle);
                for (std::size_t k = 1; k < ne.size(); ++k) EXPECT_EQ(t.edges[static_cast<std::size_t>(ne[k])].curve, circle);
                DVec3 q;
                circle->curveEval0(0.0, q);
                EXPECT_EQ((q - DVec3(r, 0, 0)).norm(), 0.0);
            }
            // Every face on the rim uses every piece with the rim's value and has parameters of
            // every new vertex.
            for (std::size_t f = 0; f < t.faces.size(); ++f) {
                SCOPED_TRACE(f);
                // Sets are compared because the order within a face's list is not laid down here.
                // The old entries stay in the expected set, so the tube's top circle must still be
                // there with value -1.
                std::set<std::pair<int, int>> got(t.faces[f].edges.begin(), t.faces[f].edges.end()),
                    want(faceEdges[f].begin(), faceEdges[f].end());
                // The rim has to be the first entry of each face, since the value for all the
                // pieces is taken from there.
                EXPECT_EQ(faceEdges[f][0].first, 0);
                for (int k : ne) want.insert({k, faceEdges[f][0].second});
                EXPECT_EQ(got, want);
                EXPECT_EQ(got.size(), t.faces[f].edges.size());  // each piece listed once
                for (int k : nv) {
                    qnvec::DVec2 uv;
                    p->getVtxParFac(static_cast<int>(f), k, uv);
                    DVec3 q;
                    t.faces[f].surface->surfEval0(uv, q);
                    EXPECT_NEAR((q - t.vertices[static_cast<std::size_t>(k)].point).norm(), 0.0, 1e-9);
                }
            }
            // The kept piece splits again in its middle and the record keeps the new curve.
            const double middle = c.sorted.back() + (1 - c.sorted.back() + c.sorted.front()) / 2;
            p->partitionEdgeFromParam(0, {0.5}, false, nv, ne);
            EXPECT_NEAR((p->table().vertices[static_cast<std::size_t>(nv[0])].point - pointAt(middle - std::floor(middle))).norm(),
                        0.0, 3 * tol);
            p->checkValidity();
            const Tavrel3Part back = fromBytes(bytesOf(*p));
            EXPECT_EQ(back.calculateCheckSum(), p->calculateCheckSum());
        });
    }
}

TEST(Tavrel3Part, ClosedEdgesWithoutVertexNeedAPeriod) {
    init();
    Part3Table t = rimWithoutVertex(false, false);
    // The same circle, but with its range given as 0 to 2 pi. The piece that runs across the ends
    // of a ring needs a curve that continues there, so without a period the split must be refused,
    // and before the table is touched.
    t.edges[0].curve = std::make_shared<qntavrel::TavrelCircle3>(DVec3(0, 0, 0), DVec3(1, 0, 0), DVec3(0, 1, 0), 2.0,
                                                                 0.0, 2 * M_PI);
    auto p = part(t);
    std::vector<int> nv, ne;
    thrown("Unsupported_operation_on_this_type_of_object", "tavrel3part",
           [&] { p->partitionEdgeFromParam(0, {0.5}, false, nv, ne); });
    expectSameTable(p->table(), t);
}

TEST(Tavrel3Part, ValidityProblemsAreCollectedPerEntity) {
    init();
    Part3Table t = cube();
    // Both changes leave indices and counts intact, so the part can still be built and only the
    // geometric check finds them: the corner is 0.5 off the ends of its edges, and the stored
    // parameters lead to another point of face 0.
    t.vertices[7].point = DVec3(1, 1, 1.5);
    t.faces[0].vertexParams[0].u += 0.25;
    auto p = part(t);
    try {
        p->checkValidity();
        ADD_FAILURE() << "an invalid part passed";
    } catch (const qnbase::Exception& e) {
        EXPECT_TRUE(e.is("The_checked_geometry_is_invalid")) << e.toString();
        EXPECT_EQ(e.getFile(0), "tavrel3part");
        std::set<std::string> names;
        // One exception carries the problems of all entities as named parameters. The names go
        // into a set, since a vertex may be reported more than once, and exactly two must remain.
        for (int i = 0; i < e.nParams(0); ++i) names.insert(e.getParamFirst(0, i));
        EXPECT_TRUE(names.count("Vertex 7"));
        EXPECT_TRUE(names.count("Vertex " + std::to_string(cube().faces[0].vertexParams[0].vertex)));
        EXPECT_EQ(names.size(), 2u);
    }
    // The type check comes first.
    thrown("Internal_geometry_error", "geom3", [&] {
        // Type 2 lies within -1..3, so the constructor accepts the table; that a surface object
        // has domains on its sides shows only in checkValidity. The expected file name tells this
        // refusal from one by the table check.
        Part3Table bad = cube();
        bad.type = 2;
        Tavrel3Part(bad).checkValidity();
    });
}

TEST(Tavrel3Part, RecordsKeepManifoldsShared) {
    reported([] {
        auto p = part(qntavrel::makeSphere(DVec3(0, 0, 0), 1.0));
        Tavrel3Part back = fromBytes(bytesOf(*p));
        // Pointers are compared, not values: the reader has to give all faces the same surface
        // object again. The last test, on edge 4, makes sure that different circles are not merged
        // into one.
        for (const auto& f : back.table().faces) EXPECT_EQ(f.surface, back.table().faces[0].surface);
        for (int e = 1; e < 4; ++e) EXPECT_EQ(back.table().edges[static_cast<std::size_t>(e)].curve, back.table().edges[0].curve);
        EXPECT_NE(back.table().edges[4].curve, back.table().edges[0].curve);
    });
}

TEST(Tavrel3Part, KernelMakesEmptyPartsAndListsManifolds) {
    init();
    std::shared_ptr<Geom> empty;
    tavrelGeomUtil().createEmptyPart(empty, 3);
    ASSERT_TRUE(std::dynamic_pointer_cast<Tavrel3Part>(empty));
    EXPECT_EQ(empty->getNumVtx(), 0);
    thrown("Unsupported_operation_on_this_type_of_object", "tavrelgeomutil", [&] { tavrelGeomUtil().createEmptyPart(empty, 4); });
    // The cube lists 12 curves and 6 surfaces. The face with the bridge lists 8 curves and 1
    // surface, since its ninth edge is a polyline and has no manifold.
    EXPECT_EQ(part(cube())->getManifolds().size(), 18u);
    EXPECT_EQ(part(withPolylineEdge())->getManifolds().size(), 9u);
}

}  // namespace

namespace {

// The kernel's own copy of a CAD part: the flag given up, the table and its numbering kept,
// the history the identity; the CAD part itself stays as it was.
TEST(Tavrel3Part, ConvertingACadPartKeepsItsNumbering) {
    const Part3Table t = cubeWithInnerEntities();
    auto cad = part(t);
    cad->setCadRep(true);
    const auto plain = std::dynamic_pointer_cast<Tavrel3Part>(cad->convertToTavrel());
    ASSERT_TRUE(plain);
    EXPECT_NE(plain.get(), cad.get());
    EXPECT_FALSE(plain->hasCadRep());
    EXPECT_TRUE(cad->hasCadRep());
    EXPECT_FALSE(cad->getAssocHistory());
    ASSERT_EQ(plain->table().vertices.size(), t.vertices.size());
    for (std::size_t v = 0; v < t.vertices.size(); ++v)
        EXPECT_EQ((plain->table().vertices[v].point - t.vertices[v].point).norm(), 0.0) << v;
    ASSERT_EQ(plain->table().edges.size(), t.edges.size());
    for (std::size_t e = 0; e < t.edges.size(); ++e) {
        EXPECT_EQ(plain->table().edges[e].start, t.edges[e].start);
        EXPECT_EQ(plain->table().edges[e].end, t.edges[e].end);
    }
    ASSERT_EQ(plain->table().faces.size(), t.faces.size());
    for (std::size_t f = 0; f < t.faces.size(); ++f) EXPECT_EQ(plain->table().faces[f].edges, t.faces[f].edges);
    // The reference is a part made anew from the same table, with neither the flag nor a history.
    EXPECT_EQ(plain->calculateCheckSum(), part(t)->calculateCheckSum());
    const std::shared_ptr<AssocHistory> history = plain->getAssocHistory();
    ASSERT_TRUE(history);
    EXPECT_EQ(history->getNParents(), 1);
    for (int d = 0; d <= 3; ++d) {
        SCOPED_TRACE(d);
        std::vector<int> from;
        history->getMapFromAllParents(from, d);
        // Dimension 3 has one entry more than there are domains, as index 0 also takes part in the
        // map. The identity must hold for it too.
        const int n = plain->getNumEnt(d) + (d == 3 ? 1 : 0);
        ASSERT_EQ(static_cast<int>(from.size()), n);
        for (int i = 0; i < n; ++i) EXPECT_EQ(from[static_cast<std::size_t>(i)], i);
    }
}

// ------------------------------------------------------------------------------------------
// CAD data

// The cube's CAD data: vertex IDs 100.., edge IDs 200.., face IDs 300.. .
std::vector<std::vector<int>> cubeIds() {
    // One list for each dimension from 0 to 2, in entity order; domains have no IDs. The ranges do
    // not overlap, so an ID stored under the wrong dimension would be noticed.
    std::vector<std::vector<int>> ids(3);
    for (int v = 0; v < 8; ++v) ids[0].push_back(100 + v);
    for (int e = 0; e < 12; ++e) ids[1].push_back(200 + e);
    for (int f = 0; f < 6; ++f) ids[2].push_back(300 + f);
    return ids;
}

std::shared_ptr<Tavrel3Part> cadCube() {
    auto p = part(cube());
    // The body ID has a character outside ASCII on purpose, so the record tests fail if the text
    // is cut down to ASCII on its way.
    p->setCadData(u"B\u00e97", cubeIds());
    return p;
}

void expectCad(const Tavrel3Part& p, const std::u16string& body, const std::vector<std::vector<int>>& ids) {
    // Without CAD data the getters below throw, so the helper stops here in that case.
    ASSERT_TRUE(p.hasCadData());
    EXPECT_EQ(p.getBodyID(), body);
    std::vector<std::vector<int>> got;
    p.getEntityIDs(got);
    EXPECT_EQ(got, ids);
}

void expectNoCad(const Tavrel3Part& p) {
    EXPECT_FALSE(p.hasCadData());
    // Having no CAD data is an error to the getters, not an empty answer. The link association is
    // refused too, even for an empty list of inputs, because the part itself has nothing to match
    // by.
    thrown("Unsupported_operation_on_this_type_of_object", "geom3part", [&] { p.getBodyID(); });
    std::vector<std::vector<int>> got;
    thrown("Unsupported_operation_on_this_type_of_object", "geom3part", [&] { p.getEntityIDs(got); });
    thrown("Unsupported_operation_on_this_type_of_object", "geom", [&] { p.calcCADLinkAssoc({}, false); });
}

TEST(Tavrel3PartCadData, SetClearAndCopies) {
    init();
    auto p = part(cube());
    expectNoCad(*p);
    // Lists that do not fit the counts set nothing.
    std::vector<std::vector<int>> shortList = cubeIds();
    // One list is a single edge ID short and the other has no face list at all. Both must be
    // refused before anything is stored, or the part would report CAD data afterwards.
    shortList[1].pop_back();
    std::vector<std::vector<int>> twoLists = cubeIds();
    twoLists.pop_back();
    for (const auto& ids : {shortList, twoLists}) {
        thrown("Internal_geometry_error", "tavrel3part", [&] { p->setCadData(u"B7", ids); });
        expectNoCad(*p);
    }
    p->setCadData(u"B7", cubeIds());
    expectCad(*p, u"B7", cubeIds());
    EXPECT_FALSE(p->hasCadRep());  // the CAD switch is separate
    // Copies, assignment and duplicate carry it; clearing one leaves the others.
    Tavrel3Part copy(*p);
    Tavrel3Part assigned;
    assigned = *p;
    auto dup = std::dynamic_pointer_cast<Tavrel3Part>(p->duplicate());
    ASSERT_TRUE(dup);
    for (const Tavrel3Part* q : {&copy, &assigned, dup.get()}) expectCad(*q, u"B7", cubeIds());
    p->clearCadData();
    expectNoCad(*p);
    expectCad(copy, u"B7", cubeIds());
}

TEST(Tavrel3PartCadData, RecordsCarryItInBothStreamKinds) {
    init();
    auto p = cadCube();
    const Tavrel3Part back = fromBytes(bytesOf(*p));
    expectCad(back, u"B\u00e97", cubeIds());
    EXPECT_EQ(bytesOf(back), bytesOf(*p));
    std::istringstream in(textOf(*p));
    ISerialTextStream is(in);
    Tavrel3Part fromText;
    fromText.deserializeRaw(is);
    expectCad(fromText, u"B\u00e97", cubeIds());

    // A version-1 record (no CAD data) reads as none: the version-2 record of a part without
    // CAD data, with version 1 and the flag taken out, reads back equal.
    auto plain = part(cube());
    const SerialByteVector none = bytesOf(*plain);
    SerialByteVector one = none;
    // Only the first byte has to change for the version number; the flag, which version 1 does not
    // have, is taken out below.
    one[0] = 1;
    // The target starts with CAD data, so reading a record without any has to remove it, not
    // merely leave it alone.
    Tavrel3Part target = *cadCube();
    {
        // The flag is the int whose low byte is the first where the record with CAD data
        // differs (little-endian 1 against 0).
        const SerialByteVector with = bytesOf(*cadCube());
        // The two records agree up to the flag, which is 1 in one and 0 in the other, so the first
        // differing byte is where the flag begins. Its four bytes are then cut out of the other
        // record.
        std::size_t at = 0;
        while (at < with.size() && with[at] == none[at]) ++at;
        ASSERT_LT(at + 4, one.size());
        one.erase(one.begin() + static_cast<std::ptrdiff_t>(at), one.begin() + static_cast<std::ptrdiff_t>(at + 4));
        ISerialBinaryMemoryStream is1(one);
        target.deserializeRaw(is1);
    }
    expectNoCad(target);
    EXPECT_EQ(target.calculateCheckSum(), plain->calculateCheckSum());
    // The old form writes none.
    qnbase::Prop old;
    old.setString("compat", "4.0");
    expectNoCad(fromBytes(bytesOf(*p, old)));
}

TEST(Tavrel3PartCadData, RecordsWithListsThatDoNotFitAreRefused) {
    init();
    auto p = cadCube();
    const SerialByteVector bytes = bytesOf(*p);
    const SerialByteVector plain = bytesOf(*part(cube()));
    std::size_t at = 0;
    while (at < bytes.size() && bytes[at] == plain[at]) ++at;  // the flag's low byte
    // flag, unit count, units, then the vertex ID count.
    const std::size_t units = p->getBodyID().size();
    // Each value takes 4 bytes. The body ID has 3 units, so the vertex count lies 4 + 4 + 12 = 20
    // bytes after the flag.
    const std::size_t vertexCount = at + 4 + 4 + 4 * units;
    struct Case {
        const char* what;
        std::size_t offset;
        int value;
        const char* key;
    };
    // Each entry overwrites one int of a good record. A count of 1 << 30 would need 4 GiB of data,
    // so reading must end with the end-of-file error. 0x10000 is the first value that does not fit
    // a 16-bit unit, and 7 is a plausible count that does not match the 8 vertices.
    const std::vector<Case> cases = {
        {"flag 2", at, 2, "Internal_geometry_error"},
        {"negative unit count", at + 4, -1, "Error_reading_file"},
        {"unit count beyond the data", at + 4, 1 << 30, "End_of_file_reached"},
        {"unit beyond UTF-16", at + 8, 0x10000, "Internal_geometry_error"},
        {"vertex IDs for 7 vertices", vertexCount, 7, "Internal_geometry_error"},
        {"vertex IDs beyond the data", vertexCount, 1 << 30, "End_of_file_reached"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SerialByteVector bad = bytes;
        // Writes the value as four bytes, lowest first: 0x10000 becomes 00 00 01 00. It goes
        // through unsigned so that -1 gives four bytes of FF.
        for (int b = 0; b < 4; ++b)
            bad[c.offset + static_cast<std::size_t>(b)] = static_cast<unsigned char>(static_cast<unsigned>(c.value) >> (8 * b));
        Tavrel3Part target = *part(cube());
        ISerialBinaryMemoryStream is(bad);
        try {
            target.deserializeRaw(is);
            ADD_FAILURE() << "read";
        } catch (const qnbase::Exception& e) {
            EXPECT_TRUE(e.is(c.key)) << e.toString();
        }
        expectNoCad(target);  // unchanged
    }
    // Every prefix that ends inside the CAD data or the attributes after it is refused.
    for (std::size_t n = at; n < bytes.size(); ++n) {
        SCOPED_TRACE(n);
        const SerialByteVector prefix(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
        Tavrel3Part target = *part(cube());
        ISerialBinaryMemoryStream is(prefix);
        EXPECT_THROW(target.deserializeRaw(is), qnbase::Exception);
        expectNoCad(target);
    }
}

TEST(Tavrel3PartCadData, KeptByTransformsAndSwapsDroppedByNewTables) {
    init();
    qnbase::Prop in, out;
    {
        auto p = cadCube();
        Array<double, 2> point(3, 1), axis(3, 1);
        point(0, 0) = point(1, 0) = point(2, 0) = 0;
        axis(0, 0) = axis(1, 0) = 0;
        axis(2, 0) = 1;
        // The IDs are tied to entity numbers. A rotation and the swaps keep every number, so the
        // data still fits and has to stay.
        p->rotate(0.5, point, axis, in, out);
        p->swapFacOrient(2);
        p->swapEdgOrient(3);
        expectCad(*p, u"B\u00e97", cubeIds());
    }
    // These operations replace or renumber entities. The new table has the same counts as the old
    // one, but nothing says that its entities are the same; after the split there are 9 vertices
    // for 8 IDs.
    const std::vector<std::pair<const char*, std::function<void(Tavrel3Part&)>>> drops = {
        {"replaceTable", [](Tavrel3Part& p) { p.replaceTable(cube()); }},
        {"del", [](Tavrel3Part& p) {
             qnbase::Prop i, o;
             i.init("face", qnbase::VecInt{1});
             p.del(i, o);
         }},
        {"edge split", [](Tavrel3Part& p) {
             std::vector<int> nv, ne;
             p.partitionEdgeFromParam(0, {0.5}, false, nv, ne);
         }},
    };
    for (const auto& [what, drop] : drops) {
        SCOPED_TRACE(what);
        auto p = cadCube();
        reported([&] { drop(*p); });
        expectNoCad(*p);
    }
    // An edge split with nothing to split at keeps the numbering and the data.
    auto p = cadCube();
    std::vector<int> nv, ne;
    p->partitionEdgeFromParam(0, {}, false, nv, ne);
    expectCad(*p, u"B\u00e97", cubeIds());
    auto converted = std::dynamic_pointer_cast<Tavrel3Part>(p->convertToTavrel());
    ASSERT_TRUE(converted);
    expectNoCad(*converted);
    // A Boolean's result has none.
    auto other = part(qntavrel::makeBlock(DVec3(0.5, 0.5, 0.5), DVec3(2, 2, 2)));
    // Both inputs get CAD data, so a result that took it over from either one would be noticed.
    // IDs need not be unique: all edges here share one, as do all faces.
    other->setCadData(u"B8", {{0, 1, 2, 3, 4, 5, 6, 7}, std::vector<int>(12, 1), std::vector<int>(6, 2)});
    qnbase::Prop opts;
    opts.init("csgopts", std::shared_ptr<qngeom::CsgOpts>(std::make_shared<qngeom::BooleanOpts>()));
    opts.check("csgopts", false);
    for (const char* name : {"gtol", "solidify"}) opts.check(name, true);
    qnutil::RunInfo info;
    std::shared_ptr<Geom> united;
    std::vector<std::shared_ptr<Geom>> inputs{p, other};
    tavrelGeomUtil().csg(united, inputs, 3, false, opts, out, info);
    auto unitedPart = std::dynamic_pointer_cast<Tavrel3Part>(united);
    ASSERT_TRUE(unitedPart);
    expectNoCad(*unitedPart);
}

// Pairs of equal persistent IDs, brute force: (input entity, own entity) for every dimension.
std::vector<std::vector<std::pair<int, int>>> equalIdPairs(const std::vector<std::vector<int>>& in,
                                                           const std::vector<std::vector<int>>& own) {
    // Compares every input ID with every own ID, so a repeated ID gives a pair for each
    // combination. The pairs have the input entity first, as storedPairs returns them.
    std::vector<std::vector<std::pair<int, int>>> pairs(3);
    for (int d = 0; d < 3; ++d)
        for (std::size_t i = 0; i < in[d].size(); ++i)
            for (std::size_t o = 0; o < own[d].size(); ++o)
                if (in[d][i] == own[d][o]) pairs[d].emplace_back(static_cast<int>(i), static_cast<int>(o));
    return pairs;
}

std::vector<std::pair<int, int>> storedPairs(const Sparse& s) {
    std::vector<std::pair<int, int>> out;
    // The map is stored by columns: the entries of column j are at cp[j] up to but not including
    // cp[j + 1]. Columns are the input's entities and rows the part's own. The pairs are sorted at
    // the end so that the comparison does not depend on the order of storage.
    const std::uint64_t* cp = s.getColPtr();
    const int* row = s.getRow();
    const double* val = s.getDoubleVal();
    for (int j = 0; j < s.getN(); ++j)
        for (std::uint64_t k = cp[j]; k < cp[j + 1]; ++k) {
            EXPECT_EQ(val[k], 1.0);
            out.emplace_back(j, row[k]);
        }
    std::sort(out.begin(), out.end());
    return out;
}

TEST(Tavrel3PartCadData, LinkAssociationPairsEqualIdsAgainstBruteForce) {
    init();
    // The rebuild: a longer block (same counts), some IDs kept, some new, one repeated.
    auto rebuilt = part(qntavrel::makeBlock(DVec3(0, 0, 0), DVec3(2, 1, 1)));
    std::vector<std::vector<int>> ids = cubeIds();
    ids[0][3] = 900;   // new
    // Input vertex 1 is now related to own vertices 1 and 5, while input vertices 3 and 5 find no
    // partner, as their IDs are gone.
    ids[0][5] = 101;   // repeats vertex 1's ID
    ids[1][0] = 901;
    ids[2][4] = 303;   // repeats face 3's ID
    rebuilt->setCadData(u"B7", ids);
    auto previous = cadCube();
    auto unrelated = part(cube());
    unrelated->setCadData(u"B9", {std::vector<int>(8, 1), std::vector<int>(12, 2), std::vector<int>(6, 3)});
    auto noCad = part(cube());
    std::shared_ptr<Geom> notAPart;
    std::vector<std::vector<int>> prevIds = cubeIds();
    // The input's edges 1 and 7 both carry 201 and both lead to own edge 1. Own edge 7 still has
    // 207, which the input no longer has.
    prevIds[1][7] = 201;  // an input ID met twice relates both copies
    previous->setCadData(u"B7", prevIds);

    // The list mixes another body, a part without CAD data, a null pointer and the matching part
    // twice. Only the matches become parents, each with its position in this list, so the expected
    // indices are 2 and 4 and one object may be a parent twice.
    const std::vector<std::shared_ptr<Geom>> inputs{unrelated, noCad, previous, notAPart, previous};
    const std::shared_ptr<AssocHistory> h = rebuilt->calcCADLinkAssoc(inputs, true);
    ASSERT_TRUE(h);
    ASSERT_EQ(h->getNParents(), 2);
    EXPECT_EQ(h->getParentIndex(0), 2);
    EXPECT_EQ(h->getParentIndex(1), 4);
    const auto expected = equalIdPairs(prevIds, ids);
    for (int e = 0; e < 2; ++e)
        for (int d = 0; d <= 3; ++d) {
            SCOPED_TRACE(::testing::Message() << "entry " << e << ", dimension " << d);
            const Sparse& s = h->getParentMap(e)->getAssocMapRef(d);
            // As in the conversion test, dimension 3 has an extra entry for index 0, in the rows
            // as well as in the columns.
            const int nOwn = rebuilt->getNumEnt(d) + (d == 3 ? 1 : 0), nIn = previous->getNumEnt(d) + (d == 3 ? 1 : 0);
            EXPECT_EQ(s.getM(), nOwn);
            EXPECT_EQ(s.getN(), nIn);
            // Domains have no IDs to compare, so in dimension 3 only the entry that pairs 0 with 0
            // is stored, although the matrix also has a row and a column for domain 1.
            auto want = d < 3 ? expected[static_cast<std::size_t>(d)] : std::vector<std::pair<int, int>>{{0, 0}};
            std::sort(want.begin(), want.end());
            EXPECT_EQ(storedPairs(s), want);
        }
    // Without sharing inputs the history is empty.
    EXPECT_EQ(rebuilt->calcCADLinkAssoc({unrelated}, false)->getNParents(), 0);
}

}  // namespace
