// Xmesh of the stand-in extended-mesh library, with its model, lock, tags and handles.
#include "xmesh.h"

#include <algorithm>
#include <mutex>

#include "exception.h"
#include "runinfo.h"
#include "standinrecorder.h"

using Rec = standin::StandInRecorder;

template <class T>
void recordArg(Rec::Args& a, const NativeObjectTag<T>& t) {
    a.raw("tag(");
    a.add(t.tag);
    a.raw(", ");
    a.add(t.id);
    a.raw(")");
}

namespace {

// The recorder, reached without a call through the exported accessor on every operation.
[[gnu::always_inline]] inline Rec& rec() {
    static Rec recorder;
    return recorder;
}

}  // namespace

namespace xmesh::standin {

::standin::StandInRecorder& recorder() {
    return rec();
}

void registerOptionChecks() {
    static std::once_flag once;
    std::call_once(once, [] {
        using namespace qnbase;
        Prop::setCheckGlobal("assemtol", new ChkDouble(1e-12));
        Prop::setCheckGlobal("blocksize", new ChkInt(1000));
        Prop::setCheckGlobal("cachepattern", new ChkString("off", VecStr{"on", "off"}));
        Prop::setCheckGlobal("complexfun", new ChkString("off", VecStr{"on", "off"}));
        Prop::setCheckGlobal("complex", new ChkString("off", VecStr{"on", "off"}));
        // Lists pass unchanged: the caller judges their words.
        Prop::setCheckGlobal("domwise", new ChkVectorString());
        Prop::setCheckGlobal("gmap", new ChkString("on", VecStr{"on", "off"}));
        Prop::setCheckGlobal("hashsize", new ChkInt(0));
        Prop::setCheckGlobal("matherr", new ChkString("off", VecStr{"on", "off"}));
        Prop::setCheckGlobal("mcase", new ChkVectorInt());
        Prop::setCheckGlobal("mcasesrc", new ChkVectorInt());
        Prop::setCheckGlobal("assempara", new ChkString("auto", VecStr{"auto", "on", "off"}));
        Prop::setCheckGlobal("solcomp", new ChkVectorString(VecStr{}, VecStr{}));
    });
}

}  // namespace xmesh::standin

namespace {

std::atomic<std::int64_t> nextInstanceId{(std::int64_t{1} << 32) + 1};
std::atomic<int> tempDbsMade{0};
std::atomic<int> tempDbsGone{0};
std::atomic<int> revisionStart{0};

}  // namespace

// Records a call; with the recorder quiet, the flags and arguments are not even worked out.
#define QN_RECORD(...)                         \
    do {                                       \
        if (!rec().quiet()) rec().call(__VA_ARGS__); \
    } while (false)

// XModel and XmeshLock.

bool XModel::isLocked() const {
    return holder_.load() != std::thread::id();
}

bool XModel::heldByThisThread() const {
    return holder_.load() == std::this_thread::get_id();
}

void XModel::lock() const {
    if (heldByThisThread())
        QN_THROW("Unsupported_xmesh_operation", "XmeshLock: the calling thread holds the lock already");
    mutex_.lock();
    holder_.store(std::this_thread::get_id());
}

void XModel::unlock() const {
    holder_.store(std::thread::id());
    mutex_.unlock();
}

XmeshLock::XmeshLock(const Xmesh& xmesh) : XmeshLock(xmesh.getXModel()) {}

XmeshLock::XmeshLock(const XModel& model) : model_(model) {
    model_.lock();
}

XmeshLock::~XmeshLock() {
    model_.unlock();
}

// TempDbsHandle.

TempDbsHandle::TempDbsHandle(Xmesh& xmesh) : xmesh_(xmesh) {
    tempDbsMade.fetch_add(1);
}

TempDbsHandle::~TempDbsHandle() {
    tempDbsGone.fetch_add(1);
}

int TempDbsHandle::constructions() {
    return tempDbsMade.load();
}

int TempDbsHandle::destructions() {
    return tempDbsGone.load();
}

