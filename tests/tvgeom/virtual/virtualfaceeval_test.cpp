// Tests of the face evaluation of Geom3Virtual: plain faces answer bit for bit as the real
// geometry, composite faces refuse the face forwards while parameter points of their real faces
// evaluate, and the box and shape of a composite face come from all its real faces.
#include "geom3virtual.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "box.h"
#include "exception.h"
#include "faceshapedata.h"
#include "geomsurf.h"
#include "gridbox.h"
#include "tavrelmanifolds.h"
#include "virtualfixtures.h"

namespace {

using namespace virtualtest;
using qngeom::Param2d;

constexpr double kPi = M_PI;

// Equal bits, or both NaN.
bool same(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0 || (std::isnan(a) && std::isnan(b)); }
// Components go through the bitwise overload above, so 0.0 and -0.0 count as different while two
// NaNs count as equal. A plain == would answer the other way in both cases.
bool same(const DVec3& a, const DVec3& b) { return same(a.x, b.x) && same(a.y, b.y) && same(a.z, b.z); }
bool same(const DVec2& a, const DVec2& b) { return same(a.x, b.x) && same(a.y, b.y); }
// Shape counts as well as content: a 2 x 3 and a 3 x 2 array have six values each but differ. The
// size test comes first, so the loop over the flat data never reads past the end of b.
template <class T, int R> bool same(const Array<T, R>& a, const Array<T, R>& b) {
    if (a.size() != b.size()) return false;
    for (int k = 0; k < R; ++k)
        if (a.extent(k) != b.extent(k)) return false;
    for (std::uint64_t i = 0; i < a.size(); ++i)
        if (!same(a.data()[i], b.data()[i])) return false;
    return true;
}

// The named parameter of the thrown exception's top message ("none" without it).
template <class F> std::string paramOf(F&& f, const std::string& name) {
    // The result is also "none" when f throws nothing. An exception of another type is not caught
    // here and fails the calling test.
    try {
        f();
    } catch (const qnbase::Exception& e) {
        for (int j = 0; j < e.nParams(0); ++j)
            if (e.getParamFirst(0, j) == name) return e.getParamSecond(0, j);
    }
    return "none";
}

std::shared_ptr<Geom3Real> real(const Part3Table& t) { return parttest::part(t); }

// The vector (1, 1, 0.5) has length sqrt(2.25) = 1.5, so the factor 1 / 1.5 makes the axis a unit
// vector. The tests rely on this when they take q * kCylAxis as the length of q along the axis.
const DVec3 kCylCentre(0.5, -1.0, 2.0), kCylAxis = DVec3(1, 1, 0.5) * (1.0 / 1.5);
constexpr double kCylRadius = 1.5, kCylHeight = 3.0;
const DVec3 kSphCentre(1, 2, 3);
constexpr double kSphRadius = 2.0;

// Faces 0 and 1 are the parts of the curved side, which the tests below join into one composite.
std::shared_ptr<Geom3Real> cylinder(int type = 3) {
    return real(qntavrel::makeCylinder(kCylCentre, kCylAxis, kCylRadius, kCylHeight, type));
}
// The sphere has eight faces, 0 to 7, so 8 is the first index past the end in the refusal test.
// Its faces meet at poles, where v is plus or minus pi / 2.
std::shared_ptr<Geom3Real> sphere() { return real(qntavrel::makeSphere(kSphCentre, kSphRadius)); }

// The first composite face of g.
int compositeOf(const Geom3Virtual& g) {
    // The lowest index wins, which is enough here because the tests build one composite per
    // geometry. A result of -1 means that no face is virtual and must not be used as an index.
    for (int f = 0; f < g.getNumFac(); ++f)
        if (g.isVirtual(2, f)) return f;
    return -1;
}

// Parameter points of a real face: its box's corners (the poles of a sphere among them), the
// middle and two points inside.
std::vector<DVec2> samplesOf(const Geom3Real& r, int face) {
    // Column 0 of the box is the range of u and column 1 that of v, with the low end in row 0. For
    // a box of [0, 1] x [0, 1] the points are (0, 0), (1, 1), (0.5, 0.5), (0.2, 0.7) and (0.9,
    // 0.4); the last two are off the diagonal, so swapped parameters would show.
    Array<double, 2> box;
    r.getFacParBox(box, face);
    const double u0 = box(0, 0), u1 = box(1, 0), v0 = box(0, 1), v1 = box(1, 1);
    return {DVec2(u0, v0), DVec2(u1, v1), DVec2(0.5 * (u0 + u1), 0.5 * (v0 + v1)),
            DVec2(0.8 * u0 + 0.2 * u1, 0.3 * v0 + 0.7 * v1), DVec2(0.1 * u0 + 0.9 * u1, 0.6 * v0 + 0.4 * v1)};
}

// The geometry is built when make is called, so the list itself holds no parts and a failure while
// building falls under the trace of that part's name.
struct Part {
    const char* name;
    std::function<std::shared_ptr<Geom3Real>()> make;
};

const std::vector<Part>& identityParts() {
    // The list is made at the first call and kept, so the returned reference stays valid for the
    // whole run.
    static const std::vector<Part> parts = {
        {"unit box", [] { return std::shared_ptr<Geom3Real>(unitBox()); }},
        {"cylinder", [] { return cylinder(); }},
        {"sphere", [] { return sphere(); }},
    };
    return parts;
}

// --- Plain faces ---

TEST(VirtualFaceEval, IdentityForwardsAnswerBitForBitAsTheRealGeometry) {
    for (const auto& part : identityParts()) {
        SCOPED_TRACE(part.name);
        const auto r = part.make();
        // Without an edit function no entity is composited or merged. Face indices therefore agree
        // in g and r, and f can be passed to both.
        const auto g = virtualOver(r);
        ASSERT_EQ(g->getNumFac(), r->getNumFac());
        // These two lists grow over all faces of the part and feed the array forms after the loop,
        // so one call there mixes points of different faces.
        std::vector<int> faces;
        std::vector<DVec2> uvs;
        for (int f = 0; f < r->getNumFac(); ++f) {
            SCOPED_TRACE(testing::Message() << "face " << f);
            for (const DVec2& uv : samplesOf(*r, f)) {
                faces.push_back(f);
                uvs.push_back(uv);
                // Order 0 has 1 term, order 1 has 3 and order 2 has 6, by (order + 1)(order + 2) /
                // 2.
                for (int order = 0; order <= 2; ++order) {
                    DVec3 a[6], b[6];
                    DVec3* pa[6] = {&a[0], &a[1], &a[2], &a[3], &a[4], &a[5]};
                    DVec3* pb[6] = {&b[0], &b[1], &b[2], &b[3], &b[4], &b[5]};
                    // Outputs beyond the order are passed as null. For order 1, k runs from 3 to
                    // 5, which leaves the point and the two first derivatives to be filled.
                    for (int k = (order + 1) * (order + 2) / 2; k < 6; ++k) pa[k] = pb[k] = nullptr;
                    g->faceEval(f, uv.x, uv.y, order, pa[0], pa[1], pa[2], pa[3], pa[4], pa[5]);
                    r->faceEval(f, uv.x, uv.y, order, pb[0], pb[1], pb[2], pb[3], pb[4], pb[5]);
                    for (int k = 0; k < (order + 1) * (order + 2) / 2; ++k) EXPECT_TRUE(same(a[k], b[k])) << k;
                }
                const Param2d p(uv.x, uv.y, f);
                DVec3 a, b;
                g->evalCoordFac(p, a);
                r->evalCoordFac(p, b);
                EXPECT_TRUE(same(a, b));
                // Both values of the flag are tried, because the samples include sphere poles,
                // where the flag decides what comes back for the normal.
                for (bool flag : {false, true}) {
                    g->faceNormal(f, p, a, flag);
                    r->faceNormal(f, p, b, flag);
                    EXPECT_TRUE(same(a, b));
                }
                EXPECT_EQ(g->singularParamFac(p), r->singularParamFac(p));
            }
            // The same points go through the list form, which takes no flag.
            std::vector<Param2d> pars;
            for (const DVec2& uv : samplesOf(*r, f)) pars.emplace_back(uv.x, uv.y, f);
            std::vector<DVec3> na, nb;
            g->faceNormal(f, pars, na);
            r->faceNormal(f, pars, nb);
            ASSERT_EQ(na.size(), nb.size());
            for (std::size_t j = 0; j < na.size(); ++j) EXPECT_TRUE(same(na[j], nb[j])) << j;
            Array<double, 2> boxA, boxB;
            g->getFacParBox(boxA, f);
            r->getFacParBox(boxB, f);
            EXPECT_TRUE(same(boxA, boxB));
            EXPECT_EQ(g->getBndMfdSense(f), r->getBndMfdSense(f));
            // The pointers are compared, not the surfaces: the virtual geometry must hand out the
            // very surface object of the real one.
            EXPECT_EQ(g->getFacMfd(f).get(), r->getFacMfd(f).get());
            EXPECT_EQ(g->isSingularFac(f), r->isSingularFac(f));
            const auto ba = g->getFacBox(f), bb = r->getFacBox(f);
            // Both boxes must exist before the loop below reads through them.
            ASSERT_TRUE(ba && bb);
            for (int k = 0; k < 3; ++k) {
                EXPECT_TRUE(same(ba->getMinCoord(k), bb->getMinCoord(k)));
                EXPECT_TRUE(same(ba->getMaxCoord(k), bb->getMaxCoord(k)));
            }
            // A request for a shape the face does not have gives null, so the two answers must
            // first agree on being null. The directions start equal and are compared in either
            // case, so a write to only one of them would show.
            for (auto wanted : {qngeom::PlaneShape, qngeom::CylinderShape, qngeom::SphereShape, qngeom::NoShape}) {
                qngeom::Direction da = qngeom::Forward, db = qngeom::Forward;
                const auto sa = g->getFaceShapeData(f, da, wanted), sb = r->getFaceShapeData(f, db, wanted);
                ASSERT_EQ(sa == nullptr, sb == nullptr);
                if (sa) {
                    EXPECT_EQ(sa->getShape(), sb->getShape());
                }
                EXPECT_EQ(da, db);
            }
            // A work plane may be refused on some faces. Both geometries must then refuse with the
            // same key, and the planes are compared only when the key is empty, which means that
            // nothing was thrown; without that test the second call would throw out of the test.
            for (const char* mode : {"facecenter", "boxcorner"}) {
                std::string ka = keyOf([&] { (void)g->faceParallelWorkPlane(f, mode, true); });
                EXPECT_EQ(ka, keyOf([&] { (void)r->faceParallelWorkPlane(f, mode, true); }));
                if (ka.empty()) {
                    EXPECT_TRUE(same(g->faceParallelWorkPlane(f, mode, true), r->faceParallelWorkPlane(f, mode, true)));
                }
            }
            // The adjacency comes from the real geometry, whose vertex and edge indices hold for g
            // as well, since nothing was edited.
            const auto& facVtx = r->getDomAdj()->getAdjForDimPair(2, 0, qngeom::DropVoids);
            for (const auto& [v, code] : facVtx[static_cast<std::size_t>(f)]) {
                DVec2 a, b;
                g->getVtxParFac(f, v, a);
                r->getVtxParFac(f, v, b);
                EXPECT_TRUE(same(a, b)) << "vertex " << v;
            }
            const auto& facEdg = r->getDomAdj()->getAdjForDimPair(2, 1, qngeom::DropVoids);
            for (const auto& [e, code] : facEdg[static_cast<std::size_t>(f)]) {
                // The same pattern as for the face work planes: equal keys first, then equal
                // planes if neither call threw.
                const std::string ka = keyOf([&] { (void)g->edgeFaceWorkPlane(e, f, 0.3, true); });
                EXPECT_EQ(ka, keyOf([&] { (void)r->edgeFaceWorkPlane(e, f, 0.3, true); })) << "edge " << e;
                if (ka.empty()) {
                    EXPECT_TRUE(same(g->edgeFaceWorkPlane(e, f, 0.3, true), r->edgeFaceWorkPlane(e, f, 0.3, true)))
                        << "edge " << e;
                }
            }
        }
        // Column j holds u in row 0 and v in row 1 and belongs to faces[j]. With five samples per
        // face, columns 0 to 4 are those of face 0, columns 5 to 9 those of face 1, and so on.
        Array<double, 2> params(2, static_cast<std::int64_t>(uvs.size()));
        for (std::size_t j = 0; j < uvs.size(); ++j) {
            params(0, j) = uvs[j].x;
            params(1, j) = uvs[j].y;
        }
        for (int order = 0; order <= 2; ++order) {
            Array<double, 3> a, b;
            g->faceDeriv(faces, params, order, a);
            r->faceDeriv(faces, params, order, b);
            // The last extent is the number of terms, so it grows from 1 to 3 to 6 with the order.
            EXPECT_EQ(a.extent(2), static_cast<std::uint64_t>((order + 1) * (order + 2) / 2));
            EXPECT_TRUE(same(a, b)) << "order " << order;
        }
        Array<double, 3> ta, fa, tb, fb;
        g->faceFF2(faces, params, ta, fa);
        r->faceFF2(faces, params, tb, fb);
        EXPECT_TRUE(same(ta, tb));
        EXPECT_TRUE(same(fa, fb));
        Array<double, 2> na, nb;
        g->evalNormal(faces, params, na);
        r->evalNormal(faces, params, nb);
        EXPECT_TRUE(same(na, nb));
    }
}

// The surface's own evaluate gives the reference order of the six terms, and term t of faceDeriv
// must equal its output t. A sphere is used because its second derivatives do not vanish as those
// of a plane do, so terms in the wrong place are noticed.
TEST(VirtualFaceEval, DerivativeTermsComeInTheirOrder) {
    const auto r = sphere();
    const auto g = virtualOver(r);
    const DVec2 uv(0.7, 0.4);
    Array<double, 2> params(2, 1);
    params(0, 0) = uv.x;
    params(1, 0) = uv.y;
    DVec3 d[6];
    r->getFacMfd(0)->evaluate(uv.x, uv.y, 2, &d[0], &d[1], &d[2], &d[3], &d[4], &d[5]);
    for (int order = 0; order <= 2; ++order) {
        SCOPED_TRACE(order);
        Array<double, 3> out;
        g->faceDeriv({0}, params, order, out);
        const int terms = (order + 1) * (order + 2) / 2;
        // The layout is coordinate, point, term: out(1, 0, 2) is the y of the third term at the
        // first point. A lower order is a prefix of a higher one, which lets d serve for all three
        // orders.
        ASSERT_EQ(out.extent(0), 3u);
        ASSERT_EQ(out.extent(1), 1u);
        ASSERT_EQ(out.extent(2), static_cast<std::uint64_t>(terms));
        for (int t = 0; t < terms; ++t) EXPECT_TRUE(same(DVec3(out(0, 0, t), out(1, 0, t), out(2, 0, t)), d[t])) << t;
    }
}

TEST(VirtualFaceEval, IndexOrderAndArrayShapeRefusals) {
    const auto g = virtualOver(sphere());
    // The array two fits a list of two faces. The array three has the right number of columns but
    // one row too many, so that only the row check can refuse it.
    Array<double, 2> two(2, 2), three(3, 2);
    // A null param means that the message's parameters are not checked. The expected values show
    // two countings: a face index is reported as it was passed, while a vertex or edge is reported
    // from 1, so vertex 6 gives "7" and edge 12 gives "13".
    struct Case {
        const char* name;
        std::function<void()> run;
        const char* key;
        const char* param;
        const char* value;
    };
    Array<double, 3> d;
    DVec3 p;
    const std::vector<Case> cases = {
        {"faceEval below", [&] { g->faceEval0(-1, 0, 0, p); }, "Face_index_not_valid", "Index", "-1"},
        {"faceEval above", [&] { g->faceEval0(8, 0, 0, p); }, "Face_index_not_valid", "Index", "8"},
        {"faceDeriv index", [&] { g->faceDeriv({0, 12}, two, 1, d); }, "Face_index_not_valid", "Index", "12"},
        {"faceDeriv order 3", [&] { g->faceDeriv({0, 1}, two, 3, d); }, "Internal_geometry_error", "Order", "3"},
        {"faceDeriv order -1", [&] { g->faceDeriv({0, 1}, two, -1, d); }, "Internal_geometry_error", "Order", "-1"},
        {"faceDeriv count", [&] { g->faceDeriv({0}, two, 1, d); }, "Number_of_faces_and_parameter_values_disagree",
         nullptr, nullptr},
        {"faceDeriv rows", [&] { g->faceDeriv({0, 1}, three, 1, d); }, "There_must_be_two_rows_in_parameter_data",
         nullptr, nullptr},
        {"getFacParBox", [&] { Array<double, 2> b; g->getFacParBox(b, 8); }, "Face_index_not_valid", "Index", "8"},
        {"getFacBox", [&] { (void)g->getFacBox(-3); }, "Face_index_not_valid", "Index", "-3"},
        {"getVtxParFac vertex", [&] { DVec2 uv; g->getVtxParFac(0, 6, uv); }, "Vertex_index_is_not_valid", "Point",
         "7"},
        {"edgeFaceWorkPlane edge", [&] { (void)g->edgeFaceWorkPlane(12, 0, 0.0, true); }, "Edge_index_not_valid",
         "Edge", "13"},
    };
    // Cases with a parameter run twice, once for the key and once for the parameter, so a case
    // must throw in the same way each time.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string file;
        EXPECT_EQ(keyOf(c.run, &file), c.key);
        // The refusal has to come from the virtual geometry itself and not from the real geometry
        // it forwards to.
        EXPECT_EQ(file, "geom3virtual");
        if (c.param) {
            EXPECT_EQ(paramOf(c.run, c.param), c.value);
        }
    }
    // The faces before a bad index are filled; the shape checks come before any output.
    Array<double, 3> out;
    // Only the first column is set, since the second belongs to face 9, which is refused.
    Array<double, 2> params(2, 2);
    params(0, 0) = 0.5;
    params(1, 0) = 0.5;
    (void)keyOf([&] { g->faceDeriv({0, 9}, params, 0, out); });
    // The output already has its full size for two faces when the bad index is met, so a caller
    // that catches the exception finds a partly filled array.
    ASSERT_EQ(out.extent(1), 2u);
    DVec3 p0;
    g->faceEval0(0, 0.5, 0.5, p0);
    EXPECT_TRUE(same(DVec3(out(0, 0, 0), out(1, 0, 0), out(2, 0, 0)), p0));
    Array<double, 3> untouched(3, 1, 1);
    (void)keyOf([&] { g->faceDeriv({0}, params, 0, untouched); });
    EXPECT_EQ(untouched.extent(1), 1u);
}

