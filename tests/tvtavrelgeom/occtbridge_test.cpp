// Tests of the bridge between the kernel's 3-D table and Open CASCADE shapes: every fixture
// becomes a shape that BRepCheck_Analyzer accepts, with volumes and areas of the closed forms,
// and the table entity behind every sub-shape.
#include "occtbridge.h"

#include <gtest/gtest.h>

#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepCheck_Analyzer.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_Transform.hxx>
#include <BRepFilletAPI_MakeChamfer.hxx>
#include <BRepFilletAPI_MakeFillet.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <BRepPrimAPI_MakeCone.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <BRepPrimAPI_MakeSphere.hxx>
#include <BRepPrimAPI_MakeTorus.hxx>
#include <BRepGProp.hxx>
#include <BRepTools.hxx>
#include <BRep_Builder.hxx>
#include <BRep_Tool.hxx>
#include <Geom_ConicalSurface.hxx>
#include <Geom_CylindricalSurface.hxx>
#include <Geom_ToroidalSurface.hxx>
#include <GProp_GProps.hxx>
#include <TopExp.hxx>
#include <TopTools_IndexedDataMapOfShapeListOfShape.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Iterator.hxx>
#include <gp_Ax3.hxx>
#include <gp_Circ.hxx>
#include <gp_Trsf.hxx>

#include <cmath>
#include <algorithm>
#include <functional>

#include "assochistory.h"
#include "occttablecompare.h"
#include "real/curvedtables.h"
#include "real/modellingfixtures.h"
#include "real/parttables.h"

namespace {

using namespace parttest;
using qntavrel::occt::TableShape;
using qntavrel::occt::tableToShape;

double volume(const TopoDS_Shape& s) {
    GProp_GProps props;
    BRepGProp::VolumeProperties(s, props);
    return props.Mass();
}

double area(const TopoDS_Shape& s) {
    GProp_GProps props;
    BRepGProp::SurfaceProperties(s, props);
    return props.Mass();
}

// The shape's vertices, edges and faces that carry a table entity, with each table entity
// behind exactly one of them, and degenerated edges only where the table has none.
void expectEntitiesMapped(const Part3Table& t, const TableShape& s) {
    const TopAbs_ShapeEnum kinds[3] = {TopAbs_VERTEX, TopAbs_EDGE, TopAbs_FACE};
    const std::size_t counts[3] = {t.vertices.size(), t.edges.size(), t.faces.size()};
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        TopTools_IndexedMapOfShape all;
        TopExp::MapShapes(s.shape, kinds[k], all);
        std::vector<int> seen(counts[k], 0);
        for (int i = 1; i <= all.Extent(); ++i) {
            const TopoDS_Shape& sub = all(i);
            if (!s.entityOf.IsBound(sub)) {
                // Only degenerated edges and the vertex of a closed edge without one.
                if (k == 1) {
                    EXPECT_TRUE(BRep_Tool::Degenerated(TopoDS::Edge(sub)));
                }
                continue;
            }
            const int e = s.entityOf.Find(sub);
            ASSERT_GE(e, 0);
            ASSERT_LT(e, static_cast<int>(counts[k]));
            ++seen[static_cast<std::size_t>(e)];
        }
        for (std::size_t e = 0; e < counts[k]; ++e) EXPECT_EQ(seen[e], 1) << "entity " << e;
    }
    EXPECT_EQ(s.solids.size(), static_cast<std::size_t>(t.numDomains));
}

// The solid torus about the z axis (R = 2, r = 0.5) as one face with a seam in each direction:
// vertex 0 at (R + r, 0, 0), edge 0 the tube's circle at u = 0, edge 1 the outer circle at v = 0.
Part3Table wholeTorus() {
    using namespace curved;
    const double R = c_torusMajor, r = c_torusMinor;
    const DVec3 x(1, 0, 0), y(0, 1, 0), z(0, 0, 1);
    Part3Table t;
    t.type = 3;
    t.numDomains = 1;
    t.vertices = {vertex(x * (R + r))};
    t.edges.push_back(edge(0, 0, std::make_shared<qntavrel::TavrelCircle3>(x * R, x, z, r), 0.0, 2 * M_PI));
    t.edges.push_back(edge(0, 0, std::make_shared<qntavrel::TavrelCircle3>(DVec3(0, 0, 0), x, y, R + r), 0.0, 2 * M_PI));
    Part3Table::Face f;
    f.surface = std::make_shared<qntavrel::TavrelTorus>(DVec3(0, 0, 0), x, y, z, R, r, 0.0, 2 * M_PI, 0.0, 2 * M_PI);
    f.parBox = {0.0, 2 * M_PI, 0.0, 2 * M_PI};
    f.edges = {{0, 2}, {1, 2}};
    f.vertexParams = {{0, 0.0, 0.0}};
    f.down = 1;
    t.faces.push_back(f);
    return t;
}

