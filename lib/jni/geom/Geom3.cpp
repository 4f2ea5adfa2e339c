// Java methods of geom Geom3: 3-D parts and assemblies from the Java model's tables, primitives
// and sweeps, partitioning objects and work planes, queries, virtual geometry, derivatives and
// projections.
#include "com_tavrel_nativejni_geom_Geom3.h"

#include <memory>
#include <vector>

#include "array.h"
#include "geom3.h"

#define QN_GEOM_FILE "Geom3"
#include "geomjni.h"  // last: the file name of this unit's failures

// ===================================================================================
// Parts and assemblies from tables, primitives and sweeps
// ===================================================================================

// (end of section)


// ===================================================================================
// Partitioning objects, work planes, queries and virtual geometry
// ===================================================================================

// (end of section)


// ===================================================================================
// Derivatives and projections
// ===================================================================================

#include <cstdint>
#include <string>

#include "derivjni.h"
#include "geom3real.h"
#include "jniarrayutil.h"

namespace {

// out[c][i][l] = coordinate c of derivative l of edges[i] at the arc length that is element i
// of params in column-major order, on the edge's polygon chain.
void edgeDeriv3(JNIEnv* env, const Geom3& g, jintArray edges, jobjectArray params, int order, jobjectArray out) {
    const int layers = qngeomjni::edgeLayers(order);
    const jsize n = qngeomjni::lengthOf(env, edges);
    const Array<double, 2> s = qngeomjni::regularMatrix(env, params, "params");
    const std::uint64_t rows = s.extent(0);
    if (rows * s.extent(1) < static_cast<std::uint64_t>(n)) [[unlikely]]
        QN_THROW("Internal_error_geometry_processing",
                 "params has " + std::to_string(rows * s.extent(1)) + " values, needs " + std::to_string(n));
    const qngeomjni::DerivOut target(env, out, 3, n, layers);
    std::vector<int> e;
    toCpp(env, edges, e);
    std::vector<qnvec::DVec3> d(qngeomjni::elementCount(static_cast<std::uint64_t>(n), 4));
    for (std::size_t i = 0; i < e.size(); ++i) {
        qnvec::DVec3* p = &d[4 * i];
        g.edgeEvalArcLenPar(e[i], s(i % rows, i / rows), order, p, p + 1, p + 2, p + 3);
    }
    target.write([&](int c, jsize i, int l) { return d[4 * static_cast<std::size_t>(i) + static_cast<std::size_t>(l)][c]; });
}

// out[c][j][l] = the surface derivatives of faces[j] at (params[0][j], params[1][j]).
void faceDeriv3(JNIEnv* env, const Geom3& g, jintArray faces, jobjectArray params, int order, jobjectArray out) {
    std::vector<int> f;
    toCpp(env, faces, f);
    const Array<double, 2> uv = qngeomjni::regularMatrix(env, params, "params");
    Array<double, 3> d;
    g.faceDeriv(f, uv, order, d);
    const qngeomjni::DerivOut target(env, out, 3, qnjni::javaLength(d.extent(1)), static_cast<int>(d.extent(2)));
    target.write([&](int c, jsize j, int l) {
        return d(static_cast<std::uint64_t>(c), static_cast<std::uint64_t>(j), static_cast<std::uint64_t>(l));
    });
}

// Row 0 the parameters, row 1 the distances of the points projected onto the edge.
jobjectArray edgeProject3(JNIEnv* env, const std::shared_ptr<Geom>& g, int edge, jobjectArray points) {
    if (g->isVirtual()) QN_THROW("Unsupported_geometry_operation", "edgeProject of a virtual 3-D geometry");
    const std::shared_ptr<Geom3Real> real = geom3real_cast(g);
    const std::vector<qnvec::DVec3> x = qngeomjni::points3(env, points);
    std::vector<double> t, dist;
    real->edgeProject(edge, x, t, dist);
    Array<double, 2> out(2, static_cast<std::int64_t>(qngeomjni::elementCount(x.size(), 1)));
    for (std::size_t i = 0; i < x.size(); ++i) {
        out(0, i) = t[i];
        out(1, i) = dist[i];
    }
    return toJavaNew(env, out);
}

}  // namespace

QN_GEOM_METHOD(Geom3, edgeDeriv, Geometry, Shared, void, (jobject g, jintArray edges, jobjectArray params, jint order, jobjectArray out),
               edgeDeriv3(env, *geom3_cast(qngeomjni::geomShared(env, g)), edges, params, order, out);)

QN_GEOM_METHOD(Geom3, faceDeriv, Geometry, Shared, void, (jobject g, jintArray faces, jobjectArray params, jint order, jobjectArray out),
               faceDeriv3(env, *geom3_cast(qngeomjni::geomShared(env, g)), faces, params, order, out);)

QN_GEOM_METHOD(Geom3, edgeProject, Geometry, None, jobjectArray, (jobject g, jint edge, jobjectArray points),
               return edgeProject3(env, qngeomjni::geomShared(env, g), edge, points);)

// (end of section)
