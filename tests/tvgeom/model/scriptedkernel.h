// Kernel doubles of the Boolean dispatch tests: a native kernel that records its Boolean and
// empty-part calls (and, when asked, its sweeps) and answers them from a script (unscripted
// calls going to a fresh stand-in kernel), and a CAD kernel that records its csg calls and
// answers as scripted.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "assochistory.h"
#include "exception.h"
#include "geomassoc.h"
#include "geom.h"
#include "geom3.h"
#include "icadgeomutil.h"
#include "itavrelgeomutil.h"
#include "prop.h"
#include "runinfo.h"
#include "tvtavrelgeom.h"

namespace kerneltest {

// One call of a recorded slot: the inputs (for selfCsg the object itself), the space dimension,
// the flag (assembly) and a copy of the options as the slot received them.
struct KernelCall {
    std::string slot;
    std::vector<std::shared_ptr<Geom>> inputs;
    int sdim = 0;
    bool flag = false;
    qnbase::Prop options;
};

// One scripted answer. With a key the slot throws it (file "scriptedkernel"). Otherwise csg
// returns result (and createEmptyPart too), after giving it history when one is set; selfCsg
// runs change on the object in place (a type change among them) and then sets history on it.
// outputs is copied into the slot's output options. A csg answer marked passThrough sends the
// call to the stand-in kernel and then runs change, when set, on the stand-in's result: a real
// step kept in its place in the script.
struct KernelAnswer {
    std::string key;
    std::shared_ptr<Geom> result;
    std::shared_ptr<AssocHistory> history;
    std::function<void(Geom&)> change;
    qnbase::Prop outputs;
    bool passThrough = false;
};

// The native kernel of a test: installed while the object lives (after initializeTavrelGeom,
// so that the vocabulary and the factories are registered), a fresh stand-in kernel installed
// again at its end so that later tests of the same process find a working kernel. csg, selfCsg
// and createEmptyPart are recorded in calls and answered from the front of their script; with
// an empty script, and for every other slot, the call goes to a fresh stand-in kernel.
class ScriptedKernel final : public ITavrelGeomUtil {
public:
    // Installs a new scripted kernel; the returned pointer is the test's handle.
    static std::shared_ptr<ScriptedKernel> install() {
        initializeTavrelGeom();
        auto k = std::shared_ptr<ScriptedKernel>(new ScriptedKernel());
        ITavrelGeomUtil::install(k);
        return k;
    }
    ~ScriptedKernel() override = default;

    // Puts a fresh stand-in kernel in place of this one.
    static void restore() { ITavrelGeomUtil::install(qntavrelgeom::standin::makeKernel()); }

    std::deque<KernelAnswer> csgScript;
    std::deque<KernelAnswer> selfCsgScript;
    std::deque<KernelAnswer> emptyPartScript;
    std::vector<KernelCall> calls;
    // With an answer set, extrude and revolve are recorded (the part handed in) and answered by
    // it, the part replaced as the kernel replaces it; without one they go to the stand-in.
    std::function<int(std::shared_ptr<Geom3>&, qnbase::Prop&)> extrudeAnswer;
    std::function<void(std::shared_ptr<Geom3>&, qnbase::Prop&, qnbase::Prop&)> revolveAnswer;

    // The recorded calls of one slot.
    std::vector<KernelCall> callsOf(const std::string& slot) const {
        std::vector<KernelCall> out;
        for (const KernelCall& c : calls)
            if (c.slot == slot) out.push_back(c);
        return out;
    }

