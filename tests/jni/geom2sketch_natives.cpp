// Natives of the Java sketch tests: the kernel's 2-D parts they edit and draw (circles, arcs, a
// half ellipse, a cubic B-spline, a square with a split bottom), an empty virtual 2-D geometry,
// and the sketch update records that the draw-edit representations are written into and read
// back from.
#include "com_tavrel_nativejni_geom_Geom2SketchFixtures.h"

#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "draweditmanagerupdatedata.h"
#include "exception.h"
#include "geom2virtual.h"
#include "jniarrayutil.h"
#include "jniframe.h"
#include "qnjstring.h"
#include "tavrel2part.h"
#include "tavrelmanifolds.h"
#include "tvtavrelgeom.h"
#include "wsbox.h"

namespace {

constexpr const char* oom = "Out_of_memory_test";
constexpr const char* internal = "Internal_error_test";
constexpr double pi = std::numbers::pi;

using qntavrel::Part2Table;
using qnvec::DVec2;

void init() {
    static const bool once = [] {
        initializeTavrelGeom();
        return true;
    }();
    (void)once;
}

std::shared_ptr<qntavrel::TavrelCircle2> circle(DVec2 c, double r) {
    return std::make_shared<qntavrel::TavrelCircle2>(c, DVec2(1, 0), DVec2(0, 1), r);
}

Part2Table::Edge segment(const Part2Table& t, int s, int e, int up, int down) {
    const DVec2 a = t.vertices[static_cast<std::size_t>(s)].point, b = t.vertices[static_cast<std::size_t>(e)].point;
    Part2Table::Edge out;
    out.start = s, out.end = e, out.up = up, out.down = down;
    out.curve = std::make_shared<qntavrel::TavrelLine2>(a, DVec2(b.x - a.x, b.y - a.y), 0.0, 1.0);
    return out;
}

// Discs bounded by closed edges of full circles, one vertex each at angle 0, domain k + 1.
std::shared_ptr<Geom> discs(const std::vector<std::pair<DVec2, double>>& circles) {
    Part2Table t;
    t.type = 2;
    for (const auto& [c, r] : circles) {
        const int v = static_cast<int>(t.vertices.size());
        t.vertices.push_back({c + DVec2(r, 0)});
        Part2Table::Edge e;
        e.start = e.end = v;
        e.curve = circle(c, r);
        e.t0 = 0, e.t1 = 2 * pi;
        e.up = ++t.numDomains;
        t.edges.push_back(e);
    }
    return std::make_shared<qntavrel::Tavrel2Part>(t);
}

// A curve object of one edge over [t0, t1] of curve, from curve(t0) to curve(t1).
std::shared_ptr<Geom> oneEdge(std::shared_ptr<GeomCurve2> curve, double t0, double t1) {
    Part2Table t;
    t.type = 1;
    DVec2 a, b;
    curve->curveEval0(t0, a);
    curve->curveEval0(t1, b);
    t.vertices = {{a}, {b}};
    Part2Table::Edge e;
    e.start = 0, e.end = 1, e.curve = std::move(curve), e.t0 = t0, e.t1 = t1;
    t.edges.push_back(e);
    return std::make_shared<qntavrel::Tavrel2Part>(t);
}

std::shared_ptr<Geom> spline() {
    const std::vector<double> knots{0, 0, 0, 0, 1, 2, 3, 3, 3, 3};
    const std::vector<DVec2> ctrl{{0, 0}, {1, 2}, {2, -1}, {3, 2}, {4, -1}, {5, 0}};
    return oneEdge(std::make_shared<qntavrel::TavrelBSplineCurve2>(3, qnvec::Vector<double>(knots.begin(), knots.end()),
                                                                    qnvec::Vector<DVec2>(ctrl.begin(), ctrl.end()),
                                                                    qnvec::Vector<double>()),
                   0, 3);
}

// [0, 3]^2 with the bottom in three pieces: vertices (0,0), (1,0), (2,0), (3,0), (3,3), (0,3),
// edge i from vertex i to i + 1.
std::shared_ptr<Geom> splitSquare() {
    Part2Table t;
    t.type = 2;
    t.numDomains = 1;
    t.vertices = {{{0, 0}}, {{1, 0}}, {{2, 0}}, {{3, 0}}, {{3, 3}}, {{0, 3}}};
    for (int i = 0; i < 6; ++i) t.edges.push_back(segment(t, i, (i + 1) % 6, 1, 0));
    return std::make_shared<qntavrel::Tavrel2Part>(t);
}

// The disc of radius 2 about the origin bounded by four quarter arcs of one circle.
std::shared_ptr<Geom> fourArcs() {
    Part2Table t;
    t.type = 2;
    t.numDomains = 1;
    auto c = circle({0, 0}, 2);
    t.vertices = {{{2, 0}}, {{0, 2}}, {{-2, 0}}, {{0, -2}}};
    for (int i = 0; i < 4; ++i) {
        Part2Table::Edge e;
        e.start = i, e.end = (i + 1) % 4, e.curve = c, e.t0 = i * pi / 2, e.t1 = (i + 1) * pi / 2, e.up = 1;
        t.edges.push_back(e);
    }
    return std::make_shared<qntavrel::Tavrel2Part>(t);
}

const std::map<std::string, std::function<std::shared_ptr<Geom>()>>& geomTable() {
    static const std::map<std::string, std::function<std::shared_ptr<Geom>()>> table = {
        {"circle", [] { return discs({{{0, 0}, 2}}); }},
        {"twoCircles", [] { return discs({{{0, 0}, 1}, {{5, 0}, 2}}); }},
        {"quarterArc", [] { return oneEdge(circle({0, 0}, 2), 0, pi / 2); }},
        {"halfCircle", [] { return oneEdge(circle({0, 0}, 2), 0, pi); }},
        {"halfEllipse",
         [] {
             return oneEdge(std::make_shared<qntavrel::TavrelEllipse2>(DVec2(0, 0), DVec2(3, 0), DVec2(0, 1), 0, pi), 0,
                            pi);
         }},
        {"spline", spline},
        {"splitSquare", splitSquare},
        {"fourArcs", fourArcs},
        {"emptyVirtual", [] { return std::shared_ptr<Geom>(std::make_shared<Geom2Virtual>()); }},
    };
    return table;
}

std::string narrow(JNIEnv* env, jstring s) {
    std::string out;
    qnbase::jStr2CppStr(env, s, out);
    return out;
}

}  // namespace

