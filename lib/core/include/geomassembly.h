// GeomAssembly, the mixin of assemblies with the numbering that ties assembly entities to part
// entities, and geomassembly_cast.
#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "geomutil.h"
#include "qnvecalloc.h"
#include "tvgeom_export.h"

class Geom;
class Geom2;
class GeomPart;
namespace qnbase {
class Prop;
}
namespace qnutil {
class RunInfo;
}

// Marks an assembly: a geometry of several parts whose entities keep their own numbering
// inside each part. Holds no data; the concrete assemblies store the parts, the maps and the
// void counts and answer the slots below.
//
// Numbering, in an assembly of space dimension sdim with parts 0..P-1: below sdim the
// assembly numbers the entities of all parts 0..N(d)-1, part after part. For domains each part
// numbers its finite voids -v(p)..-1, its outer void 0 and its domains 1..dom(p); the assembly
// numbers all finite voids -V..-1 (V the sum of the v(p)), the one outer void 0 and all domains
// 1..D. The assembly-to-part map holds per dimension the pair (part, part-local number) of
// each assembly entity, indexed by its number (domains: number + V). The part-to-assembly map
// holds per dimension and part the assembly number of each part entity, indexed by its
// part-local number (domains: number + v(p)).
//
// Inconsistent maps, counts or numbers throw "Internal_geometry_error" with a detail; nothing
// is changed when a member fails.
class TVGEOM_API GeomAssembly {
public:
    GeomAssembly() = default;
    GeomAssembly(const GeomAssembly&) = default;
    GeomAssembly& operator=(const GeomAssembly&) = default;

    // --- Slots, in the order of the virtual table ---
    virtual ~GeomAssembly();
    // The geometry that carries this mixin.
    virtual Geom& geomAssembly() = 0;
    virtual const Geom& geomAssembly() const = 0;
    virtual const qngeom::AssemblyToPartMap& getAss2PartIx() const = 0;
    virtual const qngeom::PartToAssemblyMap& getPart2AssIx() const = 0;
    // v(p) per part.
    virtual const qnvec::Vector<int>& getPartNFiniteVoids() const = 0;

private:
    // The same containers, writable by the members of this class.
    virtual qngeom::AssemblyToPartMap& getAss2PartIxRef() = 0;
    virtual qngeom::PartToAssemblyMap& getPart2AssIxRef() = 0;
    virtual qnvec::Vector<int>& getPartNFiniteVoidsRef() = 0;

public:
    // V, the total number of finite voids of all parts.
    virtual int& getNFiniteVoidsRef() = 0;
    // The part, sharing ownership with the assembly's own holder.
    virtual std::shared_ptr<GeomPart> getPart(int part) const = 0;
    // Replaces a part; the maps stay until they are rebuilt.
    virtual void setPart(int part, const std::shared_ptr<Geom>& geom) = 0;
    // Fills target with duplicates of the parts and copies of the maps and void counts.
    virtual void duplicateAssembly(GeomAssembly& target) const = 0;
    // Numbers the entities of all parts afresh, part after part, and rebuilds both maps.
    virtual void initIndexMaps() = 0;