    void reserved01() override { fallback_->reserved01(); }
    void getDxfObject(std::shared_ptr<Geom2>& out, int k) override { fallback_->getDxfObject(out, k); }
    void createEmptyPart2(std::shared_ptr<Geom2Part>& out) override { fallback_->createEmptyPart2(out); }
    void createEmptyPart(std::shared_ptr<Geom>& out, int sdim) override {
        calls.push_back({"createEmptyPart", {}, sdim, false, qnbase::Prop()});
        if (emptyPartScript.empty()) return fallback_->createEmptyPart(out, sdim);
        KernelAnswer a = take(emptyPartScript);
        out = a.result;
    }
    void createPart2FromDxf(std::shared_ptr<Geom>& out, int objDim, bool flag, const double* vtxCoords, int nVtxCoords,
                            const int* vtxDomain, int nVtxDomain, const int* edgeVtx, int nEdgeVtx,
                            const double* edgePar, int nEdgePar, const int* edgeCurve, int nEdgeCurve,
                            const int* edgeUpDown, int nEdgeUpDown,
                            const std::vector<std::shared_ptr<GeomCurve2>>& curves, double tol) override {
        fallback_->createPart2FromDxf(out, objDim, flag, vtxCoords, nVtxCoords, vtxDomain, nVtxDomain, edgeVtx,
                                      nEdgeVtx, edgePar, nEdgePar, edgeCurve, nEdgeCurve, edgeUpDown, nEdgeUpDown,
                                      curves, tol);
    }
    void reserved06() override { fallback_->reserved06(); }
    void reserved07() override { fallback_->reserved07(); }
    void createGeomFromMesh(std::shared_ptr<Geom3>& out, const ImportedSurfaceMesh& mesh, bool flag,
                            qnutil::SimpleProgress& progress) override {
        fallback_->createGeomFromMesh(out, mesh, flag, progress);
    }
    void reserved09() override { fallback_->reserved09(); }
    void csg(std::shared_ptr<Geom>& out, std::vector<std::shared_ptr<Geom>>& inputs, int sdim, bool flag,
             qnbase::Prop& inProps, qnbase::Prop& outProps, qnutil::RunInfo& runInfo) override {
        calls.push_back({"csg", inputs, sdim, flag, qnbase::Prop(inProps)});
        if (csgScript.empty()) return fallback_->csg(out, inputs, sdim, flag, inProps, outProps, runInfo);
        KernelAnswer a = take(csgScript);
        if (a.passThrough) {
            fallback_->csg(out, inputs, sdim, flag, inProps, outProps, runInfo);
            if (a.change && out) a.change(*out);
            return;
        }
        if (a.history && a.result) a.result->setAssocHistory(a.history);
        outProps.copy(a.outputs);
        out = a.result;
    }
    void selfCsg(std::shared_ptr<Geom>& geom, qnbase::Prop& outList, qnbase::Prop& opts, qnbase::Prop& freshOutList,
                 qnutil::RunInfo& runInfo) override {
        calls.push_back({"selfCsg", {geom}, geom ? geom->getSdim() : -1, false, qnbase::Prop(opts)});
        if (selfCsgScript.empty()) return fallback_->selfCsg(geom, outList, opts, freshOutList, runInfo);
        KernelAnswer a = take(selfCsgScript);
        if (a.change) a.change(*geom);
        if (a.history) geom->setAssocHistory(a.history);
        freshOutList.copy(a.outputs);
    }
    void createManifold(std::shared_ptr<GeomMfd>& out, const std::shared_ptr<qnbase::Serializable>& native) override {
        fallback_->createManifold(out, native);
    }
    void approxArcLengthSplineCurve2(std::shared_ptr<GeomCurve2>& out, const GeomCurve2& curve, double t0, double t1,
                                     int n, double tol, bool flag) override {
        fallback_->approxArcLengthSplineCurve2(out, curve, t0, t1, n, tol, flag);
    }
    void approxArcLengthSplineCurve3(std::shared_ptr<GeomCurve3>& out, const GeomCurve3& curve, double t0, double t1,
                                     int n, double tol, bool flag) override {
        fallback_->approxArcLengthSplineCurve3(out, curve, t0, t1, n, tol, flag);
    }
    void reserved15() override { fallback_->reserved15(); }
    void createBezierCurve2(std::shared_ptr<GeomCurve2>& out, int degree, const double* x, const double* y,
                            const double* w) override {
        fallback_->createBezierCurve2(out, degree, x, y, w);
    }
    void reserved17() override { fallback_->reserved17(); }
    void reserved18() override { fallback_->reserved18(); }
    void createBezierGeom(std::shared_ptr<Geom3>& out, int degree, const Array<double, 2>& ctrl) override {
        fallback_->createBezierGeom(out, degree, ctrl);
    }
    void reserved20() override { fallback_->reserved20(); }
    void reserved21() override { fallback_->reserved21(); }
    void reserved22() override { fallback_->reserved22(); }
    void reserved23() override { fallback_->reserved23(); }
    void createBSplineCurve2(std::shared_ptr<GeomCurve2>& out, int degree, int nKnots, const double* knots,
                             const double* ctrl, bool flag) override {
        fallback_->createBSplineCurve2(out, degree, nKnots, knots, ctrl, flag);
    }
    void reserved25() override { fallback_->reserved25(); }
    void reserved26() override { fallback_->reserved26(); }
    void createBSplineCurve3(std::shared_ptr<GeomCurve3>& out, int degree, int nKnots, const double* knots,
                             const double* ctrl, bool flag) override {
        fallback_->createBSplineCurve3(out, degree, nKnots, knots, ctrl, flag);
    }
    void reserved28() override { fallback_->reserved28(); }
    void reserved29() override { fallback_->reserved29(); }
    void reserved30() override { fallback_->reserved30(); }
    void reserved31() override { fallback_->reserved31(); }
    void reserved32() override { fallback_->reserved32(); }
    void createRectangle(std::shared_ptr<Geom2>& out, int objDim, const std::string& rep, double xMin, double xMax,
                         double yMin, double yMax) override {
        fallback_->createRectangle(out, objDim, rep, xMin, xMax, yMin, yMax);
    }
    void createEllipse(std::shared_ptr<Geom2>& out, int objDim, const std::string& rep, double cx, double cy, double a,
                       double b, double angle) override {
        fallback_->createEllipse(out, objDim, rep, cx, cy, a, b, angle);
    }
    void reserved35() override { fallback_->reserved35(); }
    void reserved36() override { fallback_->reserved36(); }
    void reserved37() override { fallback_->reserved37(); }
    void reserved38() override { fallback_->reserved38(); }
    void reserved39() override { fallback_->reserved39(); }
    void reserved40() override { fallback_->reserved40(); }
    void createSphere(std::shared_ptr<Geom3>& out, int objDim, const std::string& rep) override {
        fallback_->createSphere(out, objDim, rep);
    }
    void reserved42() override { fallback_->reserved42(); }
    void reserved43() override { fallback_->reserved43(); }
    void reserved44() override { fallback_->reserved44(); }
    void createLine(std::shared_ptr<Geom>& out, const Array<double, 2>& box, const LinearEntityData& line) override {
        fallback_->createLine(out, box, line);
    }
    void embed(std::shared_ptr<Geom3>& out, const std::shared_ptr<const Geom>& geom2, qnbase::Prop& opts) override {
        fallback_->embed(out, geom2, opts);
    }
    int extrude(std::shared_ptr<Geom3>& geom, qnbase::Prop& opts, bool flag) override {
        if (!extrudeAnswer) return fallback_->extrude(geom, opts, flag);
        calls.push_back({"extrude", {std::shared_ptr<Geom>(geom)}, 3, flag, qnbase::Prop(opts)});
        return extrudeAnswer(geom, opts);
    }
    void revolve(std::shared_ptr<Geom3>& geom, qnbase::Prop& inProps, qnbase::Prop& outProps, bool flag) override {
        if (!revolveAnswer) return fallback_->revolve(geom, inProps, outProps, flag);
        calls.push_back({"revolve", {std::shared_ptr<Geom>(geom)}, 3, flag, qnbase::Prop(inProps)});
        revolveAnswer(geom, inProps, outProps);
    }

private:
    ScriptedKernel() : fallback_(qntavrelgeom::standin::makeKernel()) {}

