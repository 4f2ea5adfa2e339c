// Geom2Part, the abstract 2-D part of the native geometry kernel, and geom2part_cast.
#pragma once

#include <memory>
#include <vector>

#include "geom2real.h"
#include "geompart.h"
#include "tvgeom_export.h"

class Geom3Part;
namespace qnbase {
class Prop;
}

// One body of the native geometry kernel in the plane: a real 2-D geometry whose entities and
// topology the kernel supplies. The kernel derives the concrete part.
class TVGEOM_API Geom2Part : public Geom2Real, public GeomPart {
public:
    Geom2Part();
    explicit Geom2Part(int type);
    Geom2Part(int type, double gtol);
    Geom2Part(const Geom2Part& other);
    Geom2Part& operator=(const Geom2Part& other);
    ~Geom2Part() override;

    // GeomPart::partitionEdgesPart with the same arguments.
    void partitionEdges(const std::vector<int>& edges, qnbase::Prop& prop) override;
    Geom& geomPart() override { return *this; }
    const Geom& geomPart() const override { return *this; }

    // --- Slots introduced by Geom2Part, in this order ---
    // Makes the edges' start and end vertices available; called before they are read.
    virtual void prepareEdgVtx() const = 0;
    // --- dxf import ---
    // After the DXF import's union: merges vertices closer than gtol x gScale, drops the edges
    // this leaves shorter than that, and drops polygons, boxes and cached adjacency.
    // "Unsupported_operation_on_this_type_of_object" here.
    virtual void cleanDxfImport();
    // The domains with their boundary edges become a new solid object, the edges bounding no
    // domain a new curve object, the isolated vertices outside every domain a new point
    // object, each replacing what its pointer held; the part is unchanged.
    // "Unsupported_operation_on_this_type_of_object" here.
    virtual void splitDxfImport(std::shared_ptr<Geom2>& solids, std::shared_ptr<Geom2>& curves,
                                std::shared_ptr<Geom2>& points) const;

    // --- dxf export ---
    // The DXF writer's count beyond the vertices: the edges plus the straight pieces their
    // curves hand to the writer. "Unsupported_operation_on_this_type_of_object" here.
    virtual int getNumDxfExtraEnt() const;

    // Becomes the cross section held by section, a 3-D part of planar faces in the work plane
    // of prop ("wrkpln"): its vertices and edges one to one in the plane's coordinates, face f
    // as domain f + 1. "Unsupported_operation_on_this_type_of_object" here.
    virtual void fillCrossSection(const Geom3Part& section, qnbase::Prop& prop);
};

// g as a Geom2Part by its run-time type, sharing ownership; another class throws
// "Internal_geometry_error" ("Geom2Part object expected").
TVGEOM_API std::shared_ptr<Geom2Part> geom2part_cast(const std::shared_ptr<Geom>& g);
// g as a Geom2Part when it is 2-D, neither virtual nor an assembly; else the same failure.
TVGEOM_API Geom2Part& geom2part_cast(Geom& g);
// The part mixin of the 2-D part.
inline GeomPart& geompart_cast(Geom2Part& g) { return g; }
inline std::shared_ptr<GeomPart> geompart_cast(std::shared_ptr<Geom2Part>& g) { return g; }
// The real mixin of a 2-D geometry held as Geom2Real.
inline GeomReal& geomreal_cast(Geom2Part& g) { return g; }
