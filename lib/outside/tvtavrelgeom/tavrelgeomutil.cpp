// The kernel interface of the stand-in, its installation and the serial factory of its manifolds.
#include "tavrelgeomutil.h"

#include <memory>
#include <mutex>
#include <string>

#include "arclengthspline.h"
#include "exception.h"
#include "geom1part.h"
#include "geomcurve2.h"
#include "geomcurve3.h"
#include "itavrelgeomutil.h"
#include "occtsweeps.h"
#include "serializable.h"
#include "tavrel2part.h"
#include "tavrel3csg.h"
#include "tavrel3part.h"
#include "tavrelmanifolds.h"
#include "tavrelmeshsurf.h"
#include "tavrelocctmanifolds.h"
#include "tavrelprimitives.h"

namespace {

// The kernel operations this stand-in offers: B-spline curves from knots and controls, the
// rational Bezier curve, the manifold of a single-curve or single-surface part, the mesh
// import, the Booleans of 3-D parts, the primitives and the embedding into a work plane
// (tavrelprimitives.h), extrusion and revolution (occtsweeps.h); every other slot throws until
// the code that needs it fills it.
class TavrelGeomUtil final : public ITavrelGeomUtil {
public:
    // Gives the base class's install a newly made instance. installKernel calls this inside its
    // call_once, while makeKernel returns an instance without going through here.
    static void installInstance() { install(std::make_shared<TavrelGeomUtil>()); }
    static void clearInstance() { clear(); }

