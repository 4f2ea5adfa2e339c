// qngeom::VrmlReader: the triangle mesh of a VRML 1.0 file and its conversions.
#include "vrmlreader.h"

#include <cstdlib>
#include <fstream>
#include <string>

#include "exception.h"
#include "fileutil.h"
#include "geom3.h"
#include "linereader.h"
#include "prop.h"
#include "runinfo.h"
#include "runlog.h"
#include "vrmlparser.h"

namespace qngeom {

// Loads the triangle mesh of a VRML 1.0 file into points_ and triangles_ and turns it into
// geometry objects or mesh data. The path constructor either fills both arrays or throws, and the
// two convert methods then work from them without parsing again. Both arrays hold one item per
// column: three coordinates, or three zero-based point indices.
VrmlReader::VrmlReader() = default;
VrmlReader::VrmlReader(const VrmlReader& other) = default;
VrmlReader& VrmlReader::operator=(const VrmlReader& other) = default;
VrmlReader::~VrmlReader() = default;

VrmlReader::VrmlReader(const std::u16string& path) {
    if (path.empty()) QN_THROW("Internal_geometry_error");
    double* coords = nullptr;
    int nCoords = 0;
    int* indices = nullptr;
    int nIndices = 0;
    int ok = 0;
    {
        // The inner block ends the scope of this handle before the error path below opens the same
        // path again.
        qn::AutoFilePtr file(path, u"rb");
        if (!*file) QN_THROW("Cannot_open_VRML_file", path);
        ok = readVrmlFile(*file, &coords, &nCoords, &indices, &nIndices);
    }
    // On failure the first line is read again, only to tell a VRML 2.0 file from one that cannot
    // be parsed.
    if (!ok) {
        std::ifstream in;
        qn::openstream(in, path, std::ios::binary);
        std::string line;
        if (in.good() && qnGetline(in, line) && line.compare(0, 15, "#VRML V2.0 utf8") == 0)
            QN_THROW("VRML_version_2.0_is_not_supported");
        QN_THROW("Error_parsing_file");
    }
    // Coordinates come in threes and indices in fours, three corners and a closing -1. So 0 1 2 -1
    // passes with n = 3, while 0 1 3 -1 fails because 3 is not below n.
    const bool valid = nCoords > 0 && nCoords % 3 == 0 && nIndices % 4 == 0;
    const int n = nCoords / 3;
    bool faces = valid;
    for (int k = 0; faces && k < nIndices / 4; ++k) {
        for (int i = 0; i < 3; ++i) faces = faces && indices[4 * k + i] >= 0 && indices[4 * k + i] < n;
        faces = faces && indices[4 * k + 3] == -1;
    }
    // The parser's buffers are released with std::free, so an exception from either resize must
    // free them before it travels on.
    try {
        if (faces) {
            points_.resize(3, n);
            for (int i = 0; i < n; ++i)
                for (int c = 0; c < 3; ++c) points_(c, i) = coords[3 * i + c];
            triangles_.resize(3, nIndices / 4);
            for (int k = 0; k < nIndices / 4; ++k)
                for (int i = 0; i < 3; ++i) triangles_(i, k) = indices[4 * k + i];
        }
    } catch (...) {
        std::free(coords);
        std::free(indices);
        throw;
    }
    std::free(coords);
    std::free(indices);
    if (!faces) QN_THROW("Error_parsing_file");
}

void VrmlReader::convertToGeoms(qnbase::Prop& options, qnutil::RunInfo& info) {
    GeomMeshImport::checkGeomImport(options, 3, true);
    qnutil::RunLog log(info, std::string(), true, true, false);
    const uint64_t m = triangles_.extent(1);
    if (m == 0) {
        log.addWarning("VRML file is empty.");
        return;
    }
    log.addMessage(m == 1 ? std::string("VRML_file_contains_1_triangle")
                          : "VRML_file_contains_X_triangles#" + std::to_string(m));
    geoms_.clear();
    // This changes the caller's options and overrides an earlier creategeom value.
    options.setInt("creategeom", 1);
    createGeoms(points_, triangles_, options, info, log, 0.0, 1.0, geoms_);
}

void VrmlReader::convertToMeshData(qnbase::Prop& options, qnutil::RunInfo& info) {
    qnutil::RunLog log(info, std::string(), true, true, false);
    const uint64_t m = triangles_.extent(1);
    if (m == 0) {
        log.addWarning("VRML file is empty.");
        return;
    }
    log.addMessage("VRML file contains " + std::to_string(m) + " triangle" + (m == 1 ? "" : "s") + ".");
    Array<int, 2> triangles = triangles_;
    IntVec domains;
    createMeshData(points_, triangles, domains, options, info, log, 1.0);
}

}  // namespace qngeom
