// Fuzz target of qngeom::StlReader's ASCII form: the input is the file; the reader must read
// the facets, solids and names that the plain transcription of the line rules reads (or fail
// where it fails, unless the binary attempts read the bytes), and the mesh goes on to
// convertToMeshData. The only failures allowed are qnbase::Exception with the reader's keys.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "initializegeom.h"
#include "meshfilefuzz.h"
#include "prop.h"
#include "runinfo.h"
#include "stlasciiref.h"
#include "stlreader.h"
#include "utilserialfactory.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool initialized = [] {
        qnutil::initializeUtil();
        qngeom::initializeGeom();
        return true;
    }();
    (void)initialized;
    const std::string text(reinterpret_cast<const char*>(data), size);
    const stlref::Result ref = stlref::readAscii(text);
    meshfilefuzz::MemFile mem(text.data(), text.size());
    qngeom::StlReader reader;
    const bool read = meshfilefuzz::run([&] { reader = qngeom::StlReader(mem.path()); }, {"Error_parsing_file"});
    if (ref.ok) {
        if (!read) std::abort();
        std::vector<std::string> labels;
        reader.getSelectionLabels(labels);
        if (labels != ref.names || reader.getTriangles().size() != ref.facets.size()) std::abort();
        for (std::size_t k = 0; k < ref.facets.size(); ++k) {
            const auto& t = reader.getTriangles()[k];
            if (t.solid != ref.solids[k]) std::abort();
            for (int i = 0; i < 3; ++i) {
                const auto& p = reader.getPoints()[t.v[i]];
                if (p.x != ref.facets[k][3 * i] || p.y != ref.facets[k][3 * i + 1] || p.z != ref.facets[k][3 * i + 2])
                    std::abort();
            }
        }
    } else if (read) {
        // Only the binary attempts may read what the ASCII rules refuse.
        std::vector<std::string> labels;
        reader.getSelectionLabels(labels);
        if (labels != std::vector<std::string>{"unnamed"} || size < 84) std::abort();
    }
    if (!read) return 0;
    qnbase::Prop options;
    qnbase::Prop result;
    qnutil::RunInfo info;
    Array<double, 2> points;
    meshfilefuzz::run([&] { reader.convertToMeshData(options, result, info, points); },
                      {"Error_parsing_file", "Internal_error", "Too_large_repair_tolerance", "Mesh_to_import_is_invalid"});
    return 0;
}
