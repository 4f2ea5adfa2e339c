// Fuzz target of the symbol records: the first byte picks the binary or the text stream (bit 0),
// the shared-pointer or the reference form (bit 1) and, for the reference form, the kind of the
// target (bits 4 to 7, in symbol-type order); the rest is the record. A symbol read is laid out
// against a manager whose selections name existing, missing and out-of-range edges, bounded,
// printed, and written and read again to the same bytes. Every failure must be a
// qnbase::Exception.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>

#include "desymboldata.h"
#include "desymbolpart.h"
#include "draweditmanager.h"
#include "draweditmanagerupdatedata.h"
#include "exception.h"
#include "freedraweditmanager.h"
#include "idraweditmanagerfactory.h"
#include "serialstream.h"

namespace {

const char* const kinds[16] = {"DESymbolDataDistance",       "DESymbolDataTotalEdgeLength", "DESymbolDataAngle",
                               "DESymbolDataPosition",       "DESymbolDataRadius",          "DESymbolDataCoincident",
                               "DESymbolDataPerpendicular",  "DESymbolDataTangent",         "DESymbolDataParallel",
                               "DESymbolDataConcentric",     "DESymbolDataEqualDistance",   "DESymbolDataEqualRadius",
                               "DESymbolDataSquare",         "DESymbolDataRectangle",       "DESymbolDataCircle",
                               "DESymbolDataEllipse"};

class UnitMap : public PlaneScreenMap {
public:
    float worldToScreenFactor(float, float) const override { return 1; }
};

// Free-drawing geometry with the same selections for every symbol.
class Impl : public FreeDrawEditManager {
public:
    using FreeDrawEditManager::FreeDrawEditManager;
    bool isCompatible(const qnutil::DrawEditManagerUpdateData&) const override { return true; }
    void applyChanges(const qnutil::DrawEditManagerUpdateData& data) override {
        if (data.getDataType() != qnutil::DrawEditManagerUpdateData::CGData) FreeDrawEditManager::applyChanges(data);
    }
    void getSymbolSelections(int, qnvec::Vector<DrawEditManager::EntitySelection>& out) const override {
        out = {{1, 1, 0, {}}, {1, 1, 7, {}}, {1, 9, 0, {}}, {0, 1, 0, {}}, {-1, -1, -1, {}}};
    }
};

class Factory : public IDrawEditManagerFactory {
public:
    std::unique_ptr<DrawEditManagerImpl> create(DrawEditManager& m) override { return std::make_unique<Impl>(m); }
};

class CGRecord : public qnutil::DrawEditManagerUpdateData {
public:
    CGRecord() : DrawEditManagerUpdateData(0, CGData) {}
    std::string getClassID() const override { return "CGDEMUpdateData"; }
    bool fullUpdate() const override { return true; }
    std::shared_ptr<const DrawEditManagerUpdateData>
    tryMerge(const std::shared_ptr<const DrawEditManagerUpdateData>&) const override { return nullptr; }
};

// A manager over object 1, the polyline (0,0)-(4,0)-(4,3).
DrawEditManager& manager() {
    static std::shared_ptr<Factory> factory = std::make_shared<Factory>();
    static DrawEditManager* m = [] {
        DrawEditManager::registerCGFactory(factory);
        auto* made = new DrawEditManager;
        made->setPlaneScreenMap(std::make_shared<UnitMap>());
        made->applyChanges(CGRecord());
        qnutil::FreeDrawEditGenericRep rep;
        rep.numVertices = 3;
        rep.vertexCoords = {{0, 0}, {4, 0}, {4, 3}};
        rep.numEdges = 2;
        rep.edges.resize(2);
        rep.edges[0].startVertex = 0;
        rep.edges[0].endVertex = 1;
        rep.edges[1].startVertex = 1;
        rep.edges[1].endVertex = 2;
        FreeDEMUpdateData d(1);
        d.generateFreeUpdateData({{2, {1}}}, {});
        d.setGenericRepVecSize(2, 1);
        *d.getNewRep(2, 0) = rep;
        made->applyChanges(d);
        return made;
    }();
    return *m;
}

std::shared_ptr<DESymbolData> read(ISerialStream& is, bool pointerForm, int kind) {
    std::shared_ptr<DESymbolData> s;
    if (pointerForm) {
        is >> s;
    } else {
        s = DESymbolData::create(kinds[kind]);
        is >> *s;
    }
    return s;
}

SerialByteVector raw(const DESymbolData& s) {
    SerialByteVector bytes;
    OSerialBinaryMemoryStream os(bytes);
    s.serializeRaw(os);
    return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const bool text = (data[0] & 1) != 0;
    const bool pointerForm = (data[0] & 2) == 0;
    const int kind = data[0] >> 4;
    const std::string input(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::shared_ptr<DESymbolData> s;
    try {
        if (text) {
            std::istringstream in(input);
            ISerialTextStream is(in);
            s = read(is, pointerForm, kind);
        } else {
            const SerialByteVector bytes(input.begin(), input.end());
            ISerialBinaryMemoryStream is(bytes);
            s = read(is, pointerForm, kind);
        }
    } catch (const qnbase::Exception&) {
        return 0;
    }
    if (!s) return 0;
    DrawEditManager& m = manager();
    try {
        s->createParts(m);
        s->createParts(m);
    } catch (const qnbase::Exception&) {
    }
    s->computeBoundingBox(m.getPlaneScreenMap());
    s->getMarkedBoundingBox(m.getPlaneScreenMap(), 0, NotPickable);
    for (int i = 0; i < s->getNumberOfParts(); ++i)
        if (s->hasPart(i)) m.getEntity(s->getPart(i).getRDEntity());
    std::ostringstream printed;
    printed << *s;

    const SerialByteVector first = raw(*s);
    SerialByteVector record;
    OSerialBinaryMemoryStream os(record);
    os << *s;
    std::shared_ptr<DESymbolData> again = DESymbolData::create(s->getClassID());
    ISerialBinaryMemoryStream is(record);
    is >> *again;
    if (raw(*again) != first) std::abort();
    return 0;
}