    // A reserved slot ends in notYet, which throws, so a caller never gets back an untouched
    // result as if the operation had worked. The number and the name go into the message: this one
    // reads "ITavrelGeomUtil slot 1 (reserved01) is not available". Keep both in step with the
    // method when a slot is filled or moved.
    void reserved01() override { notYet(1, "reserved01"); }
    // A new empty part of type k (0, 1, 2) per call.
    void getDxfObject(std::shared_ptr<Geom2>& out, int k) override {
        // The range is tested before out is assigned, so a refused k such as 3 or -1 leaves the
        // caller's pointer as it was.
        if (k < 0 || k > 2) QN_THROW("Internal_geometry_error", "DXF object", k, "DXF objects are 0, 1 and 2");
        // Only the type is set; the other members of the table keep their defaults.
        qntavrel::Part2Table table;
        table.type = k;
        out = std::make_shared<qntavrel::Tavrel2Part>(table);
    }
    void createEmptyPart2(std::shared_ptr<Geom2Part>& out) override { out = std::make_shared<qntavrel::Tavrel2Part>(); }
    // sdim 3 gives an empty Tavrel3Part, sdim 2 an empty Tavrel2Part, sdim 1 an empty
    // Geom1Part; the other space dimensions are not offered.
    void createEmptyPart(std::shared_ptr<Geom>& out, int sdim) override {
        // Each offered dimension returns by itself. Any other value, 0 included, falls through to
        // notYet with slot number 4, and out stays unchanged.
        if (sdim == 1) {
            out = std::make_shared<Geom1Part>();
            return;
        }
        if (sdim == 3) {
            out = std::make_shared<qntavrel::Tavrel3Part>();
            return;
        }
        if (sdim == 2) {
            out = std::make_shared<qntavrel::Tavrel2Part>();
            return;
        }
        notYet(4, "createEmptyPart");
    }
    // Each two-row table flat, its first row followed by its second, with its number of values;
    // read as rows by qntavrel::tableFromRows.
    void createPart2FromDxf(std::shared_ptr<Geom>& out, int objDim, bool flag, const double* vtx, int nVtx,
                            const int* vtxDomain, int nVtxDomain, const int* edgeVtx, int nEdgeVtx,
                            const double* edgePar, int nEdgePar, const int* edgeCurve, int nEdgeCurve,
                            const int* edgeUpDown, int nEdgeUpDown,
                            const std::vector<std::shared_ptr<GeomCurve2>>& curves, double tol) override {
        // The row pointers point into the caller's arrays; nothing is copied here. With nVtx = 8,
        // halfOf gives 4, so the first row is vtx[0..3] and the second vtx[4..7], which makes four
        // vertices. The four halfOf calls finish before tableFromRows runs, so an odd or negative
        // length throws before a table is read.
        const double* v[2] = {vtx, vtx + halfOf(nVtx, "vtx")};
        const int* ev[2] = {edgeVtx, edgeVtx + halfOf(nEdgeVtx, "edgeVtx")};
        const double* ep[2] = {edgePar, edgePar + halfOf(nEdgePar, "edgePar")};
        const int* eud[2] = {edgeUpDown, edgeUpDown + halfOf(nEdgeUpDown, "edgeUpDown")};
        // The halved counts are exact because halfOf has refused odd lengths. nVtxDomain and
        // nEdgeCurve go through undivided, as these two tables have a single row.
        out = qntavrel::tableFromRows(objDim, flag, v, nVtx / 2, vtxDomain, nVtxDomain, ev, nEdgeVtx / 2, ep,
                                      nEdgePar / 2, edgeCurve, nEdgeCurve, eud, nEdgeUpDown / 2, curves, tol);
    }
    void reserved06() override { notYet(6, "reserved06"); }
    void reserved07() override { notYet(7, "reserved07"); }
    // The flag (always true) is not read.
    void createGeomFromMesh(std::shared_ptr<Geom3>& out, const ImportedSurfaceMesh& mesh, bool,
                            qnutil::SimpleProgress& progress) override {
        out = qntavrel::makePartFromMesh(mesh, progress);
    }
    void reserved09() override { notYet(9, "reserved09"); }
    // Booleans of 3-D table parts (tavrel3csg.h).
    void csg(std::shared_ptr<Geom>& out, std::vector<std::shared_ptr<Geom>>& inputs, int sdim, bool assembly,
             qnbase::Prop& in, qnbase::Prop& outProps, qnutil::RunInfo& runInfo) override {
        qntavrel::csg(out, inputs, sdim, assembly, in, outProps, runInfo);
    }
    // The object changed in place; the output lists are not written.
    void selfCsg(std::shared_ptr<Geom>& geom, qnbase::Prop&, qnbase::Prop& opts, qnbase::Prop&,
                 qnutil::RunInfo& runInfo) override {
        qntavrel::selfCsg(geom, opts, runInfo);
    }
    // The manifold of a kernel part holding one curve (a curve object of one edge) or one
    // surface (a 3-D surface object of one face), shared with the part.
    void createManifold(std::shared_ptr<GeomMfd>& out,
                        const std::shared_ptr<qnbase::Serializable>& native) override {
        // Stays null unless one of the cases below matches, so the different ways of failing meet
        // in the single throw after them.
        std::shared_ptr<GeomMfd> m;
        // A null native needs no test of its own: dynamic_cast of a null pointer gives null, both
        // branches are skipped and the throw below reports it.
        if (const auto* p2 = dynamic_cast<const qntavrel::Tavrel2Part*>(native.get())) {
            const qntavrel::Part2Table& t = p2->table();
            // Copying the shared pointer makes the part and the caller co-owners of one curve
            // object. The manifold therefore outlives the part if the caller keeps it, and it is
            // not an independent copy.
            if (t.type == 1 && t.edges.size() == 1)
                m = t.edges[0].curve;
        } else if (const auto* p3 = dynamic_cast<const qntavrel::Tavrel3Part*>(native.get())) {
            // In a curve object a face rules the part out even when there is exactly one edge. In
            // a surface object only the faces are counted, so one face with four edges is accepted
            // and gives its surface.
            const qntavrel::Part3Table& t = p3->table();
            if (t.type == 1 && t.edges.size() == 1 && t.faces.empty())
                m = t.edges[0].curve;
            else if (t.type == 2 && t.faces.size() == 1)
                m = t.faces[0].surface;
        }
        // This also catches a matching edge or face whose own curve or surface pointer is null.
        // Since out is assigned only afterwards, it keeps its old value when this throws.
        if (!m)
            QN_THROW("Internal_geometry_error", "Manifold source must hold one curve or one face");
        out = std::move(m);
    }
    void reserved15() override { notYet(15, "reserved15"); }
    void reserved17() override { notYet(17, "reserved17"); }
    void reserved18() override { notYet(18, "reserved18"); }
    void createBezierGeom(std::shared_ptr<Geom3>& out, int degree, const Array<double, 2>& ctrl) override {
        out = qntavrel::createBezierGeom(degree, ctrl);
    }
    void reserved20() override { notYet(20, "reserved20"); }
    void reserved21() override { notYet(21, "reserved21"); }
    void reserved22() override { notYet(22, "reserved22"); }
    void reserved23() override { notYet(23, "reserved23"); }
    void reserved25() override { notYet(25, "reserved25"); }
    void reserved26() override { notYet(26, "reserved26"); }
    void reserved28() override { notYet(28, "reserved28"); }
    void reserved29() override { notYet(29, "reserved29"); }
    void reserved30() override { notYet(30, "reserved30"); }
    void reserved31() override { notYet(31, "reserved31"); }
    void reserved32() override { notYet(32, "reserved32"); }
    void createRectangle(std::shared_ptr<Geom2>& out, int objDim, const std::string& rep, double xMin, double xMax,
                         double yMin, double yMax) override {
        out = qntavrel::createRectangle(objDim, rep, xMin, xMax, yMin, yMax);
    }
    void createEllipse(std::shared_ptr<Geom2>& out, int objDim, const std::string& rep, double cx, double cy, double a,
                       double b, double angle) override {
        out = qntavrel::createEllipse(objDim, rep, cx, cy, a, b, angle);
    }
    void reserved35() override { notYet(35, "reserved35"); }
    void reserved36() override { notYet(36, "reserved36"); }
    void reserved37() override { notYet(37, "reserved37"); }
    void reserved38() override { notYet(38, "reserved38"); }
    void reserved39() override { notYet(39, "reserved39"); }
    void reserved40() override { notYet(40, "reserved40"); }
    void createSphere(std::shared_ptr<Geom3>& out, int objDim, const std::string& rep) override {
        out = qntavrel::createSphere(objDim, rep);
    }
    void reserved42() override { notYet(42, "reserved42"); }
    void reserved43() override { notYet(43, "reserved43"); }
    void reserved44() override { notYet(44, "reserved44"); }
    void createLine(std::shared_ptr<Geom>& out, const Array<double, 2>& box, const LinearEntityData& line) override {
        out = qntavrel::createLine(box, line);
    }
    void embed(std::shared_ptr<Geom3>& out, const std::shared_ptr<const Geom>& geom2, qnbase::Prop& opts) override {
        out = qntavrel::embed(geom2, opts);
    }
    // Extrusion and revolution of a Tavrel3Part (occtsweeps.h): geom becomes a new part.
    int extrude(std::shared_ptr<Geom3>& geom, qnbase::Prop& opts, bool flag) override {
        return qntavrel::extrude(geom, opts, flag);
    }
    void revolve(std::shared_ptr<Geom3>& geom, qnbase::Prop& in, qnbase::Prop& out, bool flag) override {
        qntavrel::revolve(geom, in, out, flag);
    }

