// The render carriers of geometries: qndatacarrier::IDataCarrier, RenderDrawGeom, the 3-D kind
// RenderDrawGeom3D with its points, curves, sheets, solids and adjacency, and its two concrete
// carriers RenderDraw3D (drawing) and RenderGeom3D (geometry with entity maps); the 1-D and 2-D
// kinds RenderDrawGeom1D and RenderDrawGeom2D with their concrete carriers RenderDraw1D,
// RenderGeom1D, RenderDraw2D and RenderGeom2D, and the work-plane display carrier
// RenderDrawProj2D.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dvec.h"
#include "qnvecalloc.h"
#include "renderentities.h"
#include "serializable.h"
#include "tvdatacarrier_export.h"

namespace qngraphics3d {

// The kinds of feature data a 2-D drawing carrier keeps, one entry per kind.
enum FeatureDataType : int {
    FEATURE_VERTICES = 0,
    FEATURE_EDGES = 1,
    FEATURE_FACES = 2,
    FEATURE_ARROWS = 3,
    FEATURE_LABELS = 4,
    FEATURE_NORMALS = 5,
    FEATURE_SELECTION = 6,
    FEATURE_HIGHLIGHT = 7,
    FEATURE_COLORS = 8,
    FEATURE_DIMENSIONS = 9,
    FEATURE_SYMBOLS = 10,
};
constexpr int kNumberOfFeatureDataTypes = 11;

}  // namespace qngraphics3d

namespace qndatacarrier {

namespace record {
class Reader;
}

// What every carrier of this library says of itself.
class TVDATACARRIER_API IDataCarrier {
public:
    IDataCarrier() = default;
    IDataCarrier(const IDataCarrier&) = default;
    IDataCarrier& operator=(const IDataCarrier&) = default;
    virtual ~IDataCarrier();
    virtual int getDataCarrierType() const = 0;
};

// The base of the render carriers of geometries, sketches and meshes, held by std::shared_ptr
// and shared between work spaces. id, label and type are plain fields that callers read and
// write by name. Operations whose contents are not built yet throw
// "Unsupported_data_carrier_operation" (file "renderdrawgeom").
class TVDATACARRIER_API RenderDrawGeom : public qnbase::Serializable, public IDataCarrier {
public:
    RenderDrawGeom(const RenderDrawGeom&) = default;
    RenderDrawGeom& operator=(const RenderDrawGeom&) = default;
    ~RenderDrawGeom() override;

    void serializeRaw(OSerialStream& os, qnbase::Prop& prop) const override;
    void deserializeRaw(ISerialStream& is) override;
    // A deep copy under a new shared pointer.
    virtual std::shared_ptr<RenderDrawGeom> clone() const = 0;
    // A consistency check of what the rendering algorithms index: triangle corners, adjacency
    // entries, the sides of curves and sheets and the vertex-number tables where filled (one
    // entry per entity, in each valid entity's list one per vertex, none negative; entities not
    // valid may have empty lists). Throws "Render_data_not_regular" (file "renderdrawgeom")
    // with a detail naming the first fault. A carrier without contents passes.
    virtual void checkIsRegular() const;
    // out becomes the box of the union of the listed entities of dimension n (0 to getSDim(),
    // 0-based numbers), min and max per coordinate direction (x first), or the carrier's box for
    // an empty list. Another n throws "Invalid entity dimension", a number outside the
    // entities "Invalid_data_carrier_index" (file "renderdrawgeom"); out is unchanged then.
    virtual void getBoundingBox(int n, const qnvec::Vector<int>& list, qnvec::Vector<double>& out) const;
    // out becomes the carrier's box: min and max per coordinate direction, x first.
    virtual void getBoundingBox(qnvec::Vector<float>& out) const;
    // Bytes held by the carrier: the object plus, per array, its element count times the
    // element size; a clone answers the same.
    virtual std::uint64_t getSizeInMemory() const;

    // 1, 2 or 3.
    int getSDim() const { return sdim_; }
    void setLabel(const std::string& text) { label = text; }

