// Mesh of the stand-in mesh library.
#include "mesh.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "checksum.h"
#include "meshdata.h"
#include "edgepolygon.h"
#include "exception.h"

namespace {

[[noreturn]] void unsupported(const char* operation) {
    QN_THROW("Unsupported_mesh_operation", operation);
}

}  // namespace

std::atomic<int> Mesh::renumberElemVersion{0};

qnmesh::MeshBase::~MeshBase() = default;

// lock() gives null when no shared_ptr owns the object, and meshCast passes that null on; it also
// answers null for a MeshBase that is not a Mesh. The const cast is needed because a const method
// only obtains a shared_ptr to const.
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

// The clamp acts before the check in the body can: a dimension of -1 would otherwise become a huge
// size_t, and building the rows would fail before the dimension is reported.
Mesh::Mesh(int sdim) : sdim_(sdim), vertices_(static_cast<std::size_t>(std::clamp(sdim, 0, 3))), cache_(std::make_unique<Cache>()) {
    if (sdim < 0 || sdim > 3) QN_THROW("Internal_error_mesh_processing", "space dimension " + std::to_string(sdim));
}

Mesh::Mesh(int sdim, DoubleRows vertices, IntRows domains)
    : sdim_(sdim), vertices_(std::move(vertices)), domains_(std::move(domains)), cache_(std::make_unique<Cache>()) {
    if (sdim < 0 || sdim > 3) QN_THROW("Internal_error_mesh_processing", "space dimension " + std::to_string(sdim));
    (void)vertexCount();
}

// The copy gets an empty cache of its own, since a mutex cannot be copied; the adjacency graph and
// polygons are made again when asked for.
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

// The cache is emptied when the reference is handed out, not when it is written through. A caller
// who keeps it and writes after a cached value was rebuilt has to call resetAdjCache.
Mesh::DoubleRows& Mesh::getMeshVtxRef() {
    changed();
    return vertices_;
}

const Mesh::DoubleRows& Mesh::getMeshVtx() const {
    return vertices_;
}

Mesh::IntRows& Mesh::getAllGeomDomRef() {
    changed();
    return domains_;
}

// Requires one row per space dimension and equal row lengths: 3 rows of 8 give 8, and no rows in
// dimension 0 give 0.
std::size_t Mesh::vertexCount() const {
    if (vertices_.size() != static_cast<std::size_t>(sdim_))
        QN_THROW("Internal_error_mesh_processing", std::to_string(vertices_.size()) + " vertex rows in space dimension " +
                                                       std::to_string(sdim_));
    const std::size_t n = vertices_.empty() ? 0 : vertices_[0].size();
    for (const auto& row : vertices_)
        if (row.size() != n) QN_THROW("Internal_error_mesh_processing", "vertex rows of unequal length");
    return n;
}



std::string Mesh::getClassID() const {
    return "TvMesh";
}


int Mesh::getSdim() const {
    return sdim_;
}

// out needs room for 2 * sdim_ values, stored as low and high per axis: a 2-D mesh fills xmin,
// xmax, ymin, ymax. Without vertices they are all 0.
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








void Mesh::resetAdjCache() {
    touch();
}

// The scale is the largest absolute coordinate: x from -5 to 2 and y from 0 to 3 give 5. It
// multiplies the relative tolerance in isEntityLinear and makeEdgePolygon.
double Mesh::getGScale(BoxType) const {
    if (vertexCount() == 0) return 1.0;
    double scale = 0.0;
    for (const auto& row : vertices_)
        for (double x : row) scale = std::max(scale, std::fabs(x));
    return scale;
}
