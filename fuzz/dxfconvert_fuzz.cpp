// Fuzz target of the DXF conversion: the input is the file; whatever reads is converted in
// coercion "off" (copy limits lowered in fuzz builds). The failures allowed are the reader's
// and the conversion's own keys and the kernel's refusals of degenerate geometry.
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>

#include "dxfreader.h"
#include "initializegeom.h"
#include "meshfilefuzz.h"
#include "prop.h"
#include "runinfo.h"
#include "tvtavrelgeom.h"
#include "utilserialfactory.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool initialized = [] {
        qnutil::initializeUtil();
        qngeom::initializeGeom();
        initializeTavrelGeom();
        return true;
    }();
    (void)initialized;
    const std::string text(reinterpret_cast<const char*>(data), size);
    meshfilefuzz::MemFile mem(text.data(), text.size());
    std::unique_ptr<qngeom::DxfReader> reader;
    if (!meshfilefuzz::run([&] { reader = std::make_unique<qngeom::DxfReader>(mem.path()); },
                           {"Error_parsing_file"}))
        return 0;
    try {
        qnbase::Prop options;
        options.setString("coercion", "off");
        qnutil::RunInfo info;
        reader->convertToGeoms(options, info);
        qnbase::Prop warnings;
        reader->getWarnings(warnings);
    } catch (const qnbase::Exception& e) {
        // "No_geometry_was_imported" is the innermost message, the warnings lie over it.
        static const std::set<std::string> allowed{"Only_dxf_files_describing_2d_geometries_can_be_imported",
                                                   "No_geometry_was_imported",
                                                   "DXF_import_too_large",
                                                   "Bad_transformation_inputs",
                                                   "Internal_geometry_error",
                                                   "Internal_error_geometry_decomposition",
                                                   "Unsupported_operation_on_this_type_of_manifold"};
        if (!allowed.count(e.getMessages().back())) std::abort();
    }
    return 0;
}
