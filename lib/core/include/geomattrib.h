// The association attributes that geometries carry (qngeom::AssocAttrib, ExtAssocAttrib,
// AssocHistoryAttrib) and AssocAdjInfo, the frozen topology record kept beside an association.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <boost/any.hpp>

#include "array.h"
#include "assochistory.h"
#include "attribute.h"
#include "geomassoc.h"
#include "qnvecalloc.h"
#include "serialstream.h"
#include "smallset.h"
#include "tvgeom_export.h"

class Geom;

// A frozen copy of the topology of one geometry that an association refers to: entity counts
// per dimension (domains without the exterior), finite voids, the up and down labels of the
// boundary entities (dimension sdim - 1), the end vertices of the edges, the faces at each
// edge of a 3-D geometry and the part of each boundary entity as runs. Labels: a positive
// domain, 0 the exterior, -1 .. -nFiniteVoids a finite void. Copies copy every field; records
// are held by std::shared_ptr.
class TVGEOM_API AssocAdjInfo {
public:
    using FaceSet = qnvec::SmallSet<std::pair<int, int>, 4>;
    using PartRun = std::pair<int, int>;

    // The topology of geom: getNEnt, getNumFiniteVoids, getUpDownExt, getEdgVtx, the part runs
    // of the boundary entities from getEntityPartID(sdim - 1) and, in 3-D, the faces at each
    // edge from getEdgFac.
    explicit AssocAdjInfo(const Geom& geom);
    // A 2-D record without domains: nEnt (nVtx, edges, 0), no voids, up/down labels all 0,
    // edgVtx a copy of the 2-row array, no faces at edges, every edge in part 0.
    AssocAdjInfo(int nVtx, const Array<int, 2>& edgVtx);
    // Reads the record with the version of the enclosing record: nFiniteVoids is stored from
    // version 5 on (0 before). Stream failures pass through; a negative count throws
    // "Error_reading_file" ("Count"), a count beyond what the stream holds "End_of_file_reached"
    // ("File_block_size"), a negative nFiniteVoids "Internal_geometry_error", a version above
    // 5 "Incompatible_native_file_version" (source "geomattrib").
    AssocAdjInfo(ISerialStream& is, int version);

    // Writes the record (always with nFiniteVoids, the form of version 5).
    void serialize(OSerialStream& os) const;

    const qnvec::Vector<int>& getNEnt() const { return nEnt_; }
    // The count of dimension d; a d outside the record throws "Tavrel_assertion_failure".
    int getNEnt(int d) const;
    int getNFiniteVoids() const { return nFiniteVoids_; }
    int getSdim() const { return static_cast<int>(nEnt_.size()) - 1; }
    // 2 rows (up, down) by one column per boundary entity.
    const Array<int, 2>& getUpDown() const { return upDown_; }
    // 2 rows (start, end vertex) by one column per edge.
    const Array<int, 2>& getEdgVtx() const { return edgVtx_; }
    // The faces (face index first) at an edge of a 3-D geometry; an edge without a stored set
    // throws "Tavrel_assertion_failure".
    const FaceSet& getEdgAdjFac(int edge) const;

    // boundaryParts: the part of every boundary entity (column of upDown). domainParts: one
    // element per label from -nFiniteVoids to the domain count (index label + nFiniteVoids),
    // the part of the last boundary entity bounding it, 0 where none does. A label outside that
    // range, an upDown without two rows, or runs whose starts do not increase within the
    // columns throw "Internal_geometry_error".
    void getPartIDs(std::vector<int>& domainParts, std::vector<int>& boundaryParts) const;

private:
    qnvec::Vector<int> nEnt_;
    int nFiniteVoids_ = 0;
    Array<int, 2> upDown_;
    Array<int, 2> edgVtx_;
    std::vector<FaceSet> edgAdjFac_;
    // (first boundary entity, part ID) per run of equal IDs, ending with (entity count, -1).
    std::vector<PartRun> partRuns_;
};

namespace qngeom {

// The attribute that holds one association (read by Geom::getGeomAssoc); value may be empty.
// Its record (version 3) has one qnutil::VectorInt field: the association's serialized form of
// version 3, empty without a value. Copies share the association. Failures of init: a format
// other than 0 "Incompatible_native_file_version" (source "geomattrib"), a first field that is
// not a VectorInt "Internal_geometry_error", then those of the association reader.
class TVGEOM_API AssocAttrib : public qnbase::Attribute {
public:
    AssocAttrib();
    // Holds a new copy of the association (none for an empty pointer).
    explicit AssocAttrib(const std::shared_ptr<GeomAssoc>& value);
    AssocAttrib(const AssocAttrib&) = default;
    AssocAttrib& operator=(const AssocAttrib&) = default;
    ~AssocAttrib() override;

    std::string getClassID() const override { return "AssocAttrib"; }
    int getVersion() const override { return 3; }
    int getNofFields() const override { return 1; }
    std::shared_ptr<qnbase::Serializable> getField(int index) const override;
    // An empty vector in the field leaves the value as it was.
    void init(int formatVersion, int version, FieldVector& fields) override;
    // A boost::any holding std::shared_ptr<GeomAssoc>.
    boost::any getVal() override;
    // Takes the std::shared_ptr<GeomAssoc> held by value; another type throws
    // boost::bad_any_cast.
    void setVal(boost::any value) override;

protected:
    std::shared_ptr<GeomAssoc> value_;
};

// AssocAttrib under the class identifier "ExtAssocAttrib".
class TVGEOM_API ExtAssocAttrib : public AssocAttrib {
public:
    ExtAssocAttrib();
    explicit ExtAssocAttrib(const std::shared_ptr<GeomAssoc>& value);
    ~ExtAssocAttrib() override;
    std::string getClassID() const override { return "ExtAssocAttrib"; }
};

// The attribute that holds a geometry's association history; value may be empty. Its record
// (version 2) has one VectorInt field, the history's serialized form of version 2. Copies share
// the history. Failures as for AssocAttrib, then those of the history reader.
class TVGEOM_API AssocHistoryAttrib : public qnbase::Attribute {
public:
    AssocHistoryAttrib();
    // Holds a deep copy of the history (none for an empty pointer).
    explicit AssocHistoryAttrib(const std::shared_ptr<AssocHistory>& value);
    AssocHistoryAttrib(const AssocHistoryAttrib&) = default;
    AssocHistoryAttrib(AssocHistoryAttrib&&) noexcept = default;
    AssocHistoryAttrib& operator=(const AssocHistoryAttrib&) = default;
    AssocHistoryAttrib& operator=(AssocHistoryAttrib&&) noexcept = default;
    ~AssocHistoryAttrib() override;

    std::string getClassID() const override { return getStaticClassID(); }
    static std::string getStaticClassID() { return "AssocHistoryAttrib"; }
    static bool isStaticClassID(const std::string& id) { return id == "AssocHistoryAttrib"; }
    int getVersion() const override { return 2; }
    int getNofFields() const override { return 1; }
    std::shared_ptr<qnbase::Serializable> getField(int index) const override;
    void init(int formatVersion, int version, FieldVector& fields) override;
    // A boost::any holding std::shared_ptr<AssocHistory>.
    boost::any getVal() override;
    // Takes the std::shared_ptr<AssocHistory> held by value; another type throws
    // boost::bad_any_cast.
    void setVal(boost::any value) override;

private:
    std::shared_ptr<AssocHistory> value_;
};

}  // namespace qngeom
