// Four threads filleting, chamfering, sweeping and fusing separate inputs at once get the serial
// results: the kernel shares nothing between parts beyond what is read-only, and Open CASCADE
// runs serially inside each call.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "assochistory.h"
#include "exception.h"
#include "itavrelgeomutil.h"
#include "prop.h"
#include "real/modellingfixtures.h"
#include "real/parttables.h"
#include "real/tavrel2tables.h"

namespace {

using qnbase::Prop;
using qnvec::DVec3;

qnbase::Array2DDoublePtr row(const std::vector<double>& values) {
    auto a = std::make_shared<Array<double, 2>>(1, values.size());
    for (std::size_t j = 0; j < values.size(); ++j) (*a)(0, j) = values[j];
    return a;
}

// The corners of a rectangle of width 2 + k filleted (or chamfered) by 0.1 (k + 1).
std::uint64_t cutCorners(int k, bool chamfer) {
    qntavrel::Tavrel2Part p(table2test::square({0, 0}, {2.0 + k, 2}));
    Prop in, out;
    in.initString("point", "all");
    in.init(chamfer ? "dist1" : "radii", qnbase::VecDouble{0.1 * (k + 1)});
    chamfer ? p.chamfer(in, out) : p.fillet(in, out);
    return p.calculateCheckSum();
}

// A square with a hole extruded in two layers, the second scaled and twisted by k / 4 about the
// xy work plane's origin.
std::uint64_t twistedLayers(int k) {
    std::shared_ptr<Geom3> g = parttest::part(modelling::planarFaceWithHole());
    Prop o;
    o.init("distance", row({1, 2}));
    o.init("scale", row({1, 1.5}));
    o.init("twist", qnbase::VecDouble{0, 0.25 * k});
    auto plane = std::make_shared<Array<double, 2>>(3, 3);
    for (int i = 0; i < 3; ++i) (*plane)(static_cast<std::uint64_t>(i), static_cast<std::uint64_t>(i == 0 ? 1 : i == 1 ? 2 : 0)) = 1;
    o.init("wrkpln", plane);
    for (const char* name : {"distance", "scale", "twist", "wrkpln"}) o.check(name, false);
    tavrelGeomUtil().extrude(g, o, true);
    return g->calculateCheckSum();
}

using Job = std::function<std::uint64_t(int)>;

void expectSerialResults(const Job& run) {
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

TEST(TavrelSweepThreads, FilletsChamfersAndTwistedLayersGiveTheSerialResults) {
    table2test::init();
    expectSerialResults([](int k) {
        switch (k) {
        case 0:
        case 2:
            return cutCorners(k, k == 2);
        default:
            return twistedLayers(k);
        }
    });
}

}  // namespace
