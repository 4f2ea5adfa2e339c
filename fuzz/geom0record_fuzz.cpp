// Feeds arbitrary bytes to the reader of the point geometry's record with its attribute block,
// in binary and as text (the first byte picks the kind); a record that reads is written and
// read again and must give the same values.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>

#include "exception.h"
#include "recordinput.h"
#include "geom0.h"
#include "initializegeom.h"
#include "serialstream.h"

namespace {

bool sameRecord(const Geom0& a, const Geom0& b) {
    const double ga = a.getGTol(), gb = b.getGTol();
    return a.getType() == b.getType() && std::memcmp(&ga, &gb, sizeof ga) == 0 && a.hasVertex() == b.hasVertex() &&
           a.getAttribList().size() == b.getAttribList().size();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool initialized = [] {
        qngeom::initializeGeom();
        return true;
    }();
    (void)initialized;
    if (size == 0) return 0;
    Geom0 g;
    if (!recordinput::read(g, data, size)) return 0;
    const SerialByteVector out = recordinput::written(g);
    ISerialBinaryMemoryStream is(out);
    Geom0 back;
    back.deserializeRaw(is);
    if (!sameRecord(g, back)) std::abort();
    return 0;
}