// --- Composite faces ---

TEST(VirtualFaceEval, CompositesRefuseFaceForwardsAndEvaluateTheirMembersParameters) {
    // The refusals concern calls that need one surface for the whole face. A parameter point
    // carries the index of a real face, so it can still be evaluated although that face is now
    // part of a composite.
    const auto r = cylinder();
    const auto g = compositeFacesOver(r, {0, 1});
    const int c = compositeOf(*g);
    ASSERT_GE(c, 0);
    Array<double, 2> params(2, 1);
    params(0, 0) = 1.0;
    params(1, 0) = 1.0;
    // The outputs start with extents of 1 and uv with -7, values that a successful call would
    // replace. After the refusals they show whether anything was resized or written.
    Array<double, 2> box(1, 1), normals(1, 1);
    Array<double, 3> d, tangents(1, 1, 1), ff2(1, 1, 1);
    DVec2 uv(-7, -7);
    DVec3 p;
    // The calls capture their outputs by reference, so the arrays can be examined once all of them
    // have run.
    const std::vector<std::pair<const char*, std::function<void()>>> refused = {
        {"faceEval", [&] { g->faceEval0(c, 1, 1, p); }},
        {"faceDeriv", [&] { g->faceDeriv({c}, params, 1, d); }},
        {"faceFF2", [&] { g->faceFF2({c}, params, tangents, ff2); }},
        {"evalNormal", [&] { g->evalNormal({c}, params, normals); }},
        {"getBndMfdSense", [&] { (void)g->getBndMfdSense(c); }},
        {"getFacMfd", [&] { (void)g->getFacMfd(c); }},
        {"getFacParBox", [&] { g->getFacParBox(box, c); }},
        {"isSingularFac", [&] { (void)g->isSingularFac(c); }},
        {"faceParallelWorkPlane", [&] { (void)g->faceParallelWorkPlane(c, "facecenter", true); }},
        {"edgeFaceWorkPlane", [&] { (void)g->edgeFaceWorkPlane(0, c, 0.0, true); }},
        {"getVtxParFac", [&] { g->getVtxParFac(c, 0, uv); }},
    };
    for (const auto& [name, run] : refused) {
        SCOPED_TRACE(name);
        std::string file;
        EXPECT_EQ(keyOf(run, &file), "Unsupported_operation_on_virtual_face");
        EXPECT_EQ(file, "geom3virtual");
    }
    // Nothing was written by the refusals.
    EXPECT_EQ(box.extent(0), 1u);
    EXPECT_EQ(normals.extent(0), 1u);
    EXPECT_EQ(tangents.extent(0), 1u);
    EXPECT_EQ(ff2.extent(0), 1u);
    EXPECT_TRUE(same(uv, DVec2(-7, -7)));
    // Parameter points of either real face evaluate on that face's surface.
    for (int member : {0, 1}) {
        SCOPED_TRACE(member);
        for (const DVec2& s : samplesOf(*r, member)) {
            DVec3 a, b;
            // The third value of the point is the member's index in the real geometry, not the
            // composite's index c.
            g->evalCoordFac(Param2d(s.x, s.y, member), a);
            r->evalCoordFac(Param2d(s.x, s.y, member), b);
            EXPECT_TRUE(same(a, b));
            // Taking away the part of q along the axis leaves the vector from the axis to the
            // point, whose length must be the radius 1.5. This checks the point without relying on
            // r, which could share an error with g.
            const DVec3 q = a - kCylCentre;
            EXPECT_NEAR((q - kCylAxis * (q * kCylAxis)).norm(), kCylRadius, 1e-12);
        }
    }
    // A composite edge refuses the edge of an edge-face work plane.
    const auto block = longEdgeBlock();
    // The second call is made only to fill the chain; the part it returns is dropped.
    std::vector<int> chain;
    (void)longEdgeBlock(&chain);
    // The 1 as first argument is the dimension, so edges are joined here: edge 0 with the second
    // and third edges of the chain.
    const auto h = virtualOver(block, [&](TopoEditor& e) { e.composite(1, {{0, 1}, {chain[1], 1}, {chain[2], 1}}); });
    int ce = -1;
    // Joining edges can renumber them, so the composite is looked up by its virtual flag instead
    // of by an assumed index.
    for (int e = 0; e < h->getNumEdg(); ++e)
        if (h->isVirtual(1, e)) ce = e;
    ASSERT_GE(ce, 0);
    EXPECT_EQ(keyOf([&] { (void)h->edgeFaceWorkPlane(ce, 0, 0.0, true); }), "Unsupported_operation_on_virtual_edge");
}

