// Geom3Vtx, the interface of a vertex of a real 3-D geometry, with its coordinate checksum.
#pragma once

#include <cstdint>
#include <vector>

#include "tvgeom_export.h"

// A vertex of a 3-D part: its coordinates, whether it lies isolated inside a domain, and its
// tolerances. The part kernel supplies the concrete vertices; it implements the four pure
// slots and overrides the tolerances, which throw "Unsupported_operation_on_this_type_of_object"
// here. The virtual table is, in this order: destructor, getCoord, isIsolated, getDomain,
// getIsolatedFaces, getRelTol, getAbsTol.
class TVGEOM_API Geom3Vtx {
public:
    Geom3Vtx() = default;
    Geom3Vtx(const Geom3Vtx&) = default;
    Geom3Vtx& operator=(const Geom3Vtx&) = default;
    virtual ~Geom3Vtx();

    // Coordinate k, 0 to 2.
    virtual double getCoord(int k) const = 0;
    // True when the vertex lies isolated inside a domain.
    virtual bool isIsolated() const = 0;
    // The domain in which the vertex lies isolated.
    virtual int getDomain() const = 0;
    // faces gets the faces in which the vertex lies isolated.
    virtual void getIsolatedFaces(std::vector<int>& faces) const = 0;
    virtual double getRelTol() const;
    virtual double getAbsTol() const;

    // The checksum of the three coordinates: from 3, per coordinate x = m 2^e (frexp),
    // h = h x 12787 + 19 e + trunc(m 10^12), modulo 2^64. The same coordinates give the same
    // number in every build; a coordinate that is not finite contributes 19 e only.
    std::uint64_t calculateChecksum() const;
};
