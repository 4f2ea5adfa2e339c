// Xmesh, the extended mesh of the outside extended-mesh library (stand-in), with its model
// XModel, the model lock XmeshLock, the object tags NativeObjectTag, the temporary-database
// handle TempDbsHandle and the Java model entity provider NativeModelEntityProvider.
//
// Every operation records its call in xmesh::standin::recorder() (standinrecorder.h) with its
// arguments, whether the caller holds this extended mesh's XmeshLock and, for operations with
// run information, whether it is bound to a Java runnable. State that callers round-trip is
// real (geometries with tags, the geometry map, meshes of a geometry, element and
// initialisation specifications, field and component names, model-case tags and the residual
// model case, the degree-of-freedom version, the model tag, temporary databases, warnings,
// the provider, the instance identifier, isLocked); a scripted result of the operation's
// result type replaces the real answer. Every other operation returns its scripted result or
// its default (0, false, empty). Failures: qnbase::Exception (source "xmesh")
// "Unsupported_xmesh_operation" for serialization and a second lock by the holding thread,
// "Internal_error_xmesh_processing" for a temporary database that does not exist, and the
// recorder's injected failures.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>

#include "array.h"
#include "jglobalref.h"
#include "mesh.h"
#include "prop.h"
#include "qnvecalloc.h"
#include "serializable.h"
#include "sparse.h"
#include "tvxmesh_export.h"

class Geom;
class PostData;
class PostInterp;
class Solution;
class Xmesh;
namespace qnutil {
class RunInfo;
}  // namespace qnutil
namespace standin {
class StandInRecorder;
}  // namespace standin

namespace xmesh::standin {
// The recorder of every operation of this library.
TVXMESH_API ::standin::StandInRecorder& recorder();
// Registers the process-wide checks of the assembly option names (once per process; the
// first Xmesh does it too): "assemtol", "blocksize", "cachepattern", "complexfun", "complex",
// "gmap", "hashsize", "matherr", "assempara" and "solcomp" with defaults, "domwise" a list of
// strings taken unchanged, "mcase" and "mcasesrc" an int or a list of ints.
TVXMESH_API void registerOptionChecks();
}  // namespace xmesh::standin

// The name of a native object of the model: its identifier and its tag.
template <class T>
struct NativeObjectTag {
    std::int64_t id = 0;
    std::string tag;
};

// A Java model entity provider held by native code: a strong, owned global reference to the
// Java object, deleted with the last share (on the releasing thread, attached when needed).
class TVXMESH_API NativeModelEntityProvider : public JGlobalRef {
public:
    // Throws JGlobalRef's "Internal_virtual_machine_error" before the Java VM is known.
    explicit NativeModelEntityProvider(jobject provider) : JGlobalRef(provider, false, true) {}
};

// The model of one extended mesh: the mutex that XmeshLock holds, with its holder.
class TVXMESH_API XModel {
public:
    XModel() = default;
    XModel(const XModel&) = delete;
    XModel& operator=(const XModel&) = delete;

    // Whether any thread holds the lock; whether the calling thread does.
    bool isLocked() const;
    bool heldByThisThread() const;

private:
    friend class XmeshLock;
    void lock() const;
    void unlock() const;

    mutable std::mutex mutex_;
    mutable std::atomic<std::thread::id> holder_{};
};

// Scoped lock of a model, made on the extended mesh or on its model: both lock the same
// mutex, so the holders exclude each other. Not recursive: locking a model whose lock the
// calling thread holds throws "Unsupported_xmesh_operation" instead of deadlocking.
class TVXMESH_API XmeshLock {
public:
    explicit XmeshLock(const Xmesh& xmesh);
    explicit XmeshLock(const XModel& model);
    XmeshLock(const XmeshLock&) = delete;
    XmeshLock& operator=(const XmeshLock&) = delete;
    ~XmeshLock();

private:
    const XModel& model_;
};

// The temporary databases of one solver call on an extended mesh. Counts its constructions
// and destructions process-wide.
class TVXMESH_API TempDbsHandle {
public:
    explicit TempDbsHandle(Xmesh& xmesh);
    TempDbsHandle(const TempDbsHandle&) = delete;
    TempDbsHandle& operator=(const TempDbsHandle&) = delete;
    ~TempDbsHandle();