// The last argument of compositeFacesOver lists the members that enter reversed, here face 1. Its
// normals must come out negated while those of face 0 stay as the real geometry gives them.
TEST(VirtualFaceEval, AReversedMemberTurnsItsNormals) {
    const auto r = cylinder();
    const auto g = compositeFacesOver(r, {0, 1}, {1});
    const int c = compositeOf(*g);
    ASSERT_GE(c, 0);
    for (int member : {0, 1}) {
        SCOPED_TRACE(member);
        std::vector<Param2d> pars;
        for (const DVec2& s : samplesOf(*r, member)) pars.emplace_back(s.x, s.y, member);
        std::vector<DVec3> ours;
        g->faceNormal(c, pars, ours);
        ASSERT_EQ(ours.size(), pars.size());
        for (std::size_t j = 0; j < pars.size(); ++j) {
            DVec3 expected, single;
            // The reference takes the flag as true and the single form below takes it as false.
            // Both must agree because the side of a cylinder has no singular points.
            r->faceNormal(member, pars[j], expected, true);
            if (member == 1) expected = -expected;
            EXPECT_TRUE(same(ours[j], expected)) << j;
            g->faceNormal(c, pars[j], single, false);
            EXPECT_TRUE(same(single, expected)) << j;
            // The face argument is not read: the parameter point names the real face.
            g->faceNormal(-5, pars[j], single, false);
            EXPECT_TRUE(same(single, expected)) << j;
        }
    }
}

