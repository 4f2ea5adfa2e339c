// Fuzz target of StlMeshReader and VrmlMeshReader: the input is the file of both. Failures
// carry the landed readers' keys only; what converts is one mesh that the mesh's own check
// accepts, its STL entities naming the reader's solids.
#include <cstdint>
#include <cstdlib>

#include "initializegeom.h"
#include "mesh.h"
#include "meshfilefuzz.h"
#include "prop.h"
#include "runinfo.h"
#include "stlmeshreader.h"
#include "utilserialfactory.h"
#include "vrmlmeshreader.h"

namespace {

template <class Reader>
void convert(Reader& reader, std::initializer_list<const char*> keys) {
    qnbase::Prop options, result;
    qnutil::RunInfo run;
    if (!meshfilefuzz::run([&] { reader.convertToMeshes(options, result, run); }, keys)) return;
    if (reader.getMeshes().size() != 1) std::abort();
    const Mesh& m = *reader.getMeshes()[0];
    meshfilefuzz::run([&] { m.checkValidMesh(); }, {});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool initialized = [] {
        qnutil::initializeUtil();
        qngeom::initializeGeom();
        qnmesh::initializeMesh();
        return true;
    }();
    (void)initialized;
    meshfilefuzz::MemFile mem(data, size);
    std::unique_ptr<StlMeshReader> stl;
    if (meshfilefuzz::run([&] { stl = std::make_unique<StlMeshReader>(mem.path()); }, {"Error_parsing_file"})) {
        convert(*stl, {"Error_parsing_file", "Internal_error", "Too_large_repair_tolerance", "Mesh_to_import_is_invalid"});
        std::vector<std::string> labels;
        stl->getSelectionLabels(labels);
        if (!stl->getMeshes().empty() && stl->getMeshes()[0]->getNumTypes() > 0)
            for (int e : stl->getMeshes()[0]->getGeomDom(0))
                if (e < 0 || static_cast<std::size_t>(e) >= labels.size()) std::abort();
    }
    std::unique_ptr<VrmlMeshReader> vrml;
    if (meshfilefuzz::run([&] { vrml = std::make_unique<VrmlMeshReader>(mem.path()); },
                          {"Error_parsing_file", "VRML_version_2.0_is_not_supported"}))
        convert(*vrml, {});
    return 0;
}
