// Tests of the sweeps of curved sections: revolutions and extrusions of faces bounded by ellipses
// and B-splines, whose side faces lie on surfaces of revolution and extrusion held by
// TavrelOcctSurf over their B-spline forms; volumes of the bridge's shapes (BRepGProp) against
// closed forms, validity by BRepCheck_Analyzer, histories by geometric brute force.
#include "occtsweeps.h"

#include <gtest/gtest.h>

#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakeWire.hxx>
#include <BRepCheck_Analyzer.hxx>
#include <BRepGProp.hxx>
#include <BRepPrimAPI_MakePrism.hxx>
#include <BRepPrimAPI_MakeRevol.hxx>
#include <GProp_GProps.hxx>
#include <Geom_Ellipse.hxx>
#include <gp_Ax1.hxx>
#include <gp_Ax2.hxx>
#include <gp_Elips.hxx>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "assochistory.h"
#include "geomassoc.h"
#include "itavrelgeomutil.h"
#include "kerneltestutil.h"
#include "occtbridge.h"
#include "occttablecompare.h"
#include "prop.h"
#include "real/modellingfixtures.h"
#include "real/parttables.h"
#include "sparse.h"
#include "sweepfixtures.h"
#include "sweephistory.h"
#include "tavrelocctmanifolds.h"