// Xmesh.

Xmesh::Xmesh() : model_(std::make_shared<XModel>()), instanceId_(nextInstanceId.fetch_add(1)) {
    xmesh::standin::registerOptionChecks();
}

Xmesh::~Xmesh() = default;

void Xmesh::serializeRaw(OSerialStream&, qnbase::Prop&) const {
    QN_THROW("Unsupported_xmesh_operation", "Xmesh::serializeRaw");
}

void Xmesh::deserializeRaw(ISerialStream&) {
    QN_THROW("Unsupported_xmesh_operation", "Xmesh::deserializeRaw");
}

std::string Xmesh::getClassID() const {
    return "TvXmesh";
}

bool Xmesh::init() {
    QN_RECORD("init", locked(), false);
    return rec().result("init", true);
}

// An operation without state: records, then gives the scripted result or the default.
#define QN_XMESH_PLAIN(op, type, def, ...)       \
    QN_RECORD(#op, locked(), false, __VA_ARGS__); \
    return rec().result<type>(#op, def)

#define QN_XMESH_VOID(op, ...) QN_RECORD(#op, locked(), false, __VA_ARGS__)

void Xmesh::addGeometry(int g, std::shared_ptr<Geom>& geom, double scale, std::shared_ptr<Mesh>& mesh,
                        bool particle, const StrVecVec& lists, const StrVec& list, const GeomTag& geomTag,
                        const std::string& s, const MeshTag& meshTag) {
    QN_RECORD("addGeometry", locked(), false, g, geom, scale, mesh, particle, lists, list, geomTag, s, meshTag);
    std::lock_guard<std::mutex> lock(stateMutex_);
    GeomEntry& e = geoms_[g];
    e.geom = geom;
    e.tag = geomTag;
    e.scale = scale;
    e.particle = particle;
    e.meshes.clear();
    if (mesh) e.meshes.emplace_back(mesh, meshTag);
}

void Xmesh::addUndefGeomTag(int g, const GeomTag& tag) {
    QN_XMESH_VOID(addUndefGeomTag, g, tag);
    std::lock_guard<std::mutex> lock(stateMutex_);
    geoms_[g].tag = tag;
}

bool Xmesh::existGeom(int g) const {
    QN_RECORD("existGeom", locked(), false, g);
    bool real;
    {
        std::lock_guard<std::mutex> lock(stateMutex_);
        real = geoms_.count(g) != 0;
    }
    return rec().result("existGeom", real);
}

void Xmesh::getGeom(int g, std::shared_ptr<Geom>& geom) const {
    QN_RECORD("getGeom", locked(), false, g, geom);
    std::lock_guard<std::mutex> lock(stateMutex_);
    auto it = geoms_.find(g);
    geom = it == geoms_.end() ? nullptr : it->second.geom;
}

int Xmesh::getGeomNum(const std::string& key) const {
    QN_XMESH_PLAIN(getGeomNum, int, 0, key);
}

Xmesh::IntVec Xmesh::getGeomNums() const {
    QN_RECORD("getGeomNums", locked(), false);
    IntVec real;
    {
        std::lock_guard<std::mutex> lock(stateMutex_);
        for (const auto& [g, e] : geoms_) real.push_back(g);
    }
    return rec().result("getGeomNums", std::move(real));
}

Xmesh::IntVec Xmesh::getGeomMap() {
    QN_RECORD("getGeomMap", locked(), false);
    IntVec real;
    {
        std::lock_guard<std::mutex> lock(stateMutex_);
        real = geomMap_;
    }
    return rec().result("getGeomMap", std::move(real));
}

void Xmesh::setGeomMap(const IntVec& map) {
    QN_XMESH_VOID(setGeomMap, map);
    std::lock_guard<std::mutex> lock(stateMutex_);
    geomMap_ = map;
}

Xmesh::GeomTagList Xmesh::getGeomTags() const {
    QN_RECORD("getGeomTags", locked(), false);
    GeomTagList real;
    {
        std::lock_guard<std::mutex> lock(stateMutex_);
        for (const auto& [g, e] : geoms_) real.push_back(e.tag);
    }
    return rec().result("getGeomTags", std::move(real));
}

Xmesh::GeomTagList Xmesh::getGeomTagPairs() const {
    QN_RECORD("getGeomTagPairs", locked(), false);
    GeomTagList real;
    {
        std::lock_guard<std::mutex> lock(stateMutex_);
        for (const auto& [g, e] : geoms_) real.push_back(e.tag);
    }
    return rec().result("getGeomTagPairs", std::move(real));
}

void Xmesh::setMesh(int g, std::shared_ptr<Mesh> mesh, const MeshTag& tag, const IntVec& v) {
    QN_XMESH_VOID(setMesh, g, mesh, tag, v);
    std::lock_guard<std::mutex> lock(stateMutex_);
    geoms_[g].meshes.emplace_back(std::move(mesh), tag);
}

void Xmesh::getMesh(int g, int i, MeshBasePtr& out) const {
    QN_RECORD("getMesh", locked(), false, g, i, out);
    MeshBasePtr real;
    {
        std::lock_guard<std::mutex> lock(stateMutex_);
        auto it = geoms_.find(g);
        if (it != geoms_.end() && i >= 0 && static_cast<std::size_t>(i) < it->second.meshes.size())
            real = it->second.meshes[static_cast<std::size_t>(i)].first;
    }
    out = rec().result("getMesh", std::move(real));
}

void Xmesh::getMeshGeom(int g, MeshBasePtr& out) const {
    QN_RECORD("getMeshGeom", locked(), false, g, out);
    MeshBasePtr real;
    {
        std::lock_guard<std::mutex> lock(stateMutex_);
        auto it = geoms_.find(g);
        if (it != geoms_.end() && !it->second.meshes.empty()) real = it->second.meshes.front().first;
    }
    out = rec().result("getMeshGeom", std::move(real));
}

std::shared_ptr<Xmesh::MeshTagList> Xmesh::getUsedMeshes(int g) const {
    QN_RECORD("getUsedMeshes", locked(), false, g);
    auto real = std::make_shared<MeshTagList>();
    {
        std::lock_guard<std::mutex> lock(stateMutex_);
        auto it = geoms_.find(g);
        if (it != geoms_.end())
            for (const auto& m : it->second.meshes) real->push_back(m.second);
    }
    return rec().result("getUsedMeshes", std::move(real));
}

Xmesh::MeshBasePtr Xmesh::getDeformedMesh(qnutil::RunInfo& info, qnbase::PropPtr& prop) {
    QN_RECORD("getDeformedMesh", locked(), info.hasjRunnable(), prop);
    return rec().result<MeshBasePtr>("getDeformedMesh", std::make_shared<Mesh>());
}

bool Xmesh::checkSameGeometries(const Xmesh& other) const {
    QN_XMESH_PLAIN(checkSameGeometries, bool, false, &other);
}

bool Xmesh::checkSameGeometry(int a, const Xmesh& other, int b) const {
    QN_XMESH_PLAIN(checkSameGeometry, bool, false, a, &other, b);
}

double Xmesh::getGeometryScale(int g) const {
    QN_RECORD("getGeometryScale", locked(), false, g);
    double real = 0;
    {
        std::lock_guard<std::mutex> lock(stateMutex_);
        auto it = geoms_.find(g);
        if (it != geoms_.end()) real = it->second.scale;
    }
    return rec().result("getGeometryScale", real);
}

int Xmesh::getSdim(int g) const {
    QN_XMESH_PLAIN(getSdim, int, 0, g);
}

bool Xmesh::isParticleGeometry(int g) const {
    QN_RECORD("isParticleGeometry", locked(), false, g);
    bool real = false;
    {
        std::lock_guard<std::mutex> lock(stateMutex_);
        auto it = geoms_.find(g);
        if (it != geoms_.end()) real = it->second.particle;
    }
    return rec().result("isParticleGeometry", real);
}

void Xmesh::setExtraDimension(int g, bool f) {
    QN_XMESH_VOID(setExtraDimension, g, f);
}

void Xmesh::setPointsToAttach(int g, const IntVec& points) {
    QN_XMESH_VOID(setPointsToAttach, g, points);
}

void Xmesh::addXDAttachment(int a, int b, const IntVec& u, const IntVec& v) {
    QN_XMESH_VOID(addXDAttachment, a, b, u, v);
}

void Xmesh::setUseInteriorBnd(const bool& f) {
    QN_XMESH_VOID(setUseInteriorBnd, f);
}

void Xmesh::setXmeshScopeDot(int g, const std::string& s) {
    QN_XMESH_VOID(setXmeshScopeDot, g, s);
}

void Xmesh::decomposeEdgesToChains(IntPairVec& pairs, IntVec& list, const IntVec& a, const IntVec& b, bool f) {
    QN_RECORD("decomposeEdgesToChains", false, false, a, b, f);
    pairs = rec().result("decomposeEdgesToChains", IntPairVec());
    list.clear();
}

// Elements, fields and model settings.

namespace {

// The indices of n specifications appended after `before` of them.
qnvec::Vector<int> appended(std::size_t before, std::size_t n) {
    qnvec::Vector<int> out;
    for (std::size_t i = 0; i < n; ++i) out.push_back(static_cast<int>(before + i));
    return out;
}

}  // namespace

Xmesh::IntVec Xmesh::addElemInit(StrVec& specs) {
    QN_RECORD("addElemInit", locked(), false, specs);
    IntVec real;
    {
        std::lock_guard<std::mutex> lock(stateMutex_);
        real = appended(elemInitSpecs_.size(), specs.size());
        elemInitSpecs_.insert(elemInitSpecs_.end(), specs.begin(), specs.end());
    }
    return rec().result("addElemInit", std::move(real));
}

Xmesh::IntVec Xmesh::addElemReinit(const StrVec& specs, const IntVec& v, int n) {
    QN_RECORD("addElemReinit", locked(), false, specs, v, n);
    IntVec real;
    {
        std::lock_guard<std::mutex> lock(stateMutex_);
        real = appended(elemInitSpecs_.size(), specs.size());
        elemInitSpecs_.insert(elemInitSpecs_.end(), specs.begin(), specs.end());
    }
    return rec().result("addElemReinit", std::move(real));
}

Xmesh::IntVec Xmesh::addElems(const StrVec& specs) {
    QN_RECORD("addElems", locked(), false, specs);
    IntVec real;
    {
        std::lock_guard<std::mutex> lock(stateMutex_);
        real = appended(elemSpecs_.size(), specs.size());
        elemSpecs_.insert(elemSpecs_.end(), specs.begin(), specs.end());
    }
    return rec().result("addElems", std::move(real));
}

void Xmesh::replaceElemInit(StrVec& specs, const IntVec& v) {
    QN_XMESH_VOID(replaceElemInit, specs, v);
    std::lock_guard<std::mutex> lock(stateMutex_);
    for (std::size_t i = 0; i < v.size() && i < specs.size(); ++i)
        if (v[i] >= 0 && static_cast<std::size_t>(v[i]) < elemInitSpecs_.size())
            elemInitSpecs_[static_cast<std::size_t>(v[i])] = specs[i];
}

void Xmesh::replaceElems(const StrVec& specs, const IntVec& v) {
    QN_XMESH_VOID(replaceElems, specs, v);
    std::lock_guard<std::mutex> lock(stateMutex_);
    for (std::size_t i = 0; i < v.size() && i < specs.size(); ++i)
        if (v[i] >= 0 && static_cast<std::size_t>(v[i]) < elemSpecs_.size())
            elemSpecs_[static_cast<std::size_t>(v[i])] = specs[i];
}

// A getter of one member of real state.
#define QN_XMESH_GET(op, type, member)               \
    QN_RECORD(#op, locked(), false);                \
    type real;                                       \
    {                                                \
        std::lock_guard<std::mutex> lock(stateMutex_); \
        real = member;                               \
    }                                                \
    return rec().result(#op, std::move(real))

// A setter of one member of real state.
#define QN_XMESH_SET(op, member, value)              \
    QN_RECORD(#op, locked(), false, value);         \
    std::lock_guard<std::mutex> lock(stateMutex_);   \
    member = value

Xmesh::StrVec Xmesh::getElemInitSpecs() const {
    QN_XMESH_GET(getElemInitSpecs, StrVec, elemInitSpecs_);
}

Xmesh::StrVec Xmesh::getElemSpecs() const {
    QN_XMESH_GET(getElemSpecs, StrVec, elemSpecs_);
}

void Xmesh::setFieldNames(const StrVec& names) {
    QN_XMESH_SET(setFieldNames, fieldNames_, names);
}

Xmesh::StrVec Xmesh::getFieldNames() const {
    QN_XMESH_GET(getFieldNames, StrVec, fieldNames_);
}

void Xmesh::setFieldCompNames(const StrVecVec& names) {
    QN_XMESH_SET(setFieldCompNames, fieldCompNames_, names);
}

Xmesh::StrVecVec Xmesh::getFieldCompNames() const {
    QN_XMESH_GET(getFieldCompNames, StrVecVec, fieldCompNames_);
}

void Xmesh::setFieldCompNamesInternal(const StrVecVec& names) {
    QN_XMESH_SET(setFieldCompNamesInternal, fieldCompNamesInternal_, names);
}

Xmesh::StrVecVec Xmesh::getFieldCompNamesInternal() const {
    QN_XMESH_GET(getFieldCompNamesInternal, StrVecVec, fieldCompNamesInternal_);
}

void Xmesh::xSetConst(const std::string& a, const std::string& b, int n) {
    QN_XMESH_VOID(xSetConst, a, b, n);
}

void Xmesh::setGlobalPnamesAndValues(qnbase::PropPtr& prop) {
    QN_XMESH_VOID(setGlobalPnamesAndValues, prop);
}

void Xmesh::setTimeNames(const std::string& s, const StrVec& names) {
    QN_XMESH_VOID(setTimeNames, s, names);
}

void Xmesh::setReconstructions(const std::string& s) {
    QN_XMESH_VOID(setReconstructions, s);
}

void Xmesh::setModelTag(const std::string& tag) {
    QN_XMESH_SET(setModelTag, modelTag_, tag);
}

std::string Xmesh::getModelTag() const {
    std::lock_guard<std::mutex> lock(stateMutex_);
    return modelTag_;
}

void Xmesh::setMCaseTags(const StrVec& tags) {
    QN_XMESH_SET(setMCaseTags, mcaseTags_, tags);
}

Xmesh::StrVec Xmesh::getMCaseTags() const {
    QN_XMESH_GET(getMCaseTags, StrVec, mcaseTags_);
}

void Xmesh::setResidMCase(int a, int b) {
    QN_XMESH_VOID(setResidMCase, a, b);
    std::lock_guard<std::mutex> lock(stateMutex_);
    residMCase_[a] = b;
}

int Xmesh::getResidMCase(int a) const {
    QN_RECORD("getResidMCase", locked(), false, a);
    int real = 0;
    {
        std::lock_guard<std::mutex> lock(stateMutex_);
        auto it = residMCase_.find(a);
        if (it != residMCase_.end()) real = it->second;
    }
    return rec().result("getResidMCase", real);
}

int Xmesh::getSolverMCase(const qnbase::Prop& prop) const {
    QN_XMESH_PLAIN(getSolverMCase, int, 0, &prop);
}

void Xmesh::setSplitComplex(bool f) {
    QN_XMESH_VOID(setSplitComplex, f);
}

void Xmesh::setDofVersion(int v) {
    QN_XMESH_VOID(setDofVersion, v);
    dofVersion_.store(v, std::memory_order_relaxed);
}

int Xmesh::getDofVersion() const {
    QN_RECORD("getDofVersion", locked(), false);
    return rec().result("getDofVersion", dofVersion_.load(std::memory_order_relaxed));
}

void Xmesh::addFileResource(const std::string& name, const std::u16string& path) {
    QN_XMESH_VOID(addFileResource, name, path);
}

void Xmesh::setNativeModelEntityProvider(const ProviderPtr& provider) {
    QN_XMESH_SET(setNativeModelEntityProvider, provider_, provider);
}

Xmesh::ProviderPtr Xmesh::getNativeModelEntityProvider() const {
    std::lock_guard<std::mutex> lock(stateMutex_);
    return provider_;
}

// Degrees of freedom, dimensions and variables.

int Xmesh::getNDofs(int a, bool f) const {
    QN_XMESH_PLAIN(getNDofs, int, 0, a, f);
}

Xmesh::IntVec Xmesh::getNGdof() const {
    QN_RECORD("getNGdof", locked(), false);
    return rec().result("getNGdof", IntVec());
}

int Xmesh::getNStateDofs(int a) const {
    QN_XMESH_PLAIN(getNStateDofs, int, 0, a);
}

int Xmesh::getNExplEvents() const {
    QN_RECORD("getNExplEvents", locked(), false);
    return rec().result("getNExplEvents", 0);
}

int Xmesh::getNImplEvents() const {
    QN_RECORD("getNImplEvents", locked(), false);
    return rec().result("getNImplEvents", 0);
}

int Xmesh::getNParticles(int a) const {
    QN_XMESH_PLAIN(getNParticles, int, 0, a);
}

Xmesh::StrVec Xmesh::xFindDofNames(Dof_t kind) const {
    QN_XMESH_PLAIN(xFindDofNames, StrVec, StrVec(), static_cast<int>(kind));
}

Xmesh::DoubleVec Xmesh::getHorder() {
    QN_RECORD("getHorder", locked(), false);
    return rec().result("getHorder", DoubleVec());
}

Xmesh::StrVec Xmesh::getDimNames(qnbase::Prop& prop) {
    QN_XMESH_PLAIN(getDimNames, StrVec, StrVec(), &prop);
}

Xmesh::StrVec Xmesh::getGeomSDimNames(int a, const std::string& frame) const {
    QN_XMESH_PLAIN(getGeomSDimNames, StrVec, StrVec(), a, frame);
}

std::string Xmesh::getReferenceFrame(int a) const {
    QN_XMESH_PLAIN(getReferenceFrame, std::string, std::string(), a);
}

std::string Xmesh::getSpatialFrame(int a) const {
    QN_XMESH_PLAIN(getSpatialFrame, std::string, std::string(), a);
}

bool Xmesh::isVar(int a, const std::string& name) const {
    QN_XMESH_PLAIN(isVar, bool, false, a, name);
}

void Xmesh::getUndefValuesCoordVecSize(qnbase::PropPtr& prop) const {
    QN_XMESH_VOID(getUndefValuesCoordVecSize, prop);
}

void Xmesh::getUndefValuesCoord(qnbase::PropPtr& prop) const {
    QN_XMESH_VOID(getUndefValuesCoord, prop);
}

Xmesh::StrVec Xmesh::getUndefValuesMeshList() const {
    QN_RECORD("getUndefValuesMeshList", locked(), false);
    return rec().result("getUndefValuesMeshList", StrVec());
}

Xmesh::StrVecVec Xmesh::getUndefValuesNames() const {
    QN_RECORD("getUndefValuesNames", locked(), false);
    return rec().result("getUndefValuesNames", StrVecVec());
}

// Refinement, size fields and least-squares data.

void Xmesh::getMeshRefinementVectorFromErrorSol(qnutil::RunInfo& info, qnbase::Prop& p, qnbase::PropPtr& out,
                                                const Mesh& mesh) {
    QN_RECORD("getMeshRefinementVectorFromErrorSol", locked(), info.hasjRunnable(), &p, out, &mesh);
}

bool Xmesh::getMeshRefinementVectorFromSizeSol(qnutil::RunInfo& info, const Mesh& mesh, qnbase::PropPtr& p,
                                               qnbase::PropPtr& q) {
    QN_RECORD("getMeshRefinementVectorFromSizeSol", locked(), info.hasjRunnable(), &mesh, p, q);
    return rec().result("getMeshRefinementVectorFromSizeSol", false);
}

void Xmesh::getMeshSizeField(qnutil::RunInfo& info, qnbase::PropPtr& out, qnbase::Prop& p) {
    QN_RECORD("getMeshSizeField", locked(), info.hasjRunnable(), out, &p);
    // A scripted list replaces what out holds.
    out = rec().result("getMeshSizeField", out);
}

void Xmesh::getMeshSizeFieldFromErrorSol(qnutil::RunInfo& info, qnbase::Prop& p, qnbase::Prop& q,
                                         qnbase::PropPtr& out) {
    QN_RECORD("getMeshSizeFieldFromErrorSol", locked(), info.hasjRunnable(), &p, &q, out);
}

void Xmesh::createSplineApproximation(qnbase::Prop& p, qnbase::Prop& q) {
    QN_XMESH_VOID(createSplineApproximation, &p, &q);
}

void Xmesh::getLSQtListsAndParams(qnbase::PropPtr& p, qnbase::PropPtr& q) {
    QN_XMESH_VOID(getLSQtListsAndParams, p, q);
}

void Xmesh::parseLSQFile(qnbase::PropPtr& p, qnbase::PropPtr& q, StrVec& names) {
    QN_XMESH_VOID(parseLSQFile, p, q, names);
}

// Temporary databases, state and diagnostics.

int Xmesh::createTempDatabase() {
    QN_RECORD("createTempDatabase", locked(), false);
    std::lock_guard<std::mutex> lock(stateMutex_);
    const int db = nextTempDb_++;
    tempDbs_.insert(db);
    return db;
}

void Xmesh::disposeTempDatabase(int db) {
    QN_XMESH_VOID(disposeTempDatabase, db);
    std::lock_guard<std::mutex> lock(stateMutex_);
    if (tempDbs_.erase(db) == 0)
        QN_THROW("Internal_error_xmesh_processing", "no temporary database " + std::to_string(db));
}

void Xmesh::restoreState(qnbase::Prop& prop) {
    QN_XMESH_VOID(restoreState, &prop);
}

void Xmesh::clearWarnings(bool f) {
    QN_XMESH_VOID(clearWarnings, f);
    std::lock_guard<std::mutex> lock(stateMutex_);
    warnings_.clear();
}

Xmesh::StrVec Xmesh::getWarnings(bool f) const {
    QN_RECORD("getWarnings", locked(), false, f);
    StrVec real;
    {
        std::lock_guard<std::mutex> lock(stateMutex_);
        real = warnings_;
    }
    return rec().result("getWarnings", std::move(real));
}

void Xmesh::addWarning(const std::string& text) {
    std::lock_guard<std::mutex> lock(stateMutex_);
    warnings_.push_back(text);
}

Xmesh::StrVec Xmesh::getVarErrors() {
    QN_RECORD("getVarErrors", locked(), false);
    return rec().result("getVarErrors", StrVec());
}

void Xmesh::printReport(const std::string& s) const {
    QN_XMESH_VOID(printReport, s);
}

void Xmesh::xmeshInfoProps(qnbase::Prop& p, qnbase::Prop& q) const {
    QN_XMESH_VOID(xmeshInfoProps, &p, &q);
}

std::uint64_t Xmesh::getSizeInMemory() const {
    QN_RECORD("getSizeInMemory", locked(), false);
    return rec().result<std::uint64_t>("getSizeInMemory", sizeof(Xmesh));
}

bool Xmesh::isLocked() const {
    QN_RECORD("isLocked", locked(), false);
    return rec().result("isLocked", model_->isLocked());
}

std::int64_t Xmesh::getInstanceId() const {
    QN_RECORD("getInstanceId", locked(), false);
    return rec().result("getInstanceId", instanceId_);
}

void Xmesh::clearMATLABFunctions() {
    QN_RECORD("clearMATLABFunctions", false, false);
}

// Mesh extension, assembly set-up and mapping matrices.

void Xmesh::meshExtend(qnutil::RunInfo& info, qnbase::Prop& prop) {
    QN_RECORD("meshExtend", locked(), info.hasjRunnable(), &info, &prop);
}

bool Xmesh::getMeshExtendOK() const {
    QN_RECORD("getMeshExtendOK", locked(), false);
    return rec().result("getMeshExtendOK", false);
}

int Xmesh::varExtend() {
    QN_RECORD("varExtend", locked(), false);
    return rec().result("varExtend", 0);
}

void Xmesh::assemInitCheck(qnbase::Prop& prop) {
    QN_RECORD("assemInitCheck", false, false, &prop);
    prop.setCheck("asminitmode", new qnbase::ChkString("full", qnbase::VecStr{"full", "update"}));
    prop.check("asminitmode", true);
    prop.setCheck("asminitlevel", new qnbase::ChkIntInterval(0, 0, 10));
    prop.check("asminitlevel", true);
}

void Xmesh::assemInit(qnbase::Prop& prop, Solution& sol) {
    QN_RECORD("assemInit", locked(), false, &prop, static_cast<const void*>(&sol));
}

void Xmesh::xMapSolJac(qnutil::RunInfo& info, qnbase::Prop& prop, const Xmesh& second, Sparse& out) {
    QN_RECORD("xMapSolJac", locked(), info.hasjRunnable(), &info, &prop, &second, second.locked());
    out = rec().result("xMapSolJac", Sparse());
}

void Xmesh::xSORVecMatrix(qnbase::Prop& prop, Sparse& out, std::shared_ptr<Array<int, 1>>& indices) {
    QN_RECORD("xSORVecMatrix", locked(), false, &prop);
    out = rec().result("xSORVecMatrix", Sparse());
    indices = rec().result("xSORVecMatrix.colind", std::shared_ptr<Array<int, 1>>());
}

// XEvalConst.

XEvalConst::XEvalConst(std::shared_ptr<Xmesh> xmesh, std::shared_ptr<XEvalConst> parent, const std::string& text)
    : xmesh_(std::move(xmesh)), parent_(std::move(parent)), text_(text), revision_(revisionStart.load()) {
    QN_RECORD("XEvalConst", false, false, xmesh_, parent_, text_);
}

void XEvalConst::addErrorFunction(const std::string& a, const std::string& b) {
    QN_RECORD("addErrorFunction", false, false, a, b);
    ++revision_;
}

void XEvalConst::addFunctions(const StrVec& a, const StrVec& b) {
    QN_RECORD("addFunctions", false, false, a, b);
    ++revision_;
}

void XEvalConst::addParameter(const std::string& a, const std::string& b, StrVecVec& out) {
    QN_RECORD("addParameter", false, false, a, b);
    out = rec().result("addParameter", StrVecVec());
    ++revision_;
}

void XEvalConst::removeFunctions(const StrVec& names) {
    QN_RECORD("removeFunctions", false, false, names);
    ++revision_;
}

void XEvalConst::removeParameter(const std::string& name) {
    QN_RECORD("removeParameter", false, false, name);
    ++revision_;
}

void XEvalConst::constEval(const std::string& expr, qnbase::PropPtr p, qnbase::PropPtr q) {
    QN_RECORD("constEval", false, false, expr, p, q);
}

int XEvalConst::getRevision() const {
    QN_RECORD("getRevision", false, false);
    return rec().result("getRevision", revision_.load());
}

void XEvalConst::setRevisionStart(int start) {
    revisionStart.store(start);
}
