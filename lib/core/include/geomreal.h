// GeomReal, the mixin of real geometry (entities backed by curves and surfaces), its casts,
// and the image lists that translate the association history of a real operation.
#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "direction.h"
#include "tvgeom_export.h"

class AssocHistory;
class Geom;

namespace qngeom {
class DomAdj;
class GeomAssoc;
} // namespace qngeom

// Marks a real geometry. Holds no data; the concrete 2-D and 3-D real classes implement it
// beside their Geom base.
class TVGEOM_API GeomReal {
public:
    // Per dimension, per input entity: its image (output entity, orientation).
    using SingleImages = std::vector<std::vector<std::pair<int, qngeom::Direction>>>;
    // Per input, per dimension, per input entity: all its images.
    using MultipleImages = std::vector<std::vector<std::vector<std::vector<std::pair<int, qngeom::Direction>>>>>;

    GeomReal() = default;
    GeomReal(const GeomReal&) = default;
    GeomReal& operator=(const GeomReal&) = default;

    // --- Slots, in the order of the virtual table ---
    virtual ~GeomReal();
    // The geometry that carries this mixin.
    virtual Geom& geomReal() = 0;
    virtual const Geom& geomReal() const = 0;
    // Splits edge at the parameters (relative to its arc length); newVertices gets the new
    // vertices in order along the edge, newEdges the edges the old edge became in order along
    // it, the edge itself (which keeps its index) first.
    virtual void partitionEdgeFromParamReal(int edge, const std::vector<double>& parameters, bool flag,
                                            std::vector<int>& newVertices, std::vector<int>& newEdges) = 0;
    // A new geometry of the listed entities (per dimension); map gets per dimension the
    // entity of this geometry behind each new one, domainMap per list of domains.
    virtual std::shared_ptr<Geom> extractEntitiesExplicit(const std::vector<std::vector<int>>& entities,
                                                          std::vector<std::vector<int>>& map,
                                                          std::vector<std::vector<int>>& domainMap) const = 0;

    // --- Associations of real operations ---
    // A new association from per-dimension lists (lists[d][input entity] = output entity or
    // -1) with counts[d] output entities; domains are numbered from 1, an input domain
    // marked -1 maps to the outer void.
    static std::shared_ptr<qngeom::GeomAssoc> geomAssocFromMapping(const std::vector<std::vector<int>>& lists,
                                                                   const std::vector<int>& counts);
    // The image of every input entity of the history's first parent; (-1, 1) for none.
    static void getRealOpSingleInputAssoc(const AssocHistory& history, SingleImages& out);
    // Every image of every input entity of every parent, split edges ordered into chains
    // (one per connected piece of the result, in component order) and, with orient and input
    // adjacencies (one per parent), turned to run along their input edge. At the domain
    // dimension entities are domain numbers less one and the outer void is not listed.
    // Failures (source "geomreal"): "Tavrel_assertion_failure" for an edge without exactly two
    // vertices, an end vertex with several images or no orientation verdict;
    // "Internal_geometry_error" for images running both along and against their edge, or an
    // entity outside the adjacency given. Those of the chain ordering pass through; out may be
    // left partly filled.
    static void getRealOpMultipleInputAssoc(const AssocHistory& history,
                                            const std::vector<std::shared_ptr<qngeom::DomAdj>>& inputAdjacency,
                                            const qngeom::DomAdj& outputAdjacency, bool orient, MultipleImages& out);
};

// The real-geometry mixin of g, sharing ownership with g; an empty g gives an empty pointer.
// g must be of space dimension 2 or 3, not virtual, and of a class that carries GeomReal;
// otherwise "Internal_geometry_error" with the detail "Real geometry object expected".
TVGEOM_API std::shared_ptr<GeomReal> geomreal_cast(const std::shared_ptr<Geom>& g);
// The same test on a reference.
TVGEOM_API const GeomReal& geomreal_cast(const Geom& g);

// Holds a real geometry for an operation that may or may not change it: reads go to the
// source until makeCopy makes a private duplicate, which from then on takes every read and
// change. The source is not owned and must outlive the wrapper; callers call makeCopy before
// their first change, so the source is never modified. Copies of a wrapper share its copy.
class TVGEOM_API GeomRealCopyWrapper {
public:
    explicit GeomRealCopyWrapper(GeomReal& source) : source_(&source) {}

    // The private copy when one was made, else the source.
    GeomReal& geomReal() { return copy_ ? *copy_ : *source_; }
    const GeomReal& geomReal() const { return copy_ ? *copy_ : *source_; }
    // Without a copy: duplicates the source's geometry and holds it, cast by geomreal_cast,
    // as the copy (a failure of either passes on, and no copy is held). With one: nothing.
    void makeCopy();
    // Replaces the copy, releasing the one held before; an empty copy makes reads go to the
    // source again.
    void setCopy(const std::shared_ptr<GeomReal>& copy) { copy_ = copy; }
    // Whether a private copy is held.
    bool hasCopy() const { return copy_ != nullptr; }
    // The private copy, sharing ownership; empty when none is held.
    const std::shared_ptr<GeomReal>& getCopy() const { return copy_; }

private:
    GeomReal* source_;
    std::shared_ptr<GeomReal> copy_;
};