    std::int32_t id = 0;
    std::string label;
    std::int32_t type = 0;

protected:
    RenderDrawGeom(int sdim, int typeCode);
    // The record's version and the base fields.
    void writeBase(OSerialStream& os) const;
    void readBase(ISerialStream& is);
    // A type code outside lo to hi throws "Invalid_render_data_record".
    void checkRecordType(int lo, int hi) const;
    // The bytes of the label.
    std::uint64_t baseArrayBytes() const { return label.size(); }

private:
    int sdim_;
};

// The 3-D contents: points, curves, sheets and solids (a box each), the carrier's own box, the
// twelve adjacency lists between the four kinds and the global vertex numbers. Render vertices
// with equal numbers are one vertex: pointVertexNumbers has one int per point,
// curveVertexNumbers and sheetVertexNumbers one list per curve and per sheet, read and written
// directly. Copies are deep. Indexed accessors do not check their index (0 <= i < count).
class TVDATACARRIER_API RenderDrawGeom3D : public RenderDrawGeom {
public:
    // The drawing types of 3-D carriers.
    enum Type3D : int { TYPE3D_SHADED = 3, TYPE3D_WIRE = 4, TYPE3D_POINTS = 5, TYPE3D_SELECTION = 6 };
    using AdjacentList = Adjacent::List;

    RenderDrawGeom3D(const RenderDrawGeom3D&) = default;
    RenderDrawGeom3D& operator=(const RenderDrawGeom3D&) = default;
    ~RenderDrawGeom3D() override;

    // Replaces every entity by a new empty one: solids, sheets, curves and points, in this order;
    // adjacency lists and vertex numbers are cleared. A negative count counts as 0.
    void allocate(int solids, int sheets, int curves, int points);

    int getNumberOfPoints() const { return static_cast<int>(points_.size()); }
    int getNumberOfCurves() const { return static_cast<int>(curves_.size()); }
    int getNumberOfSheets() const { return static_cast<int>(sheets_.size()); }
    int getNumberOfSolids() const { return static_cast<int>(solidBoxes_.size()); }
    const Point3D& getPoint(int i) const { return points_[static_cast<std::size_t>(i)]; }
    const Curve3D& getCurve(int i) const { return curves_[static_cast<std::size_t>(i)]; }
    const Sheet3D& getSheet(int i) const { return sheets_[static_cast<std::size_t>(i)]; }
    Point3D& point(int i) { return points_[static_cast<std::size_t>(i)]; }
    Curve3D& curve(int i) { return curves_[static_cast<std::size_t>(i)]; }
    Sheet3D& sheet(int i) { return sheets_[static_cast<std::size_t>(i)]; }
    // An index outside the solids is ignored by the setter and gives the empty box.
    void setBoundingBoxSolid(int solid, const BoundingBox3D& box);
    BoundingBox3D getBoundingBoxSolid(int solid) const;
    const BoundingBox3D& getBoundingBox3D() const { return box_; }
    void setBoundingBox3D(const BoundingBox3D& box) { box_ = box; }

#define TV_RENDER_ADJACENT(A, B)                                                                          \
    void set##A##To##B##Adjacent(const AdjacentList& list) { adjacent_[A##Kind][B##Kind] = Adjacent(list); } \
    const Adjacent& get##A##To##B##Adjacent() const { return adjacent_[A##Kind][B##Kind]; }
    TV_RENDER_ADJACENT(Point, Curve)
    TV_RENDER_ADJACENT(Point, Sheet)
    TV_RENDER_ADJACENT(Point, Solid)
    TV_RENDER_ADJACENT(Curve, Point)
    TV_RENDER_ADJACENT(Curve, Sheet)
    TV_RENDER_ADJACENT(Curve, Solid)
    TV_RENDER_ADJACENT(Sheet, Point)
    TV_RENDER_ADJACENT(Sheet, Curve)
    TV_RENDER_ADJACENT(Sheet, Solid)
    TV_RENDER_ADJACENT(Solid, Point)
    TV_RENDER_ADJACENT(Solid, Curve)
    TV_RENDER_ADJACENT(Solid, Sheet)
#undef TV_RENDER_ADJACENT