    static KernelAnswer take(std::deque<KernelAnswer>& script) {
        KernelAnswer a = std::move(script.front());
        script.pop_front();
        if (!a.key.empty()) throw qnbase::Exception("scriptedkernel", __LINE__, a.key);
        return a;
    }

    std::shared_ptr<ITavrelGeomUtil> fallback_;
};

// Holds a scripted native kernel for a scope: installed by the constructor, the stand-in back
// at the end.
class ScriptedKernelScope {
public:
    ScriptedKernelScope() : kernel(ScriptedKernel::install()) {}
    ~ScriptedKernelScope() { ScriptedKernel::restore(); }
    ScriptedKernelScope(const ScriptedKernelScope&) = delete;
    ScriptedKernelScope& operator=(const ScriptedKernelScope&) = delete;
    ScriptedKernel& operator*() const { return *kernel; }
    ScriptedKernel* operator->() const { return kernel.get(); }

    std::shared_ptr<ScriptedKernel> kernel;
};

// The CAD kernel of a test: installed while a scope holds it, cleared at its end (no CAD
// kernel is installed otherwise). csg is recorded and answered from the front of the script;
// an unscripted csg throws "Unsupported_operation_on_this_type_of_object"; the other slots
// throw that key too.
class RecordingCadKernel final : public ICadGeomUtil {
public:
    static std::shared_ptr<RecordingCadKernel> install() {
        auto k = std::shared_ptr<RecordingCadKernel>(new RecordingCadKernel());
        ICadGeomUtil::install(k);
        return k;
    }
    static void remove() { ICadGeomUtil::clear(); }

