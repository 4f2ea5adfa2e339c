// Fuzz target of the sketch facade: the input is a sequence of binary change records (free
// drawing with byte blocks and generic lists, selection differences, clear records and the
// constraint-geometry stand-in's record), read polymorphically and applied one by one to a
// manager, which is then queried, dragged and moved. Every failure must be a qnbase::Exception.
#include <cstddef>
#include <cstdint>

#include "derenderobject.h"
#include "draweditmanager.h"
#include "draweditmanagerimpl.h"
#include "draweditmanagerupdatedata.h"
#include "exception.h"
#include "serialstream.h"

namespace {

class UnitMap : public PlaneScreenMap {
public:
    float worldToScreenFactor(float, float) const override { return 1; }
};

void exercise(DrawEditManager& m) {
    m.setCanvasLimits(-10, 10, -10, 10);
    computeBoundingBox(m, DEObjectTypes | DEPartTypes);
    for (const DERenderObject& object : m.getExistingObjects()) {
        const int id = object.getObjectID();
        m.markEntity(RDEntity{id, 0, VertexPart}, Selected, true, true);
        m.getEntity(RDEntity{id, object.getNumberOfDrawVertices(), VertexPart});
        if (object.getNumberOfDrawVertices() > 0) {
            m.dragDrawVertexStart(id, 0);
            m.drag({1, 1});
            m.getChanges();
            m.dragFinish();
        }
        if (object.getNumberOfDrawEdges() > 0) {
            m.moveStart({{id, {0}, {}}}, id, 1, 0, {0, 0});
            m.move({2, 2});
            m.getChanges();
            m.moveFinish();
        }
    }
    m.getSelectionDiffData();
}

bool configured = [] {
    DrawEditManager::registerCGHLibrary(CGH_STUB_PATH);
    return true;
}();

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    (void)configured;
    const SerialByteVector bytes(data, data + size);
    ISerialBinaryMemoryStream is(bytes);
    DrawEditManager m;
    m.setPlaneScreenMap(std::make_shared<UnitMap>());
    for (int i = 0; i < 8 && is.remainingBound() > 0; ++i) {
        std::shared_ptr<qnutil::DrawEditManagerUpdateData> record;
        try {
            record = qnutil::DrawEditManagerUpdateData::deserializePolymorphic(is);
        } catch (const qnbase::Exception&) {
            break;
        }
        try {
            m.applyChanges(*record);
            exercise(m);
        } catch (const qnbase::Exception&) {
        }
    }
    return 0;
}
