// qngeom::GeomAssoc, the entity association of one modelling operation from one input geometry
// to its output, with its composition and its integer serialization.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <utility>
#include <vector>

#include "domadj.h"
#include "qnvecalloc.h"
#include "sparse.h"
#include "tvgeom_export.h"

class AssocAdjInfo;
class Geom;

namespace qngeom {

// For one input of an operation: which output entities stem from which input entities, and
// whether the orientation was kept (+1) or reversed (-1). One Sparse map per pair (output
// dimension p = 0..getSdim(), input dimension q = 0..getInputSdim()); map (p, q) has a row per
// output entity of dimension p and a column per input entity of dimension q. At the top
// dimension of a geometry index 0 is the exterior and domain k has index k, so a map there has
// one row or column more than the geometry has domains. The extra domain map, shaped like the
// top diagonal map, holds secondary domain relations (AssocHistory::setDomainMap); it counts as
// absent when it has no stored entries, and so does an off-diagonal map.
//
// A value type: copies copy every map. Associations travel as std::shared_ptr<GeomAssoc>.
// Failures are qnbase::Exception with source "geomassoc": "Tavrel_assertion_failure" for
// broken invariants and dimensions outside the association, "Internal_geometry_error" (with a
// detail) for malformed serialized data, "Incompatible_native_file_version" for versions the
// reader does not know, "Internal_error_geometry_decomposition" from setDomainAssocMap. The
// array library's "Array_size_mismatch" passes through where maps of unfit shapes meet.
class TVGEOM_API GeomAssoc {
public:
    // Version of the serialized form written by default.
    static constexpr std::uint32_t VERSION = 3;

    using PairList = std::vector<std::pair<int, int>>;
    using IntVector = qnvec::Vector<int>;

    // No dimensions; to be set by composeAssoc or sum.
    GeomAssoc();
    // sdim + 1 output dimensions with sdim + 1 empty (0 by 0) maps each; sdim = -1 gives none.
    explicit GeomAssoc(int sdim);
    // A square association of pairs.size() dimensions: pair (i, o) of list d makes entry (o, i)
    // of map (d, d) +1, or entry (~o, i) -1 when o is negative. Map (d, d) has nOut[d] rows and
    // nIn[d] columns (the caller counts the exterior at the top dimension); a null list leaves
    // the map without entries. The other maps stay empty.
    GeomAssoc(const std::vector<const PairList*>& pairs, const std::vector<int>& nIn, const std::vector<int>& nOut);
    // Reads the serialized form of the given version from the whole vector; ints left over
    // throw "Internal_geometry_error".
    GeomAssoc(int version, const IntVector& data);
    // Reads the serialized form from data[pos]; pos is left behind the last int read.
    GeomAssoc(int version, const IntVector& data, std::size_t& pos);

    GeomAssoc(const GeomAssoc&) = default;
    GeomAssoc(GeomAssoc&&) noexcept = default;
    GeomAssoc& operator=(const GeomAssoc&) = default;
    GeomAssoc& operator=(GeomAssoc&&) noexcept = default;
    ~GeomAssoc();

    // Square association of counts.size() - 1 dimensions: map (d, d) is the identity of
    // counts[d] entities, counts[sdim] + 1 at the top (exterior included). With
    // reverseBoundaries and sdim > 1 the boundary map (sdim - 1, sdim - 1) is negated.
    static std::shared_ptr<GeomAssoc> createIdentity(const std::vector<int>& counts, bool reverseBoundaries);
    // Map (d, d) is the countsOut[d] by countsIn[d] identity (+1 each at the top): entity k to
    // entity k below both counts. The two lists must have one length.
    static std::shared_ptr<GeomAssoc> createGenIdentity(const std::vector<int>& countsIn, const std::vector<int>& countsOut);
    // Square association of 3 dimensions whose map (i, i) copies map (offset + i, offset + i).
    std::shared_ptr<GeomAssoc> create2DMap(int offset) const;
    // A 2-D association embedded in 3-D: maps (0, 0) and (1, 1) copied, map (2, 2) without its
    // exterior row and column (2-D domains become faces), map (3, 3) the 1 by 1 identity.
    std::shared_ptr<GeomAssoc> createEmbedMap() const;
    // Every entity one dimension up: map (p + 1, q + 1) copies map (p, q) for p, q below
    // sdim; row and column 0 stay empty, the top dimension is dropped.
    std::shared_ptr<GeomAssoc> createSectionMap() const;
    // target becomes a copy of this association (nothing happens when it is this one).
    void duplicate(const std::shared_ptr<GeomAssoc>& target) const;

