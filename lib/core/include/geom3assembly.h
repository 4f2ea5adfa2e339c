// Geom3Assembly, the assembly of 3-D parts kept apart in one numbering, its 3-D operations
// through the parts, and geom3assembly_cast.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "geom3part.h"
#include "geom3real.h"
#include "geomassembly.h"
#include "geomutil.h"
#include "qnvecalloc.h"
#include "tvgeom_export.h"

// Several 3-D parts that stay apart: the assembly numbers the vertices, edges and faces of all
// parts one part after the other, and the finite voids (-V..-1), the outside 0 and the domains
// (1..D) of all parts (numbering as in GeomAssembly). Queries map an assembly entity to (part,
// index in part), ask the part and map the answer back; face angles are computed by each part
// for its own entities. Copies share the parts, and with them one cached adjacency and one
// face-angle memo; the box is made from the parts' boxes on each request, so that every copy
// sees it. duplicate duplicates the parts.
//
// The cached adjacency is read, stored and dropped through the DomAdjCache of Geom3 (under the
// process-wide geometry-adjacency lock), in one slot shared by the copies: getEdgAdjFac and
// getIsolVtxFac read it, and swapEdgOrient, swapFacOrient, partitionEdgeFromParam and
// transform drop it for every copy. The face-angle memo of Geom3Real
// (edgeMaxFaceAngleSingleCached, keyed by assembly numbers) is emptied in place, for every
// copy, by transform, swapEdgOrient and swapFacOrient. An assembly whose part list changes
// (initFromParts, setPart, makePartsNative, the target of duplicateAssembly, an assignment)
// stops sharing both with its former copies. The swaps also drop the assembly's own face
// topology records and render caches, transform its render caches.
//
// Record (class identifier "Geom3Assembly", version 1; "compat" 3.5a, 4.0 and 4.0a write
// version 0 without the void flag and without the parts' void entries): version, type, the
// void flag, gtol, resTol, the parts as whole objects, the part-to-assembly maps, the attribute
// block. Read maps are checked against the parts before anything changes; a mismatch throws
// "Internal_geometry_error" naming part and dimension. A version-0 record holding a part with a
// CAD representation is numbered afresh from its parts (its maps read but not used) and gets
// its voids labelled. del and coerce keep the base's refusals. Failures name the file
// geom3assembly, those of the shared assembly members geomassembly.
//
// Entity numbers that callers pass are checked: "Vertex_index_not_valid" ("Vertex"),
// "Edge_index_not_valid" ("Edge") and "Face_index_not_valid" ("Face") with the number as given
// from getVtx, getEdg and getFac, with the number + 1 from the 3-D operations below.
class TVGEOM_API Geom3Assembly : public Geom3Real, public GeomAssembly {
public:
    using PartList = std::vector<std::shared_ptr<Geom3Part>>;
    // Per part, per dimension 0..3, the part-to-assembly numbering with no voids.
    using PartMaps = std::vector<std::vector<std::vector<int>>>;

    Geom3Assembly();
    explicit Geom3Assembly(int type);
    // The given numbering of the parts. A part with finite voids, maps that do not match the
    // parts' counts or are not one-to-one throw "Internal_geometry_error" naming the part.
    // gtol and resTol become the largest of theirs and the parts'.
    Geom3Assembly(int type, const PartList& parts, const PartMaps& maps);
    Geom3Assembly(const Geom3Assembly& other);
    Geom3Assembly& operator=(const Geom3Assembly& other);
    ~Geom3Assembly() override;

    static std::string getStaticClassID() { return "Geom3Assembly"; }
    static bool isStaticClassID(const std::string& id) { return id == "Geom3Assembly"; }

