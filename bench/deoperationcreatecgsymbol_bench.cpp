// The symbol creation operation: one pointer move in creation kind 1 over two picked vertices,
// through the constraint-geometry stand-in: the dimension type inferred again, then the symbol
// replaced (the type changed) or only placed again (it stayed). There is no peer library for
// this; the time per move is reported.
#include <benchmark/benchmark.h>

#include <string>

#include "deentity.h"
#include "draweditmanager.h"
#include "draweditmanagerupdatedata.h"
#include "serialstream.h"
#include "snapclient.h"

namespace {

using qnvec::DVec2;

class UnitMap : public PlaneScreenMap {
public:
    float worldToScreenFactor(float, float) const override { return 1.0f; }
};

// Two points, objects 1 (0, 0) and 3 (10, 5), in a constraint-geometry record of the stand-in.
std::shared_ptr<qnutil::DrawEditManagerUpdateData> twoPoints() {
    FreeDEMUpdateData content(1);
    content.generateFreeUpdateData({{10, {1, 3}}}, {});
    content.setGenericRepVecSize(10, 2);
    for (int i = 0; i < 2; ++i) {
        qnutil::FreeDrawEditGenericRep& rep = *content.getNewRep(10, i);
        rep.numVertices = 1;
        rep.vertexCoords = {i == 0 ? DVec2(0, 0) : DVec2(10, 5)};
    }
    SerialByteVector bytes;
    {
        OSerialBinaryMemoryStream os(bytes);
        os.write(std::string("CGDEMUpdateData"));
        os << 0 << 1 << 0;
        FreeDEMUpdateData::writeVisibleObjectIDs(os, content.getVisibleObjectIDs());
        FreeDEMUpdateData::writeGenericFeatureMap(os, content.getGenericFeatureMap());
        os << 0 << 0;
    }
    ISerialBinaryMemoryStream is(bytes);
    return qnutil::DrawEditManagerUpdateData::deserializePolymorphic(is);
}

// Moves alternate between the pointers; equal ones keep the type, others switch it.
void runMoves(benchmark::State& state, const DVec2& a, const DVec2& b) {
    DrawEditManager::registerCGHLibrary(CGH_STUB_PATH);
    DrawEditManager m;
    detest::QuietAdvisor advisor;
    m.applyChanges(*twoPoints());
    m.setPlaneScreenMap(std::make_shared<UnitMap>());
    m.setSketchStatus(SketchStatus(1));
    m.markEntity({1, 0, VertexPart}, Selected, true, true);
    m.markEntity({3, 0, VertexPart}, Selected, true, true);
    DEOperationInput input;
    input.advisor = &advisor;
    input.createKind = 1;
    m.activateOperation(CreateCGSymbol, input);
    DEEntityEvent move;
    move.type = static_cast<int>(DEEntityEventType::Moved);
    bool odd = false;
    for (auto _ : state) {
        move.position = odd ? a : b;
        odd = !odd;
        benchmark::DoNotOptimize(m.handleEntityEvent(move));
    }
    if (m.getSymbolIds().size() != 1) state.SkipWithError("the temporary symbol went missing");
    m.deactivateOperation(CreateCGSymbol);
}

void BM_MoveSwitchingType(benchmark::State& state) { runMoves(state, {5, 20}, {20, 2.5}); }
void BM_MoveKeepingType(benchmark::State& state) { runMoves(state, {5, 20}, {5, 21}); }

}  // namespace

BENCHMARK(BM_MoveSwitchingType)->Name("CreationKind1Move/switching 402-403")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MoveKeepingType)->Name("CreationKind1Move/keeping 402")->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