    // Map (d, d) becomes nOut by inToOut.size() with +1 at (inToOut[i], i) for every
    // inToOut[i] >= 0 (a negative value: input i has no image).
    void setAssocMap(int d, const std::vector<int>& inToOut, int nOut);
    // Map (d, d) becomes nOut (default labels.size()) by nIn: output o comes from input
    // labels[o] (+1), or from ~labels[o] reversed (-1) when the label is negative.
    void setAssocMapFromLabels(int d, const std::vector<int>& labels, int nIn);
    void setAssocMapFromLabels(int d, const std::vector<int>& labels, int nIn, int nOut);
    // Map (p, q) becomes the rows by cols matrix of the triplets (repeats summed).
    void setAssocMapFromTriplet(int p, int q, const Sparse::IndexVector& rowIdx, const Sparse::IndexVector& colIdx,
                                const Sparse::DoubleVector& vals, int rows, int cols);
    // The top diagonal map becomes nOutDom by labels.size() - offset: input domain index k goes
    // to output row max(labels[offset + k], 0) with +1. A label >= nOutDom throws
    // "Internal_error_geometry_decomposition".
    void setDomainAssocMap(const std::vector<int>& labels, int nOutDom, int offset);

    // The number of output dimensions minus 1 (-1 without dimensions).
    int getSdim() const { return static_cast<int>(assocMaps_.size()) - 1; }
    // The number of maps per output dimension minus 1.
    int getInputSdim() const { return assocMaps_.empty() ? -1 : static_cast<int>(assocMaps_[0].size()) - 1; }
    // Map (d, d) or (p, q); a pair outside the association throws "Tavrel_assertion_failure".
    Sparse& getAssocMapRef(int d) { return map(d, d); }
    const Sparse& getAssocMapRef(int d) const { return map(d, d); }
    Sparse& getAssocMapRef(int p, int q) { return map(p, q); }
    const Sparse& getAssocMapRef(int p, int q) const { return map(p, q); }
    Sparse& getExtraDomainMapRef() { return extraDomainMap_; }
    const Sparse& getExtraDomainMapRef() const { return extraDomainMap_; }
    bool hasExtraDomainMap() const { return extraDomainMap_.getNnz() != 0; }
    // True for p = q, else when map (p, q) has stored entries.
    bool hasMap(int p, int q) const;
    // A copy of map (p, q); with withExtra at the top diagonal, plus the extra domain map when
    // that has entries.
    Sparse getAssocMap(int p, int q, bool withExtra) const;
    // out[d] = rows of map (d, d) for d = 0..sdim, the top one without the exterior row.
    // Requires getInputSdim() >= getSdim() ("Tavrel_assertion_failure").
    void getNumOutputEnt(std::vector<int>& out) const;
    // out[d] = columns of map (d, d) for d = 0..inputSdim, the top one without the exterior.
    // Requires getSdim() >= getInputSdim() ("Tavrel_assertion_failure").
    void getNumInputEnt(std::vector<int>& out) const;
    // True when both count lists have one length and, for d = 0..sdim, map (d, d) has
    // nOut[d] rows and nIn[d] columns, plus 1 each at the last index of the lists.
    bool checkCompat(const std::vector<int>& nOut, const std::vector<int>& nIn, int sdim) const;
    // The input entity of output entity o in map: the column of the first stored entry with row
    // o when that entry opens its column, else -1. An o without entries throws
    // "Tavrel_assertion_failure".
    static int getInputEntity(const Sparse& map, int o);
    // Equal numbers of output and input dimensions and no entries between different ones.
    bool isDimensionallyDiagonal() const;
    // Whether dimension d maps nothing: map (d, d) without entries, at the top dimension also
    // when its only entries in the columns of the domains have row 0 (domains sent to the
    // exterior). True with a single dimension; a non-square association throws
    // "Tavrel_assertion_failure".
    bool isPracticallyEmpty(int d) const;
    // Whether the association maps nothing but domains to the exterior (see the source).
    bool isPracticallyEmpty() const;

    // Transposes every diagonal map and the extra domain map (rows become input entities).
    void transpose();
    // Scales the rows of map (d, q) by flip for q = d and every q with entries: the output
    // entities of dimension d with -1 change orientation.
    void swapOutEntities(int d, const Vector& flip);
    // Adds the extra domain map into the last map of the last output dimension and clears it,
    // when it has entries.
    void appendExtraDomainMap();

    // Appends the serialized form of the version (0 to 3) to out; another version throws
    // "Internal_geometry_error". Values are written as ints truncated toward zero.
    void getSerialization(int version, IntVector& out);
    // Replaces this association by the serialized form read from data[pos] (see the source);
    // pos is left behind the last int read. The association may be partly filled on failure.
    void fromSerialization(int version, const IntVector& data, std::size_t& pos);

