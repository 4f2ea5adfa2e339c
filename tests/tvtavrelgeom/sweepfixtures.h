// Fixtures of the sweep tests: option lists as the option check leaves them, the tables and
// bridge shapes of results, and the check that four threads get the serial results.
#pragma once

#include <gtest/gtest.h>

#include <TopoDS_Shape.hxx>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "exception.h"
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

// run(k) for k = 0 to 3, first in turn and then in four threads at once, gives the same results
// and throws in neither.
inline void expectSerialResults(const std::function<std::uint64_t(int)>& run) {
    std::vector<std::uint64_t> serial, parallel(4, 0);
    for (int k = 0; k < 4; ++k) {
        try {
            serial.push_back(run(k));
        } catch (const qnbase::Exception& e) {
            FAIL() << "serial run " << k << ": " << e.toString();
        }
    }
    std::vector<std::string> failures(4);
    std::vector<std::thread> threads;
    for (int k = 0; k < 4; ++k)
        threads.emplace_back([&, k] {
            try {
                parallel[static_cast<std::size_t>(k)] = run(k);
            } catch (const qnbase::Exception& e) {
                failures[static_cast<std::size_t>(k)] = e.toString();
            }
        });
    for (std::thread& t : threads) t.join();
    for (std::size_t k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(failures[k], "");
        EXPECT_EQ(parallel[k], serial[k]);
    }
}

}  // namespace parttest
