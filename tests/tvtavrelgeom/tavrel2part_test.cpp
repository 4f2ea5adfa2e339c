// Tests of the kernel's 2-D table part: the table check, the entities, adjacency, orientation,
// records in both stream kinds and the old form, and the empty parts of the kernel interface.
#include "tavrel2part.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <sstream>

#include "domadj.h"
#include "edgepolygon.h"
#include "itavrelgeomutil.h"
#include "prop.h"
#include "real/tavrel2tables.h"
#include "serialroundtrip.h"
#include "serialstream.h"
#include "transform.h"

namespace {

using namespace table2test;
using adjtest::thrown;

// Flattens the adjacency between entity dimensions d1 and d2 into sorted triples (first, second,
// value), so that two graphs compare equal whatever order their records were built in. Only the
// one graph asked for is read, and at(0) throws if none came back.
std::vector<std::array<int, 3>> records(const qngeom::DomAdj& adj, int d1, int d2) {
    std::vector<qngeom::AdjGraphPtr> g;
    adj.getAdjGraphs({{d1}, {d2}}, g);
    std::vector<std::array<int, 3>> out;
    for (const auto& r : g.at(0)->records) out.push_back({r.first, r.second, r.value});
    std::sort(out.begin(), out.end());
    return out;
}

// The expected adjacency is built from the fixture's table by topoOf and makeAdj, not read from
// the part, so the comparison sets the part's own answer against a second derivation.
TEST(Tavrel2Part, FixturesAnswerTheirTables) {
    for (const Named& f : fixtures()) {
        SCOPED_TRACE(f.name);
        auto p = part(f.table);
        EXPECT_EQ(p->getNumVtx(), static_cast<int>(f.table.vertices.size()));
        EXPECT_EQ(p->getNumEdg(), static_cast<int>(f.table.edges.size()));
        const auto expected = adjtest::makeAdj(topoOf(f.table));
        const auto got = p->getDomAdj();
        // The six pairs with d1 <= d2 over vertices (0), edges (1) and domains (2); the reversed
        // pairs are not compared.
        for (const auto& pr : {std::array<int, 2>{0, 0}, {0, 1}, {0, 2}, {1, 1}, {1, 2}, {2, 2}}) {
            SCOPED_TRACE(testing::Message() << "pair (" << pr[0] << "," << pr[1] << ")");
            EXPECT_EQ(records(*got, pr[0], pr[1]), records(*expected, pr[0], pr[1]));
        }
        EXPECT_NO_THROW(p->checkValidity());
        // Edge ends on their vertices, polygons from start to end vertex.
        for (int e = 0; e < p->getNumEdg(); ++e) {
            const auto& row = f.table.edges[static_cast<std::size_t>(e)];
            // A closed edge without vertex has start -1 and so no point to compare with; using it
            // as an index would read outside the vertex table.
            if (row.start < 0) continue;
            const auto& poly = p->getEdgePolygon(e, false);
            poly->checkError();
            DVec2 a;
            // Chain parameter 0 is the polygon's first point, which has to be the start vertex
            // even where the edge runs against its curve.
            const double s = 0;
            poly->edgeChainEval(1, &s, 0, &a, nullptr, nullptr, nullptr);
            const DVec2 v = f.table.vertices[static_cast<std::size_t>(row.start)].point;
            EXPECT_NEAR(std::hypot(a.x - v.x, a.y - v.y), 0, 1e-9);
        }
    }
}

// Each case breaks one rule of a valid square, and the constructor itself must refuse the table
// with a detail naming the entity and the rule. Changing the wording of a detail in the part means
// changing it here as well.
TEST(Tavrel2Part, TableCheckNamesEntityAndRule) {
    struct Case {
        const char* name;
        std::function<void(Part2Table&)> change;
        const char* detail;
    } cases[] = {
        {"type", [](Part2Table& t) { t.type = 3; }, "Type 3 outside -1..2"},
        {"vertex index", [](Part2Table& t) { t.edges[1].end = 9; }, "Edge 1: vertex index out of range"},
        {"one end", [](Part2Table& t) { t.edges[1].end = -1; }, "Edge 1: one end without vertex"},
        {"sense", [](Part2Table& t) { t.edges[2].sense = 0; }, "Edge 2: sense not 1 or -1"},
        {"interval", [](Part2Table& t) { t.edges[0].t1 = 0; }, "Edge 0: interval not finite and increasing"},
        {"label", [](Part2Table& t) { t.edges[3].down = -1; }, "Edge 3: label -1 outside the domains and voids"},
        {"unused domain", [](Part2Table& t) { t.numDomains = 2; }, "Domain 2: bounded by no entity"},
        {"isolated on edge", [](Part2Table& t) { t.vertices[0].isolated = true, t.vertices[0].domain = 1; },
         "Vertex 0: isolated vertex on an edge"},
        {"vertex point", [](Part2Table& t) { t.vertices[2].point.x = std::nan(""); }, "Vertex 2: point not finite"},
    };
    init();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh square for each case keeps the changes from adding up; with two broken rules the
        // detail would depend on which one is checked first.
        Part2Table t = square();
        c.change(t);
        auto e = thrown("Internal_geometry_error", "tavrel2part", [&] { Tavrel2Part p(t); });
        EXPECT_EQ(e.getDetail(0), c.detail);
    }
}