    // Writes the Bezier curve as a B-spline of one span, with the knots 0 and 1 each repeated
    // degree + 1 times. Degree 2 gives the knots 0, 0, 0, 1, 1, 1 and three control points. The
    // arrays x, y and w must each hold degree + 1 values, which cannot be checked from here.
    void createBezierCurve2(std::shared_ptr<GeomCurve2>& out, int degree, const double* x, const double* y,
                            const double* w) override {
        // Must come before the sizes below: a negative degree cast to std::size_t would become a
        // huge length. The upper limit is the curve class's own maxDegree, not the fixed 3 that
        // makeSpline applies.
        if (degree < 1 || degree > qntavrel::TavrelBSplineCurve2::maxDegree)
            QN_THROW("Unsupported_operation_on_this_type_of_manifold", "Degree", degree);
        qnvec::Vector<double> knots(static_cast<std::size_t>(degree + 1), 0.0);
        // Appends the ones behind the zeros already there, so the knots come out in ascending
        // order and the curve runs over [0, 1].
        knots.insert(knots.end(), static_cast<std::size_t>(degree + 1), 1.0);
        qnvec::Vector<qnvec::DVec2> ctrl(static_cast<std::size_t>(degree + 1));
        qnvec::Vector<double> weights(static_cast<std::size_t>(degree + 1));
        // Gathers the separate coordinate arrays into points, with index j naming the same control
        // point in ctrl and weights. The weights are passed on as given, without a test for zero
        // or negative values.
        for (int j = 0; j <= degree; ++j) {
            ctrl[j] = qnvec::DVec2(x[j], y[j]);
            weights[j] = w[j];
        }
        out = std::make_shared<qntavrel::TavrelBSplineCurve2>(degree, knots, ctrl, weights);
    }

    // ctrl is flat, point by point: x0, y0, x1, y1 and so on. It must hold 2 * (nKnots - degree -
    // 1) values, a length derived in makeSpline and not passed by the caller. The unnamed flag is
    // not read.
    void createBSplineCurve2(std::shared_ptr<GeomCurve2>& out, int degree, int nKnots, const double* knots,
                             const double* ctrl, bool) override {
        out = makeSpline<2>(degree, nKnots, knots, ctrl);
    }