    // --- Slots of Geom ---
    void serializeRaw(OSerialStream& os, qnbase::Prop& prop) const override;
    // Versions 0 and 1 ("Incompatible_native_file_version" otherwise). The assembly changes
    // only once the whole record is read and its maps are checked.
    void deserializeRaw(ISerialStream& is) override;
    std::string getClassID() const override { return getStaticClassID(); }
    // 114345, then h = 31 h + the part's checksum for each part (wrapping 64-bit).
    std::uint64_t calculateCheckSum() const override;
    std::shared_ptr<Geom> duplicate() const override;
    bool isAssembly() const override { return true; }
    int getNumParts() const override { return static_cast<int>(parts_.size()); }
    void getEntityPartID(int dim, std::vector<int>& v) const override;
    void getEntityIndicesInPart(int dim, std::vector<int>& v) const override;
    // True when at least one part has a CAD representation.
    bool hasCadRep() const override;
    // Every part solid (true without parts).
    bool isSolid() const override;
    // The sum over the parts.
    int getNumFreeIsolEnt(int dim) const override;
    int getNumVtx() const override;
    int getNumEdg() const override;
    int getNumDom() const override;
    int getNumFiniteVoids() const override { return nFiniteVoids_; }
    // (true, assembly domain) for a vertex isolated in a domain, else (false, -1); a part label
    // below the part's voids throws "Tavrel_assertion_failure".
    void getVtxIsolDomExt(std::vector<std::pair<bool, int>>& v) const override;
    // Every part prepared first; -1 for a negative vertex.
    void getEdgVtx(Array<int, 2>& edgVtx) const override;
    void getUpDownExt(Array<int, 2>& upDown) const override;
    // A new union of the parts' boxes on every call (each part caches its own), never cached
    // here: the copies share the parts, so a change made through any copy, or to a part, is
    // seen by all of them.
    std::shared_ptr<qngeom::Box> getCoordBox(BoxType type) const override;
    // A domain outside 1..getNumDom throws "Invalid_domain_number"; else the part answers.
    void getSubMinMaxCoord(int dom, Array<double, 2>& min, Array<double, 2>& max, BoxType type) const override;
    // Every part with the same arguments; then the boxes and the cached adjacency are dropped
    // and the face-angle memo is renewed.
    void transform(const qngeom::Transform& t, qnbase::Prop& in, qnbase::Prop& out) override;
    using Geom::transform;
    // GeomAssembly::extractEntitiesAssembly.
    std::shared_ptr<Geom> extractEntities(int dim, const std::vector<int>& ents,
                                          std::vector<std::vector<int>>& labels) const override;
    // "The_checked_geometry_is_invalid" when the maps are not inverse; then every part's check.
    void checkValidityImpl(double scale) const override;

    // --- Slots of Geom3 and Geom3Real ---
    int getNumFac() const override;
    // From the cached adjacency when there is one, else from the vertices of the parts, faces
    // mapped to the assembly.
    void getIsolVtxFac(std::vector<std::vector<int>>& out) const override;
    // From the cached adjacency when there is one, else the part's pairs with the faces mapped
    // to the assembly.
    void getEdgAdjFac(int edge, EdgAdjFac& out) const override;
    // (true, assembly domain) for an edge isolated in a domain, else (false, -1); a part label
    // below the part's voids throws "Tavrel_assertion_failure".
    void getEdgIsolDomExt(std::vector<std::pair<bool, int>>& out) const override;
    // The face's part answers; a vertex of another part throws "Internal_geometry_error"
    // ("Entities must belong to the same part.").
    void getVtxParFac(int face, int vertex, qnvec::DVec2& out) const override;
    // Lists of unequal length throw "Input_vectors_must_have_the_same_length"; then every
    // position is checked in order ("Edge_index_not_valid", "Face_index_not_valid", and
    // "Face_not_adjacent_to_edge" ("Face", "Edge") for a face of another part than the edge,
    // numbers + 1) before any part is asked; then each part that owns a listed edge computes
    // its entries once, in part order, and angles gets them at their positions.
    void edgeMaxFaceAngle(const std::vector<int>& edges, const std::vector<int>& faces1,
                          const std::vector<int>& faces2, std::vector<double>& angles, bool flag) const override;
    // "Entities must belong to the same part." ("Internal_geometry_error") unless all four lie in
    // edge1's part; the part answers with its own edge-face adjacency (edgFac is not read).
    double edgeMaxFaceAngleSingle(int edge1, int face1, int edge2, int face2, bool flag, qngeom::Direction dir,
                                  const EdgFacAdj& edgFac) const override;
    // A duplicate whose parts with a CAD representation are replaced by their kernel's own
    // copies (makePartsNative) and whose history is the identity; this assembly is unchanged.
    std::shared_ptr<Geom3> convertToTavrel() const override;
    void preSwapOrient() override;
    void postSwapOrient(bool flag) override;
    void setUseSurfaceNormal(bool use) override;
    // The owning part's swap, then the cached adjacency is dropped and the face-angle memo is
    // renewed.
    void swapEdgOrient(int edge) override;
    void swapFacOrient(int face) override;
    // GeomAssembly::partitionEdgesAssembly.
    void partitionEdges(const std::vector<int>& edges, qnbase::Prop& prop) override;
    // The part's entity; an index outside the assembly throws "Vertex_index_not_valid"
    // ("Vertex"), "Edge_index_not_valid" ("Edge") or "Face_index_not_valid" ("Face") with the
    // index as given.
    const Geom3Vtx& getVtx(int vertex) const override;
    const Geom3Edg& getEdg(int edge) const override;
    const Geom3Fac& getFac(int face) const override;
    // The cached adjacency dropped, then GeomAssembly::partitionEdgeFromParamAssembly.
    void partitionEdgeFromParam(int edge, const std::vector<double>& parameters, bool flag,
                                std::vector<int>& newVertices, std::vector<int>& newEdges) override;
    // "Internal_geometry_error".
    void partitionEdgeFromCoord(int edge, const std::vector<double>& coords, bool flag,
                                std::vector<int>& newVertices, std::vector<int>& newEdges) override;

