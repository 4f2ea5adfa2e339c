// GeomEntity, the base of geometry entities, Geom1Vtx, the vertex of a 1-D geometry, Geom1,
// the abstract 1-D geometry, and the casts geom1_cast and geom1_const_ptr_cast.
#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "geom.h"
#include "tvgeom_export.h"

class TavrelCurve3;

// The base of geometry entities: a label (a working mark of the algorithms, -1 unless set)
// and the entity's own tolerance (NaN: none of its own).
class TVGEOM_API GeomEntity {
public:
    GeomEntity() = default;
    explicit GeomEntity(double tol) : tol_(tol) {}
    GeomEntity(const GeomEntity&) = default;
    GeomEntity& operator=(const GeomEntity&) = default;
    virtual ~GeomEntity();

    // The entity's coordinate box, a new object.
    virtual std::shared_ptr<qngeom::Box> getCoordBox(GeomMesh::BoxType type) const = 0;

    double getTol() const { return tol_; }
    void setTol(double tol) { tol_ = tol; }
    int getLabel() const { return label_; }
    void setLabel(int label) { label_ = label; }
    bool isTolerant() const { return tol_ == tol_; }

private:
    std::int32_t label_ = -1;
    double tol_ = std::numeric_limits<double>::quiet_NaN();
};

// A vertex on the line: its coordinate, the domain labels on its up (increasing coordinate)
// and down side, and the 3-D curve it lies on (usually none; shared, never changed here).
class TVGEOM_API Geom1Vtx : public GeomEntity {
public:
    // Coordinate 0.0, labels 0, entity label -1.
    Geom1Vtx() = default;
    // Labels 0, entity label 0.
    explicit Geom1Vtx(double coord);
    Geom1Vtx(double coord, int up, int down, std::shared_ptr<TavrelCurve3> base);
    Geom1Vtx(const Geom1Vtx& other);
    Geom1Vtx& operator=(const Geom1Vtx& other);
    ~Geom1Vtx() override;

    // The box [coord, coord] whatever the type.
    std::shared_ptr<qngeom::Box> getCoordBox(GeomMesh::BoxType type) const override;

    double getCoord() const { return coord_; }
    void setCoord(double coord) { coord_ = coord; }
    int getUp() const { return up_; }
    void setUp(int up) { up_ = up; }
    int getDown() const { return down_; }
    void setDown(int down) { down_ = down; }
    std::shared_ptr<TavrelCurve3> getBase() const { return base_; }
    void setBase(std::shared_ptr<TavrelCurve3> base) { base_ = std::move(base); }
    int getSdim() const { return 1; }
    const Geom1Vtx& getGeom() const { return *this; }
    // No domain on either side (void labels count as none).
    bool isIsolated() const { return up_ <= 0 && down_ <= 0; }
    // A new vertex with the coordinate and labels; entity label 0, no tolerance, no base curve.
    std::shared_ptr<Geom1Vtx> duplicate() const;
    // Moves the coordinate by t; the labels stay.
    void transform(const qngeom::Transform& t);

private:
    double coord_ = 0.0;
    std::int32_t up_ = 0;
    std::int32_t down_ = 0;
    std::shared_ptr<TavrelCurve3> base_;
};

// The abstract geometry of space dimension 1: vertices on a line whose up and down labels
// make the domains (positive), the outside (0) and the finite voids (negative) between them.
// Answers the slots of Geom that follow from the vertices; its adjacency is built anew on
// every call and shares nothing. Failures name the file geom1.
class TVGEOM_API Geom1 : public Geom {
public:
    // Geom(), then resTol 1e-10.
    Geom1();
    // Geom(type, 1e-10), then resTol 1e-10.
    explicit Geom1(int type);
    Geom1(const Geom1& other);
    Geom1& operator=(const Geom1& other);
    ~Geom1() override;

    int getSdim() const override { return 1; }
    bool isEntityLinear(int dim, int ent) const override;
    // "Internal_geometry_error".
    void getLinearEntityData(int dim, int ent, LinearEntityData& data) const override;
    // "Unsupported_operation_on_this_type_of_object".
    const std::shared_ptr<EdgePolygon>& getEdgePolygon(int edge, bool inParallel) const override;
    void computeEdgePolygons() const override;
    // 1 x getNumVtx, the vertex coordinates.
    void getVtxCoord(Array<double, 2>& coords) const override;
    // 0: vertices, 1: domains, otherwise 0.
    int getNumEnt(int dim) const override;
    // The pairs (0,0), (0,1), (1,1) through getDomAdjPartial, a new object on every call.
    std::shared_ptr<qngeom::DomAdj> getDomAdj() const override;
    void resetAdjCache() override;

    bool isVirtual(int dim, int ent) const override;
    bool isVirtual() const override;
    bool hasCadRep() const override;
    int getNumEdg() const override;
    // "Internal_geometry_error".
    void getVtxIsolDomExt(std::vector<std::pair<bool, int>>& v) const override;
    // 2 x getNumDom: row 0 the vertex at the lower end of each domain, row 1 the one at its
    // upper end; -1 where no vertex names the domain.
    void getEdgVtx(Array<int, 2>& edgVtx) const override;
    // A new Dom2Adj of the pairs; a dimension outside 0..1 throws
    // "Illegal_domain_type_in_adjacency_algorithm".
    std::shared_ptr<qngeom::DomAdj> getDomAdjPartial(const DimPairs& pairs) const override;
    int getEdgCrvSense(int edge) const override;
    int getBndMfdSense(int bnd) const override;
    void setUseSurfaceNormal(bool use) override;
    void getEdgParam(Array<double, 2>& params) const override;
    void computeEdgePolygon(int edge) const override;
    bool isParallelEdgeEvalBuggy(int edge) const override;

    // --- Slots added by Geom1, in this order ---
    // Rebuilds the geometry from a 1-D mesh: coords[0] the x coordinates of the mesh points,
    // pointIndices[0] the mesh point of each vertex, labels[0] and labels[1] the up and down
    // labels; ignored is not read.
    virtual void fromMesh1(const std::vector<std::vector<double>>& coords,
                           const std::vector<std::vector<int>>& pointIndices, const std::vector<int>& ignored,
                           const std::vector<std::vector<int>>& labels, double gtol) = 0;
    // Vertex i, shared with the geometry.
    virtual std::shared_ptr<Geom1Vtx> getVtx(int i) const = 0;

    // Dimension 0: the vertices with no domain on either side; other dimensions 0.
    int getNumIsolEnt(int dim) const;

protected:
    void adj(const DimPairs& pairs, AdjGraphs& graphs, bool keepVoids) const override;
    // -1: anything; 0: no vertex with a domain label; 1: no isolated vertex; other types throw
    // "Internal_geometry_error" ("Invalid geometry object type" = type).
    void checkType(int type) const override;
};

// g as a Geom1 when its space dimension is 1; otherwise (an empty pointer included)
// "Internal_geometry_error" with the detail "Geom1 object expected".
TVGEOM_API std::shared_ptr<Geom1> geom1_cast(const std::shared_ptr<Geom>& g);
TVGEOM_API const Geom1& geom1_cast(const Geom& g);
TVGEOM_API std::shared_ptr<const Geom1> geom1_const_ptr_cast(const std::shared_ptr<const Geom>& g);