    static int constructions();
    static int destructions();

private:
    Xmesh& xmesh_;
};

// The extended mesh. Operations may run on several threads at once; the state is guarded by
// a mutex of its own. Default visibility: held in boost::any values and cast in other
// libraries.
class TVXMESH_API Xmesh : public qnbase::Serializable {
public:
    using IntVec = qnvec::Vector<int>;
    using DoubleVec = qnvec::Vector<double>;
    using StrVec = qnbase::VecStr;
    using StrVecVec = qnbase::Vec2Str;
    using GeomTag = NativeObjectTag<Geom>;
    using MeshTag = NativeObjectTag<Mesh>;
    using GeomTagList = qnvec::Vector<GeomTag>;
    using MeshTagList = qnvec::Vector<MeshTag>;
    using IntPairVec = qnvec::Vector<std::pair<int, int>>;
    using MeshBasePtr = std::shared_ptr<qnmesh::MeshBase>;
    using ProviderPtr = std::shared_ptr<NativeModelEntityProvider>;

    // Kinds of degrees of freedom; ParticlePos (ordinal 4) names the particle positions.
    enum Dof_t { Dof_Field = 0, Dof_Ode = 1, Dof_Global = 2, Dof_State = 3, Dof_ParticlePos = 4, Dof_Aux = 5 };

    // A new extended mesh with the next instance identifier (counted from 2^32 + 1).
    Xmesh();
    ~Xmesh() override;

    void serializeRaw(OSerialStream& os, qnbase::Prop& prop) const override;
    void deserializeRaw(ISerialStream& is) override;
    // "TvXmesh".
    std::string getClassID() const override;

    const XModel& getXModel() const { return *model_; }

    bool init();

    // Geometries and meshes.
    void addGeometry(int g, std::shared_ptr<Geom>& geom, double scale, std::shared_ptr<Mesh>& mesh, bool particle,
                     const StrVecVec& lists, const StrVec& list, const GeomTag& geomTag, const std::string& s,
                     const MeshTag& meshTag);
    void addUndefGeomTag(int g, const GeomTag& tag);
    bool existGeom(int g) const;
    void getGeom(int g, std::shared_ptr<Geom>& geom) const;
    int getGeomNum(const std::string& key) const;
    IntVec getGeomNums() const;
    IntVec getGeomMap();
    void setGeomMap(const IntVec& map);
    GeomTagList getGeomTags() const;
    GeomTagList getGeomTagPairs() const;
    void setMesh(int g, std::shared_ptr<Mesh> mesh, const MeshTag& tag, const IntVec& v);
    void getMesh(int g, int i, MeshBasePtr& out) const;
    void getMeshGeom(int g, MeshBasePtr& out) const;
    std::shared_ptr<MeshTagList> getUsedMeshes(int g) const;
    MeshBasePtr getDeformedMesh(qnutil::RunInfo& info, qnbase::PropPtr& prop);
    bool checkSameGeometries(const Xmesh& other) const;
    bool checkSameGeometry(int a, const Xmesh& other, int b) const;
    double getGeometryScale(int g) const;
    int getSdim(int g) const;
    bool isParticleGeometry(int g) const;
    void setExtraDimension(int g, bool f);
    void setPointsToAttach(int g, const IntVec& points);
    void addXDAttachment(int a, int b, const IntVec& u, const IntVec& v);
    void setUseInteriorBnd(const bool& f);
    void setXmeshScopeDot(int g, const std::string& s);
    static void decomposeEdgesToChains(IntPairVec& pairs, IntVec& list, const IntVec& a, const IntVec& b, bool f);

