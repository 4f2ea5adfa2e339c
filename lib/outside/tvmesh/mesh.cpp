// Mesh of the stand-in mesh library.
#include "mesh.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "checksum.h"
#include "edgepolygon.h"
#include "exception.h"

namespace {

[[noreturn]] void unsupported(const char* operation) {
    QN_THROW("Unsupported_mesh_operation", operation);
}

}  // namespace

struct Mesh::TypeTable {
    BMType type;
    // Per element its getNumNodes() vertex indices.
    IntVec nodes;
    // Per element 1 when incomplete.
    IntVec incomplete;
};

struct Mesh::Cache {
    std::mutex mutex;
    std::shared_ptr<qngeom::DomAdj> domAdj;
    std::vector<std::shared_ptr<EdgePolygon>> polygons;
    bool polygonsMade = false;
    int conComp = -1;
};

std::atomic<int> Mesh::renumberElemVersion{0};

qnmesh::MeshBase::~MeshBase() = default;

std::shared_ptr<Mesh> qnmesh::MeshBase::getMesh() const {
    return meshCast(std::const_pointer_cast<MeshBase>(weak_from_this().lock()));
}

int qnmesh::MeshBase::getNumMeshVtx() const {
    unsupported("MeshBase::getNumMeshVtx");
}

bool qnmesh::MeshBase::hasUpdatedHighOrderData() const {
    unsupported("MeshBase::hasUpdatedHighOrderData");
}

std::shared_ptr<Mesh> meshCast(const std::shared_ptr<qnmesh::MeshBase>& p) {
    return std::dynamic_pointer_cast<Mesh>(p);
}

Mesh::Mesh() : cache_(std::make_unique<Cache>()) {}

Mesh::Mesh(int sdim) : sdim_(sdim), vertices_(static_cast<std::size_t>(std::clamp(sdim, 0, 3))), cache_(std::make_unique<Cache>()) {
    if (sdim < 0 || sdim > 3) QN_THROW("Internal_error_mesh_processing", "space dimension " + std::to_string(sdim));
}

Mesh::Mesh(int sdim, DoubleRows vertices, IntRows domains)
    : sdim_(sdim), vertices_(std::move(vertices)), domains_(std::move(domains)), cache_(std::make_unique<Cache>()) {
    if (sdim < 0 || sdim > 3) QN_THROW("Internal_error_mesh_processing", "space dimension " + std::to_string(sdim));
    (void)vertexCount();
}

Mesh::Mesh(const Mesh& other)
    : qnmesh::MeshBase(other),
      GeomMesh(other),
      sdim_(other.sdim_),
      vertices_(other.vertices_),
      domains_(other.domains_),
      tables_(other.tables_),
      upDown_(other.upDown_),
      cache_(std::make_unique<Cache>()) {}

Mesh& Mesh::operator=(const Mesh& other) {
    if (this == &other) return *this;
    GeomMesh::operator=(other);
    sdim_ = other.sdim_;
    vertices_ = other.vertices_;
    domains_ = other.domains_;
    tables_ = other.tables_;
    upDown_ = other.upDown_;
    changed();
    return *this;
}

Mesh::~Mesh() = default;

void Mesh::touch() const {
    std::lock_guard<std::mutex> lock(cache_->mutex);
    cache_->domAdj.reset();
    cache_->polygons.clear();
    cache_->polygonsMade = false;
    cache_->conComp = -1;
}

void Mesh::changed() {
    touch();
}

Mesh::DoubleRows& Mesh::getMeshVtxRef() {
    changed();
    return vertices_;
}

Mesh::IntRows& Mesh::getAllGeomDomRef() {
    changed();
    return domains_;
}

std::size_t Mesh::vertexCount() const {
    if (vertices_.size() != static_cast<std::size_t>(sdim_))
        QN_THROW("Internal_error_mesh_processing", std::to_string(vertices_.size()) + " vertex rows in space dimension " +
                                                       std::to_string(sdim_));
    const std::size_t n = vertices_.empty() ? 0 : vertices_[0].size();
    for (const auto& row : vertices_)
        if (row.size() != n) QN_THROW("Internal_error_mesh_processing", "vertex rows of unequal length");
    return n;
}

void Mesh::serializeRaw(OSerialStream&, qnbase::Prop&) const {
    unsupported("Mesh::serializeRaw");
}

void Mesh::deserializeRaw(ISerialStream&) {
    unsupported("Mesh::deserializeRaw");
}

