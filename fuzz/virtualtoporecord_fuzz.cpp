// Feeds arbitrary bytes to the reader of the virtual topology record, in binary or as text
// (the first byte picks the kind), over a topology initialised from the unit box, and brings
// what reads up to date; the result answers its queries and writes a record that reads back
// to the same record.
#include <memory>

#include "geom3virtual.h"
#include "recordinput.h"
#include "tavrel3part.h"
#include "virtualrecordfuzz.h"

namespace {

// A topology read from the record over the unit box and installed in a virtual geometry
// over it; null when the record is refused.
std::shared_ptr<Geom3Virtual> readOver(const std::shared_ptr<qntavrel::Tavrel3Part>& box, const std::uint8_t* data,
                                       std::size_t size) {
    auto topo = std::make_shared<qngeom::VirtualTopo>();
    topo->init(*box);
    if (!recordinput::read(*topo, data, size)) return nullptr;
    auto g = std::make_shared<Geom3Virtual>();
    g->initVirtual(box);
    g->setVirtualTopo(topo);
    try {
        topo->convertOldVersion(*g);
    } catch (const qnbase::Exception&) {
        return nullptr;
    }
    return g;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    virtualrecordfuzz::initialize();
    static const auto box =
        std::make_shared<qntavrel::Tavrel3Part>(qntavrel::makeBlock(qnvec::DVec3(0, 0, 0), qnvec::DVec3(1, 1, 1)));
    const std::shared_ptr<Geom3Virtual> g = readOver(box, data, size);
    if (!g) return 0;
    virtualrecordfuzz::askQueries(*g);
    const qngeom::VirtualTopo& topo = g->virtualTopoConstRef();
    SerialByteVector bytes(1, 0);
    try {
        OSerialBinaryMemoryStream os(bytes);
        qnbase::Prop prop;
        topo.serializeRaw(os, prop);
    } catch (const qnbase::Exception&) {
        std::abort();
    }
    const std::shared_ptr<Geom3Virtual> back = readOver(box, bytes.data(), bytes.size());
    if (!back || virtualrecordfuzz::recordData(back->virtualTopoConstRef()) != virtualrecordfuzz::recordData(topo))
        std::abort();
    return 0;
}