#define QN_SKETCH_FIXTURE(name) Java_com_tavrel_nativejni_geom_Geom2SketchFixtures_##name

extern "C" {

JNIEXPORT void JNICALL QN_SKETCH_FIXTURE(makeGeom)(JNIEnv* env, jclass, jstring name, jobject out) {
    qnjni::frame(env, QN_HERE, oom, internal, [&] {
        init();
        const std::string n = narrow(env, name);
        const auto it = geomTable().find(n);
        if (it == geomTable().end()) QN_THROW(internal, "no sketch fixture " + n);
        qnjni::createWs<Geom>(env, out, it->second());
    });
}

JNIEXPORT void JNICALL QN_SKETCH_FIXTURE(makeFreeRecord)(JNIEnv* env, jclass, jobject out, jint object,
                                                         jint count) {
    qnjni::frame(env, QN_HERE, oom, internal, [&] {
        auto record = std::make_shared<FreeDEMUpdateData>(0);
        if (count >= 0) record->setGenericRepVecSize(object, count);
        qnjni::createWs<qnutil::DrawEditManagerUpdateData>(env, out, record);
    });
}

JNIEXPORT void JNICALL QN_SKETCH_FIXTURE(makeSelectionRecord)(JNIEnv* env, jclass, jobject out) {
    qnjni::frame(env, QN_HERE, oom, internal, [&] {
        qnjni::createWs<qnutil::DrawEditManagerUpdateData>(env, out, std::make_shared<SelectionDEMUpdateData>(0));
    });
}

JNIEXPORT jobjectArray JNICALL QN_SKETCH_FIXTURE(repOf)(JNIEnv* env, jclass, jobject record, jint object,
                                                        jint index) {
    return qnjni::frame(env, QN_HERE, oom, internal, [&]() -> jobjectArray {
        const auto& u = qnjni::getWs<qnutil::DrawEditManagerUpdateData, FreeDEMUpdateData>(env, record);
        const auto& map = u.getGenericFeatureMap();
        const auto it = map.find(object);
        if (it == map.end() || index < 0 || static_cast<std::size_t>(index) >= it->second.size())
            QN_THROW(internal, "no representation there");
        const qnutil::FreeDrawEditGenericRep& rep = it->second[static_cast<std::size_t>(index)];
        std::vector<std::vector<double>> rows{{static_cast<double>(rep.numVertices), static_cast<double>(rep.numEdges)}};
        for (const DVec2& v : rep.vertexCoords) rows.push_back({v.x, v.y});
        for (const auto& e : rep.edges)
            rows.push_back({static_cast<double>(e.kind), static_cast<double>(e.startVertex),
                            static_cast<double>(e.endVertex)});
        return toJavaNew(env, rows);
    });
}

}  // extern "C"
