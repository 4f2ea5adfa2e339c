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
#include "serialstream.h"
#include "symbolhost.h"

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

// A manager over object 1, the polyline (0,0)-(4,0)-(4,3), whose symbols refer to an existing
// edge, an edge beyond the object's, a missing object, a vertex and an empty place.
DrawEditManager& manager() {
    static detest::SymbolHost* host = [] {
        auto* made = new detest::SymbolHost;
        made->facade.setPlaneScreenMap(std::make_shared<UnitMap>());
        made->facade.applyChanges(detest::onePolyline({{0, 0}, {4, 0}, {4, 3}}));
        made->impl->others = {{1, 1, 0, {}}, {1, 1, 7, {}}, {1, 9, 0, {}}, {0, 1, 0, {}}, {-1, -1, -1, {}}};
        return made;
    }();
    return host->facade;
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
