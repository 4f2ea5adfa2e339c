// Table parts with domains for the 3-D copy-mapping tests: a box whose top is split in two, two
// boxes sharing a face, a cube with a face inside it, a ball of two half spheres and a shell
// between two tori whose faces have no vertices; the option list of a domain copy and a face
// map worked out from the tables alone.
#pragma once

#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "copymap/copyrequest.h"
#include "copymap/prismtable.h"
#include "prop.h"
#include "real/parttables.h"
#include "tavrel3part.h"
#include "tavrelmanifolds.h"

namespace domaintables {

using prismtable::DVec3;
using qntavrel::Part3Table;

inline Part3Table::Edge lineEdge(const Part3Table& t, int a, int b) {
    Part3Table::Edge e;
    e.start = a, e.end = b;
    const DVec3 p = t.vertices[static_cast<std::size_t>(a)].point, d = t.vertices[static_cast<std::size_t>(b)].point - p;
    e.curve = std::make_shared<qntavrel::TavrelLine3>(p, d * (1.0 / d.norm()), 0.0, d.norm());
    e.t1 = d.norm();
    return e;
}

// The unit cube with its top face (z = 1, face 5) cut along the diagonal from vertex 4 (0, 0, 1)
// to vertex 7 (1, 1, 1) into face 5 (below the diagonal, x > y) and face 6 (above it); edge 12
// is the diagonal.
inline Part3Table splitTopBox() {
    Part3Table t = parttest::cube();
    t.edges.push_back(lineEdge(t, 4, 7));
    Part3Table::Face top = t.faces[5];
    // The top's ring 4 -> 5 -> 7 -> 6 in the block's edge numbering.
    int e45 = -1, e57 = -1, e67 = -1, e46 = -1;
    for (std::size_t e = 0; e < 12; ++e) {
        const int s = t.edges[e].start, f = t.edges[e].end;
        if (s == 4 && f == 5) e45 = static_cast<int>(e);
        if (s == 5 && f == 7) e57 = static_cast<int>(e);
        if (s == 6 && f == 7) e67 = static_cast<int>(e);
        if (s == 4 && f == 6) e46 = static_cast<int>(e);
    }
    Part3Table::Face lower = top, upper = top;
    lower.edges = {{e45, 1}, {e57, 1}, {12, -1}};
    lower.vertexParams = {{4, 0, 0}, {5, 1, 0}, {7, 1, 1}};
    upper.edges = {{12, 1}, {e67, -1}, {e46, -1}};
    upper.vertexParams = {{4, 0, 0}, {7, 1, 1}, {6, 0, 1}};
    t.faces[5] = lower;
    t.faces.push_back(upper);
    return t;
}

// The boxes [0, 1]^3 (domain 1) and [1, 2] x [0, 1]^2 (domain 2) sharing the face x = 1 (face 1,
// below it domain 1, above it domain 2); faces 6 to 10 are the second box's other faces.
inline Part3Table twoBoxesSharingFace() {
    Part3Table t = parttest::merge(parttest::cube(), qntavrel::makeBlock(DVec3(1, 0, 0), DVec3(2, 1, 1)));
    t.faces.erase(t.faces.begin() + 6);
    t.faces[1].up = 2;
    return t;
}

// The unit cube with the square [0.25, 0.75]^2 at z = 0.5 inside it (face 6, domain 1 on both
// sides; vertices 8 to 11, edges 12 to 15).
inline Part3Table cubeWithInnerFace() {
    Part3Table t = parttest::cube();
    const double lo = 0.25, hi = 0.75, z = 0.5;
    for (const DVec3& p : {DVec3(lo, lo, z), DVec3(hi, lo, z), DVec3(hi, hi, z), DVec3(lo, hi, z)}) {
        Part3Table::Vertex v;
        v.point = p;
        t.vertices.push_back(v);
    }
    for (int k = 0; k < 4; ++k) t.edges.push_back(lineEdge(t, 8 + k, 8 + (k + 1) % 4));
    Part3Table::Face f;
    f.surface = std::make_shared<qntavrel::TavrelPlane>(DVec3(0, 0, z), DVec3(1, 0, 0), DVec3(0, 1, 0), lo, hi, lo, hi);
    f.parBox = {lo, hi, lo, hi};
    f.edges = {{12, 1}, {13, 1}, {14, 1}, {15, 1}};
    f.vertexParams = {{8, lo, lo}, {9, hi, lo}, {10, hi, hi}, {11, lo, hi}};
    f.up = f.down = 1;
    t.faces.push_back(f);
    return t;
}

// The unit ball about centre as two half spheres: face 0 (y >= 0, longitudes [0, pi]) and face 1
// (longitudes [pi, 2 pi]) share both their edges, the meridians from the south pole (vertex 1)
// to the north pole (vertex 0) at longitude 0 (edge 0) and pi (edge 1). With innerVertices,
// vertex 2 at (0.6, 0.8, 0) lies inside face 0 and vertex 3 at (-0.28, -0.96, 0) inside face 1
// (from the centre).
inline Part3Table twoHalfSpheres(bool innerVertices = false, const DVec3& o = DVec3(0, 0, 0)) {
    const double pi = std::numbers::pi, h = pi / 2;
    const DVec3 e1(1, 0, 0), e2(0, 1, 0), e3(0, 0, 1);
    Part3Table t;
    t.type = 3;
    t.numDomains = 1;
    for (const DVec3& p : {e3, e3 * -1.0}) {
        Part3Table::Vertex v;
        v.point = o + p;
        t.vertices.push_back(v);
    }
    for (const DVec3& dir : {e1, e1 * -1.0}) {
        Part3Table::Edge e;
        e.start = 1, e.end = 0;
        e.curve = std::make_shared<qntavrel::TavrelCircle3>(o, e3 * -1.0, dir, 1.0, 0.0, pi);
        e.t0 = 0.0, e.t1 = pi;
        t.edges.push_back(e);
    }
    for (int k = 0; k < 2; ++k) {
        Part3Table::Face f;
        const double u0 = k * pi, u1 = (k + 1) * pi;
        // A surface of its own per half, so that a projection onto one stays on it.
        f.surface = std::make_shared<qntavrel::TavrelSphere>(o, e1, e2, e3, 1.0, u0, u1, -h, h);
        f.parBox = {u0, u1, -h, h};
        // Counter-clockwise in (u, v): up the meridian at u1, down the one at u0.
        f.edges = {{k == 0 ? 1 : 0, 1}, {k == 0 ? 0 : 1, -1}};
        f.vertexParams = {{0, (u0 + u1) / 2, h}, {1, (u0 + u1) / 2, -h}};
        f.up = 0, f.down = 1;
        t.faces.push_back(f);
    }
    if (innerVertices)
        for (int k = 0; k < 2; ++k) {
            Part3Table::Vertex v;
            const DVec3 p = k == 0 ? DVec3(0.6, 0.8, 0) : DVec3(-0.28, -0.96, 0);
            v.point = o + p;
            v.faces = {k};
            t.vertices.push_back(v);
            const double u = std::atan2(p.y, p.x);
            t.faces[static_cast<std::size_t>(k)].vertexParams.push_back({2 + k, u < 0 ? u + 2 * pi : u, 0.0});
        }
    return t;
}

// The shell between two tori about the z axis, major radius 3, minor radii 1 (face 0) and 0.5
// (face 1): domain 1 between them, domain 2 inside the inner one. No edges, no vertices.
inline Part3Table torusShell() {
    const double pi = std::numbers::pi;
    Part3Table t;
    t.type = 3;
    t.numDomains = 2;
    for (double r : {1.0, 0.5}) {
        Part3Table::Face f;
        f.surface = std::make_shared<qntavrel::TavrelTorus>(DVec3(0, 0, 0), DVec3(1, 0, 0), DVec3(0, 1, 0),
                                                            DVec3(0, 0, 1), 3.0, r, 0.0, 2 * pi, 0.0, 2 * pi);
        f.parBox = {0.0, 2 * pi, 0.0, 2 * pi};
        // The normal points out of the tube.
        DVec3 p, su, sv;
        f.surface->evaluate(0.3, 0.7, 1, &p, &su, &sv, nullptr, nullptr, nullptr);
        const DVec3 n = cross(su, sv), c = DVec3(3 * std::cos(0.3), 3 * std::sin(0.3), 0);
        f.sense = dot(n, p - c) > 0 ? 1 : -1;
        f.up = r == 1.0 ? 0 : 1;
        f.down = r == 1.0 ? 1 : 2;
        t.faces.push_back(f);
    }
    return t;
}

// The torus shell with its outer face cut along the meridian circles u = 0 and u = pi (edges 0
// and 1, closed, without vertices) into face 0 (y >= 0) and face 2 (y <= 0); face 1 the inner
// torus.
inline Part3Table torusShellCutOuter() {
    const double pi = std::numbers::pi;
    Part3Table t = torusShell();
    for (double u : {0.0, pi}) {
        Part3Table::Edge e;
        const DVec3 radial(std::cos(u), std::sin(u), 0);
        e.curve = std::make_shared<qntavrel::TavrelCircle3>(radial * 3.0, radial, DVec3(0, 0, 1), 1.0);
        e.t0 = 0.0, e.t1 = 2 * pi;
        t.edges.push_back(e);
    }
    Part3Table::Face half = t.faces[0];
    half.surface = std::make_shared<qntavrel::TavrelTorus>(DVec3(0, 0, 0), DVec3(1, 0, 0), DVec3(0, 1, 0),
                                                           DVec3(0, 0, 1), 3.0, 1.0, pi, 2 * pi, 0.0, 2 * pi);
    half.parBox = {pi, 2 * pi, 0.0, 2 * pi};
    half.edges = {{1, 1}, {0, -1}};
    t.faces[0].surface = std::make_shared<qntavrel::TavrelTorus>(DVec3(0, 0, 0), DVec3(1, 0, 0), DVec3(0, 1, 0),
                                                                 DVec3(0, 0, 1), 3.0, 1.0, 0.0, pi, 0.0, 2 * pi);
    t.faces[0].parBox = {0.0, pi, 0.0, 2 * pi};
    t.faces[0].edges = {{0, 1}, {1, -1}};
    t.faces.push_back(half);
    return t;
}

// The option list of a domain copy (dimension 3) under the user's matrix h.
inline qnbase::Prop domainCopyOptions(const std::vector<int>& source, const std::vector<int>& target,
                                      const Array<double, 2>& h) {
    qnbase::Prop in = copyRequest(3, source, target, 3, std::nullopt);
    in.set("matrixhom", std::make_shared<Array<double, 2>>(h));
    return in;
}

// Inner points as the Java layer passes them: per face of t a point and a flag, the flag 1 for
// the listed faces.
inline void setInnerPoints(qnbase::Prop& in, const std::vector<DVec3>& points, const std::vector<int>& given) {
    qnbase::Vec2Double p;
    qnbase::VecInt flags;
    for (std::size_t i = 0; i < points.size(); ++i) {
        p.push_back({points[i].x, points[i].y, points[i].z});
        flags.push_back(given[i]);
    }
    in.set("faceInnerPoints", p);
    in.set("faceInnerPointsIsSet", flags);
}

// The face map of source faces with planar, axis-parallel pre-images: per face of src listed by
// the source domains (shared faces excepted) the face of dst (untransformed, the image's table)
// whose vertex box holds the middle of the source face's vertices moved by shift; -1 elsewhere.
inline std::vector<int> boxFaceMap(const Part3Table& src, const std::vector<int>& srcDomains, const Part3Table& dst,
                                   int dstDomain, const DVec3& shift = DVec3(0, 0, 0)) {
    auto middle = [](const Part3Table& t, const Part3Table::Face& f) {
        DVec3 m(0, 0, 0);
        for (const auto& p : f.vertexParams) m = m + t.vertices[static_cast<std::size_t>(p.vertex)].point;
        return m * (1.0 / static_cast<double>(f.vertexParams.size()));
    };
    auto onDomain = [](const Part3Table::Face& f, int d) { return f.up == d + 1 || f.down == d + 1; };
    std::vector<int> out(src.faces.size(), -1);
    for (std::size_t s = 0; s < src.faces.size(); ++s) {
        int listed = 0;
        for (int d : srcDomains) listed += onDomain(src.faces[s], d) ? 1 : 0;
        if (listed != 1 || src.faces[s].up == src.faces[s].down) continue;
        const DVec3 m = middle(src, src.faces[s]) + shift;
        for (std::size_t d = 0; d < dst.faces.size(); ++d) {
            if (!onDomain(dst.faces[d], dstDomain)) continue;
            DVec3 lo(1e300, 1e300, 1e300), hi(-1e300, -1e300, -1e300);
            for (const auto& p : dst.faces[d].vertexParams) {
                const DVec3 q = dst.vertices[static_cast<std::size_t>(p.vertex)].point;
                lo = DVec3(std::min(lo.x, q.x), std::min(lo.y, q.y), std::min(lo.z, q.z));
                hi = DVec3(std::max(hi.x, q.x), std::max(hi.y, q.y), std::max(hi.z, q.z));
            }
            const double e = 1e-9;
            if (m.x >= lo.x - e && m.x <= hi.x + e && m.y >= lo.y - e && m.y <= hi.y + e && m.z >= lo.z - e &&
                m.z <= hi.z + e)
                out[s] = static_cast<int>(d);
        }
    }
    return out;
}

}  // namespace domaintables