    // As for the plane curve, but with three coordinates per control point, so ctrl holds 3 *
    // (nKnots - degree - 1) values.
    void createBSplineCurve3(std::shared_ptr<GeomCurve3>& out, int degree, int nKnots, const double* knots,
                             const double* ctrl, bool) override {
        out = makeSpline<3>(degree, nKnots, knots, ctrl);
    }

    // The result is a new cubic spline that holds no reference to curve; the work is done in
    // arcLengthCurve, shared with the 3-D method below.
    void approxArcLengthSplineCurve2(std::shared_ptr<GeomCurve2>& out, const GeomCurve2& curve, double t0, double t1,
                                     int n, double tol, bool flag) override {
        out = arcLengthCurve<2, qnvec::DVec2>(curve, t0, t1, n, tol, flag);
    }

    void approxArcLengthSplineCurve3(std::shared_ptr<GeomCurve3>& out, const GeomCurve3& curve, double t0, double t1,
                                     int n, double tol, bool flag) override {
        out = arcLengthCurve<3, qnvec::DVec3>(curve, t0, t1, n, tol, flag);
    }

private:
    // arcLengthSpline fills knots and the flat ctrl, and makeSpline turns them into a curve of
    // degree 3. The two have to agree on the layout, D coordinates per control point one after
    // another. P is named explicitly by the callers because it cannot be deduced from the
    // arguments. The data() pointers need to live only for the call, since makeSpline copies what
    // they point to.
    template <int D, class P, class Curve>
    static std::shared_ptr<qntavrel::TavrelBSplineCurve<D>> arcLengthCurve(const Curve& curve, double t0, double t1,
                                                                           int n, double tol, bool flag) {
        qnvec::Vector<double> knots, ctrl;
        qntavrel::arcLengthSpline<P>(curve, t0, t1, n, tol, flag, knots, ctrl);
        return makeSpline<D>(3, static_cast<int>(knots.size()), knots.data(), ctrl.data());
    }

    // The length of one row of a flat two-row table of n values.
    static int halfOf(int n, const char* name) {
        // The remainder is compared with != 0 and not with == 1 because in C++ a negative odd
        // number leaves -1. Zero is accepted and gives two empty rows that start at the same
        // address.
        if (n < 0 || n % 2 != 0)
            QN_THROW("Internal_geometry_error", name, n, "A two-row table needs a non-negative even length");
        return n / 2;
    }

    // Being noreturn, it tells the compiler that control does not come back, so a caller needs no
    // return or assignment after it.
    [[noreturn]] static void notYet(int slot, const char* name) {
        QN_THROW("Unsupported_operation_on_this_type_of_object",
                 "ITavrelGeomUtil slot " + std::to_string(slot) + " (" + name + ") is not available");
    }