    // Elements, fields and model settings.
    IntVec addElemInit(StrVec& specs);
    IntVec addElemReinit(const StrVec& specs, const IntVec& v, int n);
    IntVec addElems(const StrVec& specs);
    void replaceElemInit(StrVec& specs, const IntVec& v);
    void replaceElems(const StrVec& specs, const IntVec& v);
    StrVec getElemInitSpecs() const;
    StrVec getElemSpecs() const;
    void setFieldNames(const StrVec& names);
    StrVec getFieldNames() const;
    void setFieldCompNames(const StrVecVec& names);
    StrVecVec getFieldCompNames() const;
    void setFieldCompNamesInternal(const StrVecVec& names);
    StrVecVec getFieldCompNamesInternal() const;
    void xSetConst(const std::string& a, const std::string& b, int n);
    void setGlobalPnamesAndValues(qnbase::PropPtr& prop);
    void setTimeNames(const std::string& s, const StrVec& names);
    void setReconstructions(const std::string& s);
    void setModelTag(const std::string& tag);
    std::string getModelTag() const;
    void setMCaseTags(const StrVec& tags);
    StrVec getMCaseTags() const;
    void setResidMCase(int a, int b);
    int getResidMCase(int a) const;
    int getSolverMCase(const qnbase::Prop& prop) const;
    void setSplitComplex(bool f);
    void setDofVersion(int v);
    int getDofVersion() const;
    void addFileResource(const std::string& name, const std::u16string& path);
    void setNativeModelEntityProvider(const ProviderPtr& provider);
    ProviderPtr getNativeModelEntityProvider() const;

    // Degrees of freedom, dimensions and variables.
    int getNDofs(int a, bool f) const;
    IntVec getNGdof() const;
    int getNStateDofs(int a) const;
    int getNExplEvents() const;
    int getNImplEvents() const;
    int getNParticles(int a) const;
    StrVec xFindDofNames(Dof_t kind) const;
    DoubleVec getHorder();
    StrVec getDimNames(qnbase::Prop& prop);
    StrVec getGeomSDimNames(int a, const std::string& frame) const;
    std::string getReferenceFrame(int a) const;
    std::string getSpatialFrame(int a) const;
    bool isVar(int a, const std::string& name) const;
    void getUndefValuesCoordVecSize(qnbase::PropPtr& prop) const;
    void getUndefValuesCoord(qnbase::PropPtr& prop) const;
    StrVec getUndefValuesMeshList() const;
    StrVecVec getUndefValuesNames() const;

    // Refinement, size fields and least-squares data.
    void getMeshRefinementVectorFromErrorSol(qnutil::RunInfo& info, qnbase::Prop& p, qnbase::PropPtr& out,
                                             const Mesh& mesh);
    bool getMeshRefinementVectorFromSizeSol(qnutil::RunInfo& info, const Mesh& mesh, qnbase::PropPtr& p,
                                            qnbase::PropPtr& q);
    void getMeshSizeField(qnutil::RunInfo& info, qnbase::PropPtr& out, qnbase::Prop& p);
    void getMeshSizeFieldFromErrorSol(qnutil::RunInfo& info, qnbase::Prop& p, qnbase::Prop& q, qnbase::PropPtr& out);
    void createSplineApproximation(qnbase::Prop& p, qnbase::Prop& q);
    void getLSQtListsAndParams(qnbase::PropPtr& p, qnbase::PropPtr& q);
    void parseLSQFile(qnbase::PropPtr& p, qnbase::PropPtr& q, StrVec& names);

    // Temporary databases, state and diagnostics.
    int createTempDatabase();
    // A number that createTempDatabase did not give, or gave and was disposed of, throws
    // "Internal_error_xmesh_processing".
    void disposeTempDatabase(int db);
    void restoreState(qnbase::Prop& prop);
    void clearWarnings(bool f);
    StrVec getWarnings(bool f) const;
    // Adds a warning (for tests; not recorded).
    void addWarning(const std::string& text);
    StrVec getVarErrors();
    void printReport(const std::string& s) const;
    void xmeshInfoProps(qnbase::Prop& p, qnbase::Prop& q) const;
    std::uint64_t getSizeInMemory() const;
    bool isLocked() const;
    std::int64_t getInstanceId() const;
    static void clearMATLABFunctions();