TEST(Tavrel2Part, EntityIndicesAreChecked) {
    auto p = part(square());
    // The square has four vertices and four edges, so -1 and 4 are the nearest indices outside the
    // valid range 0..3 for both kinds.
    for (int bad : {-1, 4}) {
        auto e = thrown("Vertex_index_not_valid", "tavrel2part", [&] { p->getVtx(bad); });
        EXPECT_EQ(e.getParamFirst(0, 0), "Vertex");
        EXPECT_EQ(e.getParamSecond(0, 0), std::to_string(bad));
        auto f = thrown("Edge_index_not_valid", "tavrel2part", [&] { p->getEdg(bad); });
        EXPECT_EQ(f.getParamFirst(0, 0), "Edge");
    }
}

// The part's own evaluation fails as Geom2Real's does: the index, and a missing curve under
// "Failed_evaluate_derivative_edge".
TEST(Tavrel2Part, EdgeEvaluationAndItsFailures) {
    // The part is built although edge 1 has lost its curve: a missing curve passes the table check
    // and is reported only when the edge is evaluated.
    Part2Table t = squareWithHole();
    t.edges[1].curve.reset();
    auto p = part(t);
    DVec2 q, d;
    // Edge 4 is the hole, a circle about (2, 2) with radius 1. At pi/2 the point is (2, 2 + 1) and
    // the derivative (-sin, cos) is (-1, 0).
    p->edgeEval1(4, std::numbers::pi / 2, q, d);
    EXPECT_NEAR((q - DVec2(2, 3)).norm(), 0, 1e-12);
    EXPECT_NEAR((d - DVec2(-1, 0)).norm(), 0, 1e-12);
    for (int bad : {-1, 5}) {
        auto e = thrown("Edge_index_not_valid", "geom2real", [&] { p->edgeEval0(bad, 0.5, q); });
        EXPECT_EQ(e.getParamSecond(0, 0), std::to_string(bad));
    }
    // The error has two levels: level 0 names the edge whose evaluation failed, level 1 keeps the
    // cause raised by the part. Both are checked, so a handler that replaced the cause instead of
    // wrapping it would fail here.
    auto e = thrown("Failed_evaluate_derivative_edge", "geom2real", [&] { p->edgeEval0(1, 0.5, q); });
    EXPECT_EQ(e.getParamSecond(0, 0), "1");
    EXPECT_EQ(e.getMessage(1), "Internal_geometry_error");
    EXPECT_EQ(e.getFile(1), "tavrel2part");
    // Edge 0 still has its curve, so the refusal comes from the order: the call has room for the
    // point and three derivatives, and order 4 goes beyond that.
    thrown("Failed_evaluate_derivative_edge", "geom2real", [&] {
        p->edgeEval(0, 0.5, 4, &q, &d, nullptr, nullptr);
    });
}