std::string Mesh::getClassID() const {
    return "TvMesh";
}

std::uint64_t Mesh::calculateCheckSum() const {
    const auto sdim = static_cast<std::uint32_t>(sdim_);
    std::uint64_t hash = qnutil::processHash(0, &sdim, 4);
    hash = tvmesh::hashRows(hash, vertices_);
    return tvmesh::hashRows(hash, domains_);
}

int Mesh::getSdim() const {
    return sdim_;
}

void Mesh::getBounds(double* out, bool) const {
    const std::size_t n = vertexCount();
    for (int d = 0; d < sdim_; ++d) {
        double lo = 0.0, hi = 0.0;
        if (n > 0) {
            const auto [mn, mx] = std::minmax_element(vertices_[d].begin(), vertices_[d].end());
            lo = *mn;
            hi = *mx;
        }
        out[2 * d] = lo;
        out[2 * d + 1] = hi;
    }
}

bool Mesh::isEntityLinear(int, int) const {
    unsupported("Mesh::isEntityLinear");
}

void Mesh::getLinearEntityData(int, int, LinearEntityData&) const {
    unsupported("Mesh::getLinearEntityData");
}

const std::shared_ptr<EdgePolygon>& Mesh::getEdgePolygon(int, bool) const {
    unsupported("Mesh::getEdgePolygon");
}

void Mesh::computeEdgePolygons() const {
    unsupported("Mesh::computeEdgePolygons");
}

void Mesh::getVtxCoord(Array<double, 2>& coords) const {
    const std::size_t n = vertexCount();
    coords.resize(sdim_, static_cast<std::int64_t>(n));
    for (std::size_t v = 0; v < n; ++v)
        for (int d = 0; d < sdim_; ++d) coords(d, v) = vertices_[d][v];
}

int Mesh::getNumEnt(int dim) const {
    if (dim < 0 || dim > sdim_) return 0;
    if (dim != 0) unsupported("Mesh::getNumEnt");
    return static_cast<int>(vertexCount());
}

std::shared_ptr<qngeom::DomAdj> Mesh::getDomAdj() const {
    unsupported("Mesh::getDomAdj");
}

void Mesh::resetAdjCache() {
    touch();
}

double Mesh::getGScale(BoxType) const {
    if (vertexCount() == 0) return 1.0;
    double scale = 0.0;
    for (const auto& row : vertices_)
        for (double x : row) scale = std::max(scale, std::fabs(x));
    return scale;
}

void Mesh::getCurvaturePropertiesStartGuess(int, int, double, bool, Array<double, 2>&, Array<double, 1>&) const {
    unsupported("Mesh::getCurvaturePropertiesStartGuess");
}

int Mesh::getNumTypes() const {
    unsupported("Mesh::getNumTypes");
}

void Mesh::getTypes(qnvec::Vector<std::string>&) const {
    unsupported("Mesh::getTypes");
}

int Mesh::getTypeInd(const std::string&) const {
    unsupported("Mesh::getTypeInd");
}

int Mesh::getNumDom(int) const {
    unsupported("Mesh::getNumDom");
}

int Mesh::getNumVertices(int) const {
    unsupported("Mesh::getNumVertices");
}

int Mesh::getNumNodes(int) const {
    unsupported("Mesh::getNumNodes");
}

int Mesh::getEDim(int) const {
    unsupported("Mesh::getEDim");
}

int Mesh::getElemOrder(int) const {
    unsupported("Mesh::getElemOrder");
}

bool Mesh::isSimplexElem(int) const {
    unsupported("Mesh::isSimplexElem");
}

bool Mesh::isBlockElem(int) const {
    unsupported("Mesh::isBlockElem");
}

bool Mesh::isPrismElem(int) const {
    unsupported("Mesh::isPrismElem");
}

int Mesh::getNumElem(int) const {
    unsupported("Mesh::getNumElem");
}

int Mesh::getNumElem(const std::string&) const {
    unsupported("Mesh::getNumElem");
}

int Mesh::getNumElem(int, const IntVec&) const {
    unsupported("Mesh::getNumElem");
}

int Mesh::getNumIncompleteElem(int) const {
    unsupported("Mesh::getNumIncompleteElem");
}

int Mesh::getNumMeshVtx() const {
    unsupported("Mesh::getNumMeshVtx");
}

int Mesh::getNumMeshVtxSel(int, const IntVec&) const {
    unsupported("Mesh::getNumMeshVtxSel");
}