namespace {

using namespace parttest;
using qnbase::Prop;
using qntavrel::TavrelOcctCurve3;
using qntavrel::TavrelOcctSurf;

constexpr double pi = M_PI;

// The elliptic disc about centre with semi-axis a along e1 and b < a along e2 (orthonormal;
// normal e1 x e2), bounded by one closed edge on a TavrelOcctCurve3 over an Open CASCADE ellipse
// from its only vertex centre + a e1; a surface object of area pi a b.
Part3Table ellipticDisc(const DVec3& centre, const DVec3& e1, const DVec3& e2, double a, double b) {
    Part3Table t;
    t.type = 2;
    t.vertices = {modelling::detail::vertexAt(centre + e1 * a)};
    const DVec3 n = qnvec::cross(e1, e2);
    const Handle(Geom_Ellipse) ellipse = new Geom_Ellipse(
        gp_Ax2(gp_Pnt(centre.x, centre.y, centre.z), gp_Dir(n.x, n.y, n.z), gp_Dir(e1.x, e1.y, e1.z)), a, b);
    auto curve = std::make_shared<TavrelOcctCurve3>(ellipse);
    Part3Table::Edge e;
    e.start = e.end = 0;
    e.curve = curve;
    e.t0 = curve->getParMin(0);
    e.t1 = curve->getParMax(0);
    t.edges = {e};
    modelling::detail::planarFace(t, centre, e1, e2, {-a, a, -b, b}, {{0, 1}});
    return t;
}

// The region between the parabola y = x^2 (a quadratic B-spline from (-1, 1) to (1, 1)) and the
// segment back along y = 1 in z = 0, normal +z: area 4 / 3, centroid (0, 3 / 5).
Part3Table parabolicSegment() {
    Part3Table t;
    t.vertices = {modelling::detail::vertexAt(DVec3(-1, 1, 0)), modelling::detail::vertexAt(DVec3(1, 1, 0))};
    auto parabola = std::make_shared<qntavrel::TavrelBSplineCurve3>(
        2, qnvec::Vector<double>{0, 0, 0, 1, 1, 1},
        qnvec::Vector<DVec3>{DVec3(-1, 1, 0), DVec3(0, -1, 0), DVec3(1, 1, 0)}, qnvec::Vector<double>{});
    Part3Table::Edge e;
    e.start = 0;
    e.end = 1;
    e.curve = parabola;
    e.t0 = 0.0;
    e.t1 = 1.0;
    t.edges = {e, modelling::detail::segment(t, 1, 0)};
    modelling::detail::planarFace(t, DVec3(0, 0, 0), DVec3(1, 0, 0), DVec3(0, 1, 0), {-1, 1, 0, 1},
                                  {{0, 1}, {1, 1}});
    return t;
}

// The volume of the bridge's shape, integrated to a relative error of 1e-12 by Gauss-Kronrod over
// the B-spline spans (the adaptive Gauss integration misses extrusions of rational B-splines by
// percents), and whether BRepCheck_Analyzer accepts the shape.
double volume(const Part3Table& t) {
    const TopoDS_Shape s = shapeOf(t);
    EXPECT_TRUE(BRepCheck_Analyzer(s).IsValid());
    GProp_GProps props;
    BRepGProp::VolumePropertiesGK(s, props, 1e-12, false, true);
    return props.Mass();
}

int wrappedFaces(const Part3Table& t, bool reparametrized) {
    int n = 0;
    for (const Part3Table::Face& f : t.faces)
        if (auto* w = dynamic_cast<const TavrelOcctSurf*>(f.surface.get());
            w && w->reparametrized() == reparametrized)
            ++n;
    return n;
}

std::shared_ptr<Geom3> swept(const Part3Table& t, SweepOptions& o, bool revolution) {
    std::shared_ptr<Geom3> g = part(t);
    if (revolution) {
        Prop out;
        tavrelGeomUtil().revolve(g, o.prop, out, true);
    } else {
        tavrelGeomUtil().extrude(g, o.prop, true);
    }
    return g;
}

TEST(OcctSweeps, RevolutionsOfCurvedSectionsHaveThePappusVolumes) {
    const double R = 2.0, a = 0.6, b = 0.4;
    struct Case {
        const char* name;
        Part3Table table;
        DVec3 point, axis;
        double fullVolume;
        bool onForms;  // faces on the B-spline forms of surfaces of revolution
    };
    const std::vector<Case> cases = {
        {"ellipse about z", ellipticDisc(DVec3(R, 0, 0), DVec3(1, 0, 0), DVec3(0, 0, 1), a, b),
         DVec3(0, 0, 0), DVec3(0, 0, 1), 2 * pi * R * pi * a * b, true},
        {"ellipse turned in its plane", ellipticDisc(DVec3(R, 0, 0), DVec3(0, 0, 1), DVec3(-1, 0, 0), a, b),
         DVec3(0, 0, 0), DVec3(0, 0, 1), 2 * pi * R * pi * a * b, true},
        {"disc into a torus", modelling::planarDisc(DVec3(R, 0, 0), DVec3(1, 0, 0), DVec3(0, 0, 1), a),
         DVec3(0, 0, 0), DVec3(0, 0, 1), 2 * pi * R * pi * a * a, false},
        {"parabolic segment about y = 2", parabolicSegment(), DVec3(0, 2, 0), DVec3(1, 0, 0),
         2 * pi * (7.0 / 5.0) * (4.0 / 3.0), true},
    };
    struct Turn {
        const char* name;
        qnbase::VecDouble angles;
        double share;
    };
    const std::vector<Turn> turns = {
        {"full turn", {}, 1.0}, {"quarter turn", {pi / 2}, 0.25}, {"from 1 to 3", {1.0, 3.0}, 1.0 / pi}};
    for (const Case& c : cases)
        for (const Turn& turn : turns) {
            SCOPED_TRACE(std::string(c.name) + ", " + turn.name);
            reported([&] {
                SweepOptions o;
                o.axis(c.point, c.axis);
                if (!turn.angles.empty())
                    o.angles(turn.angles);
                const Part3Table t = tableOf(swept(c.table, o, true));
                EXPECT_EQ(t.type, 3);
                EXPECT_EQ(t.numDomains, 1);
                EXPECT_NEAR(volume(t), c.fullVolume * turn.share, 1e-8 * c.fullVolume);
                EXPECT_EQ(wrappedFaces(t, true) > 0, c.onForms);
            });
        }
}

// Layered extrusion: distances 1 x n, one row of scales and the twists, given where not empty.
SweepOptions& layered(SweepOptions& o, const std::vector<double>& distances, const std::vector<double>& scales = {},
                      const qnbase::VecDouble& twists = {}) {
    o.array("distance", 1, static_cast<int>(distances.size()), distances);
    if (!scales.empty()) o.array("scale", 1, static_cast<int>(scales.size()), scales);
    if (!twists.empty()) o.vector("twist", twists);
    return o;
}

// The section's state at the end of a layer of the xy work plane through origin: p scaled by s
// and turned by phi about the origin, then raised by d.
std::function<DVec3(DVec3)> layerMotion(const DVec3& origin, double d, double s, double phi) {
    return [=](DVec3 p) {
        const DVec3 q = p - origin;
        return origin + DVec3(s * (std::cos(phi) * q.x - std::sin(phi) * q.y), s * (std::sin(phi) * q.x + std::cos(phi) * q.y),
                              q.z + d);
    };
}

// The turn by phi about the z axis.
std::function<DVec3(DVec3)> turnAboutZ(double phi) {
    return [=](DVec3 p) { return DVec3(std::cos(phi) * p.x - std::sin(phi) * p.y, std::sin(phi) * p.x + std::cos(phi) * p.y, p.z); };
}

// Extrusions of an elliptic section (its edge on the ellipse's B-spline form): prisms and ruled
// B-spline faces between scaled or turned copies; each layer of height h scaled by s and turned by
// phi holds h A (s^2 + s cos phi + 1) / 3.
TEST(OcctSweeps, ExtrusionsOfEllipticSectionsHaveTheVolumesOfTheLinearSections) {
    const double a = 0.6, b = 0.4, A = pi * a * b;
    const auto closed = [&](double h, double s, double phi) { return h * A * (s * s + s * std::cos(phi) + 1) / 3; };
    struct Case {
        const char* name;
        std::vector<double> distances, scales;
        qnbase::VecDouble twists;
        double volume;
    };
    const std::vector<Case> cases = {
        {"one prism", {1.5}, {}, {}, 1.5 * A},
        {"prisms in two layers", {1, 2.5}, {}, {}, 2.5 * A},
        {"downwards", {-1}, {}, {}, A},
        {"twisted", {1}, {}, {0.7}, closed(1, 1, 0.7)},
        {"scaled and twisted", {2}, {1.5}, {0.4}, closed(2, 1.5, 0.4)},
        {"a prism, then twisted", {1, 2}, {}, {0, 0.5}, A + closed(1, 1, 0.5)},
        {"twisted, then a prism", {1, 2}, {}, {0.5, 0.5}, closed(1, 1, 0.5) + A},
    };
    // The ellipse about (1, 0.5, 0), turned about the work plane's origin.
    const DVec3 origin(0.2, -0.1, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reported([&] {
            SweepOptions o;
            layered(o, c.distances, c.scales, c.twists).xyWorkPlane(origin);
            const Part3Table t = tableOf(swept(ellipticDisc(DVec3(1, 0.5, 0), DVec3(1, 0, 0), DVec3(0, 1, 0), a, b), o, false));
            EXPECT_EQ(t.type, 3);
            EXPECT_EQ(t.numDomains, static_cast<int>(c.distances.size()));
            EXPECT_NEAR(volume(t), c.volume, 1e-8 * c.volume);
        });
    }
}

// Histories of curved sections by brute force: every input entity goes to its copies at the
// start and end of the sweep (at every layer end), found by position.
TEST(OcctSweeps, HistoriesOfCurvedSectionsMapToTheCopies) {
    const auto same = [](DVec3 p) { return p; };
    const double R = 2.0;
    struct Case {
        const char* name;
        Part3Table in;
        std::function<void(SweepOptions&)> set;
        bool revolution;
        std::vector<std::pair<std::function<DVec3(DVec3)>, std::function<DVec3(DVec3)>>> motions;
        bool faces;
    };
    const DVec3 origin(0.2, -0.1, 0);
    const std::vector<Case> cases = {
        {"ellipse turned by a quarter", ellipticDisc(DVec3(R, 0, 0), DVec3(1, 0, 0), DVec3(0, 0, 1), 0.6, 0.4),
         [](SweepOptions& o) { o.axis(DVec3(0, 0, 0), DVec3(0, 0, 1)).angles({pi / 2}); }, true,
         {{same, same}, {turnAboutZ(pi / 2), turnAboutZ(pi / 2)}}, true},
        {"ellipse turned from 1 to 3", ellipticDisc(DVec3(R, 0, 0), DVec3(0, 0, 1), DVec3(-1, 0, 0), 0.6, 0.4),
         [](SweepOptions& o) { o.axis(DVec3(0, 0, 0), DVec3(0, 0, 1)).angles({1.0, 3.0}); }, true,
         {{turnAboutZ(1.0), turnAboutZ(1.0)}, {turnAboutZ(3.0), turnAboutZ(3.0)}}, true},
        {"ellipse a full turn", ellipticDisc(DVec3(R, 0, 0), DVec3(1, 0, 0), DVec3(0, 0, 1), 0.6, 0.4),
         [](SweepOptions& o) { o.axis(DVec3(0, 0, 0), DVec3(0, 0, 1)); }, true, {{same, same}}, false},
        {"disc turned into a quarter torus", modelling::planarDisc(DVec3(R, 0, 0), DVec3(1, 0, 0), DVec3(0, 0, 1), 0.5),
         [](SweepOptions& o) { o.axis(DVec3(0, 0, 0), DVec3(0, 0, 1)).angles({pi / 2}); }, true,
         {{same, same}, {turnAboutZ(pi / 2), turnAboutZ(pi / 2)}}, true},
        {"ellipse in a prism and a twisted layer", ellipticDisc(DVec3(1, 0.5, 0), DVec3(1, 0, 0), DVec3(0, 1, 0), 0.6, 0.4),
         [origin](SweepOptions& o) { layered(o, {1, 2}, {}, {0, 0.5}).xyWorkPlane(origin); }, false,
         {{same, same}, {layerMotion(origin, 1, 1, 0), same}, {layerMotion(origin, 2, 1, 0.5), same}}, true},
        {"disc scaled, then in a prism", modelling::planarDisc(DVec3(1, 0.5, 0), DVec3(1, 0, 0), DVec3(0, 1, 0), 0.5),
         [origin](SweepOptions& o) { layered(o, {1, 2}, {2, 2}, {0.3, 0.3}).xyWorkPlane(origin); }, false,
         {{same, same}, {layerMotion(origin, 1, 2, 0.3), same}, {layerMotion(origin, 2, 2, 0.3), same}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reported([&] {
            SweepOptions o;
            c.set(o);
            const std::shared_ptr<Geom3> g = swept(c.in, o, c.revolution);
            const Part3Table out = tableOf(g);
            EXPECT_TRUE(BRepCheck_Analyzer(qntavrel::occt::tableToShape(out, scaleOf(out)).shape).IsValid());
            const std::shared_ptr<AssocHistory> h = g->getAssocHistory();
            ASSERT_TRUE(h);
            ASSERT_EQ(h->getNParents(), 1);
            expectBruteForceHistory(c.in, out, *h->getParentMap(0), c.motions, c.faces);
        });
    }
}

// Open CASCADE's own prism and revolution of an elliptic face (faces on the extrusion and the
// surface of revolution of a Geom_Ellipse, whose B-spline forms have other parameters) convert
// onto wrappers over those forms, keep the closed-form volumes, and come back from their shapes
// as the same tables (a full revolution's seams close on the form's period).
TEST(OcctSweeps, EllipsesSweptByOpenCascadeConvertOntoTheBSplineForms) {
    const double a = 0.6, b = 0.4, R = 2.0;
    const gp_Elips ellipse(gp_Ax2(gp_Pnt(R, 0, 0), gp_Dir(0, 1, 0), gp_Dir(1, 0, 0)), a, b);
    const TopoDS_Face section =
        BRepBuilderAPI_MakeFace(BRepBuilderAPI_MakeWire(BRepBuilderAPI_MakeEdge(ellipse).Edge()).Wire()).Face();
    struct Case {
        const char* name;
        TopoDS_Shape shape;
        double volume;
    };
    const std::vector<Case> cases = {
        {"prism", BRepPrimAPI_MakePrism(section, gp_Vec(0, 1.5, 0)).Shape(), 1.5 * pi * a * b},
        {"quarter revolution", BRepPrimAPI_MakeRevol(section, gp_Ax1(gp_Pnt(0, 0, 0), gp_Dir(0, 0, 1)), pi / 2).Shape(),
         pi / 2 * R * pi * a * b},
        {"full revolution", BRepPrimAPI_MakeRevol(section, gp_Ax1(gp_Pnt(0, 0, 0), gp_Dir(0, 0, 1))).Shape(),
         2 * pi * R * pi * a * b},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reported([&] {
            const Part3Table t = qntavrel::occt::shapeToTable(c.shape, {}, 3, 1e-10, R + a);
            EXPECT_EQ(t.numDomains, 1);
            EXPECT_GT(wrappedFaces(t, true), 0);
            EXPECT_NEAR(volume(t), c.volume, 1e-8 * c.volume);
            // The boxes of the planar faces come from the exact ellipse at first, from its
            // B-spline form on the way back, their extremes refined between the samples: the
            // tables stay equal.
            const auto roundTrip = [&](const Part3Table& in) {
                const qntavrel::occt::TableShape s = qntavrel::occt::tableToShape(in, R + a);
                return qntavrel::occt::shapeToTable(s.shape, {{&in, &s}}, in.type, in.gtol, R + a);
            };
            const Part3Table once = roundTrip(t);
            EXPECT_EQ(wrappedFaces(once, true), wrappedFaces(t, true));
            expectSameTable(t, once, t.gtol * (R + a));
            expectSameTable(once, roundTrip(once), t.gtol * (R + a));
        });
    }
}

// Prisms along a work plane's normal that is not the section's: the side faces of a disc lie on
// extrusions of circles, whose B-spline forms have other parameters (these were refused as faces
// of no input); a layer h A cos(theta), the ruled layer after them valid and its history to the
// turned copies.
TEST(OcctSweeps, ObliquePrismsOfCurvedSectionsLieOnTheBSplineForms) {
    // The work plane through the origin spanned by (1, 0, 0) and (0, 1, 1): normal (0, -1, 1) / sqrt 2.
    const DVec3 n = DVec3(0, -1, 1) * (1 / std::sqrt(2.0));
    const double cosine = 1 / std::sqrt(2.0);
    // p turned by phi about the normal through the origin, then moved by d along it.
    const auto motion = [n](double d, double phi) {
        return [n, d, phi](DVec3 p) {
            const DVec3 along = n * qnvec::dot(p, n), across = p - along;
            return along + across * std::cos(phi) + qnvec::cross(n, across) * std::sin(phi) + n * d;
        };
    };
    const auto same = [](DVec3 p) { return p; };
    const auto turn = [n](double phi) {
        return [n, phi](DVec3 v) {
            const DVec3 along = n * qnvec::dot(v, n), across = v - along;
            return along + across * std::cos(phi) + qnvec::cross(n, across) * std::sin(phi);
        };
    };
    struct Case {
        const char* name;
        Part3Table in;
        double area;
        std::vector<double> distances;
        qnbase::VecDouble twists;
        bool onForms;  // the ellipse's edge is its B-spline form already: extrusions of that
    };
    const std::vector<Case> cases = {
        {"disc, one prism", modelling::planarDisc(DVec3(1, 1, 0), DVec3(1, 0, 0), DVec3(0, 1, 0), 0.5), pi / 4, {1}, {},
         true},
        {"disc, two prisms", modelling::planarDisc(DVec3(1, 1, 0), DVec3(1, 0, 0), DVec3(0, 1, 0), 0.5), pi / 4, {1, 2},
         {}, true},
        {"ellipse, two prisms", ellipticDisc(DVec3(1, 1, 0), DVec3(1, 0, 0), DVec3(0, 1, 0), 0.6, 0.4), pi * 0.24, {1, 2},
         {}, false},
        {"disc, a prism, then twisted", modelling::planarDisc(DVec3(1, 1, 0), DVec3(1, 0, 0), DVec3(0, 1, 0), 0.5), pi / 4,
         {1, 2}, {0, 0.5}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reported([&] {
            SweepOptions o;
            layered(o, c.distances, {}, c.twists).array("wrkpln", 3, 3, {0, 1, 0, 0, 0, 1, 0, 0, 1});
            const std::shared_ptr<Geom3> g = swept(c.in, o, false);
            const Part3Table t = tableOf(g);
            const std::size_t layers = c.distances.size();
            EXPECT_EQ(t.numDomains, static_cast<int>(layers));
            EXPECT_EQ(wrappedFaces(t, true) > 0, c.onForms);
            const double v = volume(t);
            if (c.twists.empty()) {
                EXPECT_NEAR(v, c.area * c.distances.back() * cosine, 1e-8 * v);
            }
            std::vector<std::pair<std::function<DVec3(DVec3)>, std::function<DVec3(DVec3)>>> motions{{same, same}};
            for (std::size_t k = 0; k < layers; ++k) {
                const double phi = c.twists.empty() ? 0.0 : c.twists[k];
                motions.emplace_back(motion(c.distances[k], phi), turn(phi));
            }
            expectBruteForceHistory(c.in, t, *g->getAssocHistory()->getParentMap(0), motions, true);
        });
    }
}

} // namespace