// Edge reversals drop the adjacency, so the orientation sees the signs after its own swaps.
TEST(Tavrel2Part, OrientationAfterReversals) {
    Part2Table t = twoSquares();
    auto p = part(t);
    // Builds the adjacency before the swaps. If swapEdgOrient left it in place, orientBnd would
    // work from the old signs and swap edges 0 and 4 back to the wrong side.
    p->getDomAdj();
    p->swapEdgOrient(0);
    p->swapEdgOrient(4);
    p->setIdentityAssocHistory(false);
    qnbase::Prop prop;
    p->orientBnd(prop);
    const auto flags = prop.getVectorInt("edgswap");
    // Every edge bounding one domain has it on its right afterwards.
    for (int e = 0; e < p->getNumEdg(); ++e) {
        const auto& row = p->table().edges[static_cast<std::size_t>(e)];
        // True when exactly one side is a domain. The shared edge has a domain on both sides, so
        // neither orientation is preferred and it is left out.
        if ((row.up >= 1) != (row.down >= 1)) {
            EXPECT_GE(row.down, 1) << e;
        }
    }
    // The outer edges not swapped before; the shared edge keeps its orientation.
    EXPECT_EQ(std::vector<int>(flags.begin(), flags.end()), (std::vector<int>{0, 1, 1, 0, 0, 1, 1}));
    // The adjacency is compared once more after orientBnd, whose own swaps must also be reflected
    // in the signs between vertices and edges.
    const auto expected = adjtest::makeAdj(topoOf(p->table()));
    EXPECT_EQ(records(*p->getDomAdj(), 0, 1), records(*expected, 0, 1));
}

// Writes p and reads it into back in place. The property set reaches the writer, which is how a
// caller asks for an older record form; left out, it is empty and the current form is written.
void roundTrip(const Tavrel2Part& p, bool binary, Tavrel2Part& back, qnbase::Prop prop = {}) {
    serialtest::roundTrip(p, back, binary, prop);
}

TEST(Tavrel2Part, RecordsRoundTripInBothStreamKinds) {
    for (const Named& f : fixtures()) {
        for (bool binary : {true, false}) {
            SCOPED_TRACE(testing::Message() << f.name << (binary ? " binary" : " text"));
            auto p = part(f.table);
            Tavrel2Part back;
            // FAIL leaves the test at once, so a record that could not be read is reported with
            // the kernel's own message and back is not compared half filled.
            try {
                roundTrip(*p, binary, back);
            } catch (const qnbase::Exception& e) {
                FAIL() << e.toString();
            }
            EXPECT_EQ(back.getType(), p->getType());
            EXPECT_EQ(back.getNumFiniteVoids(), p->getNumFiniteVoids());
            EXPECT_EQ(back.calculateCheckSum(), p->calculateCheckSum());
            ASSERT_EQ(back.table().edges.size(), f.table.edges.size());
            for (std::size_t e = 0; e < f.table.edges.size(); ++e) {
                EXPECT_EQ(back.table().edges[e].up, f.table.edges[e].up);
                EXPECT_EQ(back.table().edges[e].start, f.table.edges[e].start);
            }
            EXPECT_TRUE(back.voidsAreLabeled());
        }
    }
    // Shared curves stay shared.
    Part2Table t = square();
    // Edge 2 takes over edge 0's curve and runs it backwards. With sense -1 it starts at t = 1, so
    // vertex 2 moves to (1, 0) and vertex 3 to (0, 0) to keep the ends on their vertices.
    t.edges[2].curve = t.edges[0].curve;
    t.edges[2].sense = -1;
    t.edges[2].t0 = 0, t.edges[2].t1 = 1;
    t.vertices[2].point = {1, 0};
    t.vertices[3].point = {0, 0};
    Tavrel2Part shared(t);
    Tavrel2Part back;
    roundTrip(shared, true, back);
    // Compares pointers, not shapes: two equal but separate curves would fail, because the record
    // has to preserve that both edges refer to one object.
    EXPECT_EQ(back.table().edges[0].curve, back.table().edges[2].curve);
}

