// Fuzz target of qngeom::DxfReader: the input is the file; the reader must read the layers,
// entity counts, blocks, unsupported type names and z range that the plain transcription of
// the rules reads, or fail at the line where it fails. The only failure allowed is
// "Error_parsing_file".
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>

#include "dxfreader.h"
#include "dxfreaderref.h"
#include "initializegeom.h"
#include "meshfilefuzz.h"
#include "prop.h"
#include "utilserialfactory.h"

namespace {

// Reads the same bytes twice, with dxfref::read from the string and with DxfReader from a file
// path, and aborts at the first difference. Success or failure is compared first, because only a
// successful read leaves a reader to query. Entities are compared as tallies per kind: kindOf
// turns the dynamic type into a name, counts adds the names up, and a type that kindOf does not
// know aborts. The order and coordinates of entities are therefore not compared.
std::string kindOf(const qngeom::DxfEntity& e) {
    if (dynamic_cast<const qngeom::DxfArc*>(&e)) return "ARC";
    if (dynamic_cast<const qngeom::DxfCircle*>(&e)) return "CIRCLE";
    if (dynamic_cast<const qngeom::DxfEllipse*>(&e)) return "ELLIPSE";
    if (dynamic_cast<const qngeom::DxfInsert*>(&e)) return "INSERT";
    if (dynamic_cast<const qngeom::DxfLine*>(&e)) return "LINE";
    if (dynamic_cast<const qngeom::DxfLWPolyLine*>(&e)) return "LWPOLYLINE";
    if (dynamic_cast<const qngeom::DxfPoint*>(&e)) return "POINT";
    if (dynamic_cast<const qngeom::DxfPolyLine*>(&e)) return "POLYLINE";
    if (dynamic_cast<const qngeom::DxfSolid*>(&e)) return "SOLID";
    if (dynamic_cast<const qngeom::DxfSpline*>(&e)) return "SPLINE";
    std::abort();
}

// Two lines and an arc give {ARC: 1, LINE: 2}. A kind that does not occur has no key, so the
// reference map must not hold zero entries either.
std::map<std::string, int> counts(const std::vector<std::shared_ptr<qngeom::DxfEntity>>& list) {
    std::map<std::string, int> out;
    for (const auto& e : list) ++out[kindOf(*e)];
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool initialized = [] {
        qnutil::initializeUtil();
        qngeom::initializeGeom();
        return true;
    }();
    (void)initialized;
    const std::string text(reinterpret_cast<const char*>(data), size);
    const dxfref::Result ref = dxfref::read(text);
    meshfilefuzz::MemFile mem(text.data(), text.size());
    std::unique_ptr<qngeom::DxfReader> reader;
    int line = 0;
    const bool read = meshfilefuzz::run(
        [&] {
            try {
                reader = std::make_unique<qngeom::DxfReader>(mem.path());
            } catch (const qnbase::Exception& e) {
                if (e.nParams(0) != 1 || e.getParamFirst(0, 0) != "Line_number") std::abort();
                line = std::stoi(e.getParamSecond(0, 0));
                // Rethrown so that run still sees the failure and checks its key; the line number
                // is kept outside the lambda.
                throw;
            }
        },
        {"Error_parsing_file"});
    if (read != ref.ok) std::abort();
    if (!read) {
        if (line != ref.line) std::abort();
        return 0;
    }
    qnbase::Prop layers;
    reader->getLayers(layers);
    const qnbase::VecStr names = layers.getVectorString("layers");
    if (std::vector<std::string>(names.begin(), names.end()) != ref.layers) std::abort();
    if (reader->getUnsupportedTypes() != ref.unsupported) std::abort();
    if (counts(reader->getEntities()) != ref.counts) std::abort();
    // The sizes must agree before the loop, which indexes the reader's blocks by the reference's
    // count.
    if (reader->getBlocks().size() != ref.blocks.size()) std::abort();
    for (std::size_t k = 0; k < ref.blocks.size(); ++k) {
        const auto& b = reader->getBlocks()[k];
        if (b.name != ref.blocks[k].name || counts(b.entities) != ref.blocks[k].counts) std::abort();
        if (b.baseX != ref.blocks[k].baseX || b.baseY != ref.blocks[k].baseY) std::abort();
    }
    // Compared exactly, without a tolerance, so both readers must arrive at identical numbers.
    if (reader->getMinZ() != ref.minZ || reader->getMaxZ() != ref.maxZ) std::abort();
    return 0;
}