TEST(VirtualFaceEval, TheListFormOfNormalsIsNaNAtAPoleAndTheSingleFormFollowsItsFlag) {
    const auto r = sphere();
    const auto g = compositeFacesOver(r, {0, 1, 2, 3});
    const int c = compositeOf(*g);
    // At v = pi / 2 the derivative in u shrinks to nothing, so the two first derivatives no longer
    // span a tangent plane and their cross product gives no direction.
    const Param2d pole(0.3, kPi / 2, 1);
    std::vector<DVec3> list;
    g->faceNormal(c, {pole}, list);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_TRUE(std::isnan(list[0].x));
    DVec3 single, expected;
    g->faceNormal(c, pole, single, false);
    r->faceNormal(1, pole, expected, false);
    EXPECT_TRUE(same(single, expected));
    // This check is needed besides the one above, because same() also accepts two NaNs.
    EXPECT_FALSE(std::isnan(single.x));
}

TEST(VirtualFaceEval, SingularPointsOfParameterPointsUseTheUnscaledTolerance) {
    // A large sphere: its scale separates gtol from scale x gtol.
    const auto r = real(qntavrel::makeSphere(DVec3(0, 0, 0), 500.0));
    const auto g = compositeFacesOver(r, {0, 1});
    const auto surf = r->getFacMfd(0);
    // The two candidates for the tolerance: the plain one, which isSingularFac must use, and the
    // one multiplied by the scale of the geometry.
    const double gtol = g->getGTol(), scaled = g->getGScale(GeomMesh::BOX0) * gtol;
    // The gap of more than a factor of 10 leaves room for an offset that one tolerance calls
    // singular and the other does not.
    ASSERT_GT(scaled, 10 * gtol);
    bool separated = false;
    // The offsets move from the pole itself to well away from it, so the answer changes somewhere
    // along the list.
    for (double offset : {0.0, 1e-14, 1e-13, 1e-12, 1e-11, 1e-10, 1e-9, 1e-8, 1e-6, 1e-3}) {
        SCOPED_TRACE(offset);
        const Param2d p(0.4, kPi / 2 - offset, 0);
        EXPECT_EQ(g->isSingularFac(p), surf->isSingular(DVec2(p.u, p.v), gtol));
        // Records whether some offset gets different answers from the two tolerances. Without such
        // an offset the comparison above would also pass with the scaled tolerance and prove
        // nothing.
        separated = separated || surf->isSingular(DVec2(p.u, p.v), gtol) != surf->isSingular(DVec2(p.u, p.v), scaled);
        EXPECT_EQ(g->singularParamFac(p), r->singularParamFac(p));
    }
    EXPECT_TRUE(separated) << "no offset tells the two tolerances apart";
    // The form that takes a parameter point answers for members of a composite, unlike the form
    // that takes the composite's face index, which is refused.
    EXPECT_TRUE(g->isSingularFac(Param2d(0.4, kPi / 2, 1)));
    EXPECT_FALSE(g->isSingularFac(Param2d(0.4, 0.5, 1)));
    EXPECT_EQ(g->singularParamFac(Param2d(0.4, 0.5, 1)), qngeom::NotSingular);
}

