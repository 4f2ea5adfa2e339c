// Fuzz target of the generic shape: the input is a representation count and object ids
// (first bytes) followed by generic representations in binary. What reads is built into a
// FreeDEGeneral, bounded, rendered, evaluated and snapped; every failure must be a
// qnbase::Exception.
#include <cstddef>
#include <cstdint>

#include "draweditmanager.h"
#include "draweditmanagerupdatedata.h"
#include "exception.h"
#include "freedeedge.h"
#include "freedegeneral.h"
#include "freedraweditmanager.h"
#include "serialstream.h"

namespace {

class CountingCollector : public DERenderVerticesCollector {
public:
    std::size_t count = 0;
    float sum = 0;

private:
    void pushImpl(float x, float y) override {
        ++count;
        sum += x + y;
    }
};

void exercise(const FreeDEEdge& e) {
    CountingCollector c;
    try {
        e.fillRenderVertices(c);
    } catch (const qnbase::Exception&) {
    }
    for (double t : {0.0, 0.5, 1.0}) {
        qnvec::DVec2 p, d, d2;
        try {
            e.evalPosDir(t, p, d);
            e.evalEdge2(t, p, d, d2);
        } catch (const qnbase::Exception&) {
        }
    }
    qnvec::DVec2 dir, point(0.5, 0.5);
    double d2 = 0, radius = 1, y = 0, x = 0;
    e.intersectsBox(-1, 1, -1, 1);
    e.snapPoint(point, 0.1, dir, d2);
    e.snapTangentCircle(point, radius, dir, 0.1);
    e.snapTangentHorizontalSegment(-1, 1, y, x, 0.1);
    e.intersectLine(point, {1, 0}, dir);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const int nReps = data[0] % 4;
    if (size < 1 + static_cast<std::size_t>(nReps)) return 0;
    qnvec::Vector<int> ids;
    for (int j = 0; j < nReps; ++j) ids.push_back(static_cast<std::int8_t>(data[1 + j]));
    SerialByteVector bytes(data + 1 + nReps, data + size);
    ISerialBinaryMemoryStream is(bytes);
    qnvec::Vector<qnutil::FreeDrawEditGenericRep> reps;
    try {
        for (int j = 0; j < nReps; ++j) {
            reps.emplace_back();
            reps.back().deserializeRaw(is);
        }
    } catch (const qnbase::Exception&) {
        return 0;
    }
    DrawEditManager facade;
    FreeDrawEditManager manager(facade);
    try {
        FreeDEGeneral shape(manager, 1, reps, ids);
        shape.updateBoundingBox();
        for (int k = 0; k < shape.getNumObjects(); ++k) {
            FreeDERenderObject* o = shape.getObjectByIndex(k);
            if (!o) continue;
            o->setupVtxToEdgAdj();
            for (int l = 0; l < o->getNumberOfDrawEdges(); ++l) exercise(o->getDrawEdge(l));
        }
        // The reported parts live in the shape's objects: the list is cleared while they do.
        manager.clearChangedEntities();
    } catch (const qnbase::Exception&) {
    }
    return 0;
}