    // --- Slots of GeomReal ---
    // GeomAssembly::extractEntitiesExplicitAssembly.
    std::shared_ptr<Geom> extractEntitiesExplicit(const std::vector<std::vector<int>>& entities,
                                                  std::vector<std::vector<int>>& map,
                                                  std::vector<std::vector<int>>& domainMap) const override;

    // --- Slots of GeomAssembly ---
    Geom& geomAssembly() override { return *this; }
    const Geom& geomAssembly() const override { return *this; }
    const qngeom::AssemblyToPartMap& getAss2PartIx() const override { return ass2PartIx_; }
    const qngeom::PartToAssemblyMap& getPart2AssIx() const override { return part2AssIx_; }
    const qnvec::Vector<int>& getPartNFiniteVoids() const override { return partNFiniteVoids_; }
    int& getNFiniteVoidsRef() override { return nFiniteVoids_; }
    // A part outside 0..getNumParts - 1 throws "Internal_geometry_error".
    std::shared_ptr<GeomPart> getPart(int part) const override;
    // geom as a Geom3Part (failing as geom3part_cast fails) replaces the part; the boxes, the
    // face topology records and the render caches are dropped, the maps stay.
    // A part outside 0..getNumParts - 1 throws "Internal_geometry_error".
    void setPart(int part, const std::shared_ptr<Geom>& geom) override;
    // target, a Geom3Assembly (else "Internal_geometry_error", "Geom3Assembly object expected"),
    // gets duplicates of the parts and copies of the maps and void counts.
    void duplicateAssembly(GeomAssembly& target) const override;

    // --- Members ---
    // Stores type, gtol and resTol through Geom::init and the void flag, shares the parts and
    // numbers them afresh; the cached adjacency is dropped and the face-angle memo renewed.
    void initFromParts(int type, bool voidsLabeled, double gtol, double resTol, const PartList& parts);
    // A duplicate of part; maps gets per dimension, per assembly entity (domains from 1), its
    // number in that part or -1. A part outside 0..getNumParts - 1 throws "Internal_geometry_error".
    std::shared_ptr<Geom3Part> extractPart(int part, std::vector<std::vector<int>>& maps) const;
    // Replaces every part with a CAD representation by its convertToTavrel, in part order; the
    // numbering stays (the kernel keeps it). A result that is no Geom3Part throws
    // "Internal_geometry_error" ("Geom3Part object expected"), parts before it replaced.
    void makePartsNative();
    const PartList& getParts() const { return parts_; }
    // The assembly-to-part maps, writable (the 3-D accessor of the counting queries).
    qngeom::PartToAssemblyMap& getPart2AssIxRef() override { return part2AssIx_; }

private:
    qngeom::AssemblyToPartMap& getAss2PartIxRef() override { return ass2PartIx_; }
    qnvec::Vector<int>& getPartNFiniteVoidsRef() override { return partNFiniteVoids_; }
    void initIndexMaps() override;
    std::shared_ptr<qngeom::Box> makeBox(BoxType type) const override;
    // The (part, index) pair of entity i of dimension d (0..2), or the index key's failure with
    // i + shift.
    std::pair<int, int> locate(int d, int i, int shift) const;
    // The assembly number of entity k of dimension d in part p.
    int toAssembly(int d, int p, int k) const;

    // Empties the cached adjacency and the angle memo for every copy that shares the parts.
    void dropSharedCaches();
    // A cached adjacency and an angle memo of its own, for a part list of its own.
    void detachCaches();

    PartList parts_;
    qnvec::Vector<int> partNFiniteVoids_;
    int nFiniteVoids_ = 0;
    qngeom::PartToAssemblyMap part2AssIx_;
    qngeom::AssemblyToPartMap ass2PartIx_;
};

// g as a Geom3Assembly by its run-time type; otherwise (an empty pointer included)
// "Internal_geometry_error" with the detail "Geom3Assembly object expected".
TVGEOM_API std::shared_ptr<Geom3Assembly> geom3assembly_cast(const std::shared_ptr<Geom>& g);
// The same test on the geometry that carries an assembly mixin: its space dimension is 3.
TVGEOM_API Geom3Assembly& geom3assembly_cast(GeomAssembly& g);
TVGEOM_API const Geom3Assembly& geom3assembly_cast(const Geom& g);

// The assembly mixin of the 3-D assembly.
inline std::shared_ptr<GeomAssembly> geomassembly_cast(const std::shared_ptr<Geom3Assembly>& g) { return g; }
inline GeomAssembly& geomassembly_cast(Geom3Assembly& g) { return g; }
// The real mixin of the 3-D assembly.
inline GeomReal& geomreal_cast(Geom3Assembly& g) { return g; }
