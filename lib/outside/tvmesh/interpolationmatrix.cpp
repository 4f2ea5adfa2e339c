// qnmesh::InterpolationMatrix of the stand-in mesh library.
#include "interpolationmatrix.h"

#include "checksum.h"
#include "exception.h"
#include "meshrecordio.h"

namespace qnmesh {

namespace {

constexpr int kRecordVersion = 1;

}  // namespace

InterpolationMatrix::InterpolationMatrix() = default;

InterpolationMatrix::~InterpolationMatrix() = default;

// The version goes first, then rows, then intRows. deserializeRaw reads in this same order, so a
// change of layout has to be made in both and needs a new kRecordVersion.
void InterpolationMatrix::serializeRaw(OSerialStream& os, qnbase::Prop&) const {
    os << kRecordVersion;
    tvmesh::writeRows(os, rows);
    tvmesh::writeRows(os, intRows);
}

// Both tables are read into locals and moved over the members last, so an exception during a read
// leaves the matrix as it was.
void InterpolationMatrix::deserializeRaw(ISerialStream& is) {
    tvmesh::readVersion(is, kRecordVersion, "TvInterpolationMatrix");
    qnvec::Vector<qnvec::Vector<double>> newRows;
    qnvec::Vector<qnvec::Vector<int>> newIntRows;
    tvmesh::readRows(is, newRows);
    tvmesh::readRows(is, newIntRows);
    rows = std::move(newRows);
    intRows = std::move(newIntRows);
}

void InterpolationMatrix::scale(double factor) {
    for (auto& row : rows)
        for (double& v : row) v *= factor;
}

std::string InterpolationMatrix::getClassID() const {
    return "TvInterpolationMatrix";
}

std::uint64_t InterpolationMatrix::calculateCheckSum() const {
    // The hash of rows is the starting value for intRows, so the result covers both tables in that
    // order.
    return tvmesh::hashRows(tvmesh::hashRows(0, rows), intRows);
}

}  // namespace qnmesh
