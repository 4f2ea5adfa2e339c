// GeomPart, the mixin of a single part made by a geometry kernel, and its casts.
#pragma once

#include <memory>
#include <vector>

#include "tvgeom_export.h"

class Geom;
namespace qnbase {
class Prop;
}

// Marks a single part. Holds no data; the concrete 2-D and 3-D part classes implement it
// beside their real geometry base.
class TVGEOM_API GeomPart {
public:
    GeomPart() = default;
    GeomPart(const GeomPart&) = default;
    GeomPart& operator=(const GeomPart&) = default;

    // --- Slots, in the order of the virtual table ---
    virtual ~GeomPart();
    // The geometry that carries this mixin.
    virtual Geom& geomPart() = 0;
    virtual const Geom& geomPart() const = 0;

    // Splits the listed edges of the part as the property list says. Throws
    // "Unsupported_operation_on_this_type_of_object" until the kernel's edge partitioning is
    // offered.
    void partitionEdgesPart(const std::vector<int>& edges, qnbase::Prop& prop);
};

// g's part mixin, sharing ownership with g; an empty g gives an empty pointer. A class without
// the mixin throws "Internal_geometry_error" with the detail "Geom2Part object expected" for
// space dimension 2, "Geom3Part object expected" for any other.
TVGEOM_API std::shared_ptr<GeomPart> geompart_cast(std::shared_ptr<Geom>& g);

// The geometry that carries part, sharing ownership with part; an empty part gives an empty
// pointer. A mixin not carried by a Geom throws "Internal_geometry_error" with the detail
// "Geom2Part object expected" when geomPart reports space dimension 2, else "Geom3Part object
// expected".
TVGEOM_API std::shared_ptr<Geom> geom_cast(std::shared_ptr<GeomPart>& part);
