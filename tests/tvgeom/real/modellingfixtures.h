// Input tables of the modelling tests (extrusion, revolution, cross sections, deletion), each
// fixture a function of its own returning a checked-format Part3Table, and the work planes and
// objects cut by them of the cross sections.
#pragma once

#include <array>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include "array.h"
#include "geom.h"
#include "prop.h"
#include "real/parttables.h"
#include "runinfo.h"
#include "sparse.h"
#include "tavrel3part.h"
#include "tavrelmanifolds.h"

namespace modelling {

using qntavrel::Part3Table;
using qnvec::DVec3;

namespace detail {

inline Part3Table::Vertex vertexAt(const DVec3& p) {
    Part3Table::Vertex v;
    v.point = p;
    return v;
}

// The straight edge from vertex a to vertex b, parametrized by length.
inline Part3Table::Edge segment(const Part3Table& t, int a, int b) {
    const DVec3 p = t.vertices[static_cast<std::size_t>(a)].point, q = t.vertices[static_cast<std::size_t>(b)].point;
    const double len = (q - p).norm();
    Part3Table::Edge e;
    e.start = a;
    e.end = b;
    e.curve = std::make_shared<qntavrel::TavrelLine3>(p, (q - p) * (1.0 / len), 0.0, len);
    e.t0 = 0.0;
    e.t1 = len;
    return e;
}

// A planar surface object (type 2, labels 0) of one face on the plane through origin with
// directions du and dv (sense +1, normal du x dv) over box, whose boundary is given as
// (edge, value) pairs; the vertex parameters are the vertices' coordinates in (du, dv).
inline void planarFace(Part3Table& t, const DVec3& origin, const DVec3& du, const DVec3& dv,
                       const std::array<double, 4>& box, std::vector<std::pair<int, int>> edges) {
    Part3Table::Face f;
    f.surface = std::make_shared<qntavrel::TavrelPlane>(origin, du, dv, box[0], box[1], box[2], box[3]);
    f.parBox = box;
    f.edges = std::move(edges);
    for (std::size_t v = 0; v < t.vertices.size(); ++v) {
        const DVec3 d = t.vertices[v].point - origin;
        f.vertexParams.push_back({static_cast<int>(v), qnvec::dot(d, du), qnvec::dot(d, dv)});
    }
    t.type = 2;
    t.faces.push_back(std::move(f));
}

}  // namespace detail

// The square [0, 3] x [0, 3] in z = 0 with the square hole [1, 2] x [1, 2] (area 8): vertices
// 0..3 the outer corners and 4..7 the inner ones counter-clockwise from the lowest, edges 0..3
// and 4..7 from corner k to k + 1; normal +z.
inline Part3Table planarFaceWithHole() {
    Part3Table t;
    const double outer[4][2] = {{0, 0}, {3, 0}, {3, 3}, {0, 3}}, inner[4][2] = {{1, 1}, {2, 1}, {2, 2}, {1, 2}};
    for (const auto& c : outer) t.vertices.push_back(detail::vertexAt(DVec3(c[0], c[1], 0)));
    for (const auto& c : inner) t.vertices.push_back(detail::vertexAt(DVec3(c[0], c[1], 0)));
    std::vector<std::pair<int, int>> boundary;
    for (int ring = 0; ring < 2; ++ring)
        for (int k = 0; k < 4; ++k) {
            t.edges.push_back(detail::segment(t, 4 * ring + k, 4 * ring + (k + 1) % 4));
            // Counter-clockwise around the outside, the hole's edges run against its boundary.
            boundary.emplace_back(4 * ring + k, ring == 0 ? 1 : -1);
        }
    detail::planarFace(t, DVec3(0, 0, 0), DVec3(1, 0, 0), DVec3(0, 1, 0), {0, 3, 0, 3}, boundary);
    return t;
}

// The rectangle [1, 2] x [0, 1] of the xz-plane (x from 1 to 2, z from 0 to 1, y = 0): vertices
// (1, 0, 0), (2, 0, 0), (2, 0, 1), (1, 0, 1), edge k from vertex k to k + 1; normal -y.
inline Part3Table rectangleInXzPlane() {
    Part3Table t;
    const double corner[4][2] = {{1, 0}, {2, 0}, {2, 1}, {1, 1}};
    for (const auto& c : corner) t.vertices.push_back(detail::vertexAt(DVec3(c[0], 0, c[1])));
    for (int k = 0; k < 4; ++k) t.edges.push_back(detail::segment(t, k, (k + 1) % 4));
    detail::planarFace(t, DVec3(0, 0, 0), DVec3(1, 0, 0), DVec3(0, 0, 1), {1, 2, 0, 1}, {{0, 1}, {1, 1}, {2, 1}, {3, 1}});
    return t;
}

// The half disc x >= 0 of radius r about the origin in the xz-plane: vertex 0 at (0, 0, -r),
// vertex 1 at (0, 0, r), edge 0 the half circle from 0 through (r, 0, 0) to 1, edge 1 the
// diameter on the z axis from 1 back to 0; normal -y.
inline Part3Table halfDiscInXzPlane(double r = 1.0) {
    Part3Table t;
    t.vertices = {detail::vertexAt(DVec3(0, 0, -r)), detail::vertexAt(DVec3(0, 0, r))};
    Part3Table::Edge arc;
    arc.start = 0;
    arc.end = 1;
    arc.curve = std::make_shared<qntavrel::TavrelCircle3>(DVec3(0, 0, 0), DVec3(0, 0, -1), DVec3(1, 0, 0), r, 0.0, M_PI);
    arc.t0 = 0.0;
    arc.t1 = M_PI;
    t.edges.push_back(arc);
    t.edges.push_back(detail::segment(t, 1, 0));
    detail::planarFace(t, DVec3(0, 0, 0), DVec3(1, 0, 0), DVec3(0, 0, 1), {0, r, -r, r}, {{0, 1}, {1, 1}});
    return t;
}

// The disc of radius r about centre in the plane of the orthonormal e1 and e2 (normal e1 x e2):
// vertices at centre + r e1 (0) and centre - r e1 (1), edges 0 and 1 the half circles from 0 to 1
// and back on one circle.
inline Part3Table planarDisc(const DVec3& centre, const DVec3& e1, const DVec3& e2, double r) {
    Part3Table t;
    t.vertices = {detail::vertexAt(centre + e1 * r), detail::vertexAt(centre - e1 * r)};
    auto circle = std::make_shared<qntavrel::TavrelCircle3>(centre, e1, e2, r);
    for (int k = 0; k < 2; ++k) {
        Part3Table::Edge e;
        e.start = k;
        e.end = 1 - k;
        e.curve = circle;
        e.t0 = k * M_PI;
        e.t1 = (k + 1) * M_PI;
        t.edges.push_back(e);
    }
    detail::planarFace(t, centre, e1, e2, {-r, r, -r, r}, {{0, 1}, {1, 1}});
    return t;
}

// The work plane of the three points: columns origin, a point on the first axis, a point fixing
// the plane.
inline Array<double, 2> workPlane(const DVec3& origin, const DVec3& onFirst, const DVec3& third) {
    Array<double, 2> wp(3, 3);
    const DVec3* cols[3] = {&origin, &onFirst, &third};
    for (int j = 0; j < 3; ++j) {
        wp(0, j) = cols[j]->x;
        wp(1, j) = cols[j]->y;
        wp(2, j) = cols[j]->z;
    }
    return wp;
}

// The orthonormal frame of a work plane: origin, first axis u, second axis v (the third point
// made orthogonal to u) and the normal u x v.
struct Frame {
    DVec3 origin, u, v, n;
};

inline Frame frameOf(const Array<double, 2>& wp) {
    const auto col = [&](int j) { return DVec3(wp(0, j), wp(1, j), wp(2, j)); };
    Frame f;
    f.origin = col(0);
    f.u = col(1) - f.origin;
    f.u.normalize();
    f.v = col(2) - f.origin;
    f.v = f.v - f.u * (f.u * f.v);
    f.v.normalize();
    f.n = cross(f.u, f.v);
    return f;
}

// A surface object (type 2) of one planar face: the square [-half, half]^2 of the work plane's
// coordinates about its origin, labels 0 on both sides, its boundary counter-clockwise about the
// work plane's normal.
inline Part3Table workPlaneRectangle(const Array<double, 2>& wp, double half) {
    const Frame f = frameOf(wp);
    const double corner[4][2] = {{-half, -half}, {half, -half}, {half, half}, {-half, half}};
    Part3Table t;
    t.type = 2;
    Part3Table::Face face;
    face.surface = std::make_shared<qntavrel::TavrelPlane>(f.origin, f.u, f.v, -half, half, -half, half);
    face.parBox = {-half, half, -half, half};
    for (int k = 0; k < 4; ++k) {
        Part3Table::Vertex v;
        v.point = f.origin + f.u * corner[k][0] + f.v * corner[k][1];
        t.vertices.push_back(v);
        face.vertexParams.push_back({k, corner[k][0], corner[k][1]});
    }
    for (int k = 0; k < 4; ++k) {
        const DVec3 a = t.vertices[static_cast<std::size_t>(k)].point;
        const DVec3 b = t.vertices[static_cast<std::size_t>((k + 1) % 4)].point;
        DVec3 d = b - a;
        const double len = d.norm();
        d.normalize();
        Part3Table::Edge e;
        e.start = k;
        e.end = (k + 1) % 4;
        e.curve = std::make_shared<qntavrel::TavrelLine3>(a, d, 0.0, len);
        e.t0 = 0.0;
        e.t1 = len;
        t.edges.push_back(e);
        face.edges.emplace_back(k, 1);
    }
    t.faces.push_back(face);
    return t;
}

// An object cut by a work plane: the composition of the work-plane rectangle (parent 0) with the
// object (parent 1), and the work plane.
struct Cut {
    std::shared_ptr<Geom> part;
    std::shared_ptr<Geom> object;
    Array<double, 2> wrkpln;
    // A property list holding the work plane under "wrkpln".
    qnbase::Prop prop() const {
        qnbase::Prop p;
        p.setArray2DDouble("wrkpln", std::make_shared<Array<double, 2>>(wrkpln));
        return p;
    }
};

inline std::shared_ptr<Geom> compose(std::vector<std::shared_ptr<Geom>> inputs) {
    parttest::init();
    qnbase::Prop in, out;
    qnutil::RunInfo info;
    return Geom::comp(inputs, 3, in, out, info);
}

inline Cut cutByWorkPlane(const std::shared_ptr<Geom>& object, const Array<double, 2>& wp, double half) {
    parttest::init();
    Cut c;
    c.wrkpln = wp;
    c.object = object;
    c.part = compose({std::make_shared<qntavrel::Tavrel3Part>(workPlaneRectangle(wp, half)), object});
    return c;
}

inline std::shared_ptr<Geom> unitCube() {
    parttest::init();
    return std::make_shared<qntavrel::Tavrel3Part>(qntavrel::makeBlock(DVec3(0, 0, 0), DVec3(1, 1, 1)));
}

// The unit cube cut by the plane z = 0.5, whose rectangle ([-2, 2]^2 about (0.5, 0.5, 0.5))
// reaches beyond the cube on every side.
inline Cut cubeCutAtHalf() {
    return cutByWorkPlane(unitCube(), workPlane(DVec3(0.5, 0.5, 0.5), DVec3(1.5, 0.5, 0.5), DVec3(0.5, 1.5, 0.5)), 2.0);
}

// The unit cube with its top face z = 1 in the work plane, whose rectangle reaches beyond it.
inline Cut cubeWithFaceInPlane() {
    return cutByWorkPlane(unitCube(), workPlane(DVec3(0.5, 0.5, 1), DVec3(1.5, 0.5, 1), DVec3(0.5, 1.5, 1)), 2.0);
}

// The block [0, 3]^3 with the void [1, 2]^3 (the inner block composed with it, its domain then
// deleted), cut through the void by the plane z = 1.5.
inline Cut hollowBlockCutThroughVoid() {
    parttest::init();
    const std::shared_ptr<Geom> blocks =
        compose({std::make_shared<qntavrel::Tavrel3Part>(qntavrel::makeBlock(DVec3(0, 0, 0), DVec3(3, 3, 3))),
                 std::make_shared<qntavrel::Tavrel3Part>(qntavrel::makeBlock(DVec3(1, 1, 1), DVec3(2, 2, 2)))});
    // The domain that comes from the inner block.
    const Sparse& fromInner = blocks->getAssocHistory()->getParentMap(1)->getAssocMapRef(3);
    int inner = -1;
    for (std::uint64_t k = fromInner.getColPtr()[1]; k < fromInner.getColPtr()[2]; ++k) inner = fromInner.getRow()[k];
    qnbase::Prop in, out;
    in.setVectorInt("subdomain", {inner});
    blocks->del(in, out);
    return cutByWorkPlane(blocks, workPlane(DVec3(1.5, 1.5, 1.5), DVec3(2.5, 1.5, 1.5), DVec3(1.5, 2.5, 1.5)), 4.0);
}

// The blocks [0, 1]^3 and [1, 2] x [0, 1]^2 composed into one object of two domains sharing the
// face x = 1, cut across both by the plane z = 0.5.
inline Cut twoBlocksCutAcross() {
    parttest::init();
    const std::shared_ptr<Geom> blocks = compose(
        {unitCube(),
         std::make_shared<qntavrel::Tavrel3Part>(qntavrel::makeBlock(DVec3(1, 0, 0), DVec3(2, 1, 1)))});
    return cutByWorkPlane(blocks, workPlane(DVec3(1, 0.5, 0.5), DVec3(2, 0.5, 0.5), DVec3(1, 1.5, 0.5)), 3.0);
}


// Two unit blocks sharing the face x = 1: [0, 1]^3 is domain 1, [1, 2] x [0, 1]^2 domain 2
// (12 vertices, 20 edges, 11 faces); face 1, the shared one, has normal +x, up 2 and down 1.
// The second block's vertices, edges and face at x = 1 become the first block's.
inline Part3Table twoBlocksSharingFace() {
    Part3Table t = qntavrel::makeBlock(DVec3(0, 0, 0), DVec3(1, 1, 1));
    const Part3Table b = qntavrel::makeBlock(DVec3(1, 0, 0), DVec3(2, 1, 1));
    std::vector<int> vertexOf, edgeOf;
    for (const auto& v : b.vertices) {
        int found = -1;
        for (std::size_t i = 0; i < t.vertices.size(); ++i)
            if ((t.vertices[i].point - v.point).norm() == 0.0) found = static_cast<int>(i);
        if (found < 0) {
            found = static_cast<int>(t.vertices.size());
            t.vertices.push_back(v);
        }
        vertexOf.push_back(found);
    }
    for (auto e : b.edges) {
        e.start = vertexOf[static_cast<std::size_t>(e.start)];
        e.end = vertexOf[static_cast<std::size_t>(e.end)];
        int found = -1;
        for (std::size_t i = 0; i < t.edges.size(); ++i)
            if (t.edges[i].start == e.start && t.edges[i].end == e.end) found = static_cast<int>(i);
        if (found < 0) {
            found = static_cast<int>(t.edges.size());
            t.edges.push_back(e);
        }
        edgeOf.push_back(found);
    }
    // Face 0 of the second block is its face at x = 1.
    for (std::size_t k = 1; k < b.faces.size(); ++k) {
        Part3Table::Face f = b.faces[k];
        for (auto& [e, value] : f.edges) e = edgeOf[static_cast<std::size_t>(e)];
        for (auto& p : f.vertexParams) p.vertex = vertexOf[static_cast<std::size_t>(p.vertex)];
        f.down = 2;
        t.faces.push_back(std::move(f));
    }
    t.faces[1].up = 2;
    t.numDomains = 2;
    return t;
}

// The unit disc in z = 0 (normal +z) bounded by one closed circular edge that starts and ends
// at its only vertex (1, 0, 0); a surface object.
inline Part3Table discWithClosedEdge() {
    Part3Table t;
    t.type = 2;
    t.vertices = {detail::vertexAt(DVec3(1, 0, 0))};
    Part3Table::Edge e;
    e.start = e.end = 0;
    e.curve = std::make_shared<qntavrel::TavrelCircle3>(DVec3(0, 0, 0), DVec3(1, 0, 0), DVec3(0, 1, 0), 1.0);
    e.t0 = 0;
    e.t1 = 2 * M_PI;
    t.edges = {e};
    Part3Table::Face f;
    f.surface = std::make_shared<qntavrel::TavrelPlane>(DVec3(0, 0, 0), DVec3(1, 0, 0), DVec3(0, 1, 0), -1, 1, -1, 1);
    f.parBox = {-1, 1, -1, 1};
    f.edges = {{0, 1}};
    f.vertexParams = {{0, 1, 0}};
    t.faces = {f};
    return t;
}

}  // namespace modelling