    // Result evaluation (xmesheval.cpp). Each is recorded with its arguments (lists by their
    // shared pointers, postMinMax's three lists by their lengths), whether the caller holds
    // the lock and whether the run information is bound to a Java runnable; nothing is
    // computed. postMinMax replaces a, b and c, in this order, by the next scripted
    // qnvec::Vector<double> results of "postMinMax", leaving each unchanged when none is queued.
    void postCoord(qnbase::PropPtr& p, qnbase::PropPtr& q);
    void postEval(const StrVec& exprs, qnbase::PropPtr& p, std::shared_ptr<PostData> data, qnutil::RunInfo& info);
    void postInt(const StrVec& exprs, qnbase::PropPtr& p, qnbase::PropPtr& q, qnutil::RunInfo& info);
    void postSum(const StrVec& exprs, qnbase::PropPtr& p, qnbase::PropPtr& q, qnutil::RunInfo& info);
    void postMinMax(const StrVec& exprs, const StrVec& exprs2, qnbase::PropPtr& p, DoubleVec& a, DoubleVec& b,
                    DoubleVec& c, qnutil::RunInfo& info);
    void postParticlePlot(qnbase::PropPtr& p, std::shared_ptr<PostData> data, qnutil::RunInfo& info);
    // A new interpolator of this extended mesh's model (postinterp.cpp); recorded with the
    // matrix's shape and its values in storage order.
    std::shared_ptr<PostInterp> createPostInterp(qnbase::PropPtr& p, const Array<double, 2>& points);
    // Mesh extension, assembly set-up and mapping matrices. xMapSolJac and xSORVecMatrix give
    // the next scripted Sparse of their name (else an empty one); xSORVecMatrix sets indices to
    // the next scripted std::shared_ptr<Array<int, 1>> of "xSORVecMatrix.colind" (else none).
    void meshExtend(qnutil::RunInfo& info, qnbase::Prop& prop);
    bool getMeshExtendOK() const;
    int varExtend();
    // Checks "asminitmode" ("full" or "update", default "full") and "asminitlevel" (an int in
    // [0, 10], default 0), each with a check of the list's own.
    static void assemInitCheck(qnbase::Prop& prop);
    void assemInit(qnbase::Prop& prop, Solution& sol);
    void xMapSolJac(qnutil::RunInfo& info, qnbase::Prop& prop, const Xmesh& second, Sparse& out);
    void xSORVecMatrix(qnbase::Prop& prop, Sparse& out, std::shared_ptr<Array<int, 1>>& indices);

private:
    struct GeomEntry {
        std::shared_ptr<Geom> geom;
        GeomTag tag;
        double scale = 1;
        bool particle = false;
        qnvec::Vector<std::pair<std::shared_ptr<Mesh>, MeshTag>> meshes;
    };

    bool locked() const { return model_->heldByThisThread(); }

    std::shared_ptr<XModel> model_;
    std::int64_t instanceId_;
    mutable std::mutex stateMutex_;
    std::map<int, GeomEntry> geoms_;
    IntVec geomMap_;
    StrVec elemInitSpecs_;
    StrVec elemSpecs_;
    StrVec fieldNames_;
    StrVecVec fieldCompNames_;
    StrVecVec fieldCompNamesInternal_;
    std::string modelTag_;
    StrVec mcaseTags_;
    std::map<int, int> residMCase_;
    std::atomic<int> dofVersion_{0};
    std::set<int> tempDbs_;
    int nextTempDb_ = 1;
    StrVec warnings_;
    ProviderPtr provider_;
};

// A constant evaluator of one extended mesh, optionally chained to a parent; holds both.
// The revision starts at the value of setRevisionStart (0 at first) and counts the additions
// and removals that returned normally.
class TVXMESH_API XEvalConst {
public:
    using StrVec = qnbase::VecStr;
    using StrVecVec = qnbase::Vec2Str;

    XEvalConst(std::shared_ptr<Xmesh> xmesh, std::shared_ptr<XEvalConst> parent, const std::string& text);

    void addErrorFunction(const std::string& a, const std::string& b);
    void addFunctions(const StrVec& a, const StrVec& b);
    // out receives the scripted list of lists (empty by default).
    void addParameter(const std::string& a, const std::string& b, StrVecVec& out);
    void removeFunctions(const StrVec& names);
    void removeParameter(const std::string& name);
    void constEval(const std::string& expr, qnbase::PropPtr p, qnbase::PropPtr q);
    int getRevision() const;

    const std::shared_ptr<Xmesh>& xmesh() const { return xmesh_; }
    const std::shared_ptr<XEvalConst>& parent() const { return parent_; }
    const std::string& text() const { return text_; }

    // The revision of evaluators made from now on.
    static void setRevisionStart(int start);

private:
    std::shared_ptr<Xmesh> xmesh_;
    std::shared_ptr<XEvalConst> parent_;
    std::string text_;
    std::atomic<int> revision_;
};