    // --- Members ---
    // Per part, its entity counts per dimension (Geom::getNEnt of the part).
    void getNEntPart(std::vector<std::vector<int>>& out) const;
    // A new geometry of the listed assembly entities of dimension d, all of one part, made by
    // that part's extractEntities; map gets sdim + 1 lists, the part's entity map in assembly
    // numbers. Entities of two parts throw "Entities_belong_to_different_parts"; an empty list,
    // a dimension outside 0..sdim or a number outside the assembly's entities throw
    // "Internal_geometry_error".
    std::shared_ptr<Geom> extractEntitiesAssembly(int d, const std::vector<int>& entities,
                                                  std::vector<std::vector<int>>& map) const;
    // Splits every listed assembly edge in its part (GeomPart::partitionEdgesPart's options
    // and pairing, n counting the listed assembly edges, flag true), canonizes every part that
    // was split, numbers the assembly afresh (the cached adjacency dropped first) and replaces
    // its history by one parent, part by part the map from before the call, with the one
    // outside. The assembly as a whole is not canonized. An edge outside the assembly throws
    // "Edge_index_not_valid" ("Edge", the index as given) before any split; a reported edge
    // without origin "Internal_geometry_error" ("Edge without origin after splitting") before
    // anything is renumbered. Nothing is rolled back: after a failing split the edges split
    // before stay split, the maps and the history stay as they were.
    void partitionEdgesAssembly(const std::vector<int>& edges, qnbase::Prop& prop);
    // Splits one assembly edge in its part (GeomPart::partitionEdgeFromParamPart with the flag
    // as given) and appends the part's new vertices and edges to the numbering, after every
    // existing assembly entity, with the cached adjacency dropped; the out lists get the
    // reported entities in assembly numbers. The history is left as it is; nothing is
    // canonized. An edge outside the assembly throws "Edge_index_not_valid" ("Edge").
    void partitionEdgeFromParamAssembly(int edge, const std::vector<double>& parameters, bool flag,
                                        std::vector<int>& newVertices, std::vector<int>& newEdges);
    // As extractEntitiesAssembly for per-dimension lists (at most sdim + 1, at least one entity
    // in all), through GeomReal::extractEntitiesExplicit of the part: map gets sdim lists,
    // domainMap one list per list of part domains, both in assembly numbers.
    std::shared_ptr<Geom> extractEntitiesExplicitAssembly(const std::vector<std::vector<int>>& entities,
                                                          std::vector<std::vector<int>>& map,
                                                          std::vector<std::vector<int>>& domainMap) const;

    // A new assembly: a duplicate of assembly whose part `part` is the composition (Geom::comp
    // with sdim, in, out and runInfo) of the old part followed by inputs, numbered afresh and
    // with its cached adjacency dropped. Its history has one parent per element of that list:
    // parent 0 maps the old assembly (entities of other parts one to one, those of the part to
    // every entity the composition derived from them, all values 1.0, the outside once), parent
    // v input v - 1 through the composed part. A part outside the assembly throws
    // "Internal_geometry_error"; the composition's failures pass on, the assembly unchanged.
    static std::shared_ptr<Geom> compAssemblyPartReal(const std::shared_ptr<GeomAssembly>& assembly, int part,
                                                      std::vector<std::shared_ptr<Geom>>& inputs, qnbase::Prop& in,
                                                      qnbase::Prop& out, qnutil::RunInfo& runInfo);
    // Canonizes every part in place (Geom::canonize with empty options), numbers the assembly
    // afresh and gives it a history of one parent from the assembly before the call: every
    // assembly entity maps from the assembly entities of the part entities it came from, with
    // the part's orientation values, the outside once. The cached adjacency is dropped first. A
    // part entity without an origin throws "Internal_geometry_error"; nothing is rolled back.
    void canonizeParts();

protected:
    // The bodies of the concrete assemblies' getEntityPartID and getEntityIndicesInPart (self
    // is the assembly): out gets, per entity of dimension d, its part or its part-local number;
    // for d >= sdim out[0] is the outer void and out[k] domain k, finite voids not reported.
    void computeEntityPartID(const Geom& self, int d, std::vector<int>& out) const;
    void computeEntityIndicesInPart(const Geom& self, int d, std::vector<int>& out) const;
    // out gets sdim + 1 lists, per assembly entity its number in the given part or -1; the
    // domain list starts at domain 1. A part outside 0..P-1 throws "Internal_geometry_error".
    void extractAss2PartIxMapping(int part, std::vector<std::vector<int>>& out) const;