    // "Assoc map for dimensions (p,q):" and the map, for every map that is diagonal or has
    // entries, then the extra domain map when it has entries.
    void toStream(std::ostream& os) const;
    // The rows "x" columns of every diagonal map, separated by blanks.
    void sizeToStream(std::ostream& os) const;

    // Adds other's maps into this one, dimension by dimension (other needs at least this
    // association's dimensions); values are added as they are.
    void add(const GeomAssoc& other);
    // This becomes the entry-wise sign of a + b (the extra domain maps are summed unsigned).
    void sum(const GeomAssoc& a, const GeomAssoc& b);
    // A new association holding the sum of all; an empty list or a null element throws
    // "Tavrel_assertion_failure".
    static std::shared_ptr<GeomAssoc> addMany(const std::vector<std::shared_ptr<GeomAssoc>>& list);
    // This becomes later after earlier, from earlier's inputs to later's outputs, every entry
    // the sign of its sum of products; the extra domain maps are composed too. Operands of
    // different dimensions or a non-square earlier throw "Tavrel_assertion_failure" once the
    // maps are computed. This may be either operand.
    void composeAssoc(const GeomAssoc& later, const GeomAssoc& earlier);
    // The same product with each operand's extra domain map added to its top diagonal map when
    // withExtra is set; no dimension check, and this association's extra domain map stays.
    void composeAssoc(const GeomAssoc& later, const GeomAssoc& earlier, bool withExtra);
    // For two associations with the same inputs: map (p, p) relates the outputs of a (rows) to
    // those of b (columns) that share an input entity of some dimension. A product that would
    // be dense at the top dimension is left out (an all-zero map of the right size instead).
    void composeAncestorMaps(const GeomAssoc& a, const GeomAssoc& b, bool withExtra);

    // For every input edge (edge count of inAdj), the output edges it became, ordered into a
    // chain over outAdj that starts with the direction map (1, 1) stores for its first edge.
    // Output edges that close into a loop, or a chain whose first edge is not among them,
    // throw "Tavrel_assertion_failure".
    std::vector<EdgeChain> getEdgInToOutPartMerg(const DomAdj& inAdj, const DomAdj& outAdj) const;

    // One entity map per dimension 0..sdim into maps: for every output entity of dimension d
    // the one input entity chosen for it, or -1. Entities with one candidate in map (d, d) take
    // it; with both adjacency infos the ambiguous and unassociated ones are settled by scores
    // from coincident vertices (both geometries given), lower-dimensional maps and boundary
    // sides. The top map has nFiniteVoids + (domain rows) elements, element nFiniteVoids + x
    // for output label x, holding an input label or ~(input finite voids) when unmapped.
    // nOut: output counts per dimension (domains without the exterior). The association is
    // left as it was. Failures (maps may be partly filled): counts that do not fit the
    // association and inAdj, a dimension beyond nOut, an output boundary entity beyond the
    // output up/down array, a vertex index outside an edge-vertex array
    // "Internal_geometry_error"; an adjacency info missing where the scores need both
    // "Tavrel_assertion_failure".
    void getEntityMaps(int sdim, const std::vector<int>& nOut, int nFiniteVoids, const std::shared_ptr<Geom>& outGeom,
                       const std::shared_ptr<AssocAdjInfo>& outAdj, const std::shared_ptr<Geom>& inGeom,
                       const std::shared_ptr<AssocAdjInfo>& inAdj, std::vector<std::vector<int>>& maps);
    // A new association with entry (o, i) = +1 for every output entity o that getEntityMaps
    // maps to input entity i (the voids dropped at the top dimension); map (d, d) is sized by
    // the output counts and inAdj's counts. inAdj, when empty, is built from inGeom, which must
    // then be given ("Tavrel_assertion_failure"); so must outGeom.
    std::shared_ptr<GeomAssoc> getRefinedMapping(const std::shared_ptr<Geom>& outGeom, const std::shared_ptr<Geom>& inGeom,
                                                 std::shared_ptr<AssocAdjInfo> inAdj);

private:
    Sparse& map(int p, int q);
    const Sparse& map(int p, int q) const;
    bool exists(int p, int q) const;
    void resize(int outDims, int inDims);
    void composeMaps(const GeomAssoc& later, const GeomAssoc& earlier, bool withExtra);

    std::vector<std::vector<Sparse>> assocMaps_;
    Sparse extraDomainMap_;
};

}  // namespace qngeom
