// Small hand-made surface meshes and a test-only importer that opens the protected operations.
#pragma once

#include <array>
#include <cmath>
#include <initializer_list>
#include <map>
#include <vector>

#include "array.h"
#include "geommeshimport.h"
#include "initializegeom.h"
#include "prop.h"
#include "runinfo.h"
#include "runlog.h"
#include "utilserialfactory.h"

namespace meshtables {

struct Mesh {
    std::vector<std::array<double, 3>> pts;
    std::vector<std::array<int, 3>> tris;
};

inline Array<double, 2> pointArray(const std::vector<std::array<double, 3>>& pts) {
    Array<double, 2> a(3, static_cast<int64_t>(pts.size()));
    for (size_t i = 0; i < pts.size(); ++i)
        for (int k = 0; k < 3; ++k) a(k, i) = pts[i][k];
    return a;
}

template <size_t N>
Array<int, 2> elemArray(const std::vector<std::array<int, N>>& elems) {
    Array<int, 2> a(N, static_cast<int64_t>(elems.size()));
    for (size_t i = 0; i < elems.size(); ++i)
        for (size_t k = 0; k < N; ++k) a(k, i) = elems[i][k];
    return a;
}

// The unit cube, point x + 2y + 4z at (x, y, z), two outward triangles per side in the order
// z = 0, z = 1, y = 0, y = 1, x = 0, x = 1.
inline Mesh box(double shift = 0) {
    Mesh m;
    for (int i = 0; i < 8; ++i) m.pts.push_back({double(i & 1) + shift, double((i >> 1) & 1), double((i >> 2) & 1)});
    m.tris = {{0, 2, 3}, {0, 3, 1}, {4, 5, 7}, {4, 7, 6}, {0, 1, 5}, {0, 5, 4},
              {2, 6, 7}, {2, 7, 3}, {0, 4, 6}, {0, 6, 2}, {1, 3, 7}, {1, 7, 5}};
    return m;
}

// A cylinder band of radius 1 and height 1 without caps, n segments around.
inline Mesh band(int n) {
    Mesh m;
    for (int z = 0; z < 2; ++z)
        for (int i = 0; i < n; ++i) {
            const double a = 2 * M_PI * i / n;
            m.pts.push_back({std::cos(a), std::sin(a), double(z)});
        }
    for (int i = 0; i < n; ++i) {
        const int j = (i + 1) % n;
        m.tris.push_back({i, j, n + j});
        m.tris.push_back({i, n + j, n + i});
    }
    return m;
}

inline Mesh square() {
    return {{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{0, 1, 2}, {0, 2, 3}}};
}

inline void initialize() {
    qnutil::initializeUtil();
    qngeom::initializeGeom();
}

// The import options with their defaults, "creategeom" 1 and faceparam as given.
inline qnbase::Prop importOptions(bool faceParam) {
    initialize();
    qnbase::Prop p;
    p.init("faceparam", std::string(faceParam ? "on" : "off"));
    qngeom::GeomMeshImport::checkGeomImport(p, 3, false);
    p.setInt("creategeom", 1);
    return p;
}

// Opens the protected operations, as the readers reach them.
class Importer : public qngeom::GeomMeshImport {
public:
    using GeomMeshImport::analyze;
    using GeomMeshImport::createGeoms;
    using GeomMeshImport::createMeshData;
    using GeomMeshImport::hasParameterizedFaces;

    // analyze over triangles only, with up 0 and down 1 and no curvature.
    void analyzeTriangles(const Mesh& m, qnvec::TvBoolVector& keepFace, const qnbase::Prop& opts,
                          const IntVec& domains = IntVec()) {
        qnutil::RunInfo info;
        qnutil::RunLog log(info, "import", false, true, false);
        std::map<int, int> origin;
        const size_t n = m.tris.size();
        analyze(pointArray(m.pts), elemArray(m.tris), domains, DoubleVec2(), IntVec2{IntVec(n, 0), IntVec(n, 1)},
                Array<double, 2>(), Array<int, 2>(4, 0), IntVec(), DoubleVec2(), IntVec2{IntVec(), IntVec()},
                Array<double, 2>(), keepFace, origin, opts, info, log, 0, 1);
    }
    void meshData(const Mesh& m, const qnbase::Prop& opts, IntVec domains = IntVec()) {
        qnutil::RunInfo info;
        qnutil::RunLog log(info, "import", false, true, false);
        Array<int, 2> tris = elemArray(m.tris);
        createMeshData(pointArray(m.pts), tris, domains, opts, info, log, 1);
    }
};

}  // namespace meshtables