int Mesh::getNumConComp() const {
    unsupported("Mesh::getNumConComp");
}

std::uint64_t Mesh::getSizeInMemory() const {
    unsupported("Mesh::getSizeInMemory");
}

const Mesh::IntVec& Mesh::getGeomDom(int) const {
    unsupported("Mesh::getGeomDom");
}

bool Mesh::hasIncompleteDomains() const {
    unsupported("Mesh::hasIncompleteDomains");
}

Mesh::IntVec Mesh::getIncompleteDomains() const {
    unsupported("Mesh::getIncompleteDomains");
}

void Mesh::meshedDomains(int, int, const JArray<int>&) const {
    unsupported("Mesh::meshedDomains");
}

void Mesh::getVolume(const JArray<double>&, int) const {
    unsupported("Mesh::getVolume");
}

void Mesh::getBndUpDown(Array<int, 2>&) const {
    unsupported("Mesh::getBndUpDown");
}

Mesh::IntRows& Mesh::getUpDownRef() {
    unsupported("Mesh::getUpDownRef");
}

void Mesh::getVtxCoord(DoubleRows&) const {
    unsupported("Mesh::getVtxCoord");
}

void Mesh::checkValidMesh() const {
    unsupported("Mesh::checkValidMesh");
}

void Mesh::getElemBlk(const std::string&, int, const JArray<JArray<int>>&) const {
    unsupported("Mesh::getElemBlk");
}

void Mesh::setElemBlk(const std::string&, int, const JArray<JArray<int>>&) {
    unsupported("Mesh::setElemBlk");
}

void Mesh::getElemEntityBlk(const std::string&, int, const JArray<int>&) const {
    unsupported("Mesh::getElemEntityBlk");
}

void Mesh::setElemEntityBlk(const std::string&, int, const JArray<int>&) {
    unsupported("Mesh::setElemEntityBlk");
}

void Mesh::getMeshVertexBlk(int, const JArray<JArray<double>>&) const {
    unsupported("Mesh::getMeshVertexBlk");
}

void Mesh::setMeshVertexBlk(int, const JArray<JArray<double>>&) {
    unsupported("Mesh::setMeshVertexBlk");
}

void Mesh::adj(const IntRows&, AdjGraphs&) const {
    unsupported("Mesh::adj");
}

void Mesh::adjSparse(const IntRows&, std::shared_ptr<Prop>&) {
    unsupported("Mesh::adjSparse");
}

void Mesh::merge(const Mesh&) {
    unsupported("Mesh::merge");
}

void Mesh::duplicate(Mesh&) const {
    unsupported("Mesh::duplicate");
}

void Mesh::transform(const qnvec::DVec3&, const qnvec::DVec3&, double, const qnvec::DVec3&, const qnvec::DVec3&) {
    unsupported("Mesh::transform");
}

void Mesh::convertTo3D() {
    unsupported("Mesh::convertTo3D");
}

void Mesh::makeLinear() {
    unsupported("Mesh::makeLinear");
}

void Mesh::removeUnusedMeshVtx() {
    unsupported("Mesh::removeUnusedMeshVtx");
}

void Mesh::createFromRenderDrawGeom(const qndatacarrier::RenderDrawGeom&) {
    unsupported("Mesh::createFromRenderDrawGeom");
}

void Mesh::copy(const GeomPtr&, Prop&, Prop&, RunInfo&) {
    unsupported("Mesh::copy");
}

void Mesh::copy(const std::shared_ptr<GeomMesh>&, const std::shared_ptr<Mesh>&, const GeomPtr&, Prop&, Prop&, RunInfo&) {
    unsupported("Mesh::copy");
}

void Mesh::smooth(Prop&, Prop&, const GeomPtr&) {
    unsupported("Mesh::smooth");
}

void Mesh::enrich(Prop&, Prop&, RunInfo&) {
    unsupported("Mesh::enrich");
}

void Mesh::improveParameterization(std::shared_ptr<Mesh>&, Prop&, RunInfo&) {
    unsupported("Mesh::improveParameterization");
}

Mesh::IntVec Mesh::partitionClosedEdges(int) {
    unsupported("Mesh::partitionClosedEdges");
}

void Mesh::initOriginIndices() {
    unsupported("Mesh::initOriginIndices");
}

void Mesh::del(Prop&, Prop&) {
    unsupported("Mesh::del");
}

