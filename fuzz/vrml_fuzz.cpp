// Fuzz target of the VRML reader: the input goes through readVrmlFile (over fmemopen) and
// through qngeom::VrmlReader on an in-memory file, which must agree on success, and the mesh
// goes on to convertToMeshData. The only failures allowed are qnbase::Exception with the
// reader's keys.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "initializegeom.h"
#include "meshfilefuzz.h"
#include "prop.h"
#include "runinfo.h"
#include "utilserialfactory.h"
#include "vrmlparser.h"
#include "vrmlreader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool initialized = [] {
        qnutil::initializeUtil();
        qngeom::initializeGeom();
        return true;
    }();
    (void)initialized;
    std::string text(reinterpret_cast<const char*>(data), size);
    int parsed = 0;
    if (size > 0) {
        FILE* f = fmemopen(text.data(), text.size(), "rb");
        if (!f) std::abort();
        double* coords = nullptr;
        int nCoords = 0;
        int* indices = nullptr;
        int nIndices = 0;
        parsed = qngeom::readVrmlFile(f, &coords, &nCoords, &indices, &nIndices);
        std::fclose(f);
        if (parsed) {
            if (nCoords < 0 || nIndices < 0 || nCoords % 3 != 0) std::abort();
            std::free(coords);
            std::free(indices);
        }
    }
    meshfilefuzz::MemFile mem(text.data(), text.size());
    qngeom::VrmlReader reader;
    const bool read = meshfilefuzz::run([&] { reader = qngeom::VrmlReader(mem.path()); },
                                        {"Error_parsing_file", "VRML_version_2.0_is_not_supported"});
    if (read && size > 0 && !parsed) std::abort();
    if (!read) return 0;
    qnbase::Prop options;
    qnutil::RunInfo info;
    meshfilefuzz::run([&] { reader.convertToMeshData(options, info); }, {"Mesh_to_import_is_invalid"});
    return 0;
}