TEST(OcctBridge, FixturesBecomeValidShapesWithTheirVolumes) {
    const double pi = M_PI;
    struct Case {
        const char* name;
        std::function<Part3Table()> table;
        double volume;  // NaN: not a solid
        double area;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        {"block", [] { return qntavrel::makeBlock(DVec3(-1, 0, 2), DVec3(2, 1, 4)); }, 6.0, 2 * (3 + 6 + 2)},
        {"cylinder", [] { return qntavrel::makeCylinder(DVec3(1, 2, 3), DVec3(1, 1, 0), 0.5, 2.0); }, pi * 0.5, 2 * pi * 0.5 * 2 + 2 * pi * 0.25},
        {"tube", [] { return qntavrel::makeCylinder(DVec3(0, 0, 0), DVec3(0, 0, 1), 1.0, 1.0, 2); }, nan, 2 * pi},
        {"sphere", [] { return qntavrel::makeSphere(DVec3(1, 0, 0), 2.0); }, 4.0 / 3 * pi * 8, 4 * pi * 4},
        {"cone", [] { return qntavrel::makeCone(DVec3(0, 0, 0), DVec3(0, 1, 0), 1.0, 2.0); }, pi * 2 / 3, pi + pi * std::sqrt(5.0)},
        {"sphere with poles", [] { return sphereWithPoles(); }, 4.0 / 3 * pi, 4 * pi},
        {"torus patch", [] { return torusPatch(); }, nan, 0.5 * (pi / 2) * (pi + 0.5)},
        {"whole torus", [] { return wholeTorus(); }, 2 * pi * pi * c_torusMajor * c_torusMinor * c_torusMinor,
         4 * pi * pi * c_torusMajor * c_torusMinor},
        {"quarter polar disc", [] { return quarterPolarDisc(); }, nan, pi / 4},
        {"helix on cylinder", [] { return helixOnCylinder(); }, nan, pi / 2 * 0.5},
        {"seam tube", [] { return seamTube(); }, nan, nan},
        {"block with void", [] { return blockWithVoid(); }, 26.0, 6 * 9 + 6},
        {"inner entities", [] { return cubeWithInnerEntities(); }, 1.0, 6.0},
        {"non-manifold edge", [] { return nonManifoldEdge(); }, 2.0, 12.0},
        {"hole and bridge", [] { return faceWithHoleAndBridge(); }, nan, 8.0},
        {"prism", [] { return prism(); }, 0.5, 1 + 1 + 1 + std::sqrt(2.0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Part3Table t = c.table();
        TableShape s;
        try {
            s = tableToShape(t, 1.0);
        } catch (const qnbase::Exception& e) {
            ADD_FAILURE() << e.toString();
            continue;
        }
        expectEntitiesMapped(t, s);
        if (!std::isnan(c.volume)) {
            double sum = 0;
            for (const TopoDS_Solid& solid : s.solids) sum += volume(solid);
            EXPECT_NEAR(sum, c.volume, 1e-6 * c.volume);
        }
        if (!std::isnan(c.area)) {
            double sum = 0;
            for (const TopoDS_Face& f : s.faces) sum += area(f);
            EXPECT_NEAR(sum, c.area, 1e-6 * c.area);
        }
    }
}

// The fixtures of the table tests.
std::vector<std::pair<const char*, std::function<Part3Table()>>> fixtures() {
    return {
        {"block", [] { return qntavrel::makeBlock(DVec3(-1, 0, 2), DVec3(2, 1, 4)); }},
        {"cylinder", [] { return qntavrel::makeCylinder(DVec3(1, 2, 3), DVec3(1, 1, 0), 0.5, 2.0); }},
        {"tube", [] { return qntavrel::makeCylinder(DVec3(0, 0, 0), DVec3(0, 0, 1), 1.0, 1.0, 2); }},
        {"sphere", [] { return qntavrel::makeSphere(DVec3(1, 0, 0), 2.0); }},
        {"cone", [] { return qntavrel::makeCone(DVec3(0, 0, 0), DVec3(0, 1, 0), 1.0, 2.0); }},
        {"sphere with poles", [] { return sphereWithPoles(); }},
        {"torus patch", [] { return torusPatch(); }},
        {"whole torus", [] { return wholeTorus(); }},
        {"quarter polar disc", [] { return quarterPolarDisc(); }},
        {"helix on cylinder", [] { return helixOnCylinder(); }},
        {"seam tube", [] { return seamTube(); }},
        {"block with void", [] { return blockWithVoid(); }},
        {"inner entities", [] { return cubeWithInnerEntities(); }},
        {"non-manifold edge", [] { return nonManifoldEdge(); }},
        {"hole and bridge", [] { return faceWithHoleAndBridge(); }},
        {"prism", [] { return prism(); }},
    };
}

TEST(OcctBridge, RoundTripOfEveryFixtureIsTheIdentity) {
    for (const auto& [name, make] : fixtures()) {
        SCOPED_TRACE(name);
        const Part3Table t = make();
        try {
            const TableShape s = tableToShape(t, 1.0);
            const Part3Table back = qntavrel::occt::shapeToTable(s.shape, {{&t, &s}}, t.type, t.gtol, 1.0);
            expectSameTable(t, back, t.gtol);
        } catch (const qnbase::Exception& e) {
            ADD_FAILURE() << e.toString();
        }
    }
}

// Tolerances at another scale: a vertex's own relative tolerance comes back, one that grew in
// Open CASCADE past gtol x scale becomes its relTol.
TEST(OcctBridge, RoundTripKeepsAndRecordsRelativeTolerances) {
    Part3Table t = qntavrel::makeBlock(DVec3(0, 0, 0), DVec3(10, 10, 10));
    t.gtol = 1e-7;
    t.vertices[3].relTol = 1e-6;
    t.edges[2].relTol = 1e-5;
    const TableShape s = tableToShape(t, 10.0);
    EXPECT_NEAR(BRep_Tool::Tolerance(s.vertices[3]), 1e-5, 1e-15);
    EXPECT_NEAR(BRep_Tool::Tolerance(s.edges[2]), 1e-4, 1e-14);
    Part3Table back = qntavrel::occt::shapeToTable(s.shape, {{&t, &s}}, t.type, t.gtol, 10.0);
    expectSameTable(t, back, t.gtol * 10);
    // Grown: the shape's vertex 5 at 2e-5.
    BRep_Builder().UpdateVertex(s.vertices[5], 2e-5);
    back = qntavrel::occt::shapeToTable(s.shape, {{&t, &s}}, t.type, t.gtol, 10.0);
    EXPECT_NEAR(back.vertices[5].relTol, 2e-6, 1e-15);
}

// Two inputs in one compound come back joined unchanged, renumbered in input order: the
// second's entities after the first's, its domain the second.
TEST(OcctBridge, InputsJoinInInputOrder) {
    const Part3Table a = qntavrel::makeSphere(DVec3(5, 0, 0), 1.0), b = qntavrel::makeBlock(DVec3(0, 0, 0), DVec3(1, 1, 1));
    const TableShape sa = tableToShape(a, 1.0), sb = tableToShape(b, 1.0);
    TopoDS_Compound both;
    BRep_Builder builder;
    builder.MakeCompound(both);
    builder.Add(both, sb.shape);
    builder.Add(both, sa.shape);
    const Part3Table t = qntavrel::occt::shapeToTable(both, {{&a, &sa}, {&b, &sb}}, 3, a.gtol, 1.0);
    ASSERT_EQ(t.vertices.size(), 14u);
    ASSERT_EQ(t.edges.size(), 24u);
    ASSERT_EQ(t.faces.size(), 14u);
    EXPECT_EQ(t.numDomains, 2);
    for (std::size_t f = 0; f < 8; ++f) {
        EXPECT_EQ(t.faces[f].surface, a.faces[f].surface);
        EXPECT_EQ(t.faces[f].down, 1);
    }
    for (std::size_t f = 0; f < 6; ++f) {
        EXPECT_EQ(t.faces[8 + f].surface, b.faces[f].surface);
        EXPECT_EQ(t.faces[8 + f].down, 2);
        for (const auto& [e, value] : t.faces[8 + f].edges) EXPECT_GE(e, 12);
    }
    for (std::size_t e = 0; e < 12; ++e) {
        EXPECT_EQ(t.edges[12 + e].start, b.edges[e].start + 6);
        EXPECT_EQ(t.edges[12 + e].end, b.edges[e].end + 6);
    }
}

// A shape of no input: planes and lines become new manifolds over their extent (the cube comes
// back as a cube of one domain); a surface the stand-in cannot hold is refused, not guessed.
TEST(OcctBridge, ShapesWithoutInputEntitiesGetNewManifolds) {
    const Part3Table t = cube();
    const TableShape s = tableToShape(t, 1.0);
    const Part3Table back = qntavrel::occt::shapeToTable(s.shape, {}, 3, t.gtol, 1.0);
    EXPECT_EQ(back.vertices.size(), 8u);
    EXPECT_EQ(back.edges.size(), 12u);
    EXPECT_EQ(back.faces.size(), 6u);
    EXPECT_EQ(back.numDomains, 1);
    for (const Part3Table::Face& f : back.faces) {
        EXPECT_NE(f.surface, nullptr);
        EXPECT_EQ(f.down * f.up, 0);
    }
    // A cone's face across its apex (on both nappes) and a torus whose tube crosses its axis.
    const std::pair<const char*, TopoDS_Shape> refused[] = {
        {"cone across its apex",
         BRepBuilderAPI_MakeFace(new Geom_ConicalSurface(gp_Ax3(), M_PI / 4, 1.0), 0.0, 2 * M_PI, -3.0, 1.0, 1e-9).Shape()},
        {"spindle torus", BRepBuilderAPI_MakeFace(new Geom_ToroidalSurface(gp_Ax3(), 1.0, 2.0), 0.0, 1.0, 0.0, 1.0, 1e-9).Shape()},
    };
    for (const auto& [name, shape] : refused) {
        SCOPED_TRACE(name);
        try {
            qntavrel::occt::shapeToTable(shape, {}, 2, t.gtol, 1.0);
            ADD_FAILURE();
        } catch (const qnbase::Exception& e) {
            EXPECT_TRUE(e.is("Unsupported_operation_on_this_type_of_object")) << e.toString();
        }
    }
}

// Face normals point out of the domain: the volume of every solid is positive, and a void's
// faces sit in the domain's inner shell.
TEST(OcctBridge, SolidsBoundTheirDomainsWithVoidsAsInnerShells) {
    const Part3Table t = blockWithVoid();
    const TableShape s = tableToShape(t, 1.0);
    ASSERT_EQ(s.solids.size(), 1u);
    std::vector<double> shells;
    for (TopExp_Explorer x(s.solids[0], TopAbs_SHELL); x.More(); x.Next()) shells.push_back(volume(x.Current()));
    std::sort(shells.begin(), shells.end());
    ASSERT_EQ(shells.size(), 2u);
    EXPECT_NEAR(shells[0], -1.0, 1e-9);
    EXPECT_NEAR(shells[1], 27.0, 1e-9);
    EXPECT_NEAR(volume(s.solids[0]), 26.0, 1e-9);
    // Two touching cubes: two solids of volume 1 sharing the edge.
    const TableShape two = tableToShape(nonManifoldEdge(), 1.0);
    ASSERT_EQ(two.solids.size(), 2u);
    for (const TopoDS_Solid& solid : two.solids) EXPECT_NEAR(volume(solid), 1.0, 1e-9);
}

// Isolated entities are INTERNAL in the solid of their domain, a vertex inside a face INTERNAL
// in the face, free ones loose in the compound.
TEST(OcctBridge, IsolatedEntitiesAreInternal) {
    const Part3Table t = cubeWithInnerEntities();
    const TableShape s = tableToShape(t, 1.0);
    int internalInSolid = 0;
    for (TopoDS_Iterator it(s.solids[0]); it.More(); it.Next())
        if (it.Value().ShapeType() != TopAbs_SHELL) {
            EXPECT_EQ(it.Value().Orientation(), TopAbs_INTERNAL);
            ++internalInSolid;
        }
    EXPECT_GE(internalInSolid, 2);
    int internalInFace = 0;
    for (std::size_t f = 0; f < t.faces.size(); ++f)
        for (TopoDS_Iterator it(s.faces[f]); it.More(); it.Next())
            if (it.Value().ShapeType() == TopAbs_VERTEX) {
                EXPECT_EQ(it.Value().Orientation(), TopAbs_INTERNAL);
                ++internalInFace;
            }
    EXPECT_EQ(internalInFace, 1);
    int loose = 0;
    for (TopoDS_Iterator it(s.shape); it.More(); it.Next())
        if (it.Value().ShapeType() == TopAbs_VERTEX) ++loose;
    EXPECT_EQ(loose, 1);
}

// A face whose boundary runs the wrong way round is refused by BRepCheck_Analyzer, named by
// entity.
TEST(OcctBridge, RefusedShapesNameTheEntity) {
    Part3Table t = qntavrel::makeBlock(DVec3(0, 0, 0), DVec3(1, 1, 1));
    for (auto& [e, value] : t.faces[3].edges) value = -value;
    try {
        tableToShape(t, 1.0);
        ADD_FAILURE() << "accepted";
    } catch (const qnbase::Exception& e) {
        EXPECT_TRUE(e.is("Internal_error_geometry_decomposition")) << e.toString();
        EXPECT_EQ(e.getFile(0), "occtbridge");
        EXPECT_EQ(e.toString().find("Face") != std::string::npos, true) << e.toString();
    }
}

// Two domains sharing a face: the shape BRepCheck_Analyzer accepts is accepted, and a fault in
// the shared face, in a face of one domain or in a shell's orientation alone is refused, named
// by the face or, where no face fails on its own, by the domain.
TEST(OcctBridge, FacesBetweenDomainsAreCheckedAsTheAnalyzerChecksThem) {
    const Part3Table both = modelling::twoBlocksSharingFace();
    const TableShape s = tableToShape(both, 2.0);
    EXPECT_TRUE(BRepCheck_Analyzer(s.shape).IsValid());
    const auto flipEdges = [](int f) {
        return [f](Part3Table& t) {
            for (auto& [e, value] : t.faces[static_cast<std::size_t>(f)].edges) value = -value;
        };
    };
    struct Case {
        const char* name;
        std::function<void(Part3Table&)> fault;
        const char* named;
    };
    const Case cases[] = {
        {"shared face runs the wrong way round", flipEdges(1), "Face"},
        {"face of the second domain runs the wrong way round", flipEdges(8), "Face"},
        {"face of the second domain on the wrong side",
         [](Part3Table& t) { std::swap(t.faces[8].up, t.faces[8].down); }, "Domain"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Part3Table t = both;
        c.fault(t);
        try {
            tableToShape(t, 2.0);
            ADD_FAILURE() << "accepted";
        } catch (const qnbase::Exception& e) {
            EXPECT_TRUE(e.is("Internal_error_geometry_decomposition")) << e.toString();
            EXPECT_NE(e.toString().find(c.named), std::string::npos) << e.toString();
        }
    }
}

}  // namespace

namespace {

using qntavrel::occt::ShapeInput;

// The bounds of a manifold's parameter directions.
std::array<double, 4> boundsOf(const GeomMfd& m) {
    return {m.getParMin(0), m.getParMax(0), m.getDim() > 1 ? m.getParMin(1) : 0.0, m.getDim() > 1 ? m.getParMax(1) : 0.0};
}

void expectValid(const Part3Table& t) {
    try {
        qntavrel::Tavrel3Part(t).checkValidity();
    } catch (const qnbase::Exception& e) {
        ADD_FAILURE() << e.toString();
    }
}

// An image on the input's own Open CASCADE geometry that reaches past its manifold's bounds gets
// a new manifold of the same class over its extent: intervals, boxes and vertex parameters by
// projection, the frame of the input's manifold kept.
TEST(OcctBridge, GrownImagesGetManifoldsOfTheirClassOverTheirExtent) {
    struct Case {
        const char* name;
        Part3Table table;
        int edge;            // the edge that grows, or -1
        int face;            // the face that grows, or -1
        double from, to;     // the Open CASCADE range of the grown edge (u range of a grown face)
    };
    const Part3Table block = qntavrel::makeBlock(DVec3(0, 0, 0), DVec3(1, 1, 1));
    const Part3Table cylinder = qntavrel::makeCylinder(DVec3(0, 0, 0), DVec3(0, 0, 1), 1.0, 1.0);
    // Edge 0 of the block runs along x over [0, 1]; the cylinder's edge 0 is a half of a full
    // circle, grown across the circle's parameter start.
    const Case cases[] = {
        {"line", block, 0, -1, -0.5, 1.5},
        {"circle across its start", cylinder, 1, -1, M_PI, 2 * M_PI + 0.5},
        {"plane", block, -1, 0, -1.0, 2.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Part3Table& t = c.table;
        const TableShape s = tableToShape(t, 1.0);
        TopoDS_Shape grown, of;
        if (c.edge >= 0) {
            of = s.edges[static_cast<std::size_t>(c.edge)];
            double a, b;
            grown = BRepBuilderAPI_MakeEdge(BRep_Tool::Curve(TopoDS::Edge(of), a, b), c.from, c.to).Edge();
        } else {
            of = s.faces[static_cast<std::size_t>(c.face)];
            double u0, u1, v0, v1;
            BRepTools::UVBounds(TopoDS::Face(of), u0, u1, v0, v1);
            grown = BRepBuilderAPI_MakeFace(BRep_Tool::Surface(TopoDS::Face(of)), c.from, c.to, v0, v1, 1e-9).Face();
        }
        const ShapeInput in{&t, &s, [&](const TopoDS_Shape& x) {
                                return x.IsSame(of) ? std::vector<TopoDS_Shape>{grown} : std::vector<TopoDS_Shape>{};
                            }};
        Part3Table back;
        try {
            back = qntavrel::occt::shapeToTable(grown, {in}, -1, t.gtol, 1.0);
        } catch (const qnbase::Exception& e) {
            ADD_FAILURE() << e.toString();
            continue;
        }
        expectValid(back);
        qnvec::Vector<double> was, now;
        if (c.edge >= 0) {
            ASSERT_EQ(back.edges.size(), 1u);
            const Part3Table::Edge& e = back.edges[0];
            const auto& from = t.edges[static_cast<std::size_t>(c.edge)];
            ASSERT_NE(e.curve, nullptr);
            EXPECT_NE(e.curve, from.curve);
            EXPECT_EQ(typeid(*e.curve), typeid(*from.curve));
            EXPECT_NEAR(e.t1 - e.t0, c.to - c.from, 1e-9);
            EXPECT_GE(e.t0, e.curve->getParMin(0) - 1e-12);
            EXPECT_LE(e.t1, e.curve->getParMax(0) + 1e-12);
            continue;
        }
        ASSERT_EQ(back.faces.size(), 1u);
        const Part3Table::Face& f = back.faces[0];
        const Part3Table::Face& from = t.faces[static_cast<std::size_t>(c.face)];
        ASSERT_NE(f.surface, from.surface);
        auto* plane = dynamic_cast<const qntavrel::TavrelPlane*>(f.surface.get());
        ASSERT_NE(plane, nullptr);
        plane->getDefiningNumbers(now);
        dynamic_cast<const qntavrel::TavrelPlane&>(*from.surface).getDefiningNumbers(was);
        for (std::size_t i = 0; i < 9; ++i) EXPECT_EQ(now[i], was[i]) << i;
        EXPECT_NEAR(f.parBox[1] - f.parBox[0], c.to - c.from, 1e-9);
        for (std::size_t i = 0; i < 4; ++i) EXPECT_NEAR(f.parBox[i], boundsOf(*f.surface)[i], 1e-9) << i;
        EXPECT_EQ(f.sense, from.sense);
    }
}

}  // namespace

namespace {

// The block with a void holding an isolated vertex and an isolated edge (label -1), and one more
// isolated vertex in the exterior.
Part3Table voidWithInnerEntities() {
    Part3Table t = blockWithVoid();
    t.type = -1;
    Part3Table::Vertex a, b, c, outside;
    a.point = DVec3(1.5, 1.5, 1.5);
    a.isolated = true;
    a.domain = -1;
    b.point = DVec3(1.2, 1.2, 1.2);
    c.point = DVec3(1.8, 1.2, 1.2);
    outside.point = DVec3(5, 5, 5);
    outside.isolated = true;
    const int first = static_cast<int>(t.vertices.size());
    t.vertices.insert(t.vertices.end(), {a, b, c, outside});
    Part3Table::Edge e;
    e.start = first + 1;
    e.end = first + 2;
    e.curve = std::make_shared<qntavrel::TavrelLine3>(b.point, DVec3(1, 0, 0), 0.0, 0.6);
    e.t0 = 0.0;
    e.t1 = 0.6;
    e.isolated = true;
    e.domain = -1;
    t.edges.push_back(e);
    return t;
}

// Entities isolated in a finite void come back in it, those outside everything in the exterior.
TEST(OcctBridge, RoundTripKeepsEntitiesIsolatedInAVoid) {
    const Part3Table t = voidWithInnerEntities();
    try {
        qntavrel::checkTable(t);
        const TableShape s = tableToShape(t, 1.0);
        const Part3Table back = qntavrel::occt::shapeToTable(s.shape, {{&t, &s}}, t.type, t.gtol, 1.0);
        expectSameTable(t, back, t.gtol);
    } catch (const qnbase::Exception& e) {
        ADD_FAILURE() << e.toString();
    }
}

}  // namespace

namespace {

// A table entity of the shape's converted table holds its manifold: every face's box is its
// surface's bounds, vertex parameters evaluate to their vertices, edges end at their vertices.
void expectOnTheirManifolds(const Part3Table& t, double tol) {
    for (std::size_t f = 0; f < t.faces.size(); ++f) {
        SCOPED_TRACE("face " + std::to_string(f));
        const Part3Table::Face& row = t.faces[f];
        ASSERT_NE(row.surface, nullptr);
        for (std::size_t i = 0; i < 4; ++i) EXPECT_NEAR(row.parBox[i], boundsOf(*row.surface)[i], 1e-9) << i;
        for (const Part3Table::VertexParam& p : row.vertexParams) {
            EXPECT_TRUE(p.u >= row.parBox[0] - 1e-9 && p.u <= row.parBox[1] + 1e-9 && p.v >= row.parBox[2] - 1e-9 &&
                        p.v <= row.parBox[3] + 1e-9)
                << "vertex " << p.vertex << " at " << p.u << ", " << p.v;
            DVec3 q;
            row.surface->surfEval0(qnvec::DVec2(p.u, p.v), q);
            EXPECT_LT((q - t.vertices[static_cast<std::size_t>(p.vertex)].point).norm(), tol) << "vertex " << p.vertex;
        }
    }
    for (std::size_t e = 0; e < t.edges.size(); ++e) {
        SCOPED_TRACE("edge " + std::to_string(e));
        const Part3Table::Edge& row = t.edges[e];
        ASSERT_NE(row.curve, nullptr);
        DVec3 p0, p1;
        row.curve->curveEval0(row.t0, p0);
        row.curve->curveEval0(row.t1, p1);
        const int first = row.sense > 0 ? row.start : row.end, last = row.sense > 0 ? row.end : row.start;
        ASSERT_GE(first, 0);
        EXPECT_LT((p0 - t.vertices[static_cast<std::size_t>(first)].point).norm(), tol);
        EXPECT_LT((p1 - t.vertices[static_cast<std::size_t>(last)].point).norm(), tol);
    }
}

TopoDS_Shape mirrored(const TopoDS_Shape& s) {
    gp_Trsf mirror;
    mirror.SetMirror(gp_Ax2(gp_Pnt(0.5, 0, 0), gp_Dir(1, 0.2, 0)));
    return BRepBuilderAPI_Transform(s, mirror, true).Shape();
}

// Shapes of no input on cylinders, spheres, cones and tori: the faces get the stand-in's class
// in the surface's frame over their box (a cone on either side of its apex, a mirrored frame,
// patches across the angle's start), the edges on circles TavrelCircle3 also across the start
// and full; the table is valid, its shape has the closed-form volume and area, and its round
// trip is the identity.
TEST(OcctBridge, NewAnalyticFacesGetTheStandInsClasses) {
    const double pi = M_PI, nan = std::numeric_limits<double>::quiet_NaN();
    const gp_Ax2 tilted(gp_Pnt(1, 2, 3), gp_Dir(1, 1, 1));
    struct Case {
        const char* name;
        std::function<TopoDS_Shape()> shape;
        std::array<int, 5> faces;  // TavrelPlane, TavrelCylinder, TavrelSphere, TavrelCone, TavrelTorus
        int circles;               // edges on TavrelCircle3
        double volume;             // NaN: no solid
        double area;
    };
    const Case cases[] = {
        {"cylinder", [&] { return BRepPrimAPI_MakeCylinder(tilted, 1.0, 2.0).Shape(); }, {2, 1, 0, 0, 0}, 2, 2 * pi, 6 * pi},
        {"mirrored cylinder", [&] { return mirrored(BRepPrimAPI_MakeCylinder(tilted, 1.0, 2.0).Shape()); }, {2, 1, 0, 0, 0}, 2,
         2 * pi, 6 * pi},
        {"cylinder wedge", [] { return BRepPrimAPI_MakeCylinder(1.0, 1.0, M_PI / 2).Shape(); }, {4, 1, 0, 0, 0}, 2, pi / 4, pi + 2},
        {"sphere", [] { return BRepPrimAPI_MakeSphere(gp_Pnt(1, 0, 0), 2.0).Shape(); }, {0, 0, 1, 0, 0}, 1, 32 * pi / 3, 16 * pi},
        {"hemisphere", [&] { return BRepPrimAPI_MakeSphere(tilted, 1.0, 0.0, pi / 2).Shape(); }, {1, 0, 1, 0, 0}, 2, 2 * pi / 3,
         3 * pi},
        // The apex on top: Open CASCADE's half angle is negative and the face below its apex.
        {"cone", [&] { return BRepPrimAPI_MakeCone(tilted, 1.0, 0.0, 2.0).Shape(); }, {1, 0, 0, 1, 0}, 1, 2 * pi / 3,
         pi * (1 + std::sqrt(5.0))},
        {"frustum", [] { return BRepPrimAPI_MakeCone(1.0, 2.0, 1.0).Shape(); }, {2, 0, 0, 1, 0}, 2, 7 * pi / 3,
         5 * pi + 3 * pi * std::sqrt(2.0)},
        {"mirrored frustum", [] { return mirrored(BRepPrimAPI_MakeCone(2.0, 1.0, 1.0).Shape()); }, {2, 0, 0, 1, 0}, 2, 7 * pi / 3,
         5 * pi + 3 * pi * std::sqrt(2.0)},
        {"torus", [&] { return BRepPrimAPI_MakeTorus(tilted, 2.0, 0.5).Shape(); }, {0, 0, 0, 0, 1}, 2, pi * pi, 4 * pi * pi},
        {"cylinder patch across the start",
         [] { return BRepBuilderAPI_MakeFace(new Geom_CylindricalSurface(gp_Ax3(), 1.0), -1.0, 1.0, 0.0, 2.0, 1e-9).Shape(); },
         {0, 1, 0, 0, 0}, 2, nan, 4.0},
        {"torus patch across both starts",
         [] { return BRepBuilderAPI_MakeFace(new Geom_ToroidalSurface(gp_Ax3(), 2.0, 1.0), -1.0, 1.0, -0.5, 0.5, 1e-9).Shape(); },
         {0, 0, 0, 0, 1}, 4, nan, 2 * (2 * 1.0 + 1.0 * 2 * std::sin(0.5))},
        {"circles across their start and full",
         [] {
             TopoDS_Compound c;
             BRep_Builder b;
             b.MakeCompound(c);
             b.Add(c, BRepBuilderAPI_MakeEdge(gp_Circ(gp_Ax2(), 1.5), 3 * M_PI / 2, 5 * M_PI / 2).Edge());
             b.Add(c, BRepBuilderAPI_MakeEdge(gp_Circ(gp_Ax2(gp_Pnt(0, 0, 1), gp_Dir(0, 1, 0)), 1.0)).Edge());
             return TopoDS_Shape(c);
         },
         {0, 0, 0, 0, 0}, 2, nan, nan},
    };
    auto classOf = [](const GeomSurf* s) {
        if (dynamic_cast<const qntavrel::TavrelPlane*>(s)) return 0;
        if (dynamic_cast<const qntavrel::TavrelCylinder*>(s)) return 1;
        if (dynamic_cast<const qntavrel::TavrelSphere*>(s)) return 2;
        if (dynamic_cast<const qntavrel::TavrelCone*>(s)) return 3;
        return dynamic_cast<const qntavrel::TavrelTorus*>(s) ? 4 : -1;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TopoDS_Shape shape = c.shape();
        const double gtol = 1e-10;
        Part3Table t;
        try {
            t = qntavrel::occt::shapeToTable(shape, {}, std::isnan(c.volume) ? -1 : 3, gtol, 1.0);
        } catch (const qnbase::Exception& e) {
            ADD_FAILURE() << e.toString();
            continue;
        }
        expectValid(t);
        std::array<int, 5> faces{};
        for (const Part3Table::Face& f : t.faces)
            if (const int k = classOf(f.surface.get()); k >= 0) ++faces[static_cast<std::size_t>(k)];
        EXPECT_EQ(faces, c.faces);
        int circles = 0;
        for (const Part3Table::Edge& e : t.edges) circles += dynamic_cast<const qntavrel::TavrelCircle3*>(e.curve.get()) != nullptr;
        EXPECT_EQ(circles, c.circles);
        EXPECT_EQ(t.numDomains, std::isnan(c.volume) ? 0 : 1);
        expectOnTheirManifolds(t, 1e-6);
        try {
            const TableShape s = tableToShape(t, 1.0);
            if (!std::isnan(c.volume)) {
                ASSERT_EQ(s.solids.size(), 1u);
                EXPECT_NEAR(volume(s.solids[0]), c.volume, 1e-6 * c.volume);
            }
            if (!std::isnan(c.area)) {
                double sum = 0;
                for (const TopoDS_Face& f : s.faces) sum += area(f);
                EXPECT_NEAR(sum, c.area, 1e-6 * c.area);
            }
            const Part3Table back = qntavrel::occt::shapeToTable(s.shape, {{&t, &s}}, t.type, t.gtol, 1.0);
            expectSameTable(t, back, 1e-7);
        } catch (const qnbase::Exception& e) {
            ADD_FAILURE() << e.toString();
        }
    }
}

// The edge of a solid whose midpoint is nearest p.
TopoDS_Edge edgeNear(const TopoDS_Shape& s, const gp_Pnt& p) {
    TopTools_IndexedMapOfShape edges;
    TopExp::MapShapes(s, TopAbs_EDGE, edges);
    TopoDS_Edge best;
    double dist = std::numeric_limits<double>::infinity();
    for (int i = 1; i <= edges.Extent(); ++i) {
        const TopoDS_Edge e = TopoDS::Edge(edges(i));
        double a, b;
        const Handle(Geom_Curve) c = BRep_Tool::Curve(e, a, b);
        if (c.IsNull()) continue;
        if (const double d = c->Value(0.5 * (a + b)).Distance(p); d < dist) dist = d, best = e;
    }
    return best;
}

// Chamfers and fillets along straight edges make planes and cylinders bounded by lines and
// circles on trimmed curves, blends where fillets meet other curves and surfaces: the table
// keeps Open CASCADE's counts (without degenerated edges) and volume and comes back unchanged
// through its own shape.
TEST(OcctBridge, ChamferedAndFilletedSolidsConvert) {
    const TopoDS_Shape box = BRepPrimAPI_MakeBox(10.0, 4.0, 2.0).Shape();
    struct Case {
        const char* name;
        std::function<TopoDS_Shape()> shape;
        std::array<int, 2> faces;  // TavrelPlane, TavrelCylinder
        bool linesAndCircles;      // every edge on a TavrelLine3 or TavrelCircle3
    };
    auto chamfered = [&](std::vector<gp_Pnt> at, double d) {
        BRepFilletAPI_MakeChamfer op(box);
        for (const gp_Pnt& p : at) op.Add(d, edgeNear(box, p));
        op.Build();
        return op.Shape();
    };
    auto filleted = [&](std::vector<gp_Pnt> at, double r) {
        BRepFilletAPI_MakeFillet op(box);
        for (const gp_Pnt& p : at) op.Add(r, edgeNear(box, p));
        op.Build();
        return op.Shape();
    };
    const Case cases[] = {
        {"chamfer", [&] { return chamfered({gp_Pnt(5, 0, 2)}, 0.03); }, {7, 0}, true},
        {"fillet", [&] { return filleted({gp_Pnt(5, 0, 2)}, 0.05); }, {6, 1}, true},
        {"fillet along z", [&] { return filleted({gp_Pnt(10, 4, 1)}, 0.05); }, {6, 1}, true},
        {"two chamfers meeting", [&] { return chamfered({gp_Pnt(5, 0, 2), gp_Pnt(10, 2, 2)}, 0.03); }, {8, 0}, true},
        {"two fillets apart", [&] { return filleted({gp_Pnt(5, 0, 2), gp_Pnt(5, 4, 0)}, 0.05); }, {6, 2}, true},
        // Cylinders meeting at a mitre along another curve, and a spherical corner blend with a
        // degenerated edge at its pole.
        {"two fillets meeting", [&] { return filleted({gp_Pnt(5, 0, 2), gp_Pnt(10, 2, 2)}, 0.05); }, {6, 2}, false},
        {"three fillets at a corner",
         [&] { return filleted({gp_Pnt(5, 0, 2), gp_Pnt(10, 2, 2), gp_Pnt(10, 0, 1)}, 0.05); }, {6, 3}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TopoDS_Shape shape = c.shape();
        Part3Table t;
        std::array<std::vector<TopoDS_Shape>, 3> shapes;
        try {
            t = qntavrel::occt::shapeToTable(shape, {}, 3, 1e-10, 1.0, nullptr, nullptr, &shapes);
        } catch (const qnbase::Exception& e) {
            ADD_FAILURE() << e.toString();
            continue;
        }
        expectValid(t);
        const TopAbs_ShapeEnum kinds[3] = {TopAbs_VERTEX, TopAbs_EDGE, TopAbs_FACE};
        const std::size_t counts[3] = {t.vertices.size(), t.edges.size(), t.faces.size()};
        for (int k = 0; k < 3; ++k) {
            TopTools_IndexedMapOfShape all;
            TopExp::MapShapes(shape, kinds[k], all);
            int degenerated = 0;
            for (int i = 1; i <= all.Extent(); ++i)
                degenerated += k == 1 && BRep_Tool::Degenerated(TopoDS::Edge(all(i)));
            EXPECT_EQ(counts[k], static_cast<std::size_t>(all.Extent() - degenerated)) << "dimension " << k;
            EXPECT_EQ(shapes[static_cast<std::size_t>(k)].size(), counts[k]);
        }
        std::array<int, 2> faces{};
        for (const Part3Table::Face& f : t.faces) {
            faces[0] += dynamic_cast<const qntavrel::TavrelPlane*>(f.surface.get()) != nullptr;
            faces[1] += dynamic_cast<const qntavrel::TavrelCylinder*>(f.surface.get()) != nullptr;
        }
        EXPECT_EQ(faces, c.faces);
        int analytic = 0;
        for (const Part3Table::Edge& e : t.edges)
            analytic += dynamic_cast<const qntavrel::TavrelLine3*>(e.curve.get()) ||
                        dynamic_cast<const qntavrel::TavrelCircle3*>(e.curve.get());
        EXPECT_EQ(analytic == static_cast<int>(t.edges.size()), c.linesAndCircles);
        EXPECT_EQ(t.numDomains, 1);
        expectOnTheirManifolds(t, 1e-6);
        try {
            const TableShape s = tableToShape(t, 1.0);
            ASSERT_EQ(s.solids.size(), 1u);
            EXPECT_NEAR(volume(s.solids[0]), volume(shape), 1e-9 * volume(shape));
            const Part3Table back = qntavrel::occt::shapeToTable(s.shape, {{&t, &s}}, t.type, t.gtol, 1.0);
            expectSameTable(t, back, 1e-7);
        } catch (const qnbase::Exception& e) {
            ADD_FAILURE() << e.toString();
        }
    }
}

}  // namespace