    std::vector<int> pointVertexNumbers;
    std::vector<std::vector<int>> curveVertexNumbers;
    std::vector<std::vector<int>> sheetVertexNumbers;

    // The position of every global vertex: element n is vertex number n, for n from 0 to the
    // largest number in the three tables (every entry counts, so each number read from them
    // indexes the result). The position comes from the first carrier of n: the points, then the
    // curve vertices, then the sheet vertices, each table in entity and vertex order; a number
    // that no entity carries gets (0, 0, 0). Table entries beyond their entity's points or
    // vertices carry no position; a table shorter than its entity count gives the entries it
    // has. Empty tables give an empty vector. A negative number throws
    // "Invalid_vertex_number" (file "renderdrawgeom") with the number. Computed on every call
    // from the carrier alone, so concurrent readers of one carrier are safe.
    std::vector<qnvec::DVec3> getAllVertices() const;

    // The target's 3-D contents become this carrier's points, curves, curve-to-point adjacency,
    // point and curve vertex numbers and box, with no sheets or solids and no other adjacency;
    // the target keeps its class, id, label and type. Built before it is assigned, so the
    // target may be this carrier.
    void getWireframe(RenderDrawGeom3D& target) const;
    // The numbers of the curves (sheets) whose render data are not valid, ascending; out is
    // replaced.
    void getUnmeshedEdges(qnvec::Vector<int>& out) const;
    void getUnmeshedFaces(qnvec::Vector<int>& out) const;

    void checkIsRegular() const override;
    void getBoundingBox(int n, const qnvec::Vector<int>& list, qnvec::Vector<double>& out) const override;
    void getBoundingBox(qnvec::Vector<float>& out) const override;

protected:
    explicit RenderDrawGeom3D(int typeCode);
    // The contents of this dimension in the record.
    void writeContents(OSerialStream& os) const;
    void readContents(ISerialStream& is);
    // The bytes of the arrays of the 3-D contents and the label.
    std::uint64_t arrayBytes() const;

private:
    enum Kind : int { PointKind = 0, CurveKind = 1, SheetKind = 2, SolidKind = 3 };

    std::vector<Point3D> points_;
    std::vector<Curve3D> curves_;
    std::vector<Sheet3D> sheets_;
    std::vector<BoundingBox3D> solidBoxes_;
    BoundingBox3D box_;
    Adjacent adjacent_[4][4];
};

// The drawing carrier of a 3-D geometry; empty when made, of type TYPE3D_SHADED by default.
class TVDATACARRIER_API RenderDraw3D : public RenderDrawGeom3D {
public:
    RenderDraw3D();
    // An empty carrier of the given type; flags is kept as given.
    RenderDraw3D(Type3D type, int flags);
    RenderDraw3D(const RenderDraw3D&) = default;
    RenderDraw3D& operator=(const RenderDraw3D&) = default;
    ~RenderDraw3D() override;

    std::string getClassID() const override { return "RenderDraw3D"; }
    // The record: a version, id, label and type, the contents, then this class's fields.
    // Another version throws "Incompatible_native_file_version", contents that disagree
    // "Invalid_render_data_record" (file "renderdrawgeom"); a failed read changes nothing.
    void serializeRaw(OSerialStream& os, qnbase::Prop& prop) const override;
    void deserializeRaw(ISerialStream& is) override;
    int getDataCarrierType() const override;
    std::shared_ptr<RenderDrawGeom> clone() const override;
    std::uint64_t getSizeInMemory() const override;

    int getFlags() const { return flags_; }

private:
    void checkRecord(record::Reader& in) const;
    int flags_ = 0;
};

// The render carrier of a geometry as the geometry kernel writes it, with four entity maps
// (points, edges, faces, domains) that its producers fill; empty when made, of type 0.
class TVDATACARRIER_API RenderGeom3D : public RenderDrawGeom3D {
public:
    RenderGeom3D();
    // An empty carrier whose id is the given number.
    explicit RenderGeom3D(int id);
    RenderGeom3D(const RenderGeom3D&) = default;
    RenderGeom3D& operator=(const RenderGeom3D&) = default;
    ~RenderGeom3D() override;

