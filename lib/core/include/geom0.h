// Geom0, the geometry of a 0-dimensional space (nothing or one point), and geom0_cast.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "geom.h"
#include "tvgeom_export.h"

// The point geometry: empty, or a single point that is its only vertex and its only domain.
// The point has no coordinates (coordinate arrays have 0 rows). Its coordinate boxes are
// empty, so its geometry scale is 1. Record (class identifier "Geom0", version 1): version,
// type code, gtol, vertex flag, then the attribute block with every attribute; version 0
// records end after the vertex flag.
class TVGEOM_API Geom0 : public Geom {
public:
    static constexpr std::uint32_t VERSION = 1;

    // Type -1, gtol 1e-10, no point.
    Geom0();
    // Geom(type, 1e-10), no point.
    explicit Geom0(int type);
    // Geom(type, gtol) (a gtol of 0 becomes 1e-10); a point when hasVertex is not 0.
    Geom0(int type, int hasVertex, double gtol);
    Geom0(const Geom0& other);
    Geom0& operator=(const Geom0& other);
    ~Geom0() override;

    static std::string getStaticClassID() { return "Geom0"; }
    static bool isStaticClassID(const std::string& id) { return id == "Geom0"; }

    // Writes the record; every attribute, whatever prop says.
    void serializeRaw(OSerialStream& os, qnbase::Prop& prop) const override;
    // Reads a record of version 0 or 1 ("Incompatible_native_file_version" above 1 or below 0,
    // before anything changes); voids read as labeled.
    void deserializeRaw(ISerialStream& is) override;
    std::string getClassID() const override { return getStaticClassID(); }

    int getSdim() const override { return 0; }
    bool isEntityLinear(int dim, int ent) const override;
    void getLinearEntityData(int dim, int ent, LinearEntityData& data) const override;
    const std::shared_ptr<EdgePolygon>& getEdgePolygon(int edge, bool inParallel) const override;
    void computeEdgePolygons() const override;
    // 0 rows, one column per point.
    void getVtxCoord(Array<double, 2>& coords) const override;
    int getNumEnt(int dim) const override;
    std::shared_ptr<qngeom::DomAdj> getDomAdj() const override;

    // A new point geometry with the vertex flag and the base state (duplicateGeom).
    std::shared_ptr<Geom> duplicate() const override;
    bool isVirtual(int dim, int ent) const override;
    bool isVirtual() const override;
    bool isAssembly() const override;
    int getNumParts() const override;
    bool isSolid() const override;
    int getNumVtx() const override;
    int getNumEdg() const override;
    int getNumDom() const override;
    int getNumFiniteVoids() const override;
    // The vertex flag.
    int getNumConComp() const override;
    void getVtxIsolDomExt(std::vector<std::pair<bool, int>>& v) const override;
    void getEdgVtx(Array<int, 2>& edgVtx) const override;
    // 2 x 0.
    void getUpDownExt(Array<int, 2>& upDown) const override;
    std::shared_ptr<qngeom::DomAdj> getDomAdjPartial(const DimPairs& pairs) const override;
    int getEdgCrvSense(int edge) const override;
    int getBndMfdSense(int bnd) const override;
    void getSubMinMaxCoord(int dom, Array<double, 2>& min, Array<double, 2>& max, BoxType type) const override;
    void getEdgParam(Array<double, 2>& params) const override;
    void computeEdgePolygon(int edge) const override;
    void transform(const qngeom::Transform& t, qnbase::Prop& in, qnbase::Prop& out) override;
    void checkValidityImpl(double scale) const override;

    bool hasVertex() const { return hasVertex_ != 0; }

protected:
    void adj(const DimPairs& pairs, AdjGraphs& graphs, bool keepVoids) const override;

private:
    std::shared_ptr<qngeom::Box> makeBox(BoxType type) const override;
    // Accepts -1 and 0; another code throws "Internal_geometry_error" with the parameter
    // "Invalid geometry object type:".
    void checkType(int type) const override;

    std::int32_t hasVertex_ = 0;
};

// g as a Geom0, sharing ownership, when its space dimension is 0; otherwise (an empty pointer
// included) "Internal_geometry_error" with the detail "Geom0 object expected".
TVGEOM_API std::shared_ptr<Geom0> geom0_cast(const std::shared_ptr<Geom>& g);
TVGEOM_API Geom0& geom0_cast(Geom& g);
