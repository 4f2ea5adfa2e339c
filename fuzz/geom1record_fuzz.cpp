// Feeds arbitrary bytes to the reader of the 1-D part's record "Geom1" with its attribute
// block, in binary and as text (the first byte picks the kind); a record that reads is written
// and read again at both versions and must give the same vertices, labels and type.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>

#include "exception.h"
#include "recordinput.h"
#include "geom1part.h"
#include "initializegeom.h"
#include "prop.h"
#include "serialstream.h"

namespace {

bool sameRecord(const Geom1Part& a, const Geom1Part& b, bool voids) {
    if (a.getType() != b.getType() || a.getNumVtx() != b.getNumVtx()) return false;
    const double ga = a.getGTol(), gb = b.getGTol();
    if (std::memcmp(&ga, &gb, sizeof ga) != 0) return false;
    for (int i = 0; i < a.getNumVtx(); ++i) {
        const Geom1Vtx &x = *a.getVtx(i), &y = *b.getVtx(i);
        const double cx = x.getCoord(), cy = y.getCoord();
        const int upX = voids ? x.getUp() : std::max(x.getUp(), 0), downX = voids ? x.getDown() : std::max(x.getDown(), 0);
        if (std::memcmp(&cx, &cy, sizeof cx) != 0 || upX != y.getUp() || downX != y.getDown()) return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool initialized = [] {
        qngeom::initializeGeom();
        return true;
    }();
    (void)initialized;
    if (size == 0) return 0;
    Geom1Part g;
    if (!recordinput::read(g, data, size)) return 0;
    // Queries that read the labels must not fail on what was read.
    (void)g.getNumDom();
    (void)g.getDomAdj();
    for (const char* compat : {"5.5", "4.0"}) {
        SerialByteVector out;
        OSerialBinaryMemoryStream os(out);
        qnbase::Prop prop;
        prop.set("compat", std::string(compat));
        g.serializeRaw(os, prop);
        ISerialBinaryMemoryStream is(out);
        Geom1Part back;
        try {
            back.deserializeRaw(is);
        } catch (const qnbase::Exception&) {
            // A record at "4.0" drops the voids, which the type check may then refuse.
            if (compat[0] == '5') std::abort();
            continue;
        }
        if (!sameRecord(g, back, compat[0] == '5')) std::abort();
    }
    return 0;
}
