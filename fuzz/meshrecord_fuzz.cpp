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
#include "recordinput.h"
#include "serialstream.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    switch ((data[0] >> 1) % 3) {
    case 1: recordinput::roundTrip<qnmesh::InterpolationMatrix>(data, size); return 0;
    case 2: recordinput::roundTrip<qnmesh::MeshImportAssoc>(data, size); return 0;
    default: break;
    }
    Mesh m;
    if (!recordinput::read(m, data, size)) return 0;
    const SerialByteVector out = recordinput::written(m);
    ISerialBinaryMemoryStream is(out);
    Mesh back(3);
    back.deserializeRaw(is);
    if (back.calculateCheckSum() != m.calculateCheckSum()) std::abort();
    return 0;
}
