// Geom3Fac, the interface of a face of a real 3-D geometry.
#pragma once

#include <memory>

#include "tvgeom_export.h"

class GeomSurf;
namespace qngeom {
class Box;
}

// A face of a 3-D part: the domains on its up and down side, its sense relative to its surface,
// the surface and its box in the parameter plane. The part kernel supplies the concrete faces.
// The virtual table is, in this order: destructor, getUp, getDown, getSense, getSurface (out),
// getSurfaceRef, getParBox.
class TVGEOM_API Geom3Fac {
public:
    Geom3Fac() = default;
    Geom3Fac(const Geom3Fac&) = default;
    Geom3Fac& operator=(const Geom3Fac&) = default;
    virtual ~Geom3Fac();

    virtual int getUp() const = 0;
    virtual int getDown() const = 0;
    // +1 when the normal is Su x Sv.
    virtual int getSense() const = 0;
    virtual void getSurface(std::shared_ptr<GeomSurf>& out) const = 0;
    virtual const GeomSurf& getSurfaceRef() const = 0;
    // out gets the face's box in the parameter plane (2 dimensions).
    virtual void getParBox(std::shared_ptr<qngeom::Box>& out) const = 0;
};
