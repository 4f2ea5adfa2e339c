// Feeds arbitrary bytes to the readers of the mesh library's records, in binary and as text:
// the first byte picks the kind (its lowest bit, text when set) and the record ("TvMesh",
// "TvInterpolationMatrix" or "TvMeshImportAssoc" by the rest of it modulo 3). A record that
// reads is written and read again and must give the same object.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "interpolationmatrix.h"
#include "mesh.h"
#include "meshimportassoc.h"
#include "prop.h"
#include "recordinput.h"
#include "serialstream.h"

namespace {

SerialByteVector written(const qnbase::Serializable& s) {
    SerialByteVector out;
    OSerialBinaryMemoryStream os(out);
    qnbase::Prop prop;
    s.serializeRaw(os, prop);
    return out;
}

template <class Record>
void roundTrip(const std::uint8_t* data, std::size_t size) {
    Record r;
    if (!recordinput::read(r, data, size)) return;
    const SerialByteVector first = written(r);
    ISerialBinaryMemoryStream is(first);
    Record back;
    back.deserializeRaw(is);
    if (written(back) != first) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    switch ((data[0] >> 1) % 3) {
    case 1: roundTrip<qnmesh::InterpolationMatrix>(data, size); return 0;
    case 2: roundTrip<qnmesh::MeshImportAssoc>(data, size); return 0;
    default: break;
    }
    Mesh m;
    if (!recordinput::read(m, data, size)) return 0;
    SerialByteVector out;
    OSerialBinaryMemoryStream os(out);
    qnbase::Prop prop;
    m.serializeRaw(os, prop);
    ISerialBinaryMemoryStream is(out);
    Mesh back(3);
    back.deserializeRaw(is);
    if (back.calculateCheckSum() != m.calculateCheckSum()) std::abort();
    return 0;
}