    std::string getClassID() const override { return "RenderGeom3D"; }
    // The record: a version, id, label and type, the contents, then this class's fields.
    // Another version throws "Incompatible_native_file_version", contents that disagree
    // "Invalid_render_data_record" (file "renderdrawgeom"); a failed read changes nothing.
    void serializeRaw(OSerialStream& os, qnbase::Prop& prop) const override;
    void deserializeRaw(ISerialStream& is) override;
    int getDataCarrierType() const override;
    std::shared_ptr<RenderDrawGeom> clone() const override;
    std::uint64_t getSizeInMemory() const override;

    // Each sizes its map to n ints (0 for a negative n), all 0, and returns it.
    std::vector<int>& initPointMap(int n);
    std::vector<int>& initEdgeMap(int n);
    std::vector<int>& initFaceMap(int n);
    std::vector<int>& initDomainMap(int n);
    const std::vector<int>& getPointMap() const { return pointMap_; }
    const std::vector<int>& getEdgeMap() const { return edgeMap_; }
    const std::vector<int>& getFaceMap() const { return faceMap_; }
    const std::vector<int>& getDomainMap() const { return domainMap_; }

private:
    void checkRecord(record::Reader& in) const;
    std::vector<int> pointMap_, edgeMap_, faceMap_, domainMap_;
};

// The 1-D contents: points (one float each), curves, the carrier's own box and the
// curve-to-point adjacency (the points at a curve's ends, with orientations). Copies are deep.
// Indexed accessors do not check their index (0 <= i < count).
class TVDATACARRIER_API RenderDrawGeom1D : public RenderDrawGeom {
public:
    using AdjacentList = Adjacent::List;
    // The drawing types of 1-D carriers.
    enum Type1D : int { TYPE1D_LINE = 10, TYPE1D_POINTS = 11 };

    RenderDrawGeom1D(const RenderDrawGeom1D&) = default;
    RenderDrawGeom1D& operator=(const RenderDrawGeom1D&) = default;
    ~RenderDrawGeom1D() override;

    // Replaces every entity by a new empty one, curves and points in this order, and clears the
    // adjacency. A negative count counts as 0.
    void allocate(int curves, int points);

    int getNumberOfPoints() const { return static_cast<int>(points_.size()); }
    int getNumberOfCurves() const { return static_cast<int>(curves_.size()); }
    const Vertex1D& getPoint(int i) const { return points_[static_cast<std::size_t>(i)]; }
    const Curve1D& getCurve(int i) const { return curves_[static_cast<std::size_t>(i)]; }
    Vertex1D& point(int i) { return points_[static_cast<std::size_t>(i)]; }
    Curve1D& curve(int i) { return curves_[static_cast<std::size_t>(i)]; }
    const BoundingBox1D& getBoundingBox1D() const { return box_; }
    void setBoundingBox1D(const BoundingBox1D& box) { box_ = box; }

    void setCurveToPointAdjacent(const AdjacentList& list) { curveToPoint_ = Adjacent(list); }
    const Adjacent& getCurveToPointAdjacent() const { return curveToPoint_; }

    void checkIsRegular() const override;
    void getBoundingBox(int n, const qnvec::Vector<int>& list, qnvec::Vector<double>& out) const override;
    void getBoundingBox(qnvec::Vector<float>& out) const override;

protected:
    explicit RenderDrawGeom1D(int typeCode);
    // The contents of this dimension in the record.
    void writeContents(OSerialStream& os) const;
    void readContents(ISerialStream& is);
    // The bytes of the arrays of the 1-D contents and the label.
    std::uint64_t arrayBytes() const;

private:
    std::vector<Vertex1D> points_;
    std::vector<Curve1D> curves_;
    BoundingBox1D box_;
    Adjacent curveToPoint_;
};

// The 2-D contents: points (x and y as floats), curves with their up and down faces, faces, the
// carrier's own box and the curve-to-point, face-to-point and face-to-curve adjacency. Copies are
// deep. Indexed accessors do not check their index (0 <= i < count).
class TVDATACARRIER_API RenderDrawGeom2D : public RenderDrawGeom {
public:
    using AdjacentList = Adjacent::List;
    // The drawing types of 2-D carriers.
    enum Type2D : int { TYPE2D_SHADED = 7, TYPE2D_WIRE = 8, TYPE2D_POINTS = 9 };