    // Rebuilds both maps of dimension d (0..sdim) from the parts' counts, part after part. Every
    // call sets V to 0 first and only the call for d = sdim gives it its value again, so callers
    // rebuild the dimensions 0..sdim in increasing order. Protected so that the concrete
    // assemblies can number through it.
    void updateAssemIndexMaps(int d);
    // Appends the entities first..n-1 of the part (n its current count of dimension d) to both
    // maps of d, numbered on from the assembly's count, after a split has added them to the
    // part. d = sdim (or outside 0..sdim), a part outside 0..P-1 or a first other than the
    // part's count in the maps throw "Internal_geometry_error". Protected for the edge
    // partitioning of the concrete assemblies.
    void updateAssemIndexMapsAux(int d, int part, int first);
};

namespace qngeom {

// The numbering of one dimension of an assembly from its parts' counts, shared by every
// assembly class. Below the domains (domains false) part p's entities get the next counts[p]
// numbers from 0 on, part after part. For the domains counts[p] is part p's domain count and
// voids[p] its finite-void count: its list holds its voids (assembly labels from -V on, V the
// sum of the voids), the outside 0 and its domains (from 1 on), part after part; partVoids gets
// the voids and nVoids V (both left empty and 0 below the domains). A negative count or a total
// beyond the int range throws "Internal_geometry_error" naming the part.
TVGEOM_API void numberAssemblyDimension(bool domains, const std::vector<int>& counts, const std::vector<int>& voids,
                                        std::vector<qnvec::Vector<int>>& lists, qnvec::Vector<int>& partVoids,
                                        int& nVoids);

// Both maps of an assembly of space dimension sdim numbered afresh: counts[p][d] is part p's
// count of dimension d (d = sdim its domains), voids[p] its finite voids.
TVGEOM_API void buildAssemblyIndexMaps(int sdim, const std::vector<std::vector<int>>& counts,
                                       const std::vector<int>& voids, qnvec::Vector<int>& partVoids, int& nVoids,
                                       PartToAssemblyMap& part2ass, AssemblyToPartMap& ass2part);
// The same from counts[d][p], part p's count of dimension d: one list per dimension 0..sdim,
// each with one count per part ("Internal_geometry_error" otherwise).
TVGEOM_API void buildAssemblyIndexMapsByDim(int sdim, const std::vector<std::vector<int>>& counts,
                                            const std::vector<int>& voids, qnvec::Vector<int>& partVoids,
                                            int& nVoids, PartToAssemblyMap& part2ass, AssemblyToPartMap& ass2part);

// Per entity of dimension d of the assembly self, the part (parts true) or the part-local
// number stored in ass2part; for d >= sdim out[0] the outside and out[k] domain k.
TVGEOM_API void assemblyEntityPairs(const AssemblyToPartMap& ass2part, const Geom& self, int d, bool parts,
                                    std::vector<int>& out);

// out gets sdim + 1 lists, per assembly entity its number in part or -1; the domain list
// starts at domain 1 (read at position nVoids + k + 1). The caller checks part.
TVGEOM_API void assemblyToPartMapping(const AssemblyToPartMap& ass2part, const Geom& self, int part,
                                      std::vector<std::vector<int>>& out);

}  // namespace qngeom

// g's assembly mixin, sharing ownership with g; an empty g gives an empty pointer. Throws
// "Internal_geometry_error": with the detail "Assembly object expected." when g is no assembly
// (Geom::isAssembly), with the space dimension as "Sdim" when it is not 2 or 3, and with
// "Geom2Assembly object expected" or "Geom3Assembly object expected" when its class lacks the
// mixin.
TVGEOM_API std::shared_ptr<GeomAssembly> geomassembly_cast(std::shared_ptr<Geom>& g);
// The assembly mixin of a 2-D geometry, sharing ownership with g; an empty g gives an empty
// pointer. "Internal_geometry_error" with "Assembly object expected." when g is no assembly,
// with "Geom2Assembly object expected" when its class lacks the mixin.
TVGEOM_API std::shared_ptr<GeomAssembly> geomassembly_cast(std::shared_ptr<Geom2> g);
// The same tests on references.
TVGEOM_API GeomAssembly& geomassembly_cast(Geom& g);
TVGEOM_API const GeomAssembly& geomassembly_cast(const Geom& g);
