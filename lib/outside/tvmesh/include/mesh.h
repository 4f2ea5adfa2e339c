// Mesh, the mesh of the outside mesh library (stand-in), and qnmesh::MeshBase, its library base.
//
// Failures are qnbase::Exception (source "mesh"): "Unsupported_mesh_operation" for what the
// stand-in does not offer yet (detail: the operation), "Internal_error_mesh_processing" for
// vertex rows that disagree with the space dimension or with each other.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "geommesh.h"
#include "qnvecalloc.h"
#include "tvmesh_export.h"

class Mesh;

namespace qnmesh {

// The base of the library's mesh classes. Objects handed out by shared pointer know their
// owner, so that getMesh can share them.
class TVMESH_API MeshBase : public std::enable_shared_from_this<MeshBase> {
public:
    MeshBase() = default;
    MeshBase(const MeshBase&) : std::enable_shared_from_this<MeshBase>() {}
    MeshBase& operator=(const MeshBase&) { return *this; }
    virtual ~MeshBase();

    // A share of this object as a Mesh; empty when it is no Mesh or no shared pointer owns it.
    std::shared_ptr<Mesh> getMesh() const;
};

}  // namespace qnmesh

// A mesh: its space dimension, its vertices as one row of doubles per coordinate direction
// (row d holds coordinate d of every vertex, as getVtxCoord gives them) and rows of domain
// numbers. Copies are independent values. The GeomMesh slots that these rows answer are
// real (getSdim, getVtxCoord, getBounds, getGScale, getNumEnt of vertices); every other slot,
// serializeRaw and deserializeRaw throw "Unsupported_mesh_operation". Default visibility:
// meshes are held in boost::any values and cast in other libraries.
class TVMESH_API Mesh : public qnmesh::MeshBase, public GeomMesh {
public:
    using DoubleRows = qnvec::Vector<qnvec::Vector<double>>;
    using IntRows = qnvec::Vector<qnvec::Vector<int>>;

    // An empty mesh of space dimension 0.
    Mesh();
    // sdim from 0 to 3 and exactly sdim vertex rows of one length, else
    // "Internal_error_mesh_processing".
    Mesh(int sdim, DoubleRows vertices, IntRows domains);
    Mesh(const Mesh& other);
    Mesh& operator=(const Mesh& other);
    ~Mesh() override;

    // The rows themselves, valid while the mesh lives; writing through them changes the mesh.
    DoubleRows& getMeshVtxRef() { return vertices_; }
    IntRows& getAllGeomDomRef() { return domains_; }

    void serializeRaw(OSerialStream& os, qnbase::Prop& prop) const override;
    void deserializeRaw(ISerialStream& is) override;
    // "TvMesh".
    std::string getClassID() const override;
    // qnutil::processHash from 0 over, in this order: the space dimension (one 32-bit word);
    // the number of vertex rows, then per row its length and its doubles; the number of domain
    // rows, then per row its length and its ints (counts and lengths as 32-bit words). Every
    // part is fed in whole 8-byte pairs where it has them, so the value is that of one pass
    // over each part.
    std::uint64_t calculateCheckSum() const override;

    int getSdim() const override;
    // Both boxes are the box of the vertices.
    void getBounds(double* out, bool type) const override;
    bool isEntityLinear(int dim, int ent) const override;
    void getLinearEntityData(int dim, int ent, LinearEntityData& data) const override;
    const std::shared_ptr<EdgePolygon>& getEdgePolygon(int edge, bool inParallel) const override;
    void computeEdgePolygons() const override;
    void getVtxCoord(Array<double, 2>& coords) const override;
    // The number of vertices for dim 0, 0 outside 0 to sdim; other dimensions throw
    // "Unsupported_mesh_operation".
    int getNumEnt(int dim) const override;
    std::shared_ptr<qngeom::DomAdj> getDomAdj() const override;
    // The largest coordinate magnitude; 1 without vertices.
    double getGScale(BoxType type) const override;

protected:
    void getCurvaturePropertiesStartGuess(int dim, int ent, double tol, bool flag, Array<double, 2>& points,
                                          Array<double, 1>& guess) const override;

private:
    // The number of vertices; throws when the rows disagree.
    std::size_t vertexCount() const;

    int sdim_ = 0;
    DoubleRows vertices_;
    IntRows domains_;
};

// p as a Mesh, sharing p's ownership; empty for an empty p or an object that is no Mesh.
TVMESH_API std::shared_ptr<Mesh> meshCast(const std::shared_ptr<qnmesh::MeshBase>& p);