    RenderDrawGeom2D(const RenderDrawGeom2D&) = default;
    RenderDrawGeom2D& operator=(const RenderDrawGeom2D&) = default;
    ~RenderDrawGeom2D() override;

    // Replaces every entity by a new empty one: faces, curves and points, in this order; the
    // adjacency lists are cleared. A negative count counts as 0. Carriers without faces ignore
    // the face count.
    virtual void allocate(int faces, int curves, int points);

    int getNumberOfPoints() const { return static_cast<int>(points_.size()); }
    int getNumberOfCurves() const { return static_cast<int>(curves_.size()); }
    int getNumberOfFaces() const { return static_cast<int>(faces_.size()); }
    const Vertex2D& getPoint(int i) const { return points_[static_cast<std::size_t>(i)]; }
    const Curve2D& getCurve(int i) const { return curves_[static_cast<std::size_t>(i)]; }
    const Face2D& getFace(int i) const { return faces_[static_cast<std::size_t>(i)]; }
    Vertex2D& point(int i) { return points_[static_cast<std::size_t>(i)]; }
    Curve2D& curve(int i) { return curves_[static_cast<std::size_t>(i)]; }
    Face2D& face(int i) { return faces_[static_cast<std::size_t>(i)]; }
    const BoundingBox2D& getBoundingBox2D() const { return box_; }
    void setBoundingBox2D(const BoundingBox2D& box) { box_ = box; }

    void setCurveToPointAdjacent(const AdjacentList& list) { curveToPoint_ = Adjacent(list); }
    const Adjacent& getCurveToPointAdjacent() const { return curveToPoint_; }
    void setFaceToPointAdjacent(const AdjacentList& list) { faceToPoint_ = Adjacent(list); }
    const Adjacent& getFaceToPointAdjacent() const { return faceToPoint_; }
    void setFaceToCurveAdjacent(const AdjacentList& list) { faceToCurve_ = Adjacent(list); }
    const Adjacent& getFaceToCurveAdjacent() const { return faceToCurve_; }

    void checkIsRegular() const override;
    void getBoundingBox(int n, const qnvec::Vector<int>& list, qnvec::Vector<double>& out) const override;
    void getBoundingBox(qnvec::Vector<float>& out) const override;

protected:
    explicit RenderDrawGeom2D(int typeCode);
    // The contents of this dimension in the record.
    void writeContents(OSerialStream& os) const;
    void readContents(ISerialStream& is);
    // The bytes of the arrays of the 2-D contents and the label.
    std::uint64_t arrayBytes() const;
    void allocateEntities(int faces, int curves, int points);

private:
    std::vector<Vertex2D> points_;
    std::vector<Curve2D> curves_;
    std::vector<Face2D> faces_;
    BoundingBox2D box_;
    Adjacent curveToPoint_;
    Adjacent faceToPoint_;
    Adjacent faceToCurve_;
};

// The drawing carrier of a 1-D geometry; empty when made, of type TYPE1D_LINE by default.
class TVDATACARRIER_API RenderDraw1D : public RenderDrawGeom1D {
public:
    RenderDraw1D();
    // An empty carrier of the given type; flags is kept as given.
    RenderDraw1D(Type1D type, int flags);
    RenderDraw1D(const RenderDraw1D&) = default;
    RenderDraw1D& operator=(const RenderDraw1D&) = default;
    ~RenderDraw1D() override;