    std::deque<KernelAnswer> csgScript;
    std::vector<KernelCall> calls;

    void reserved1() override { unsupported(); }
    void reserved2() override { unsupported(); }
    void reserved3() override { unsupported(); }
    void convertToCad(std::shared_ptr<Geom3Real>&, const std::shared_ptr<Geom3Real>&) override { unsupported(); }
    void csg(std::shared_ptr<Geom>& out, std::vector<std::shared_ptr<Geom>>& inputs, bool flag, qnbase::Prop& inProps,
             qnbase::Prop& outProps, qnutil::RunInfo&) override {
        calls.push_back({"csg", inputs, -1, flag, qnbase::Prop(inProps)});
        if (csgScript.empty()) unsupported();
        KernelAnswer a = std::move(csgScript.front());
        csgScript.pop_front();
        if (!a.key.empty()) throw qnbase::Exception("scriptedkernel", __LINE__, a.key);
        if (a.history && a.result) a.result->setAssocHistory(a.history);
        outProps.copy(a.outputs);
        out = a.result;
    }
    void calcImportAssoc(const std::vector<std::shared_ptr<Geom>>&, const std::vector<std::shared_ptr<Geom>>&,
                         std::vector<qnvec::Vector<int>>&, std::vector<qnvec::Vector<int>>&,
                         std::vector<std::shared_ptr<AssocHistory>>&) override {
        unsupported();
    }

private:
    RecordingCadKernel() = default;
    [[noreturn]] static void unsupported() {
        throw qnbase::Exception("scriptedkernel", __LINE__, "Unsupported_operation_on_this_type_of_object");
    }
};

class RecordingCadKernelScope {
public:
    RecordingCadKernelScope() : kernel(RecordingCadKernel::install()) {}
    ~RecordingCadKernelScope() { RecordingCadKernel::remove(); }
    RecordingCadKernelScope(const RecordingCadKernelScope&) = delete;
    RecordingCadKernelScope& operator=(const RecordingCadKernelScope&) = delete;
    RecordingCadKernel* operator->() const { return kernel.get(); }

    std::shared_ptr<RecordingCadKernel> kernel;
};

// A geometry of class Base whose coerce and del record their calls (with the type code asked
// for) and leave an identity history of one parent, the object before the call; tests reach
// the protected clean-up postDecompose through it.
template <class Base> class RecordingGeom : public Base {
public:
    using Base::Base;
    struct Call {
        std::string op;
        int type = 0;
    };
    std::vector<Call> ops;

    void coerce(int type, qnbase::Prop&, qnbase::Prop&) override {
        ops.push_back({"coerce", type});
        leaveOneParent();
    }
    void del(qnbase::Prop&, qnbase::Prop&) override {
        ops.push_back({"del", 0});
        leaveOneParent();
    }
    void runPostDecompose(qnbase::Prop& in) { this->postDecompose(in); }

private:
    void leaveOneParent() {
        std::vector<int> counts;
        this->getNEnt(counts);
        this->setAssocHistory(std::make_shared<AssocHistory>(qngeom::GeomAssoc::createIdentity(counts, false)));
    }
};

}  // namespace kerneltest