    // The common end of the B-spline and arc-length methods: checks the counts, copies the raw
    // arrays and builds a curve without weights. Whether the knots ascend is not tested here. The
    // pointers must be valid for the lengths that follow from nKnots and degree.
    template <int D>
    static std::shared_ptr<qntavrel::TavrelBSplineCurve<D>> makeSpline(int degree, int nKnots, const double* knots,
                                                                       const double* ctrl) {
        using Point = typename qntavrel::TavrelBSplineCurve<D>::Point;
        // Narrower than the limit for Bezier curves, which goes by maxDegree. Testing the degree
        // first also keeps the two formulas below meaningful.
        if (degree < 1 || degree > 3)
            QN_THROW("Unsupported_operation_on_this_type_of_manifold", "Degree", degree);
        // The minimum is one span with both end knots repeated degree + 1 times. A cubic needs at
        // least 8 knots, which leaves 8 - 3 - 1 = 4 control points. The test also ensures that
        // nCtrl is positive before it is cast to an unsigned size.
        if (nKnots < 2 * (degree + 1))
            QN_THROW("Internal_geometry_error", "Knots", nKnots, "Too few knots for the degree");
        // The usual B-spline relation between knots and controls: 10 knots at degree 3 give 6
        // control points, so ctrl is read up to 12 values in the plane and 18 in space.
        const int nCtrl = nKnots - degree - 1;
        qnvec::Vector<double> k(knots, knots + nKnots);
        qnvec::Vector<Point> c(static_cast<std::size_t>(nCtrl));
        // Unpacks the flat array: with D = 2, coordinate 1 of point 3 comes from ctrl[7].
        for (int j = 0; j < nCtrl; ++j)
            for (int i = 0; i < D; ++i)
                c[j][i] = ctrl[j * D + i];
        // The empty vector stands for no weights, in contrast to createBezierCurve2, which passes
        // one weight per control point.
        return std::make_shared<qntavrel::TavrelBSplineCurve<D>>(degree, k, c, qnvec::Vector<double>());
    }
};

// Turns a stored class name into a new, default-constructed object of that class. Nothing is
// cached, so two calls with one name give two separate objects.
class TavrelSerialFactory final : public qnbase::SerialFactory {
public:
    // Names are compared exactly, case included, and the boost::any argument is not read. A
    // further manifold class that is to be created by name through this factory needs its own
    // entry here.
    std::shared_ptr<qnbase::Serializable> create(std::string classId, boost::any&) override {
        using namespace qntavrel;
        if (classId == "TavrelLine2")
            return std::make_shared<TavrelLine2>();
        if (classId == "TavrelLine3")
            return std::make_shared<TavrelLine3>();
        if (classId == "TavrelCircle2")
            return std::make_shared<TavrelCircle2>();
        if (classId == "TavrelCircle3")
            return std::make_shared<TavrelCircle3>();
        if (classId == "TavrelEllipse2")
            return std::make_shared<TavrelEllipse2>();
        if (classId == "TavrelBSplineCurve2")
            return std::make_shared<TavrelBSplineCurve2>();
        if (classId == "TavrelBSplineCurve3")
            return std::make_shared<TavrelBSplineCurve3>();
        if (classId == "TavrelPolyline2")
            return std::make_shared<TavrelPolyline2>();
        if (classId == "TavrelPolyline3")
            return std::make_shared<TavrelPolyline3>();
        if (classId == "TavrelMeshSurf")
            return std::make_shared<TavrelMeshSurf>();
        if (classId == "TavrelPlane")
            return std::make_shared<TavrelPlane>();
        if (classId == "TavrelCylinder")
            return std::make_shared<TavrelCylinder>();
        if (classId == "TavrelSphere")
            return std::make_shared<TavrelSphere>();
        if (classId == "TavrelHelix")
            return std::make_shared<TavrelHelix>();
        if (classId == "TavrelPolarPlane")
            return std::make_shared<TavrelPolarPlane>();
        if (classId == "TavrelCone")
            return std::make_shared<TavrelCone>();
        if (classId == "TavrelTorus")
            return std::make_shared<TavrelTorus>();
        if (classId == "TavrelOcctCurve3")
            return std::make_shared<TavrelOcctCurve3>();
        if (classId == "TavrelOcctSurf")
            return std::make_shared<TavrelOcctSurf>();
        // The two part classes are asked for their identifier, so a change of it there carries
        // over to this place; the manifold names above are literals and must be changed by hand.
        if (classId == Tavrel3Part::getStaticClassID())
            return std::make_shared<Tavrel3Part>();
        if (classId == qntavrel::Tavrel2Part::getStaticClassID())
            return std::make_shared<qntavrel::Tavrel2Part>();
        // An unknown name is answered with null and not with an exception, which leaves the
        // decision to the caller.
        return nullptr;
    }
};

// once_flag has a constexpr constructor, so the flag is ready before dynamic initialization
// starts, and installKernel may be reached even from the constructor of another static object.
std::once_flag g_initialized;

// No code of this library may run once it is unloaded: the held interface goes with it. A static
// object rather than a destructor function: this library's statics are made after tvgeom's, so
// at process exit and at unloading alike this one goes first, while tvgeom's pointer still lives.
struct Finalizer {
    // Runs whether or not installKernel was ever called.
    ~Finalizer() { TavrelGeomUtil::clearInstance(); }
} g_finalizer;

} // namespace

// Leaves g_initialized alone and does none of the set-up in installKernel: no serial factory is
// added, Open CASCADE's parallel mode is not switched off and the sketch options are not
// registered.
std::shared_ptr<ITavrelGeomUtil> qntavrel::makeKernel() { return std::make_shared<TavrelGeomUtil>(); }

void qntavrel::installKernel() {
    // Threads that arrive together wait until the first has finished, so on return the
    // installation is complete. If a step throws, call_once does not set the flag, the exception
    // reaches the caller and the next call starts again from the first step.
    std::call_once(g_initialized, [] {
        // The factory and the serial mode come before installInstance, so whoever finds the
        // interface installed also finds these two in place. The sketch options follow last.
        qnbase::Serializable::addFactory(std::make_shared<TavrelSerialFactory>());
        occt::setSerial();
        TavrelGeomUtil::installInstance();
        registerSketchOptions();
    });
}
