// Drives the remove-details process from bytes: options (switches, sizes with special values,
// selections in and out of range) and a script of caller actions (render data of a level, a
// call of the driver, a cancel) on hand-built boxes and a chamfered bracket. Only
// qnbase::Exception may escape the library; after any failure the geometry is valid, and a
// refused option or render level leaves its checksum as it was.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "automaticvirtualprocess.h"
#include "detail/removedetailsfixtures.h"
#include "exception.h"
#include "fuzzbytes.h"
#include "geom3virtual.h"
#include "prop.h"
#include "renderdrawgeom.h"
#include "runinfo.h"
#include "tavrel3part.h"

namespace {

[[noreturn]] void fail() { __builtin_trap(); }

std::shared_ptr<Geom3Virtual> geometry(std::uint8_t which) {
    switch (which % 4) {
    case 0:
        return removedetailstest::splitEdgeBox(1.0);
    case 1:
        return removedetailstest::identityOver(removedetailstest::boxWithFreeEdgeTable());
    case 2:
        return removedetailstest::identityOver(removedetailstest::boxWithIsolatedVertexTable());
    default:
        return removedetailstest::identityOver(removedetailstest::bracketLikeTable());
    }
}

// Render data of the current virtual geometry, made from its real geometry's.
std::shared_ptr<qndatacarrier::RenderDrawGeom3D> renderOf(const Geom3Virtual& g) {
    std::shared_ptr<qndatacarrier::RenderDrawGeom3D> real;
    g.getGeomReal()->generateRenderDrawGeom(real, false, {}, 0);
    std::shared_ptr<qndatacarrier::RenderDrawGeom3D> out;
    g.getGeomReal()->generateRenderDrawGeom(out, false, {}, 0);
    g.updateRenderVirtual(*real, false, *out);
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzbytes::Bytes in{data, size};
    std::shared_ptr<Geom3Virtual> g;
    try {
        g = geometry(in.next());
    } catch (const qnbase::Exception&) {
        fail();
    }
    const std::uint64_t sum0 = g->calculateCheckSum();

    qnbase::Prop options;
    static const char* const switches[6] = {"shortedges",   "smallfaces",        "sliverfaces",
                                            "contvertices", "narrowfaceregions", "thindomains"};
    const std::uint8_t mask = in.next();
    for (int k = 0; k < 6; ++k) options.initString(switches[k], (mask >> k) & 1 ? "on" : "off");
    options.setDouble("maxrelsize", in.real());
    options.setDouble("maxabssize", in.real());
    options.setDouble("contangletol", in.real());
    if (in.next() & 1) {
        options.setInt("seldim", in.small() % 5);
        options.setVectorInt("selection", in.list());
    }

    std::shared_ptr<qngeom::AutomaticVirtualProcess> process;
    try {
        process = qngeom::AutomaticVirtualProcess::createProcess(*g, g, options);
    } catch (const qnbase::Exception&) {
        if (g->calculateCheckSum() != sum0) fail();
        return 0;
    }

    qnutil::RunInfo info;
    info.initRun(nullptr, nullptr, false, true);
    qnbase::Prop input;
    input.init("virtopprocess", process);
    for (int step = 0; step < 24 && in.n > 0; ++step) {
        const std::uint8_t action = in.next();
        const std::uint64_t before = g->calculateCheckSum();
        try {
            switch (action % 4) {
            case 0: {
                static const int levels[4] = {-1, 0, 5, 13};
                const int level = levels[(action >> 2) % 4];
                auto rd = renderOf(*g);
                try {
                    process->setRenderDrawGeom(rd, level);
                } catch (const qnbase::Exception&) {
                    if (g->calculateCheckSum() != before) fail();
                    throw;
                }
                break;
            }
            case 1:
                if ((action >> 2) % 8 == 0) info.cancel();
                break;
            default: {
                qnbase::Prop out;
                g->automaticVirtualProcessing(input, out, info);
                break;
            }
            }
        } catch (const qnbase::Exception&) {
            try {
                g->checkValidity();
            } catch (const qnbase::Exception&) {
                fail();
            }
        }
    }
    return 0;
}
