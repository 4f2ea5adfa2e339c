// Geom3Vtx: the tolerance slots and the coordinate checksum of a 3-D vertex.
#include "geom3vtx.h"

#include <cmath>

#include "exception.h"

Geom3Vtx::~Geom3Vtx() = default;

double Geom3Vtx::getRelTol() const {
    QN_THROW("Unsupported_operation_on_this_type_of_object");
}

double Geom3Vtx::getAbsTol() const {
    QN_THROW("Unsupported_operation_on_this_type_of_object");
}

std::uint64_t Geom3Vtx::calculateChecksum() const {
    std::uint64_t h = 3;
    for (int i = 0; i < 3; ++i) {
        int e = 0;
        const double m = std::frexp(getCoord(i), &e);
        // A mantissa that is not finite has no integer value; converting it would be undefined.
        const std::int64_t t = std::isfinite(m) ? static_cast<std::int64_t>(m * 1e12) : 0;
        h = h * 12787u + static_cast<std::uint64_t>(static_cast<std::int64_t>(19) * e) + static_cast<std::uint64_t>(t);
    }
    return h;
}
