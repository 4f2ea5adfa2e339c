// The render carriers of geometries: qndatacarrier::IDataCarrier, RenderDrawGeom, the 3-D kind
// RenderDrawGeom3D with its points, curves, sheets, solids and adjacency, and its two concrete
// carriers RenderDraw3D (drawing) and RenderGeom3D (geometry with entity maps).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "qnvecalloc.h"
#include "renderentities.h"
#include "serializable.h"
#include "tvdatacarrier_export.h"

namespace qndatacarrier {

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
    // A consistency check of the carrier; returns nothing, throws on a fault.
    virtual void checkIsRegular() const;
    virtual void getBoundingBox(int n, const qnvec::Vector<int>& list, qnvec::Vector<double>& out) const;
    virtual void getBoundingBox(qnvec::Vector<float>& out) const;
    // Bytes held by the carrier.
    virtual std::uint64_t getSizeInMemory() const;

    // 1, 2 or 3.
    int getSDim() const { return sdim_; }
    void setLabel(const std::string& text) { label = text; }

    std::int32_t id = 0;
    std::string label;
    std::int32_t type = 0;

protected:
    RenderDrawGeom(int sdim, int typeCode);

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
    enum Type3D : int { TYPE3D_DEFAULT = 0 };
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

protected:
    explicit RenderDrawGeom3D(int typeCode);

private:
    enum Kind : int { PointKind = 0, CurveKind = 1, SheetKind = 2, SolidKind = 3 };

    std::vector<Point3D> points_;
    std::vector<Curve3D> curves_;
    std::vector<Sheet3D> sheets_;
    std::vector<BoundingBox3D> solidBoxes_;
    BoundingBox3D box_;
    Adjacent adjacent_[4][4];
};

// The drawing carrier of a 3-D geometry; empty when made.
class TVDATACARRIER_API RenderDraw3D : public RenderDrawGeom3D {
public:
    RenderDraw3D();
    // An empty carrier of the given type; flags is kept as given.
    RenderDraw3D(Type3D type, int flags);
    RenderDraw3D(const RenderDraw3D&) = default;
    RenderDraw3D& operator=(const RenderDraw3D&) = default;
    ~RenderDraw3D() override;

    std::string getClassID() const override { return "RenderDraw3D"; }
    int getDataCarrierType() const override;
    std::shared_ptr<RenderDrawGeom> clone() const override;

    int getFlags() const { return flags_; }

private:
    int flags_ = 0;
};

// The render carrier of a geometry as the geometry kernel writes it, with four entity maps
// (points, edges, faces, domains) that its producers fill; empty when made.
class TVDATACARRIER_API RenderGeom3D : public RenderDrawGeom3D {
public:
    RenderGeom3D();
    RenderGeom3D(const RenderGeom3D&) = default;
    RenderGeom3D& operator=(const RenderGeom3D&) = default;
    ~RenderGeom3D() override;

    std::string getClassID() const override { return "RenderGeom3D"; }
    int getDataCarrierType() const override;
    std::shared_ptr<RenderDrawGeom> clone() const override;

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
    std::vector<int> pointMap_, edgeMap_, faceMap_, domainMap_;
};

} // namespace qndatacarrier
