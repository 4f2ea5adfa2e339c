// GeomMesh, the narrow interface of a geometry that meshers and the copy-mapping algorithms
// see, and LinearEntityData, the point and direction of a straight edge or a planar face.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "array.h"
#include "dvec.h"
#include "qnvecalloc.h"
#include "serializable.h"
#include "tnvncopydata.h"
#include "tvgeom_export.h"

class EdgePolygon;

namespace qnbase {
class Prop;
}
namespace qngeom {
class DomAdj;
class CopyMapping3;
}
namespace qndatacarrier {
class RenderDrawGeom;
}
namespace qnutil {
class SimpleProgress;
}

// A point and a unit direction: for an edge its tangent at the point, for a planar face one of
// its vertices and the unit normal there. Plain record.
struct TVGEOM_API LinearEntityData {
    qnvec::DVec3 point;
    qnvec::DVec3 direction;
};

// The mesher-facing base of every geometry: coordinates, entity counts, adjacency, edge
// polygons and the geometry scale. It holds the resolution tolerance (1e-4 by default); every
// other state belongs to the classes below it. The virtual table continues that of
// qnbase::Serializable with the slots declared here, in this order.
//
// Entities of dimension 0 to getSdim() are numbered from 0, domains from 1 (0 is the outside),
// so lists over domains have getNumEnt(sdim) + 1 elements.
class TVGEOM_API GeomMesh : public qnbase::Serializable {
public:
    // Selects one of a geometry's two cached coordinate boxes. BOX0 is the box behind the
    // geometry scale and every tolerance; BOX1 serves render bounding boxes, the default
    // tolerance of the face collapse and partitioning objects made from vertex pairs.
    enum BoxType : int { BOX0 = 0, BOX1 = 1 };

    GeomMesh() = default;
    GeomMesh(const GeomMesh& other) = default;
    GeomMesh& operator=(const GeomMesh& other) = default;
    ~GeomMesh() override;

    // Space dimension, 0 to 3.
    virtual int getSdim() const = 0;
    // Writes 2 x sdim values: out[2i] the lower and out[2i + 1] the upper coordinate of axis i
    // of the coordinate box (BOX1 when type is true), all 0.0 for an empty box.
    virtual void getBounds(double* out, bool type) const = 0;
    // Whether edge (dim 1) or face (dim 2) ent is straight or planar.
    virtual bool isEntityLinear(int dim, int ent) const = 0;
    // Point and unit direction of a linear entity.
    virtual void getLinearEntityData(int dim, int ent, LinearEntityData& data) const = 0;
    // The cached polygon of an edge, made on demand; inParallel permits making it while inside
    // a parallel region. The reference lives as long as the geometry's cache.
    virtual const std::shared_ptr<EdgePolygon>& getEdgePolygon(int edge, bool inParallel) const = 0;
    // Makes and caches the polygons of all edges.
    virtual void computeEdgePolygons() const = 0;
    // Vertex coordinates, sdim x number of vertices.
    virtual void getVtxCoord(Array<double, 2>& coords) const = 0;
    // Number of entities of a dimension (domains without the outside); 0 for a dimension
    // outside 0 to sdim.
    virtual int getNumEnt(int dim) const = 0;
    // Adjacency of all entities.
    virtual std::shared_ptr<qngeom::DomAdj> getDomAdj() const = 0;
    // Drops cached adjacency; nothing here.
    virtual void resetAdjCache();
    // The geometry scale of a box: its largest coordinate magnitude, 1 for an empty box.
    virtual double getGScale(BoxType type) const = 0;
    // Render data for display. Throws "Unsupported_operation_on_this_type_of_object" here.
    virtual std::shared_ptr<qndatacarrier::RenderDrawGeom> generateRenderDraw(const std::shared_ptr<GeomMesh>& geom,
                                                                              int flags) const;

    double getResTol() const { return resTol_; }

