// The serial factory of the render-data library and its registration.
#include "initializedatacarrier.h"

#include <mutex>

#include "postdataobject.h"
#include "renderdrawedit2d.h"
#include "renderdrawgeom.h"
#include "rendermeshcollection.h"

namespace qndatacarrier {

namespace {

// Turns the class identifier of a record into a new, default-constructed carrier and registers
// that mapping with qnbase::Serializable. The strings must equal the identifiers that records
// hold: RenderMeshCollection's getClassID(), for one, returns exactly the text tested here, so the
// two have to change together.
class DataCarrierSerialFactory final : public qnbase::SerialFactory {
public:
    std::shared_ptr<qnbase::Serializable> create(std::string id, boost::any&) override {
        if (id == "RenderDraw1D") return std::make_shared<RenderDraw1D>();
        if (id == "RenderDraw2D") return std::make_shared<RenderDraw2D>();
        if (id == "RenderDraw3D") return std::make_shared<RenderDraw3D>();
        if (id == "RenderGeom1D") return std::make_shared<RenderGeom1D>();
        if (id == "RenderGeom2D") return std::make_shared<RenderGeom2D>();
        if (id == "RenderGeom3D") return std::make_shared<RenderGeom3D>();
        if (id == "RenderDrawProj2D") return std::make_shared<RenderDrawProj2D>();
        if (id == "RenderDrawEdit2D") return std::make_shared<RenderDrawEdit2D>();
        if (id == "RenderMeshCollection") return std::make_shared<RenderMeshCollection>();
        if (id == "PostDataObject") return std::make_shared<PostDataObject>();
        // An identifier outside the list, or one in different case, gives null instead of an
        // exception.
        return nullptr;
    }
};

}  // namespace

void initializeDataCarrier() {
    static std::once_flag once;
    // call_once lets repeated or concurrent calls add just one factory; if adding throws, the flag
    // stays unset and a later call tries again.
    std::call_once(once, [] { qnbase::Serializable::addFactory(std::make_shared<DataCarrierSerialFactory>()); });
}

}  // namespace qndatacarrier