TEST(VirtualFaceEval, AMergedVertexIsProjectedOntoThePlainFace) {
    // Vertex 0 (0, 0, 0) keeps vertex 7 (1, 1, 1) merged into it; face 5 (z = 1) holds only 7.
    const auto r = std::shared_ptr<Geom3Real>(unitBox());
    // The 0 as first argument is the dimension, and the list names the vertices to merge, with the
    // kept one first.
    const auto g = virtualOver(r, [](TopoEditor& e) { e.merge(0, {0, 7}); });
    int merged = -1;
    for (int v = 0; v < g->getNumVtx(); ++v)
        if (g->isVirtual(0, v)) merged = v;
    ASSERT_GE(merged, 0);
    DVec2 uv;
    // The merged vertex lies at (0, 0, 0), off the plane z = 1. Its nearest point there is (0, 0,
    // 1), so the parameters must lead to that corner and not to (1, 1, 1), where vertex 7 was.
    g->getVtxParFac(5, merged, uv);
    DVec3 foot;
    r->faceEval0(5, uv.x, uv.y, foot);
    EXPECT_NEAR(foot.x, 0.0, 1e-12);
    EXPECT_NEAR(foot.y, 0.0, 1e-12);
    EXPECT_NEAR(foot.z, 1.0, 1e-12);
    // A plain vertex keeps the real face's vertex parameters.
    for (int v = 0; v < g->getNumVtx(); ++v) {
        if (v == merged) continue;
        Array<double, 1> x;
        g->getVtxCoord(x, v);
        // Skips vertices that are not on face 5. An exact comparison will do, since the corners of
        // the unit box have coordinates 0 and 1.
        if (x(2) != 1.0) continue;
        DVec2 a, b;
        g->getVtxParFac(5, v, a);
        // Merging changes the numbering of the vertices, so v has to be turned into the real
        // geometry's index before r is asked. The face index 5 is the same in both.
        r->getVtxParFac(5, g->getRealEntIx(0, v), b);
        EXPECT_TRUE(same(a, b)) << v;
    }
}