    std::string getClassID() const override { return "RenderDraw1D"; }
    // The record: a version, id, label and type, the contents, then this class's fields.
    // Another version throws "Incompatible_native_file_version", contents that disagree
    // "Invalid_render_data_record" (file "renderdrawgeom"); a failed read changes nothing.
    void serializeRaw(OSerialStream& os, qnbase::Prop& prop) const override;
    void deserializeRaw(ISerialStream& is) override;
    int getDataCarrierType() const override;
    std::shared_ptr<RenderDrawGeom> clone() const override;
    std::uint64_t getSizeInMemory() const override;

    int getFlags() const { return flags_; }

    // The snap coordinates, kept as given.
    void setSnapCoord(const std::vector<double>& coords) { snapCoord_ = coords; }
    const std::vector<double>& getSnapCoord() const { return snapCoord_; }

private:
    void checkRecord(record::Reader& in) const;
    int flags_ = 0;
    std::vector<double> snapCoord_;
};

// The render carrier of a 1-D geometry as the geometry kernel writes it; empty when made, of
// type 2.
class TVDATACARRIER_API RenderGeom1D : public RenderDrawGeom1D {
public:
    RenderGeom1D();
    // An empty carrier whose id is the given number.
    explicit RenderGeom1D(int id);
    RenderGeom1D(const RenderGeom1D&) = default;
    RenderGeom1D& operator=(const RenderGeom1D&) = default;
    ~RenderGeom1D() override;

    std::string getClassID() const override { return "RenderGeom1D"; }
    // The record: a version, id, label and type, the contents, then this class's fields.
    // Another version throws "Incompatible_native_file_version", contents that disagree
    // "Invalid_render_data_record" (file "renderdrawgeom"); a failed read changes nothing.
    void serializeRaw(OSerialStream& os, qnbase::Prop& prop) const override;
    void deserializeRaw(ISerialStream& is) override;
    int getDataCarrierType() const override;
    std::shared_ptr<RenderDrawGeom> clone() const override;
    std::uint64_t getSizeInMemory() const override;

private:
    void checkRecord(record::Reader& in) const;
};

// The drawing carrier of a 2-D geometry; empty when made, of type TYPE2D_SHADED by default.
class TVDATACARRIER_API RenderDraw2D : public RenderDrawGeom2D {
public:
    RenderDraw2D();
    // An empty carrier of the given type; flags is kept as given.
    RenderDraw2D(Type2D type, int flags);
    RenderDraw2D(const RenderDraw2D&) = default;
    RenderDraw2D& operator=(const RenderDraw2D&) = default;
    ~RenderDraw2D() override;

    std::string getClassID() const override { return "RenderDraw2D"; }
    // The record: a version, id, label and type, the contents, then this class's fields.
    // Another version throws "Incompatible_native_file_version", contents that disagree
    // "Invalid_render_data_record" (file "renderdrawgeom"); a failed read changes nothing.
    void serializeRaw(OSerialStream& os, qnbase::Prop& prop) const override;
    void deserializeRaw(ISerialStream& is) override;
    int getDataCarrierType() const override;
    std::shared_ptr<RenderDrawGeom> clone() const override;
    std::uint64_t getSizeInMemory() const override;

    int getFlags() const { return flags_; }

    // The snap coordinates as rows, x first; kept as given.
    void setSnapCoord(const std::vector<std::vector<double>>& rows) { snapCoord_ = rows; }
    const std::vector<std::vector<double>>& getSnapCoord() const { return snapCoord_; }

    // One entry per feature data type, replaced by a later call with the same type. A type
    // outside 0 to 10 throws "Invalid_data_carrier_index" (file "renderdrawgeom") and stores
    // nothing; so do the getters. A type never set reads as empty lists.
    void setFeatureData(qngraphics3d::FeatureDataType type, const std::vector<int>& ints,
                        const std::vector<double>& values);
    bool hasFeatureData(qngraphics3d::FeatureDataType type) const;
    const std::vector<int>& getFeatureInts(qngraphics3d::FeatureDataType type) const;
    const std::vector<double>& getFeatureDoubles(qngraphics3d::FeatureDataType type) const;

private:
    void checkRecord(record::Reader& in) const;
    struct Feature {
        bool set = false;
        std::vector<int> ints;
        std::vector<double> values;
    };
    const Feature& feature(qngraphics3d::FeatureDataType type) const;

