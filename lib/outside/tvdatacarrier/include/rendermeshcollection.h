// qndatacarrier::RenderMeshCollection, the render carriers of a mesh grouped by entity dimension.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "renderdrawgeom.h"
#include "serializable.h"
#include "tvdatacarrier_export.h"

namespace qndatacarrier {

// Per entity dimension 0 to getSDim() a list of shared render carriers. A serializable object
// but no RenderDrawGeom. An entity dimension outside 0 to getSDim() or a mesh number outside its
// list throws "Invalid_data_carrier_index" (file "rendermeshcollection"). The record holds a
// version, the space dimension and each list's carriers with their class identifiers; reading
// needs the library's factory (initializeDataCarrier) and changes nothing when it fails.
class TVDATACARRIER_API RenderMeshCollection : public qnbase::Serializable, public IDataCarrier {
public:
    // Space dimension 0 (one list).
    RenderMeshCollection();
    // Space dimension sdim, 0 to 3, else "Invalid entity dimension".
    explicit RenderMeshCollection(int sdim);
    RenderMeshCollection(const RenderMeshCollection&) = default;
    RenderMeshCollection& operator=(const RenderMeshCollection&) = default;
    ~RenderMeshCollection() override;

    std::string getClassID() const override { return "RenderMeshCollection"; }
    void serializeRaw(OSerialStream& os, qnbase::Prop& prop) const override;
    void deserializeRaw(ISerialStream& is) override;
    int getDataCarrierType() const override;

    int getSDim() const { return sdim_; }
    // Appends the carrier (shared, not copied) to the list of dimension dim; a null carrier:
    // "Unsupported_data_carrier_operation".
    void addMesh(int dim, const std::shared_ptr<RenderDrawGeom>& mesh);
    int getNumMeshes(int dim) const;
    const std::shared_ptr<RenderDrawGeom>& getMesh(int dim, int i) const;
    // A copy whose lists hold clones of the carriers.
    std::shared_ptr<RenderMeshCollection> clone() const;

private:
    const std::vector<std::shared_ptr<RenderDrawGeom>>& list(int dim) const;

    int sdim_ = 0;
    std::vector<std::vector<std::shared_ptr<RenderDrawGeom>>> meshes_;
};

}  // namespace qndatacarrier
