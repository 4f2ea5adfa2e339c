// Feeds arbitrary bytes to the reader of the mesh record, in binary and as text (the first
// byte picks the kind); a record that reads is written and read again and must give the same
// mesh.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "mesh.h"
#include "prop.h"
#include "recordinput.h"
#include "serialstream.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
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