TEST(VirtualFaceEval, TheBoxOfACompositeFaceHoldsEveryMember) {
    const auto r = gridBox(3);
    const std::vector<int> side = gridBoxSide(3, 1, true);
    const auto g = compositeFacesOver(r, side);
    const auto box = g->getFacBox(compositeOf(*g));
    ASSERT_TRUE(box);
    // The side lies in the plane y = 3 and spans 0 to 3 in x and z, so its box is flat in y.
    const double expected[3][2] = {{0, 3}, {3, 3}, {0, 3}};
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(box->getMinCoord(k), expected[k][0], 1e-12) << k;
        EXPECT_NEAR(box->getMaxCoord(k), expected[k][1], 1e-12) << k;
    }
    // The members' own boxes are not changed by the union.
    const auto first = r->getFacBox(side[0]);
    // The first tile reaches only to x = 1. If the union had been built in the box that the real
    // geometry hands out, this would read 3.
    EXPECT_NEAR(first->getMaxCoord(0), 1.0, 1e-12);
}

// --- Shapes ---

// Two unit squares of a surface object, each on its own plane, without edges: the first in
// z = 0 over [0, 1]^2, the second over [1, 2] x [0, 1] at height dz, its normal turned down
// when flip.
Part3Table twoSquares(double dz, bool flip) {
    Part3Table t;
    t.type = 2;
    Part3Table::Face a, b;
    a.surface = std::make_shared<qntavrel::TavrelPlane>(DVec3(0, 0, 0), DVec3(1, 0, 0), DVec3(0, 1, 0), 0, 1, 0, 1);
    a.parBox = {0, 1, 0, 1};
    // Swapping the two directions turns the normal, as (0, 1, 0) x (1, 0, 0) = (0, 0, -1), and
    // still covers the same square, because both parameters run from 0 to 1.
    if (flip)
        b.surface = std::make_shared<qntavrel::TavrelPlane>(DVec3(1, 0, dz), DVec3(0, 1, 0), DVec3(1, 0, 0), 0, 1, 0, 1);
    else
        b.surface = std::make_shared<qntavrel::TavrelPlane>(DVec3(1, 0, dz), DVec3(1, 0, 0), DVec3(0, 1, 0), 0, 1, 0, 1);
    b.parBox = {0, 1, 0, 1};
    t.faces = {a, b};
    return t;
}

