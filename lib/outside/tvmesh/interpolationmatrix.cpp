// qnmesh::InterpolationMatrix of the stand-in mesh library.
#include "interpolationmatrix.h"

#include "checksum.h"
#include "exception.h"

namespace qnmesh {

InterpolationMatrix::InterpolationMatrix() = default;

InterpolationMatrix::~InterpolationMatrix() = default;

void InterpolationMatrix::serializeRaw(OSerialStream&, qnbase::Prop&) const {
    QN_THROW("Unsupported_mesh_operation", "InterpolationMatrix::serializeRaw");
}

void InterpolationMatrix::deserializeRaw(ISerialStream&) {
    QN_THROW("Unsupported_mesh_operation", "InterpolationMatrix::deserializeRaw");
}

void InterpolationMatrix::scale(double factor) {
    for (auto& row : rows)
        for (double& v : row) v *= factor;
}

std::string InterpolationMatrix::getClassID() const {
    return "TvInterpolationMatrix";
}

std::uint64_t InterpolationMatrix::calculateCheckSum() const {
    return tvmesh::hashRows(tvmesh::hashRows(0, rows), intRows);
}

}  // namespace qnmesh