void Mesh::canonize(std::string, std::string, const std::shared_ptr<Mesh>&, IntRows&) {
    unsupported("Mesh::canonize");
}

void Mesh::updateTriMeshCollEdg(int, const IntVec&) {
    unsupported("Mesh::updateTriMeshCollEdg");
}

void Mesh::renumberElem(bool) {
    unsupported("Mesh::renumberElem");
}

void Mesh::checkValid() {
    unsupported("Mesh::checkValid");
}

void Mesh::checkValid(const GeomPtr&) {
    unsupported("Mesh::checkValid");
}

void Mesh::checkAgainstGeom(const GeomPtr&, bool) {
    unsupported("Mesh::checkAgainstGeom");
}

void Mesh::checkInvertedElem(Prop&, Prop&) {
    unsupported("Mesh::checkInvertedElem");
}

void Mesh::checkSelections(const std::vector<std::shared_ptr<SelectionSerializable>>&, IntVec&, bool) {
    unsupported("Mesh::checkSelections");
}

void Mesh::buildMeshOperation(const GeomPtr&, Prop&, Prop&, RunInfo&) {
    unsupported("Mesh::buildMeshOperation");
}

void Mesh::buildMeshImportOperation(Prop&, Prop&, RunInfo&) {
    unsupported("Mesh::buildMeshImportOperation");
}

void Mesh::getOperationDefaults(const GeomPtr&, Prop&, Prop&) {
    unsupported("Mesh::getOperationDefaults");
}

void Mesh::getControlEntitiesToKeep(const GeomPtr&, IntRows&) {
    unsupported("Mesh::getControlEntitiesToKeep");
}

void Mesh::getCopyMapping(Prop&, Prop&) {
    unsupported("Mesh::getCopyMapping");
}

Mesh::GeomPtr Mesh::toGeom(Prop&, RunInfo&) {
    unsupported("Mesh::toGeom");
}

void Mesh::generateRenderDraw(const std::vector<GeomPtr>&, const qnvec::Vector<unsigned char>&, int, const std::string&, const std::vector<std::shared_ptr<qndatacarrier::RenderDrawGeom>>&, RunInfo&) {
    unsupported("Mesh::generateRenderDraw");
}

void Mesh::generateRenderDrawGeom(const GeomPtr&, const IntRows&, int, int, int, const std::string&, std::shared_ptr<qndatacarrier::RenderDrawGeom>&, RunInfo&) const {
    unsupported("Mesh::generateRenderDrawGeom");
}

void Mesh::generateMeshCollection(const GeomPtr&, const IntRows&, qndatacarrier::RenderMeshCollection&) const {
    unsupported("Mesh::generateMeshCollection");
}

void Mesh::calcQual(const JArray<double>&, int, Prop&) const {
    unsupported("Mesh::calcQual");
}

void Mesh::getQualityDistribution(int, const IntVec&, int, IntVec&, Prop&) const {
    unsupported("Mesh::getQualityDistribution");
}

void Mesh::getStatistics(int, const IntVec&, qnvec::Vector<double>&, Prop&) const {
    unsupported("Mesh::getStatistics");
}

void Mesh::getHGradMax(const GeomPtr&, int, const IntVec&, qnvec::Vector<double>&) const {
    unsupported("Mesh::getHGradMax");
}

void Mesh::edgeMaxFaceAngle(const IntVec&, const IntVec&, const IntVec&, qnvec::Vector<double>&, bool) const {
    unsupported("Mesh::edgeMaxFaceAngle");
}

void Mesh::getEdgTangentAtVtx(const IntVec&, const IntVec&, int, qnvec::Vector<qnvec::DVec3>&) const {
    unsupported("Mesh::getEdgTangentAtVtx");
}

void Mesh::getEntityRank(int, IntVec&) const {
    unsupported("Mesh::getEntityRank");
}

void Mesh::getEdgParam(DoubleRows&) const {
    unsupported("Mesh::getEdgParam");
}

double Mesh::getMeanElemSize(const IntRows&) const {
    unsupported("Mesh::getMeanElemSize");
}

bool Mesh::hasUpdatedHighOrderData() const {
    unsupported("Mesh::hasUpdatedHighOrderData");
}

Mesh::IntVec Mesh::storedHighOrderDataOrders() const {
    unsupported("Mesh::storedHighOrderDataOrders");
}

void Mesh::setIncompleteElem(const std::string&, int, bool) {
    unsupported("Mesh::setIncompleteElem");
}
