// Geom2Vtx, the interface of a vertex of a real 2-D geometry.
#pragma once

#include "tvgeom_export.h"

// A vertex of a 2-D part: its coordinates and whether it lies isolated inside a domain. The part
// kernel supplies the concrete vertices. The virtual table is, in this order: destructor,
// getCoord, isIsolated, getDomain, getRelTol.
class TVGEOM_API Geom2Vtx {
public:
    Geom2Vtx() = default;
    Geom2Vtx(const Geom2Vtx&) = default;
    Geom2Vtx& operator=(const Geom2Vtx&) = default;
    virtual ~Geom2Vtx();

    // Coordinate k: 0 for x, 1 for y.
    virtual double getCoord(int k) const = 0;
    // True when the vertex lies isolated inside a domain.
    virtual bool isIsolated() const = 0;
    // The domain in which the vertex lies isolated.
    virtual int getDomain() const = 0;
    // The kernel's own vertex tolerance; "Unsupported_operation_on_this_type_of_object" here.
    virtual double getRelTol() const;
};
