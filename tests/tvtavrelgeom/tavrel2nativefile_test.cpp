// Tests of 2-D table parts in native geometry files: every fixture and every curve kind, the
// ellipse included, written as text and binary files and loaded back through the file handler.
#include "tavrel2part.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <numbers>
#include <string>

#include "filehandler.h"
#include "geom.h"
#include "initializegeom.h"
#include "prop.h"
#include "real/tavrel2tables.h"
#include "runinfo.h"
#include "serialstream.h"
#include "transform.h"
#include "utilserialfactory.h"

namespace {

using namespace table2test;
using qntavrel::TavrelBSplineCurve2;
using qntavrel::TavrelCircle2;
using qntavrel::TavrelEllipse2;
constexpr double pi = std::numbers::pi;

SerialByteVector recordOf(const Tavrel2Part& p) {
    SerialByteVector out;
    OSerialBinaryMemoryStream os(out);
    qnbase::Prop prop;
    p.serializeRaw(os, prop);
    return out;
}

// A curve object with one edge of every curve kind, each between vertices at its curve's ends:
// a line, a circle arc run both ways, two arcs sharing one full circle, cubic, rational and
// degree-1 B-splines, an ellipse arc, and a full ellipse as a closed edge without vertex.
Part2Table everyCurveKind() {
    Part2Table t;
    t.type = 1;
    auto add = [&](std::shared_ptr<GeomCurve2> c, double t0, double t1, int sense) {
        DVec2 a, b;
        c->curveEval0(t0, a);
        c->curveEval0(t1, b);
        const int first = static_cast<int>(t.vertices.size());
        t.vertices.push_back({sense > 0 ? a : b});
        t.vertices.push_back({sense > 0 ? b : a});
        Part2Table::Edge e;
        e.start = first, e.end = first + 1, e.curve = std::move(c), e.t0 = t0, e.t1 = t1, e.sense = sense;
        t.edges.push_back(e);
    };
    add(std::make_shared<qntavrel::TavrelLine2>(DVec2(0, 0), DVec2(1, 2), 0.0, 1.0), 0.0, 1.0, 1);
    const auto arc = std::make_shared<TavrelCircle2>(DVec2(5, 5), DVec2(1, 0), DVec2(0, 1), 2.0, 0.5, 2.5);
    add(arc, 0.5, 2.5, 1);
    add(arc, 0.5, 2.5, -1);
    const auto full = std::make_shared<TavrelCircle2>(DVec2(-5, 5), DVec2(0, 1), DVec2(-1, 0), 1.5);
    add(full, 0.0, 1.0, 1);
    add(full, 2.0, 4.0, -1);
    const std::vector<DVec2> five = {{0, 0}, {1, -1}, {2, 0.5}, {3, -1}, {4, 0}};
    add(std::make_shared<TavrelBSplineCurve2>(3, qnvec::Vector<double>{0, 0, 0, 0, 1, 2, 2, 2, 2},
                                              qnvec::Vector<DVec2>(five.begin(), five.end()), qnvec::Vector<double>()),
        0.0, 2.0, 1);
    const std::vector<DVec2> quarter = {{1, 0}, {1, 1}, {0, 1}};
    add(std::make_shared<TavrelBSplineCurve2>(2, qnvec::Vector<double>{0, 0, 0, 1, 1, 1},
                                              qnvec::Vector<DVec2>(quarter.begin(), quarter.end()),
                                              qnvec::Vector<double>{1, std::sqrt(0.5), 1}),
        0.0, 1.0, -1);
    const std::vector<DVec2> two = {{7, 0}, {8, 1}}, three = {{7, 2}, {8, 3}, {9, 2}};
    add(std::make_shared<TavrelBSplineCurve2>(1, qnvec::Vector<double>{0, 0, 1, 1},
                                              qnvec::Vector<DVec2>(two.begin(), two.end()), qnvec::Vector<double>()),
        0.0, 1.0, 1);
    add(std::make_shared<TavrelBSplineCurve2>(1, qnvec::Vector<double>{0, 0, 1, 2, 2},
                                              qnvec::Vector<DVec2>(three.begin(), three.end()), qnvec::Vector<double>()),
        0.0, 2.0, 1);
    add(std::make_shared<TavrelEllipse2>(DVec2(0, -5), DVec2(3, 1), DVec2(-0.5, 1), 0.25, 2.0), 0.25, 2.0, 1);
    Part2Table::Edge ring;
    ring.curve = std::make_shared<TavrelEllipse2>(DVec2(10, 10), DVec2(2, 0), DVec2(0.5, 1));
    ring.t0 = 0, ring.t1 = 2 * pi, ring.sense = -1;
    t.edges.push_back(ring);
    return t;
}

class Tavrel2PartNativeFile : public ::testing::Test {
protected:
    void SetUp() override {
        qnutil::initializeUtil();
        qngeom::initializeGeom();
        init();
        dir_ = std::filesystem::temp_directory_path() / ("tavrel2nativefile_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    // The geometries written to a native file of the kind and loaded back, with their tags.
    std::pair<qnbase::SerializablePtrVector, qnbase::WideStringVector> roundTrip(const Geom::GeomList& geoms, bool text) {
        const std::string path = (dir_ / (text ? "g.kvntxt" : "g.kvnbin")).string();
        const std::u16string wide(path.begin(), path.end());
        if (text)
            Geom::saveTextFile(geoms, wide);
        else
            Geom::saveBinaryFile(geoms, wide);
        qnbase::FileHandler h(wide);
        qnutil::RunInfo info;
        jobject nothing = nullptr;
        h.load(info, nullptr, nothing);
        return {h.getObjs(), h.getTags()};
    }

    std::filesystem::path dir_;
};

TEST_F(Tavrel2PartNativeFile, FixturesAndEveryCurveKindLoadBackUnchanged) {
    std::vector<Named> all = fixtures();
    all.push_back({"every curve kind", everyCurveKind()});
    Geom::GeomList geoms;
    for (const Named& f : all) geoms.push_back(part(f.table));
    for (bool text : {true, false}) {
        SCOPED_TRACE(text ? "text" : "binary");
        const auto [objects, tags] = roundTrip(geoms, text);
        ASSERT_EQ(objects.size(), geoms.size());
        for (std::size_t i = 0; i < geoms.size(); ++i) {
            SCOPED_TRACE(all[i].name);
            const auto& source = static_cast<const Tavrel2Part&>(*geoms[i]);
            auto back = std::dynamic_pointer_cast<Tavrel2Part>(objects[i]);
            ASSERT_TRUE(back);
            // The record covers the table with its curves written once each, the tolerances
            // and the void flag: equal records are equal parts.
            EXPECT_EQ(recordOf(*back), recordOf(source));
            EXPECT_NO_THROW(back->checkValidity());
            const std::u16string tag = source.getType() == 2 ? u"SLD" : source.getType() == 1 ? u"WIRE" : u"PNT";
            EXPECT_EQ(tags[i].substr(0, tag.size()), tag);
        }
        // The curves keep their kinds and their sharing.
        const auto& kinds = std::dynamic_pointer_cast<Tavrel2Part>(objects.back())->table();
        EXPECT_EQ(kinds.edges[1].curve, kinds.edges[2].curve);
        EXPECT_EQ(kinds.edges[3].curve, kinds.edges[4].curve);
        EXPECT_NE(kinds.edges[1].curve, kinds.edges[3].curve);
        for (std::size_t e : {9u, 10u}) EXPECT_TRUE(std::dynamic_pointer_cast<TavrelEllipse2>(kinds.edges[e].curve));
        EXPECT_TRUE(kinds.edges[10].curve->isPeriodic());
        EXPECT_EQ(kinds.edges[10].start, -1);
    }
}

TEST_F(Tavrel2PartNativeFile, SplitAndTransformedPartsLoadBack) {
    // An ellipse split into pieces with their own ranges, and a circle that a shear has turned
    // into an ellipse.
    auto split = part(squareWithHole());
    Part2Table t = split->table();
    t.edges[4].curve = std::make_shared<TavrelEllipse2>(DVec2(2, 2), DVec2(1, 0), DVec2(0, 0.5));
    split = part(t);
    std::vector<int> nv, ne;
    split->partitionEdgeFromParam(4, {0.2, 0.6}, false, nv, ne);
    split->partitionEdgeFromParam(0, {0.5}, false, nv, ne);
    auto sheared = part(splineBounded());
    qnbase::Prop in, out;
    Array<double, 2> h(3, 3);
    const double m[3][3] = {{1, 0.5, 0}, {0, 1, 0}, {0, 0, 1}};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) h(r, c) = m[r][c];
    sheared->transform(qngeom::Transform(h, false), in, out);
    ASSERT_TRUE(std::dynamic_pointer_cast<TavrelEllipse2>(sheared->table().edges[1].curve));
    const Geom::GeomList geoms = {split, sheared};
    for (bool text : {true, false}) {
        SCOPED_TRACE(text ? "text" : "binary");
        const auto [objects, tags] = roundTrip(geoms, text);
        ASSERT_EQ(objects.size(), 2u);
        for (std::size_t i = 0; i < 2; ++i) {
            auto back = std::dynamic_pointer_cast<Tavrel2Part>(objects[i]);
            ASSERT_TRUE(back);
            EXPECT_EQ(recordOf(*back), recordOf(static_cast<const Tavrel2Part&>(*geoms[i])));
            EXPECT_NO_THROW(back->checkValidity());
        }
    }
}

}  // namespace