    int flags_ = 0;
    std::vector<std::vector<double>> snapCoord_;
    std::vector<Feature> features_ = std::vector<Feature>(qngraphics3d::kNumberOfFeatureDataTypes);
};

// The render carrier of a 2-D geometry as the geometry kernel writes it; empty when made, of
// type 1.
class TVDATACARRIER_API RenderGeom2D : public RenderDrawGeom2D {
public:
    RenderGeom2D();
    // An empty carrier whose id is the given number.
    explicit RenderGeom2D(int id);
    RenderGeom2D(const RenderGeom2D&) = default;
    RenderGeom2D& operator=(const RenderGeom2D&) = default;
    ~RenderGeom2D() override;

    std::string getClassID() const override { return "RenderGeom2D"; }
    // The record: a version, id, label and type, the contents, then this class's fields.
    // Another version throws "Incompatible_native_file_version", contents that disagree
    // "Invalid_render_data_record" (file "renderdrawgeom"); a failed read changes nothing.
    void serializeRaw(OSerialStream& os, qnbase::Prop& prop) const override;
    void deserializeRaw(ISerialStream& is) override;
    int getDataCarrierType() const override;
    std::shared_ptr<RenderDrawGeom> clone() const override;
    std::uint64_t getSizeInMemory() const override;

private:
    void checkRecord(record::Reader& in) const;
};

// The display of 3-D render data in a work plane: a 2-D carrier of points and curves in plane
// coordinates, never faces, with a display type per point and per curve (1 coincident with the
// plane, 2 section with it, 3 projected onto it; 0 until set) and the snap coordinates (rows of
// doubles, x first). Empty when made, of type TYPE2D_SHADED.
class TVDATACARRIER_API RenderDrawProj2D : public RenderDrawGeom2D {
public:
    RenderDrawProj2D();
    // An empty carrier; flags is kept as given.
    explicit RenderDrawProj2D(int flags);
    RenderDrawProj2D(const RenderDrawProj2D&) = default;
    RenderDrawProj2D& operator=(const RenderDrawProj2D&) = default;
    ~RenderDrawProj2D() override;

    std::string getClassID() const override { return "RenderDrawProj2D"; }
    // The record: a version, id, label and type, the contents, then this class's fields.
    // Another version throws "Incompatible_native_file_version", contents that disagree
    // "Invalid_render_data_record" (file "renderdrawgeom"); a failed read changes nothing.
    void serializeRaw(OSerialStream& os, qnbase::Prop& prop) const override;
    void deserializeRaw(ISerialStream& is) override;
    int getDataCarrierType() const override;
    std::shared_ptr<RenderDrawGeom> clone() const override;
    std::uint64_t getSizeInMemory() const override;

    // New empty curves and points, in this order, each of type 0; the adjacency lists are
    // cleared. A negative count counts as 0.
    void allocate(int curves, int points);
    // As allocate(curves, points): the face count is ignored.
    void allocate(int faces, int curves, int points) override;

    // The setters ignore an index outside the points or curves; the getters give 0 there.
    void setPointType(int point, int type);
    int getPointType(int point) const;
    void setCurveType(int curve, int type);
    int getCurveType(int curve) const;

    // Kept as given: the callers pass two rows, the x and the y of the snap points.
    void setSnapCoord(const std::vector<std::vector<double>>& rows) { snapCoord_ = rows; }
    const std::vector<std::vector<double>>& getSnapCoord() const { return snapCoord_; }

    int getFlags() const { return flags_; }

private:
    void checkRecord(record::Reader& in) const;
    int flags_ = 0;
    std::vector<int> pointTypes_;
    std::vector<int> curveTypes_;
    std::vector<std::vector<double>> snapCoord_;
};

} // namespace qndatacarrier
