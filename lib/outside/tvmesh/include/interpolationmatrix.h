// qnmesh::InterpolationMatrix, the interpolation matrix of the outside mesh library (stand-in).
#pragma once

#include <cstdint>
#include <string>

#include "qnvecalloc.h"
#include "serializable.h"
#include "tvmesh_export.h"

namespace qnmesh {

// Rows of doubles and rows of ints, read and written in place by their users. Copies are
// independent values. The record "TvInterpolationMatrix", version 1, refuses other versions
// with "Incompatible_native_file_version", reads counts through the checked-count reader and
// leaves the matrix unchanged on failure. Default visibility: held in boost::any values and
// cast in other libraries.
class TVMESH_API InterpolationMatrix : public qnbase::Serializable {
public:
    InterpolationMatrix();
    ~InterpolationMatrix() override;

    void serializeRaw(OSerialStream& os, qnbase::Prop& prop) const override;
    void deserializeRaw(ISerialStream& is) override;
    // "TvInterpolationMatrix".
    std::string getClassID() const override;
    // qnutil::processHash from 0 over the number of rows, then per row its length and its
    // doubles, then the same for intRows (counts and lengths as 32-bit words).
    std::uint64_t calculateCheckSum() const override;

    // Multiplies every double of the rows by factor (the integer rows stay).
    void scale(double factor);

    qnvec::Vector<qnvec::Vector<double>> rows;
    qnvec::Vector<qnvec::Vector<int>> intRows;
};

}  // namespace qnmesh
