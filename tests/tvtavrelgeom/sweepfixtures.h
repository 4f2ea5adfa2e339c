// Fixtures of the sweep tests: option lists as the option check leaves them, and the tables and
// bridge shapes of results.
#pragma once

#include <gtest/gtest.h>

#include <TopoDS_Shape.hxx>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "occtbridge.h"
#include "prop.h"
#include "real/parttables.h"

namespace parttest {

// The rows x cols matrix of the values by rows.
inline qnbase::Array2DDoublePtr matrix(int rows, int cols, const std::vector<double>& byRows) {
    auto a = std::make_shared<Array<double, 2>>(rows, cols);
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < cols; ++j)
            (*a)(static_cast<std::uint64_t>(i), static_cast<std::uint64_t>(j)) =
                byRows[static_cast<std::size_t>(i * cols + j)];
    return a;
}

// Sweep options as the option check leaves them: each given value checked.
struct SweepOptions {
    SweepOptions() { init(); }
    qnbase::Prop prop;
    SweepOptions& array(const char* name, int rows, int cols, const std::vector<double>& byRows) {
        prop.init(name, matrix(rows, cols, byRows));
        prop.check(name, false);
        return *this;
    }
    SweepOptions& vector(const char* name, const qnbase::VecDouble& a) {
        prop.init(name, a);
        prop.check(name, false);
        return *this;
    }
    SweepOptions& distance(double d) { return array("distance", 1, 1, {d}); }
    SweepOptions& angles(const qnbase::VecDouble& a) { return vector("angles", a); }
    // The axis through p along d.
    SweepOptions& axis(const DVec3& p, const DVec3& d) {
        return array("revaxis", 3, 2, {p.x, d.x, p.y, d.y, p.z, d.z});
    }
    // The xy work plane through origin.
    SweepOptions& xyWorkPlane(const DVec3& o) {
        return array("wrkpln", 3, 3, {o.x, o.x + 1, o.x, o.y, o.y, o.y + 1, o.z, o.z, o.z});
    }
};

// The options of a helix sweep about the axis through p along d, rising by rise per turn.
inline SweepOptions helixOptions(const DVec3& p, const DVec3& d, double rise) {
    SweepOptions o;
    o.axis(p, d).distance(rise);
    return o;
}

inline Part3Table tableOf(const std::shared_ptr<Geom3>& g) {
    return dynamic_cast<const Tavrel3Part&>(*g).table();
}

// The scale handed to the bridge: the table's largest coordinate, at least 1.
inline double scaleOf(const Part3Table& t) {
    double s = 1.0;
    for (const Part3Table::Vertex& v : t.vertices)
        s = std::max({s, std::abs(v.point.x), std::abs(v.point.y), std::abs(v.point.z)});
    return s;
}

// The bridge's shape of a table.
inline TopoDS_Shape shapeOf(const Part3Table& t) { return qntavrel::occt::tableToShape(t, scaleOf(t)).shape; }

}  // namespace parttest
