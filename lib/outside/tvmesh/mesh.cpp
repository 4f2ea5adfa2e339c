// Mesh of the stand-in mesh library.
#include "mesh.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "checksum.h"
#include "exception.h"

namespace {

[[noreturn]] void unsupported(const char* operation) {
    QN_THROW("Unsupported_mesh_operation", operation);
}

}  // namespace

qnmesh::MeshBase::~MeshBase() = default;

std::shared_ptr<Mesh> qnmesh::MeshBase::getMesh() const {
    return meshCast(std::const_pointer_cast<MeshBase>(weak_from_this().lock()));
}

std::shared_ptr<Mesh> meshCast(const std::shared_ptr<qnmesh::MeshBase>& p) {
    return std::dynamic_pointer_cast<Mesh>(p);
}

Mesh::Mesh() = default;

Mesh::Mesh(int sdim, DoubleRows vertices, IntRows domains)
    : sdim_(sdim), vertices_(std::move(vertices)), domains_(std::move(domains)) {
    if (sdim < 0 || sdim > 3) QN_THROW("Internal_error_mesh_processing", "space dimension " + std::to_string(sdim));
    (void)vertexCount();
}

Mesh::Mesh(const Mesh& other) = default;

Mesh& Mesh::operator=(const Mesh& other) = default;

Mesh::~Mesh() = default;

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
