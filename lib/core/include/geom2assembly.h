// Geom2Assembly, the assembly of 2-D parts kept apart in one numbering, and geom2assembly_cast.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "geom2part.h"
#include "geom2real.h"
#include "geomassembly.h"
#include "geomutil.h"
#include "qnvecalloc.h"
#include "tvgeom_export.h"

// Several 2-D parts that stay apart: the assembly numbers the vertices and the edges of all
// parts one part after the other, and the finite voids (-V..-1), the outside 0 and the domains
// (1..D) of all parts (numbering as in GeomAssembly). Queries map an assembly entity to (part,
// index in part), ask the part and map the answer back. Copies share the parts and, in one
// slot, the cached adjacency; the box is made from the parts' boxes on each request, so that
// every copy sees it. duplicate duplicates the parts. swapEdgOrient and transform drop
// the cached adjacency for every copy; an assembly whose part list changes (initFromParts,
// setPart, the target of duplicateAssembly, an assignment) stops sharing it with its former
// copies.
//
// Record (class identifier "Geom2Assembly", version 2; "compat" 3.5a, 4.0 and 4.0a write
// version 1 without the void flag and without the parts' void entries; version 0 holds no
// maps and is numbered afresh from its parts): version, type, the void flag, gtol, resTol, the
// parts as whole objects, the part-to-assembly maps, the attribute block. Read maps are checked
// against the parts before anything changes; a mismatch throws "Internal_geometry_error"
// naming part and dimension. del and coerce keep the base's refusals. Failures name the file
// geom2assembly, those of the shared assembly members geomassembly.
class TVGEOM_API Geom2Assembly : public Geom2Real, public GeomAssembly {
public:
    using PartList = std::vector<std::shared_ptr<Geom2Part>>;
    // Per part, per dimension 0..2, the part-to-assembly numbering with no voids.
    using PartMaps = std::vector<std::vector<std::vector<int>>>;

    Geom2Assembly();
    explicit Geom2Assembly(int type);
    // The given numbering of the parts. A part with finite voids, maps that do not match the
    // parts' counts or are not one-to-one throw "Internal_geometry_error" naming the part.
    // gtol and resTol become the largest of theirs and the parts'.
    Geom2Assembly(int type, const PartList& parts, const PartMaps& maps);
    Geom2Assembly(const Geom2Assembly& other);
    Geom2Assembly& operator=(const Geom2Assembly& other);
    ~Geom2Assembly() override;

    static std::string getStaticClassID() { return "Geom2Assembly"; }
    static bool isStaticClassID(const std::string& id) { return id == "Geom2Assembly"; }

    // --- Slots of Geom ---
    void serializeRaw(OSerialStream& os, qnbase::Prop& prop) const override;
    // Versions 0, 1 and 2 ("Incompatible_native_file_version" otherwise). The assembly changes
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
    // Every part prepared first; -1 for a negative vertex, (-1, -1) for an empty edge.
    void getEdgVtx(Array<int, 2>& edgVtx) const override;
    void getUpDownExt(Array<int, 2>& upDown) const override;
    // A new union of the parts' boxes on every call (each part caches its own), never cached
    // here: the copies share the parts, so a change made through any copy, or to a part, is
    // seen by all of them.
    std::shared_ptr<qngeom::Box> getCoordBox(BoxType type) const override;
    // A domain outside 1..getNumDom throws "Invalid_domain_number"; else the part answers.
    void getSubMinMaxCoord(int dom, Array<double, 2>& min, Array<double, 2>& max, BoxType type) const override;
    // Every part with the same arguments; then the boxes and the cached adjacency are dropped.
    void transform(const qngeom::Transform& t, qnbase::Prop& in, qnbase::Prop& out) override;
    using Geom::transform;
    // GeomAssembly::extractEntitiesAssembly.
    std::shared_ptr<Geom> extractEntities(int dim, const std::vector<int>& ents,
                                          std::vector<std::vector<int>>& labels) const override;
    // "The_checked_geometry_is_invalid" when the maps are not inverse; then every part's check.
    void checkValidityImpl(double scale) const override;

