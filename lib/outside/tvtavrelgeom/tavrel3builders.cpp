// The table builders of the 3-D part: blocks, cylinders, cones and spheres.
#include <cmath>
#include <map>

#include "exception.h"
#include "tablerows.h"
#include "tavrel3part.h"
#include "tavrelmanifolds.h"

namespace qntavrel {

using qnvec::DVec3;

namespace {

// Labels of a closed body: domain 1 below every face for a solid, none for a surface object.
void setLabels(Part3Table& t, int type) {
    // Checked at the end of each builder, so an unsupported type is reported only after the
    // geometry has been made.
    if (type != 2 && type != 3) QN_THROW("Internal_geometry_error", "Type", type, "Builders make type 2 or 3");
    setBodyLabels(t, type);
}

// Any axis other than 0 and 1 reads z; callers pass 0 to 2.
double component(const DVec3& p, int axis) { return axis == 0 ? p.x : axis == 1 ? p.y : p.z; }

DVec3 unit(int axis) { return DVec3(axis == 0 ? 1 : 0, axis == 1 ? 1 : 0, axis == 2 ? 1 : 0); }

// An orthonormal right-handed frame (e1, e2, axis) about a unit axis.
void frame(const DVec3& axis, DVec3& e1, DVec3& e2) {
    // The helper direction must not be nearly parallel to the axis, or the cross product would
    // vanish. If |axis.x| is at least 0.9, |axis.y| is at most about 0.44, so the y direction is a
    // sound choice. For the axis (0, 0, 1) the result is e1 = (0, 1, 0) and e2 = (-1, 0, 0).
    e1 = std::abs(axis.x) < 0.9 ? cross(axis, DVec3(1, 0, 0)) : cross(axis, DVec3(0, 1, 0));
    e1 *= 1.0 / e1.norm();
    // Needs no scaling, being the product of two perpendicular unit vectors.
    e2 = cross(axis, e1);
}

Part3Table::Edge curveEdge(int start, int end, const std::shared_ptr<GeomCurve3>& curve, double t0, double t1) {
    Part3Table::Edge e;
    e.start = start;
    e.end = end;
    e.curve = curve;
    e.t0 = t0;
    e.t1 = t1;
    return e;
}

}  // namespace

Part3Table makeBlock(const DVec3& lo, const DVec3& hi, int type) {
    // Written as a negated "less than" so that NaN coordinates are refused together with equal or
    // swapped ones.
    if (!(lo.x < hi.x && lo.y < hi.y && lo.z < hi.z)) QN_THROW("Internal_geometry_error", "Block corners not ordered");
    Part3Table t;
    // The vertex number encodes the corner: bit 0 selects the high x, bit 1 the high y and bit 2
    // the high z. Vertex 5 is therefore (hi.x, lo.y, hi.z). The edge and face loops depend on this
    // coding.
    for (int v = 0; v < 8; ++v)
        t.vertices.push_back(vertexAt(DVec3(v & 1 ? hi.x : lo.x, v & 2 ? hi.y : lo.y, v & 4 ? hi.z : lo.z)));
    std::map<std::pair<int, int>, int> edgeOf;
    for (int v = 0; v < 8; ++v)
        for (int axis = 0; axis < 3; ++axis)
            if (!(v >> axis & 1)) {
                // An edge sets one bit that is clear in v, so each of the 12 edges is met once,
                // from its lower-numbered end. It runs in the positive axis direction with its
                // length as parameter, and the map finds it again by (lower, higher) vertex.
                const int w = v | 1 << axis;
                edgeOf[{v, w}] = static_cast<int>(t.edges.size());
                const DVec3 a = t.vertices[static_cast<std::size_t>(v)].point;
                const double len = (t.vertices[static_cast<std::size_t>(w)].point - a).norm();
                t.edges.push_back(curveEdge(v, w, std::make_shared<TavrelLine3>(a, unit(axis), 0.0, len), 0.0, len));
            }
    t.faces.resize(6);
    for (int axis = 0; axis < 3; ++axis)
        for (int side = 0; side < 2; ++side) {
            Part3Table::Face& f = t.faces[static_cast<std::size_t>(2 * axis + side)];
            // The cyclic choice makes b x c point along the positive axis. The high face thus has
            // its surface normal outward, and the low face needs sense -1.
            const int b = (axis + 1) % 3, c = (axis + 2) % 3;
            DVec3 origin;
            (axis == 0 ? origin.x : axis == 1 ? origin.y : origin.z) = component(side ? hi : lo, axis);
            // Only the axis component of the origin is set, so the plane's parameters are the
            // coordinates along b and c themselves. The parameter box and vertexParams can be read
            // straight from the corners.
            f.surface = std::make_shared<TavrelPlane>(origin, unit(b), unit(c), component(lo, b), component(hi, b),
                                                      component(lo, c), component(hi, c));
            f.sense = side ? 1 : -1;
            f.parBox = {component(lo, b), component(hi, b), component(lo, c), component(hi, c)};
            // The boundary counter-clockwise about the outward normal.
            const int corner[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
            int ring[4];
            for (int k = 0; k < 4; ++k) ring[k] = side << axis | corner[k][0] << b | corner[k][1] << c;
            // Exchanging the second and fourth corner reverses the round trip. For axis 0 the high
            // face visits 1, 3, 7, 5 and the low face 0, 4, 6, 2.
            if (side == 0) std::swap(ring[1], ring[3]);
            for (int k = 0; k < 4; ++k) {
                const int u = ring[k], w = ring[(k + 1) % 4];
                // Edges point from the lower to the higher vertex number, so walking from 7 to 5
                // uses the edge (5, 7) with sense -1.
                f.edges.emplace_back(edgeOf.at({std::min(u, w), std::max(u, w)}), u < w ? 1 : -1);
                const DVec3& p = t.vertices[static_cast<std::size_t>(u)].point;
                f.vertexParams.push_back({u, component(p, b), component(p, c)});
            }
        }
    setLabels(t, type);
    return t;
}

Part3Table makeCylinder(const DVec3& centre, const DVec3& axisIn, double radius, double height, int type) {
    if (!(radius > 0) || !(height > 0) || !(axisIn.norm() > 0))
        QN_THROW("Internal_geometry_error", "Cylinder without extent");
    // Only the direction of axisIn counts; the extent along it comes from height.
    const DVec3 axis = axisIn * (1.0 / axisIn.norm());
    DVec3 e1, e2;
    frame(axis, e1, e2);
    const DVec3 top = centre + axis * height;
    const double pi = M_PI;
    Part3Table t;
    // Vertices 0 and 1 lie opposite each other on the bottom circle, 2 and 3 above them. Splitting
    // the circles there gives every edge two distinct ends and the side two faces, joined along
    // the straight edges 4 and 5.
    t.vertices = {vertexAt(centre + e1 * radius), vertexAt(centre - e1 * radius), vertexAt(top + e1 * radius),
                  vertexAt(top - e1 * radius)};
    auto bottom = std::make_shared<TavrelCircle3>(centre, e1, e2, radius);
    auto upper = std::make_shared<TavrelCircle3>(top, e1, e2, radius);
    t.edges.push_back(curveEdge(0, 1, bottom, 0.0, pi));
    t.edges.push_back(curveEdge(1, 0, bottom, pi, 2 * pi));
    t.edges.push_back(curveEdge(2, 3, upper, 0.0, pi));
    t.edges.push_back(curveEdge(3, 2, upper, pi, 2 * pi));
    t.edges.push_back(curveEdge(0, 2, std::make_shared<TavrelLine3>(centre + e1 * radius, axis, 0.0, height), 0.0, height));
    t.edges.push_back(curveEdge(1, 3, std::make_shared<TavrelLine3>(centre - e1 * radius, axis, 0.0, height), 0.0, height));
    auto side = std::make_shared<TavrelCylinder>(centre, e1, e2, axis, radius, 0.0, 2 * pi, 0.0, height, true);
    Part3Table::Face a, b;
    a.surface = b.surface = side;
    a.parBox = {0.0, pi, 0.0, height};
    // A closed walk through the vertices 0, 1, 3, 2 and back to 0; sense -1 means that the edge is
    // run from its end to its start. The face edge lists below follow the same convention.
    a.edges = {{0, 1}, {5, 1}, {2, -1}, {4, -1}};
    a.vertexParams = {{0, 0.0, 0.0}, {1, pi, 0.0}, {3, pi, height}, {2, 0.0, height}};
    b.parBox = {pi, 2 * pi, 0.0, height};
    b.edges = {{1, 1}, {4, 1}, {3, -1}, {5, -1}};
    // Vertex 0 has u = 2 pi here but u = 0 in the other face. Each face needs the value that lies
    // in its own parameter box.
    b.vertexParams = {{1, pi, 0.0}, {0, 2 * pi, 0.0}, {2, 2 * pi, height}, {3, pi, height}};
    t.faces = {a, b};
    if (type == 3) {
        Part3Table::Face lower, cap;
        // The frame is swapped to (e2, e1) so that the normal points down, out of the body. This
        // also swaps the parameters: vertex 0, at centre + e1 * radius, lies at (0, radius). A
        // type 2 cylinder has no caps and stays open.
        lower.surface = std::make_shared<TavrelPlane>(centre, e2, e1, -radius, radius, -radius, radius);
        lower.parBox = {-radius, radius, -radius, radius};
        lower.edges = {{0, -1}, {1, -1}};
        lower.vertexParams = {{0, 0.0, radius}, {1, 0.0, -radius}};
        cap.surface = std::make_shared<TavrelPlane>(top, e1, e2, -radius, radius, -radius, radius);
        cap.parBox = {-radius, radius, -radius, radius};
        cap.edges = {{2, 1}, {3, 1}};
        cap.vertexParams = {{2, radius, 0.0}, {3, -radius, 0.0}};
        t.faces.push_back(lower);
        t.faces.push_back(cap);
    }
    setLabels(t, type);
    return t;
}

Part3Table makeCone(const DVec3& centre, const DVec3& axisIn, double radius, double height, int type) {
    if (!(radius > 0) || !(height > 0) || !(axisIn.norm() > 0) || !std::isfinite(radius) || !std::isfinite(height))
        QN_THROW("Internal_geometry_error", "Cone without extent");
    const DVec3 axis = axisIn * (1.0 / axisIn.norm());
    DVec3 e1, e2;
    frame(axis, e1, e2);
    const DVec3 apex = centre + axis * height;
    // The slant is the distance from the base circle to the apex, so dividing by it gives the edge
    // lines unit directions. Radius 3 and height 4 give a slant of 5.
    const double pi = M_PI, slant = std::hypot(radius, height);
    Part3Table t;
    t.vertices = {vertexAt(centre + e1 * radius), vertexAt(centre - e1 * radius), vertexAt(apex)};
    auto base = std::make_shared<TavrelCircle3>(centre, e1, e2, radius);
    t.edges.push_back(curveEdge(0, 1, base, 0.0, pi));
    t.edges.push_back(curveEdge(1, 0, base, pi, 2 * pi));
    for (int k = 0; k < 2; ++k) {
        const DVec3 from = t.vertices[static_cast<std::size_t>(k)].point;
        t.edges.push_back(curveEdge(k, 2, std::make_shared<TavrelLine3>(from, (apex - from) * (1.0 / slant), 0.0, slant),
                                    0.0, slant));
    }
    // The surface opens from the apex against the axis; the frame (e1, -e2, -axis) is
    // right-handed, so Su x Sv points out of the body, and u runs through -e2 over [0, pi].
    auto side = std::make_shared<TavrelCone>(apex, e1, e2 * -1.0, axis * -1.0, std::atan2(radius, height), 0.0, 2 * pi,
                                             0.0, slant);
    Part3Table::Face a, b;
    a.surface = b.surface = side;
    a.parBox = {0.0, pi, 0.0, slant};
    // The range [0, pi] of the surface lies on the -e2 side, where the second half of the base
    // circle runs. Hence this face takes edge 1 and the other one edge 0.
    a.edges = {{1, 1}, {2, 1}, {3, -1}};
    // The apex is the single point v = 0 for every u, so the middle of the face's u range is used
    // for it.
    a.vertexParams = {{0, 0.0, slant}, {1, pi, slant}, {2, pi / 2, 0.0}};
    b.parBox = {pi, 2 * pi, 0.0, slant};
    b.edges = {{0, 1}, {3, 1}, {2, -1}};
    b.vertexParams = {{1, pi, slant}, {0, 2 * pi, slant}, {2, 3 * pi / 2, 0.0}};
    t.faces = {a, b};
    if (type == 3) {
        Part3Table::Face disc;
        disc.surface = std::make_shared<TavrelPlane>(centre, e2, e1, -radius, radius, -radius, radius);
        disc.parBox = {-radius, radius, -radius, radius};
        disc.edges = {{0, -1}, {1, -1}};
        disc.vertexParams = {{0, 0.0, radius}, {1, 0.0, -radius}};
        t.faces.push_back(disc);
    }
    setLabels(t, type);
    return t;
}

// Makes eight triangular faces, four on each side of the equator, with the frame fixed to the
// coordinate axes. The body is closed for both types, so the type affects just the labels.
// Vertices 0 to 3 lie on the equator, 4 is the north pole and 5 the south pole.
Part3Table makeSphere(const DVec3& centre, double radius, int type) {
    if (!(radius > 0)) QN_THROW("Internal_geometry_error", "Sphere without extent");
    const double h = M_PI / 2;
    const DVec3 e1(1, 0, 0), e2(0, 1, 0), e3(0, 0, 1);
    Part3Table t;
    for (int k = 0; k < 4; ++k) {
        const double a = k * h;
        t.vertices.push_back(vertexAt(centre + (e1 * std::cos(a) + e2 * std::sin(a)) * radius));
    }
    t.vertices.push_back(vertexAt(centre + e3 * radius));
    t.vertices.push_back(vertexAt(centre - e3 * radius));
    auto equator = std::make_shared<TavrelCircle3>(centre, e1, e2, radius);
    for (int k = 0; k < 4; ++k) t.edges.push_back(curveEdge(k, (k + 1) % 4, equator, k * h, (k + 1) * h));
    // Quarter circles from the equator to a pole, with angle 0 at the equator vertex. Edges 4 to 7
    // go north and 8 to 11 south, which is what the offsets 4 + k and 8 + k in the face loop count
    // on.
    for (int pole = 0; pole < 2; ++pole)
        for (int k = 0; k < 4; ++k) {
            const DVec3 out = e1 * std::cos(k * h) + e2 * std::sin(k * h);
            auto meridian = std::make_shared<TavrelCircle3>(centre, out, pole == 0 ? e3 : e3 * -1.0, radius, 0.0, h);
            t.edges.push_back(curveEdge(k, 4 + pole, meridian, 0.0, h));
        }
    auto sphere = std::make_shared<TavrelSphere>(centre, e1, e2, e3, radius, 0.0, 4 * h, -h, h);
    for (int south = 0; south < 2; ++south)
        for (int k = 0; k < 4; ++k) {
            const int next = (k + 1) % 4;
            Part3Table::Face f;
            f.surface = sphere;
            // u1 is not wrapped although next is. For k = 3 the face ends at vertex 0 with u = 2
            // pi, inside its box, and its pole gets u = 7 pi / 4.
            const double u0 = k * h, u1 = (k + 1) * h;
            if (!south) {
                f.parBox = {u0, u1, 0.0, h};
                f.edges = {{k, 1}, {4 + next, 1}, {4 + k, -1}};
                f.vertexParams = {{k, u0, 0.0}, {next, u1, 0.0}, {4, (u0 + u1) / 2, h}};
            } else {
                f.parBox = {u0, u1, -h, 0.0};
                // The southern walk goes from the pole up to next, back along the equator to k and
                // down again. It uses the equator edge against the sense of the northern face, as
                // two neighbouring faces must.
                f.edges = {{8 + next, -1}, {k, -1}, {8 + k, 1}};
                f.vertexParams = {{k, u0, 0.0}, {next, u1, 0.0}, {5, (u0 + u1) / 2, -h}};
            }
            t.faces.push_back(f);
        }
    setLabels(t, type);
    return t;
}

}  // namespace qntavrel
