// Table parts on curved and collapsing surfaces for the tests of the 3-D algorithms: a cone, a
// quarter disc in polar parameters, a torus patch, a helix edge on a cylinder and a sphere whose
// edges run between its poles. Every table passes checkTable and checkValidity, with normals and
// edge values by the table format's conventions.
#pragma once

#include <cmath>
#include <memory>

#include "real/parttables.h"
#include "tavrel3part.h"
#include "tavrelmanifolds.h"

namespace parttest {

namespace curved {

inline Part3Table::Vertex vertex(const DVec3& p) {
    Part3Table::Vertex v;
    v.point = p;
    return v;
}

inline Part3Table::Edge edge(int start, int end, std::shared_ptr<GeomCurve3> curve, double t0, double t1) {
    Part3Table::Edge e;
    e.start = start;
    e.end = end;
    e.curve = std::move(curve);
    e.t0 = t0;
    e.t1 = t1;
    return e;
}

// The segment from a to b, parametrized by length.
inline Part3Table::Edge segment(const Part3Table& t, int a, int b) {
    const DVec3 p = t.vertices[static_cast<std::size_t>(a)].point, q = t.vertices[static_cast<std::size_t>(b)].point;
    const double len = (q - p).norm();
    return edge(a, b, std::make_shared<qntavrel::TavrelLine3>(p, (q - p) * (1.0 / len), 0.0, len), 0.0, len);
}

}  // namespace curved

// makeCone of radius 1 and height 1 about the z axis from the origin: apex 2 at (0, 0, 1).
inline Part3Table unitCone(int type = 3) { return qntavrel::makeCone(DVec3(0, 0, 0), DVec3(0, 0, 1), 1.0, 1.0, type); }

// The quarter of the unit disc in z = 0 with x, y >= 0 on a TavrelPolarPlane (u the angle, v the
// radius over [0, pi/2] x [0, 1]), its corner v = 0 collapsed to the centre, vertex 0; vertices
// 1 (1, 0, 0) and 2 (0, 1, 0); edges 0 from 0 to 1, 1 the arc from 1 to 2, 2 from 0 to 2. Sense
// -1, so the normal is +z; a surface object.
inline Part3Table quarterPolarDisc() {
    using namespace curved;
    const double h = M_PI / 2;
    Part3Table t;
    t.type = 2;
    t.vertices = {vertex(DVec3(0, 0, 0)), vertex(DVec3(1, 0, 0)), vertex(DVec3(0, 1, 0))};
    t.edges.push_back(segment(t, 0, 1));
    t.edges.push_back(edge(1, 2, std::make_shared<qntavrel::TavrelCircle3>(DVec3(0, 0, 0), DVec3(1, 0, 0), DVec3(0, 1, 0), 1.0),
                           0.0, h));
    t.edges.push_back(segment(t, 0, 2));
    Part3Table::Face f;
    f.surface = std::make_shared<qntavrel::TavrelPolarPlane>(DVec3(0, 0, 0), DVec3(1, 0, 0), DVec3(0, 1, 0), 0.0,
                                                             2 * M_PI, 0.0, 1.0);
    f.sense = -1;
    f.parBox = {0.0, h, 0.0, 1.0};
    f.edges = {{0, 1}, {1, 1}, {2, -1}};
    f.vertexParams = {{0, h / 2, 0.0}, {1, 0.0, 1.0}, {2, h, 1.0}};
    t.faces.push_back(f);
    return t;
}

// The major and minor radii of torusPatch.
inline constexpr double c_torusMajor = 2.0;
inline constexpr double c_torusMinor = 0.5;

// The patch [0, pi/2] x [0, pi/2] of the whole torus about the z axis (R = 2, r = 0.5): vertices
// 0 (R + r, 0, 0), 1 (0, R + r, 0), 2 (0, R, r), 3 (R, 0, r) at the patch corners (0, 0),
// (pi/2, 0), (pi/2, pi/2), (0, pi/2); edges 0 from 0 to 1 (v = 0), 1 from 1 to 2 (u = pi/2), 2
// from 3 to 2 (v = pi/2), 3 from 0 to 3 (u = 0), all quarter circles. Sense +1, the normal
// pointing out of the tube; a surface object.
inline Part3Table torusPatch() {
    using namespace curved;
    using qntavrel::TavrelCircle3;
    const double R = c_torusMajor, r = c_torusMinor, h = M_PI / 2;
    const DVec3 x(1, 0, 0), y(0, 1, 0), z(0, 0, 1);
    Part3Table t;
    t.type = 2;
    t.vertices = {vertex(x * (R + r)), vertex(y * (R + r)), vertex(y * R + z * r), vertex(x * R + z * r)};
    t.edges.push_back(edge(0, 1, std::make_shared<TavrelCircle3>(DVec3(0, 0, 0), x, y, R + r), 0.0, h));
    t.edges.push_back(edge(1, 2, std::make_shared<TavrelCircle3>(y * R, y, z, r), 0.0, h));
    t.edges.push_back(edge(3, 2, std::make_shared<TavrelCircle3>(z * r, x, y, R), 0.0, h));
    t.edges.push_back(edge(0, 3, std::make_shared<TavrelCircle3>(x * R, x, z, r), 0.0, h));
    Part3Table::Face f;
    f.surface = std::make_shared<qntavrel::TavrelTorus>(DVec3(0, 0, 0), x, y, z, R, r, 0.0, 2 * M_PI, 0.0, 2 * M_PI);
    f.parBox = {0.0, h, 0.0, h};
    f.edges = {{0, 1}, {1, 1}, {2, -1}, {3, -1}};
    f.vertexParams = {{0, 0.0, 0.0}, {1, h, 0.0}, {2, h, h}, {3, 0.0, h}};
    t.faces.push_back(f);
    return t;
}

// The pitch of the helix of helixOnCylinder: it rises by 0.5 over its quarter turn.
inline constexpr double c_helixPitch = 2.0;

// The quarter [0, pi/2] x [0, 0.5] of the unit cylinder about the z axis (angle along u), cut
// along its diagonal by the helix from (1, 0, 0) to (0, 1, 0.5): vertices 0 (1, 0, 0), 1
// (0, 1, 0), 2 (0, 1, 0.5), 3 (1, 0, 0.5); edges 0 the bottom arc from 0 to 1, 1 the line from 1
// to 2, 2 the helix (TavrelHelix, t over [0, pi/2]) from 0 to 2, 3 the line from 0 to 3, 4 the top
// arc from 3 to 2. Face 0 below the helix (edges 0, 1, 2), face 1 above it (2, 4, 3); sense +1,
// normals pointing away from the axis; a surface object.
inline Part3Table helixOnCylinder() {
    using namespace curved;
    using qntavrel::TavrelCircle3;
    const double h = M_PI / 2, rise = c_helixPitch / 4;
    const DVec3 x(1, 0, 0), y(0, 1, 0), z(0, 0, 1);
    Part3Table t;
    t.type = 2;
    t.vertices = {vertex(x), vertex(y), vertex(y + z * rise), vertex(x + z * rise)};
    t.edges.push_back(edge(0, 1, std::make_shared<TavrelCircle3>(DVec3(0, 0, 0), x, y, 1.0), 0.0, h));
    t.edges.push_back(segment(t, 1, 2));
    t.edges.push_back(edge(0, 2, std::make_shared<qntavrel::TavrelHelix>(DVec3(0, 0, 0), x, y, z, 1.0, c_helixPitch, 0.0, h),
                           0.0, h));
    t.edges.push_back(segment(t, 0, 3));
    t.edges.push_back(edge(3, 2, std::make_shared<TavrelCircle3>(z * rise, x, y, 1.0), 0.0, h));
    auto cylinder = std::make_shared<qntavrel::TavrelCylinder>(DVec3(0, 0, 0), x, y, z, 1.0, 0.0, 2 * M_PI, 0.0, 1.0, true);
    Part3Table::Face below, above;
    below.surface = above.surface = cylinder;
    below.parBox = above.parBox = {0.0, h, 0.0, rise};
    below.edges = {{0, 1}, {1, 1}, {2, -1}};
    below.vertexParams = {{0, 0.0, 0.0}, {1, h, 0.0}, {2, h, rise}};
    above.edges = {{2, 1}, {4, -1}, {3, -1}};
    above.vertexParams = {{0, 0.0, 0.0}, {2, h, rise}, {3, 0.0, rise}};
    t.faces = {below, above};
    return t;
}

// The unit sphere about the origin in two halves, longitudes [0, pi] (face 0) and [pi, 2 pi]
// (face 1), on one full TavrelSphere: vertices 0 the north pole (0, 0, 1) and 1 the south pole;
// edges 0 the meridian at longitude 0 (the seam side of face 1) and 1 the one at longitude pi,
// both from the south to the north pole. The poles are vertices of both faces at the middle of
// their collapsed sides. Normals outward; type 3 the ball (domain 1 below), type 2 the surface.
inline Part3Table sphereWithPoles(int type = 3) {
    using namespace curved;
    using qntavrel::TavrelCircle3;
    const double h = M_PI / 2, pi = M_PI;
    const DVec3 x(1, 0, 0), y(0, 1, 0), z(0, 0, 1);
    Part3Table t;
    t.type = type;
    t.numDomains = type == 3 ? 1 : 0;
    t.vertices = {vertex(z), vertex(z * -1.0)};
    t.edges.push_back(edge(1, 0, std::make_shared<TavrelCircle3>(DVec3(0, 0, 0), x, z, 1.0, -h, h), -h, h));
    t.edges.push_back(edge(1, 0, std::make_shared<TavrelCircle3>(DVec3(0, 0, 0), x * -1.0, z, 1.0, -h, h), -h, h));
    auto sphere = std::make_shared<qntavrel::TavrelSphere>(DVec3(0, 0, 0), x, y, z, 1.0, 0.0, 2 * pi, -h, h);
    Part3Table::Face first, second;
    first.surface = second.surface = sphere;
    first.parBox = {0.0, pi, -h, h};
    first.edges = {{1, 1}, {0, -1}};
    first.vertexParams = {{0, h, h}, {1, h, -h}};
    second.parBox = {pi, 2 * pi, -h, h};
    second.edges = {{0, 1}, {1, -1}};
    second.vertexParams = {{0, 3 * h, h}, {1, 3 * h, -h}};
    t.faces = {first, second};
    for (Part3Table::Face& f : t.faces) f.down = type == 3 ? 1 : 0;
    return t;
}

}  // namespace parttest
