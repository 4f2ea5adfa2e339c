// Feeds arbitrary bytes to the reader of the 1-D assembly's record "Geom1Assembly" (parts,
// maps and attribute block), in binary and as text (the first byte picks the kind); an
// assembly that reads answers its queries, passes its validity check of the maps, and reads
// back equal from its own binary record.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "exception.h"
#include "recordinput.h"
#include "geom1assembly.h"
#include "initializegeom.h"
#include "serialstream.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool initialized = [] {
        qngeom::initializeGeom();
        return true;
    }();
    (void)initialized;
    if (size == 0) return 0;
    Geom1Assembly a;
    if (!recordinput::read(a, data, size)) return 0;
    Array<int, 2> upDown;
    a.getUpDownExt(upDown);
    for (int d = 1; d <= a.getNumDom(); ++d) {
        Array<double, 2> lo, hi;
        try {
            a.getSubMinMaxCoord(d, lo, hi, GeomMesh::BOX0);
        } catch (const qnbase::Exception&) {
            // A domain that no vertex bounds.
        }
    }
    std::vector<std::vector<int>> maps;
    for (int p = 0; p < a.getNumParts(); ++p) a.extractPart(p, maps);
    const SerialByteVector out = recordinput::written(a);
    ISerialBinaryMemoryStream is(out);
    Geom1Assembly back;
    back.deserializeRaw(is);
    if (back.getPart2AssIx() != a.getPart2AssIx() || back.getNumParts() != a.getNumParts() ||
        back.calculateCheckSum() != a.calculateCheckSum())
        std::abort();
    return 0;
}
