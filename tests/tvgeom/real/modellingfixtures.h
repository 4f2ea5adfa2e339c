// Fixtures of the modelling tests: work planes, work-plane rectangles and objects composed with
// them, made by the kernel stand-in and the composition of the object model.
#pragma once

#include <memory>
#include <vector>

#include "array.h"
#include "dvec.h"
#include "geom.h"
#include "prop.h"
#include "real/parttables.h"
#include "runinfo.h"
#include "tavrel3part.h"
#include "tavrelmanifolds.h"

namespace modelling {

using qntavrel::Part3Table;
using qnvec::DVec3;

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

// The blocks [0, 1]^3 and [1, 2] x [0, 1]^2 composed into one object of two domains sharing the
// face x = 1, cut across both by the plane z = 0.5.
inline Cut twoBlocksCutAcross() {
    parttest::init();
    const std::shared_ptr<Geom> blocks =
        compose({unitCube(), std::make_shared<qntavrel::Tavrel3Part>(qntavrel::makeBlock(DVec3(1, 0, 0), DVec3(2, 1, 1)))});
    return cutByWorkPlane(blocks, workPlane(DVec3(1, 0.5, 0.5), DVec3(2, 0.5, 0.5), DVec3(1, 1.5, 0.5)), 3.0);
}

}  // namespace modelling
