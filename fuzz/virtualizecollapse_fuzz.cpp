// Drives the face-collapse and narrow-region steps of virtualize from bytes: a "collfac",
// "mergedgkeep"/"mergedgremove" or "collfacregions" request (indices in and out of range,
// widths with special values, "forcecollapse") on a chamfered box and a plate with a narrow
// ledge made with Open CASCADE. Only qnbase::Exception may escape; a failure leaves checksum,
// counts and history as they were, a success a valid geometry of the same Euler
// characteristic unless a domain went; the holder's real geometry never changes.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "detail/occtmodels.h"
#include "exception.h"
#include "fuzzbytes.h"
#include "geom3virtual.h"
#include "prop.h"
#include "renderdrawgeom.h"
#include "virtual/narrowregionsfixtures.h"

namespace {

[[noreturn]] void fail() { __builtin_trap(); }

struct State {
    int v, e, f, d, loops;
    std::uint64_t sum;
    const void* history;
};

State stateOf(const Geom3Virtual& g) {
    int loops = 0;
    for (int f = 0; f < g.getNumFac(); ++f) loops += static_cast<int>(g.getDomAdj()->getEdgeLoops(f, false).size());
    return {g.getNumVtx(), g.getNumEdg(), g.getNumFac(), g.getNumDom(), loops, g.calculateCheckSum(),
            g.getAssocHistory().get()};
}

int euler(const State& s) { return s.v - s.e + 2 * s.f - s.loops; }

const occtmodels::Model& model(std::uint8_t which) {
    static const occtmodels::Model box = occtmodels::chamferedBox(0.03);
    static const occtmodels::Model ledge = occtmodels::ledgePlate();
    return which % 2 ? ledge : box;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzbytes::Bytes in{data, size};
    const occtmodels::Model& m = model(in.next());
    const std::uint64_t realSum = m.real->calculateCheckSum();
    auto g = std::make_shared<Geom3Virtual>();
    g->initVirtual(m.real);
    g->computeEdgePolygons();

    qnbase::Prop request;
    const std::uint8_t kind = in.next();
    static const char* const keys[4] = {"collfac", "mergedgkeep", "mergedgremove", "collfacregions"};
    const char* key = keys[kind % 4];
    request.init(key, in.list());
    const std::uint8_t flags = in.next();
    if (flags & 1) request.initInt("forcecollapse", (flags >> 1) & 1);
    if (flags & 4) request.initDouble("collfacnarrowtol", in.real());
    if (kind % 4 == 3) {
        std::shared_ptr<qndatacarrier::RenderDrawGeom3D> rd;
        m.real->generateRenderDrawGeom(rd, true, {{}, {}, {}}, 0);
        request.init("render", std::shared_ptr<qndatacarrier::RenderDrawGeom>(rd));
        if (!(flags & 8)) request.init("meshrender", std::shared_ptr<GeomMesh>(std::make_shared<detailtest::GeomRenderer>()));
    }

    const State before = stateOf(*g);
    bool ok = true;
    try {
        qnbase::Prop out;
        g->virtualize(request, out);
    } catch (const qnbase::Exception&) {
        ok = false;
    }
    const State after = stateOf(*g);
    if (ok) {
        try {
            g->checkValidity();
        } catch (const qnbase::Exception&) {
            fail();
        }
        if (after.d == before.d && euler(after) != euler(before)) fail();
    } else if (after.v != before.v || after.e != before.e || after.f != before.f || after.sum != before.sum ||
               after.history != before.history) {
        fail();
    }
    if (m.real->calculateCheckSum() != realSum) fail();
    return 0;
}
