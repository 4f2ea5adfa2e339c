// Fuzz target of qngeom::StlReader's binary form: the input's bytes become the records after
// an 80-byte header whose count fits them (first byte: byte order and relative tolerance),
// and the mesh goes on to convertToMeshData, so that welding, snapping and repair see it.
// The only failures allowed are qnbase::Exception with the reader's keys.
#include <cmath>
#include <cstdint>
#include <string>

#include "initializegeom.h"
#include "meshfilefuzz.h"
#include "prop.h"
#include "runinfo.h"
#include "stlreader.h"
#include "utilserialfactory.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool initialized = [] {
        qnutil::initializeUtil();
        qngeom::initializeGeom();
        return true;
    }();
    (void)initialized;
    if (size < 1) return 0;
    const int mode = data[0];
    const bool bigEndian = mode & 1;
    const uint32_t count = static_cast<uint32_t>((size - 1) / 50);
    std::string file(80, ' ');
    for (int i = 0; i < 4; ++i) file.push_back(static_cast<char>((count >> (bigEndian ? 24 - 8 * i : 8 * i)) & 0xff));
    file.append(reinterpret_cast<const char*>(data + 1), size - 1);
    meshfilefuzz::MemFile mem(file.data(), file.size());
    qngeom::StlReader reader;
    if (!meshfilefuzz::run([&] { reader = qngeom::StlReader(mem.path()); }, {"Error_parsing_file"})) return 0;
    qnbase::Prop options;
    options.init("stltolabs", 0.0);
    options.init("stltolrel", std::pow(10.0, -2.0 - ((mode >> 1) % 8)));
    qnbase::Prop result;
    qnutil::RunInfo info;
    Array<double, 2> points;
    meshfilefuzz::run([&] { reader.convertToMeshData(options, result, info, points); },
                      {"Error_parsing_file", "Internal_error", "Too_large_repair_tolerance", "Mesh_to_import_is_invalid"});
    return 0;
}
