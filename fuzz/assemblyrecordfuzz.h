// The body of the assembly record fuzz targets: arbitrary bytes to the reader of an assembly
// record (parts, maps and attribute block), in binary and as text (the first byte picks the
// kind); an assembly that reads answers its queries through its parts, passes its check of
// the maps, and reads back equal from its own binary record.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "array.h"
#include "exception.h"
#include "geomutil.h"
#include "prop.h"
#include "recordinput.h"
#include "serialstream.h"
#include "tvtavrelgeom.h"

template <class Assembly> int fuzzAssemblyRecord(const std::uint8_t* data, std::size_t size) {
    static const bool initialized = [] {
        initializeTavrelGeom();
        return true;
    }();
    (void)initialized;
    if (size == 0) return 0;
    Assembly a;
    if (!recordinput::read(a, data, size)) return 0;
    if (!qngeom::checkAss2partIx(a, a.getPartNFiniteVoids(), a.getNumFiniteVoids(), a.getPart2AssIx(),
                                 a.getAss2PartIx()))
        std::abort();
    try {
        Array<int, 2> table;
        a.getUpDownExt(table);
        a.getEdgVtx(table);
        std::vector<std::pair<bool, int>> isolated;
        a.getVtxIsolDomExt(isolated);
    } catch (const qnbase::Exception&) {
        // A part whose labels its own table does not hold.
    }
    std::vector<std::vector<int>> maps;
    for (int p = 0; p < a.getNumParts(); ++p) a.extractPart(p, maps);
    SerialByteVector out;
    OSerialBinaryMemoryStream os(out);
    qnbase::Prop prop;
    a.serializeRaw(os, prop);
    ISerialBinaryMemoryStream is(out);
    Assembly back;
    back.deserializeRaw(is);
    if (back.getPart2AssIx() != a.getPart2AssIx() || back.getNumParts() != a.getNumParts() ||
        back.calculateCheckSum() != a.calculateCheckSum())
        std::abort();
    return 0;
}
