// Geom1Assembly, the assembly of 1-D parts kept apart in one numbering, and geom1assembly_cast.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "geom1.h"
#include "geom1part.h"
#include "geomutil.h"
#include "qnvecalloc.h"
#include "tvgeom_export.h"

// Several 1-D parts that stay apart: the assembly numbers the vertices of all parts one after
// the other, and the finite voids (-V..-1), the outside 0 and the domains (1..D) of all parts
// (numbering as in GeomAssembly). Queries map an assembly entity to (part, index in part) and
// ask the part. Copies share the parts; duplicate duplicates them.
//
// Record (class identifier "Geom1Assembly", version 1; "compat" 3.5a, 4.0 and 4.0a write
// version 0 without the void flag and without the parts' void entries): version, type, the
// void flag, gtol, resTol, the parts as whole objects, the part-to-assembly maps, the
// attribute block. Read maps are checked against the parts before anything changes; a
// mismatch throws "Internal_geometry_error" naming part and dimension. del, coerce and
// extractEntities keep the base's refusals. Failures name the file geom1assembly.
class TVGEOM_API Geom1Assembly : public Geom1 {
public:
    using PartList = std::vector<std::shared_ptr<Geom1Part>>;
    // Per part, per dimension 0..1, the part-to-assembly numbering with no voids.
    using PartMaps = std::vector<std::vector<std::vector<int>>>;

    Geom1Assembly();
    explicit Geom1Assembly(int type);
    // The given numbering of the parts. A part with finite voids, maps that do not match the
    // parts' counts or are not one-to-one throw "Internal_geometry_error" naming the part.
    // gtol and resTol become the largest of theirs and the parts'.
    Geom1Assembly(int type, const PartList& parts, const PartMaps& maps);
    Geom1Assembly(const Geom1Assembly& other);
    Geom1Assembly& operator=(const Geom1Assembly& other);
    ~Geom1Assembly() override;

    static std::string getStaticClassID() { return "Geom1Assembly"; }
    static bool isStaticClassID(const std::string& id) { return id == "Geom1Assembly"; }

    void serializeRaw(OSerialStream& os, qnbase::Prop& prop) const override;
    // Versions 0 and 1 ("Incompatible_native_file_version" otherwise). The assembly changes
    // only once the whole record is read and its maps are checked.
    void deserializeRaw(ISerialStream& is) override;
    std::string getClassID() const override { return getStaticClassID(); }
    // 114345, then h = 31 h + the part's checksum for each part (wrapping 64-bit).
    std::uint64_t calculateCheckSum() const override;

    std::shared_ptr<Geom> duplicate() const override;
    bool isAssembly() const override;
    int getNumParts() const override;
    void getEntityPartID(int dim, std::vector<int>& v) const override;
    void getEntityIndicesInPart(int dim, std::vector<int>& v) const override;
    // Every part solid (true without parts).
    bool isSolid() const override;
    // The sum over the parts.
    int getNumFreeIsolEnt(int dim) const override;
    int getNumVtx() const override;
    int getNumDom() const override;
    int getNumFiniteVoids() const override;
    void getUpDownExt(Array<int, 2>& upDown) const override;
    // A new union of the parts' boxes on every call (each part caches its own), never cached
    // here: the copies share the parts, so a change made through any copy, or to a part, is
    // seen by all of them.
    std::shared_ptr<qngeom::Box> getCoordBox(BoxType type) const override;
    // A domain outside 1..getNumDom throws "Invalid_domain_number"; else the part answers.
    void getSubMinMaxCoord(int dom, Array<double, 2>& min, Array<double, 2>& max, BoxType type) const override;
    void transform(const qngeom::Transform& t, qnbase::Prop& in, qnbase::Prop& out) override;
    // "The_checked_geometry_is_invalid" when the maps are not inverse; then every part's check.
    void checkValidityImpl(double scale) const override;
    // "Unsupported_operation_on_assembly_object".
    void fromMesh1(const std::vector<std::vector<double>>& coords, const std::vector<std::vector<int>>& pointIndices,
                   const std::vector<int>& ignored, const std::vector<std::vector<int>>& labels, double gtol) override;
    // The part's vertex; an index outside 0..getNumVtx - 1 throws "Vertex_index_not_valid"
    // ("Vertex" = index).
    std::shared_ptr<Geom1Vtx> getVtx(int i) const override;

    // Stores type, void flag and gtol as given (no type check), shares the parts and numbers
    // them afresh.
    void initFromParts(int type, bool voidsLabeled, double gtol, const PartList& parts);
    // A duplicate of part; maps gets per dimension, per assembly entity (domains from 1), its
    // number in that part or -1. A part outside 0..getNumParts - 1 throws "Internal_geometry_error".
    std::shared_ptr<Geom1Part> extractPart(int part, std::vector<std::vector<int>>& maps) const;
    const std::shared_ptr<Geom1Part>& getPart(int i) const { return parts_[static_cast<std::size_t>(i)]; }

    const qngeom::AssemblyToPartMap& getAss2PartIx() const { return ass2PartIx_; }
    const qngeom::PartToAssemblyMap& getPart2AssIx() const { return part2AssIx_; }
    const qnvec::Vector<int>& getPartNFiniteVoids() const { return partNFiniteVoids_; }

private:
    std::shared_ptr<qngeom::Box> makeBox(BoxType type) const override;
    void initIndexMaps();

    PartList parts_;
    qnvec::Vector<int> partNFiniteVoids_;
    int nFiniteVoids_ = 0;
    qngeom::PartToAssemblyMap part2AssIx_;
    qngeom::AssemblyToPartMap ass2PartIx_;
};

// g as a Geom1Assembly when its class identifier is "Geom1Assembly"; otherwise (an empty
// pointer included) "Internal_geometry_error" with the detail "Geom1Assembly object expected".
TVGEOM_API std::shared_ptr<Geom1Assembly> geom1assembly_cast(const std::shared_ptr<Geom>& g);