TEST(VirtualFaceEval, CompositeShapesOfCylinderSphereAndGridSide) {
    using qngeom::FaceShape;
    const auto cyl = cylinder();
    const auto sph = sphere();
    const auto grid = gridBox(2);
    // The member listed first matters: the tests below compare direction, point and normal with
    // those of faces[0]. The list reversed names members that enter turned, and kind is the shape
    // the composite must report.
    struct Case {
        const char* name;
        std::shared_ptr<Geom3Real> real;
        std::vector<int> faces, reversed;
        FaceShape kind;
    };
    const std::vector<Case> cases = {
        {"cylinder", cyl, {0, 1}, {}, qngeom::CylinderShape},
        {"cylinder reversed first", cyl, {0, 1}, {0, 1}, qngeom::CylinderShape},
        {"sphere octants", sph, {0, 1, 2, 3, 4, 5, 6, 7}, {}, qngeom::SphereShape},
        {"northern sphere", sph, {0, 1, 2, 3}, {}, qngeom::SphereShape},
        {"grid side", grid, gridBoxSide(2, 0, true), {}, qngeom::PlaneShape},
        {"grid side reversed first", grid, gridBoxSide(2, 2, false), {gridBoxSide(2, 2, false)[0]}, qngeom::PlaneShape},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto g = compositeFacesOver(c.real, c.faces, c.reversed);
        const int f = compositeOf(*g);
        ASSERT_GE(f, 0);
        // Looks only at the first entry of reversed, so a case that turns the first member must
        // name it first there.
        const bool firstReversed = !c.reversed.empty() && c.reversed[0] == c.faces[0];
        for (FaceShape wanted : {qngeom::PlaneShape, qngeom::CylinderShape, qngeom::SphereShape, qngeom::NoShape}) {
            SCOPED_TRACE(static_cast<int>(wanted));
            qngeom::Direction dir = qngeom::Forward;
            const auto s = g->getFaceShapeData(f, dir, wanted);
            // A request for another kind must give null. NoShape as the request puts no condition
            // on the kind, so it must return the shape that the members share.
            if (wanted != qngeom::NoShape && wanted != c.kind) {
                EXPECT_FALSE(s);
                continue;
            }
            ASSERT_TRUE(s);
            ASSERT_EQ(s->getShape(), c.kind);
            qngeom::Direction realDir = qngeom::Forward;
            const auto first = c.real->getFaceShapeData(c.faces[0], realDir, c.kind);
            ASSERT_TRUE(first);
            // The direction follows the first member: Reverse when it entered turned, otherwise
            // what the real face reports.
            EXPECT_EQ(dir, firstReversed ? qngeom::Reverse : realDir);
            if (c.kind == qngeom::CylinderShape) {
                const auto& cy = static_cast<const qngeom::CylinderData&>(*s);
                EXPECT_NEAR(cy.radius, kCylRadius, 1e-9);
                // The absolute value accepts an axis pointing either way, since both describe the
                // same cylinder.
                EXPECT_NEAR(std::abs(cy.axis * kCylAxis), 1.0, 1e-12);
                const DVec3 d = cy.point - kCylCentre;
                // The reported point may lie anywhere along the axis, so only its distance from
                // the axis is tested.
                EXPECT_NEAR((d - kCylAxis * (d * kCylAxis)).norm(), 0.0, 1e-9);
            } else if (c.kind == qngeom::SphereShape) {
                const auto& sp = static_cast<const qngeom::SphereData&>(*s);
                EXPECT_NEAR(sp.radius, kSphRadius, 1e-9);
                EXPECT_NEAR((sp.center - kSphCentre).norm(), 0.0, 1e-9);
            } else {
                const auto& pl = static_cast<const qngeom::PlaneData&>(*s);
                const auto& rp = static_cast<const qngeom::PlaneData&>(*first);
                // For planes the values must be those of the first member bit for bit, not an
                // average over the members; a turned first member also turns the normal.
                EXPECT_TRUE(same(pl.point, rp.point));
                EXPECT_TRUE(same(pl.normal, firstReversed ? -rp.normal : rp.normal));
            }
        }
    }
}