    // --- Slots of Geom2 and Geom2Real ---
    // The part of the first domain answers for all of them, its edges and vertices mapped to
    // the assembly. No domain, or a domain outside 1..getNumDom, throws
    // "Internal_geometry_error" ("Invalid domain index."); domains of two parts
    // "Internal_geometry_error" ("Domains belong to different parts.").
    void getSubReps(const std::vector<int>& doms, std::shared_ptr<Geom2>& out, std::vector<int>& edges,
                    std::vector<int>& vertices) const override;
    // GeomAssembly::partitionEdgesAssembly.
    void partitionEdges(const std::vector<int>& edges, qnbase::Prop& prop) override;
    // Every part's regenerateMfds.
    void regenerateMfds() override;
    // The owning part's edge reverses itself (as Geom2Real::swapEdgOrient, failing as getEdg
    // fails), then the cached adjacency is dropped.
    void swapEdgOrient(int edge) override;
    // The part's entity; an index outside the assembly throws "Vertex_index_not_valid"
    // ("Vertex") or "Edge_index_not_valid" ("Edge") with the index as given.
    std::shared_ptr<Geom2Vtx> getVtx(int vertex) const override;
    std::shared_ptr<Geom2Edg> getEdg(int edge) const override;
    // GeomAssembly::partitionEdgeFromParamAssembly.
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
    // geom as a Geom2Part (failing as geom2part_cast fails) replaces the part and the boxes are
    // dropped; the maps stay.
    // A part outside 0..getNumParts - 1 throws "Internal_geometry_error".
    void setPart(int part, const std::shared_ptr<Geom>& geom) override;
    // target, a Geom2Assembly (else "Internal_geometry_error", "Geom2Assembly object expected"),
    // gets duplicates of the parts and copies of the maps and void counts.
    void duplicateAssembly(GeomAssembly& target) const override;

    // --- Members ---
    // Stores type, gtol and resTol through Geom::init and the void flag, shares the parts and
    // numbers them afresh.
    void initFromParts(int type, bool voidsLabeled, double gtol, double resTol, const PartList& parts);
    // A duplicate of part; maps gets per dimension, per assembly entity (domains from 1), its
    // number in that part or -1. A part outside 0..getNumParts - 1 throws "Internal_geometry_error".
    std::shared_ptr<Geom2Part> extractPart(int part, std::vector<std::vector<int>>& maps) const;
    const PartList& getParts() const { return parts_; }

private:
    qngeom::AssemblyToPartMap& getAss2PartIxRef() override { return ass2PartIx_; }
    qngeom::PartToAssemblyMap& getPart2AssIxRef() override { return part2AssIx_; }
    qnvec::Vector<int>& getPartNFiniteVoidsRef() override { return partNFiniteVoids_; }
    void initIndexMaps() override;
    std::shared_ptr<qngeom::Box> makeBox(BoxType type) const override;
    // The (part, index) pair of entity i of dimension d (0 or 1), or the index key's failure.
    std::pair<int, int> locate(int d, int i) const;

    PartList parts_;
    qnvec::Vector<int> partNFiniteVoids_;
    int nFiniteVoids_ = 0;
    qngeom::PartToAssemblyMap part2AssIx_;
    qngeom::AssemblyToPartMap ass2PartIx_;
};

// g as a Geom2Assembly when its class identifier is "Geom2Assembly"; otherwise (an empty
// pointer included) "Internal_geometry_error" with the detail "Geom2Assembly object expected".
TVGEOM_API std::shared_ptr<Geom2Assembly> geom2assembly_cast(const std::shared_ptr<Geom>& g);
// The same test on the geometry that carries an assembly mixin: its space dimension is 2.
TVGEOM_API std::shared_ptr<Geom2Assembly> geom2assembly_cast(const std::shared_ptr<GeomAssembly>& g);
TVGEOM_API Geom2Assembly& geom2assembly_cast(Geom& g);
TVGEOM_API const Geom2Assembly& geom2assembly_cast(const Geom& g);
TVGEOM_API Geom2Assembly& geom2assembly_cast(GeomAssembly& g);

// The assembly mixin of the 2-D assembly.
inline std::shared_ptr<GeomAssembly> geomassembly_cast(const std::shared_ptr<Geom2Assembly>& g) { return g; }
inline GeomAssembly& geomassembly_cast(Geom2Assembly& g) { return g; }
// The real mixin of the 2-D assembly.
inline GeomReal& geomreal_cast(Geom2Assembly& g) { return g; }
