// Fuzz target of qnmesh::PlyReader: the input is the file. The only failure allowed is
// "Error_parsing_file"; what reads converts to one mesh that the mesh's own check accepts.
#include <cstdint>
#include <cstdlib>

#include "initializegeom.h"
#include "mesh.h"
#include "meshfilefuzz.h"
#include "plyreader.h"
#include "prop.h"
#include "runinfo.h"
#include "utilserialfactory.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool initialized = [] {
        qnutil::initializeUtil();
        qngeom::initializeGeom();
        qnmesh::initializeMesh();
        return true;
    }();
    (void)initialized;
    meshfilefuzz::MemFile mem(data, size);
    std::unique_ptr<qnmesh::PlyReader> reader;
    if (!meshfilefuzz::run([&] { reader = std::make_unique<qnmesh::PlyReader>(mem.path()); }, {"Error_parsing_file"}))
        return 0;
    qnbase::Prop options, result;
    qnutil::RunInfo run;
    meshfilefuzz::run([&] { reader->convertToMeshes(options, result, run); }, {});
    if (reader->getMeshes().size() != 1) std::abort();
    const Mesh& m = *reader->getMeshes()[0];
    meshfilefuzz::run([&] { m.checkValidMesh(); }, {});
    double box[6];
    m.getBounds(box, false);
    for (double v : box)
        if (!std::isfinite(v)) std::abort();
    return 0;
}