// These composites mix members that may or may not share one plane. Each pair is given in both
// orders, so that the verdict cannot depend on which member comes first.
TEST(VirtualFaceEval, CompositeShapeEdgeCases) {
    struct Case {
        const char* name;
        Part3Table table;
        std::vector<int> faces;
        bool plane;
    };
    // Opposite normals do not stop two squares from sharing a plane, while a gap of 1 does. In the
    // last two cases face 2 is a disc at an end of the cylinder, so its members have different
    // kinds of shape.
    const std::vector<Case> cases = {
        {"coplanar, opposite normals", twoSquares(0.0, true), {0, 1}, true},
        {"coplanar, opposite normals, second first", twoSquares(0.0, true), {1, 0}, true},
        {"parallel 1 apart", twoSquares(1.0, false), {0, 1}, false},
        {"parallel 1 apart, second first", twoSquares(1.0, false), {1, 0}, false},
        {"cylinder side and disc", qntavrel::makeCylinder(kCylCentre, kCylAxis, kCylRadius, kCylHeight), {0, 2}, false},
        {"disc and cylinder side", qntavrel::makeCylinder(kCylCentre, kCylAxis, kCylRadius, kCylHeight), {2, 0}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto r = real(c.table);
        const auto g = compositeFacesOver(r, c.faces);
        const int f = compositeOf(*g);
        ASSERT_GE(f, 0);
        // The gap of 1 between the parallel squares must be larger than ten times the scaled
        // tolerance, otherwise the two planes could count as one and the parallel cases would test
        // nothing.
        ASSERT_LT(10.0 * g->getGScale(GeomMesh::BOX0) * g->getResTol(), 1.0);
        qngeom::Direction dir = qngeom::Forward;
        const auto plane = g->getFaceShapeData(f, dir, qngeom::PlaneShape);
        // A composite without a common shape still answers this request with an object, whose
        // shape is NoShape. A request for a definite kind gives null instead.
        const auto any = g->getFaceShapeData(f, dir, qngeom::NoShape);
        // Holds for the cylinder cases too: one curved member is not enough to make the composite
        // a cylinder.
        EXPECT_FALSE(g->getFaceShapeData(f, dir, qngeom::CylinderShape));
        ASSERT_TRUE(any);
        if (!c.plane) {
            EXPECT_FALSE(plane);
            EXPECT_EQ(any->getShape(), qngeom::NoShape);
            continue;
        }
        ASSERT_TRUE(plane);
        EXPECT_EQ(any->getShape(), qngeom::PlaneShape);
        qngeom::Direction rd = qngeom::Forward;
        const auto first = r->getFaceShapeData(c.faces[0], rd, qngeom::PlaneShape);
        // The normal is that of the first member, so with opposite normals the order {0, 1} gives
        // the upward one and {1, 0} the downward one.
        EXPECT_TRUE(same(static_cast<const qngeom::PlaneData&>(*plane).normal,
                         static_cast<const qngeom::PlaneData&>(*first).normal));
    }
}

} // namespace
