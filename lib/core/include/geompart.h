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

    // Splits one edge through the part class of the space dimension (Geom2Part or Geom3Part
    // partitionEdgeFromParam): at arc-length parameters relative to the edge's length. The out
    // lists get what the part reports. Another space dimension throws
    // "Internal_geometry_error"; the part's own failures pass through.
    void partitionEdgeFromParamPart(int edge, const std::vector<double>& parameters, bool flag,
                                    std::vector<int>& newVertices, std::vector<int>& newEdges);
    // The same at points (sdim values per point) that the part projects onto the edge.
    void partitionEdgeFromCoordPart(int edge, const std::vector<double>& coordinates, bool flag,
                                    std::vector<int>& newVertices, std::vector<int>& newEdges);
    // Splits the listed edges (flag true), then canonizes the part with empty options and
    // replaces its history by one parent: the map from the part before the call (old vertices
    // and edges keep their numbers, every new edge comes from the edge it was split off)
    // followed by the canonization's map. prop holds "arclenparam" (a list of relative arc
    // lengths, every edge split at all of them; an unchecked value is checked first) or else
    // "vtxcoordproj" (sdim values per point: one edge or one point pairs each with all, equal
    // numbers pair them in order, other numbers split nothing). "Property_not_given" without
    // a readable option; a reported edge without origin throws "Internal_geometry_error"
    // ("Edge without origin after splitting") before the canonization. Nothing is rolled
    // back: edges split before a failure stay split, the history stays as it was.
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