TEST(Tavrel2Part, OldRecordsWriteNoVoids) {
    auto p = part(squareWithVoid());
    qnbase::Prop prop;
    // The compat property selects the old record form, which has no place for void labels. The
    // hole's side of edge 4 therefore reads back as 0, the same label as the outside, while domain
    // 1 on the other side is kept.
    prop.setString("compat", "4.0a");
    Tavrel2Part back;
    roundTrip(*p, true, back, prop);
    EXPECT_FALSE(back.voidsAreLabeled());
    EXPECT_EQ(back.getNumFiniteVoids(), 0);
    EXPECT_EQ(back.table().edges[4].up, 0);
    EXPECT_EQ(back.table().edges[4].down, 1);
}

TEST(Tavrel2Part, VersionsAndTruncatedRecordsAreRefusedWithoutChange) {
    auto p = part(squareWithHole());
    SerialByteVector bytes;
    {
        OSerialBinaryMemoryStream os(bytes);
        qnbase::Prop prop;
        p->serializeRaw(os, prop);
    }
    // The target differs from the written part, with its vertex 2 at (2, 2), so that a failed read
    // which had already stored something would show in the last check.
    Tavrel2Part target(square({0, 0}, {2, 2}));
    SerialByteVector newer = bytes;
    // The record begins with its version, so raising the first byte is enough to make it look
    // newer than the reader knows.
    newer[0] = 2;
    {
        ISerialBinaryMemoryStream is(newer);
        thrown("Incompatible_native_file_version", "tavrel2part", [&] { target.deserializeRaw(is); });
    }
    // The step grows with the length: each prefix up to 64 bytes is tried, then 66, 68 and so on,
    // with step 3 from 128. The beginning is covered densely without a read for each byte of a
    // long record. The full length is excluded, so no read may succeed.
    for (std::size_t n = 0; n < bytes.size(); n += 1 + n / 64) {
        SCOPED_TRACE(n);
        const SerialByteVector prefix(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
        ISerialBinaryMemoryStream is(prefix);
        try {
            target.deserializeRaw(is);
            ADD_FAILURE() << "a prefix was read";
        } catch (const qnbase::Exception& e) {
            EXPECT_TRUE(e.is("End_of_file_reached")) << e.toString();
        }
    }
    // After all the failed reads the target still holds its own table. This requires
    // deserializeRaw to replace the part's data only once the whole record has been read.
    EXPECT_EQ(target.table().vertices[2].point.x, 2.0);
}

TEST(Tavrel2Part, ValidityCheckReportsEveryProblem) {
    Part2Table t = square();
    // Moving vertex 1 from (1, 0) to (1.5, 0) pulls it off the end of edge 0 and the start of edge
    // 1. The constructor accepts this, and checkValidity must go on past the first problem to list
    // both edges.
    t.vertices[1].point = {1.5, 0};
    auto p = part(t);
    auto e = thrown("The_checked_geometry_is_invalid", "tavrel2part", [&] { p->checkValidity(); });
    ASSERT_EQ(e.nParams(0), 2);
    EXPECT_EQ(e.getParamFirst(0, 0), "Edge 0");
    EXPECT_EQ(e.getParamSecond(0, 0), "end away from its vertex");
    EXPECT_EQ(e.getParamFirst(0, 1), "Edge 1");
}

TEST(Tavrel2Part, KernelMakesEmptyParts) {
    init();
    std::shared_ptr<Geom2Part> p2;
    tavrelGeomUtil().createEmptyPart2(p2);
    ASSERT_TRUE(std::dynamic_pointer_cast<Tavrel2Part>(p2));
    EXPECT_EQ(p2->getNumEdg(), 0);
    std::shared_ptr<Geom> g;
    tavrelGeomUtil().createEmptyPart(g, 2);
    EXPECT_TRUE(std::dynamic_pointer_cast<Tavrel2Part>(g));
    // The same call serves both space dimensions: 2 gives the table part, 3 an object of space
    // dimension 3, and 4 is refused.
    tavrelGeomUtil().createEmptyPart(g, 3);
    EXPECT_EQ(g->getSdim(), 3);
    thrown("Unsupported_operation_on_this_type_of_object", "tavrelgeomutil", [&] { tavrelGeomUtil().createEmptyPart(g, 4); });
}

// A shear turns the hole's circle into an ellipse of the same parameter; a mirror exchanges
// the sides of every edge; the source's curves stay as they were.
TEST(Tavrel2Part, TransformsMapCopiesOfTheCurves) {
    auto p = part(squareWithHole());
    Tavrel2Part sheared(*p);
    Array<double, 2> H(3, 3);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) H(i, j) = i == j ? 1.0 : 0.0;
    // Maps (x, y) to (x + 0.5 y + 1, 2 y). Vertex 2 at (4, 4) goes to x = 4 + 2 + 1 = 7, the value
    // checked below.
    H(0, 1) = 0.5, H(1, 1) = 2, H(0, 2) = 1;
    const qngeom::Transform shear(H, false);
    qnbase::Prop in, out;
    sheared.transform(shear, in, out);
    const auto& circle = sheared.table().edges[4];
    ASSERT_TRUE(std::dynamic_pointer_cast<qntavrel::TavrelEllipse2>(circle.curve));
    // Comparing at equal t checks the parametrisation as well as the shape; the edge's interval is
    // only still right if the ellipse at t is the image of the circle at t.
    for (double t : {0.0, 1.0, 4.0}) {
        DVec2 before, after;
        p->table().edges[4].curve->curveEval0(t, before);
        shear.transformPoints(1, &before);
        circle.curve->curveEval0(t, after);
        EXPECT_NEAR((after - before).norm(), 0.0, 1e-12);
    }
    EXPECT_TRUE(std::dynamic_pointer_cast<qntavrel::TavrelCircle2>(p->table().edges[4].curve));
    EXPECT_NO_THROW(sheared.checkValidity());
    EXPECT_EQ(sheared.table().vertices[2].point.x, 4.0 + 0.5 * 4 + 1);
    Tavrel2Part mirrored(*p);
    // Fills the adjacency before the mirror, so that the comparison after it would reveal signs
    // kept from before the sides were exchanged.
    mirrored.getDomAdj();
    Array<double, 2> M(3, 3);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) M(i, j) = i == j ? 1.0 : 0.0;
    M(0, 0) = -1;
    mirrored.transform(qngeom::Transform(M, false), in, out);
    EXPECT_EQ(mirrored.table().edges[0].up, 0);
    EXPECT_EQ(mirrored.table().edges[0].down, 1);
    // A mirror keeps lengths, so the circle stays a circle; only a map that distorts it needs the
    // ellipse.
    EXPECT_TRUE(std::dynamic_pointer_cast<qntavrel::TavrelCircle2>(mirrored.table().edges[4].curve));
    EXPECT_NO_THROW(mirrored.checkValidity());
    EXPECT_EQ(records(*mirrored.getDomAdj(), 1, 2), records(*adjtest::makeAdj(topoOf(mirrored.table())), 1, 2));
    thrown("Bad_transformation_inputs", "tavrel2part", [&] { mirrored.transform(qngeom::Transform(3), in, out); });
}

TEST(Tavrel2Part, DuplicateCopiesTheCurves) {
    auto p = part(twoSquares());
    auto d = std::dynamic_pointer_cast<Tavrel2Part>(p->duplicate());
    ASSERT_TRUE(d);
    // The duplicate owns separate curve objects, yet its checksum agrees, so the checksum must
    // follow from the contents and not from the curves' addresses.
    EXPECT_NE(d->table().edges[0].curve, p->table().edges[0].curve);
    EXPECT_EQ(d->calculateCheckSum(), p->calculateCheckSum());
    EXPECT_EQ(p->getNumFreeIsolEnt(2), 2);
    EXPECT_TRUE(p->isSolid());
}

}  // namespace