    // Classifies the straight edges (dim 1) or planar faces (dim 2) of ents into classes of a
    // common line or plane and writes "classifyplanar.numpartitions", "classifyplanar.partition"
    // (per entity its class from 0, or -1 when not linear), "classifyplanar.points" and
    // "classifyplanar.directions" (each class's first member, sdim coordinates) into out.
    // Unless sdim is 2 or 3 and dim is 1 or 2 and below sdim, throws
    // "Unsupported_operation_on_this_type_of_object" before writing anything.
    void classifyLinearEntities(int dim, const qnvec::Vector<int>& ents, qnbase::Prop& out) const;
    // The radius, centre and (cylinder) axis of edge (dim 1) or face (dim 2) ent, fitted to
    // samples of the entity, written to out as "curvProp.radius" (+infinity for a straight edge
    // or planar face), "curvProp.center" and "curvProp.axis" (empty unless they apply). Throws
    // "Internal_geometry_error" for a dimension outside 1 to sdim - 1 (sdim 2 or 3) or a cylinder
    // below 3-D, "Invalid_entity_number" for an entity outside dim, and
    // "Failed_evaluate_principal_curvatures" ("Edge" or "Face" = ent + 1) when the fit does not
    // settle or leaves a value that is not finite; out is untouched on failure.
    void getCurvatureProperties(int dim, int ent, bool cylinder, qnbase::Prop& out) const;
    // One polygon per edge, in edge order, shared with the geometry (computeEdgePolygons first).
    void getEdgePolygons(qnvec::Vector<std::shared_ptr<EdgePolygon>>& polygons) const;

protected:
    void setResTol(double resTol) { resTol_ = resTol; }

    // The 2-D copy-mapping driver: this geometry is the destination, source the source (possibly
    // this very object). Checks and reads the options of in (defaults are stored there), runs
    // the user transformation ("matrixhom"), the domain or "arraycopy" search or the edge chain,
    // and writes "transfMatr", "translVect", "vtxmap", "edgmap", "matrixhom" and for "arraycopy"
    // "tgtmapsrc" into out. progress (may be empty) advances by 0.85 on every path. With
    // collectCandidates the domain search empties copyData and fills it with every acceptable
    // mapping. Failures are qnbase::Exception with source "geommesh", or those of the mapping.
    void getCopyMapping2d(const GeomMesh& source, qnbase::Prop& in, qnbase::Prop& out,
                          std::shared_ptr<qnutil::SimpleProgress>& progress, TnVnCopyData& copyData,
                          bool collectCandidates) const;

    // The 3-D copy-mapping driver: this geometry is the destination, source the source. Checks
    // and reads the options of in, tries the fast face path for faces and runs the user
    // transformation ("matrixhom") for edges and faces. With collectCandidates a successful
    // fast path appends its mapping to copyData. Failures are qnbase::Exception with source
    // "geommesh", or those of the mapping.
    void getCopyMapping3d(const GeomMesh& source, qnbase::Prop& in, qnbase::Prop& out,
                          std::shared_ptr<qnutil::SimpleProgress>& progress, TnVnCopyData& copyData,
                          bool collectCandidates) const;

    // Samples entity ent of dim into points and the start parameters of the curvature fit into
    // guess: centre, for a cylinder the axis angles, radius, change of the last step.
    virtual void getCurvaturePropertiesStartGuess(int dim, int ent, double tol, bool flag, Array<double, 2>& points,
                                                  Array<double, 1>& guess) const = 0;
    // The start parameters from at least two sample points and their unit directions (tangents
    // of an edge, normals of a face), as getCurvaturePropertiesStartGuess writes them: centre and radius
    // from the first sample and the one whose direction turns furthest from it; parallel
    // directions give an infinite radius. False, with guess unchanged, when the directions are
    // parallel but the samples lie off the line or plane through the first one by more than
    // tol in sum (the caller reports it).
    [[nodiscard]] static bool guessCurvatureFromSamples(int dim, int sdim, double tol, bool cylinder,
                                          const std::vector<qnvec::DVec3>& points,
                                          const std::vector<qnvec::DVec3>& dirs, Array<double, 1>& guess);

private:
    friend class GeomMeshCopyTestPeer;

    // The fast face path of the 3-D driver: matches the boundary edge components of the source
    // faces with those of the destination face and writes the mapping into out.
    std::shared_ptr<qngeom::CopyMapping3> getCopyMapping3dAux(const GeomMesh& source, qnbase::Prop& in,
                                                              qnbase::Prop& out,
                                                              std::shared_ptr<qnutil::SimpleProgress>& progress,
                                                              TnVnCopyData& copyData) const;

    void classifyLinearEntities(int dim, const qnvec::Vector<int>& ents, qnvec::Vector<int>& partition,
                                qnvec::Vector<LinearEntityData>& data) const;

    double resTol_ = 1e-4;
};
