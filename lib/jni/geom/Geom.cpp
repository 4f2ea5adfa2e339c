// Java methods of geom Geom: the geometry work space, its queries and entity data, and the
// adjacency seen from Java, one row each (the operations, creators and histories of the class
// are in their own units, through the same frame).
#include "com_tavrel_nativejni_geom_Geom.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "adjrows.h"
#include "array.h"
#include "domadj.h"
#include "edgepolygon.h"
#include "geom.h"
#include "geom1part.h"
#include "geommfd.h"
#include "jniarrayutil.h"
#include "qnjarray.h"
#include "qnjstring.h"
#include "qnvecalloc.h"
#include "sparse.h"
#include "tavrel2part.h"
#include "tavrel3part.h"
#include "tavrelmanifolds.h"
#include "wsbox.h"
#include "geomjni.h"

using qngeomjni::geomOf;
using qngeomjni::geomShared;

namespace {

Array<double, 2> vtxCoord(const Geom& g) {
    Array<double, 2> a;
    g.getVtxCoord(a);
    return a;
}

// The dimension pairs of adj and adjSparse as two rows of n; a null array has none.
Geom::DimPairs pairRows(JNIEnv* env, jobjectArray pairs) {
    qnbase::IntRowHolders holders;
    qnbase::IntRows rows;
    int n = 0;
    jiM2viAH(env, pairs, 2, holders, JNI_ABORT, rows, n);
    Geom::DimPairs out(2);
    if (pairs) {
        out[0].assign(rows[0], rows[0] + n);
        out[1].assign(rows[1], rows[1] + n);
    }
    return out;
}

std::vector<double> edgeLengths(const Geom& g) {
    const int n = g.getNumEdg();
    std::vector<double> out(static_cast<std::size_t>(n), 0.0);
    g.computeEdgePolygons();
    for (int i = 0; i < n; ++i) {
        const std::shared_ptr<EdgePolygon>& p = g.getEdgePolygon(i, false);
        if (!p) QN_THROW("Tavrel_assertion_failure", "Edge " + std::to_string(i) + " has no polygon");
        out[static_cast<std::size_t>(i)] = p->getTotArcLen();
    }
    return out;
}

// One row per key, ascending: the key, then the entities mapped to it.
std::vector<std::vector<int>> encodedMap(const Geom& g, int dim) {
    std::map<int, std::vector<int>> map;
    g.getGeomToMeshGeom(dim, map);
    std::vector<std::vector<int>> rows;
    rows.reserve(map.size());
    for (const auto& [key, ents] : map) {
        std::vector<int>& row = rows.emplace_back();
        row.reserve(ents.size() + 1);
        row.push_back(key);
        row.insert(row.end(), ents.begin(), ents.end());
    }
    return rows;
}

// The sparse matrices of the pairs stored under "adj" in out as the list Java's VSparseExch
// reads (the geometry keeps its own list type for its native callers).
void adjSparseTo(const Geom& g, const Geom::DimPairs& pairs, qnbase::Prop& out) {
    qnbase::Prop scratch;
    g.adjSparse(pairs, scratch);
    const auto native = scratch.get<std::shared_ptr<std::vector<Sparse>>>("adj");
    auto list = std::make_shared<qnvec::Vector<Sparse>>();
    list->reserve(native->size());
    for (Sparse& m : *native) list->push_back(std::move(m));
    out.set("adj", std::move(list));
}

// The kind dispatch of the exchange tables: space dimension 1 reads the Geom1Part (where the
// table has a 1-D form), 2 the Tavrel2Part, any other the Tavrel3Part; the cast's share is
// released when the table is filled.
template <class T, class One, class Two, class Three>
Array<T, 2> table(const std::shared_ptr<Geom>& g, One&& one, Two&& two, Three&& three) {
    Array<T, 2> out;
    switch (g->getSdim()) {
        case 1:
            one(*geom1part_cast(g), out);
            break;
        case 2:
            two(*tavrel2part_cast(g), out);
            break;
        default:
            three(*tavrel3part_cast(g), out);
    }
    return out;
}

// The edge tables: space dimension 2 reads the Tavrel2Part, any other the Tavrel3Part.
template <class T, class Two, class Three>
Array<T, 2> edgeTable(const std::shared_ptr<Geom>& g, Two&& two, Three&& three) {
    Array<T, 2> out;
    if (g->getSdim() == 2)
        two(*tavrel2part_cast(g), out);
    else
        three(*tavrel3part_cast(g), out);
    return out;
}

// A table of a 2-D part as a new Java matrix of rows rows, one entry per vertex or per edge:
// fill writes the rows into native storage, each row then goes to Java in one region write.
template <class T, class Fill>
jobjectArray part2Rows(JNIEnv* env, const std::shared_ptr<Geom>& g, std::size_t rows, bool edges, Fill fill) {
    const qntavrel::Tavrel2Part& p = *tavrel2part_cast(g);
    const auto n = static_cast<std::size_t>(edges ? p.getNumEdg() : p.getNumVtx());
    const auto data = std::make_unique_for_overwrite<T[]>(rows * n);
    std::vector<T*> row(rows);
    for (std::size_t r = 0; r < rows; ++r) row[r] = data.get() + r * n;
    fill(p, row.data());
    return qnjni::rowsOf(env, 1, rows, qnjni::JPrim<T>::signature,
                         [&](std::size_t r) { return qnjni::newArrayOf(env, row[r], n); });
}

std::vector<std::string> mfdTypes(const std::shared_ptr<Geom>& g) {
    std::vector<std::string> out;
    if (g->getSdim() == 2)
        tavrel2part_cast(g)->getMfdTypes(out);
    else
        tavrel3part_cast(g)->getMfdTypes(out);
    return out;
}

int numCurves(const std::shared_ptr<Geom>& g) {
    const int sdim = g->getSdim();
    if (sdim == 2) {
        std::vector<std::shared_ptr<TavrelCurve2>> c;
        tavrel2part_cast(g)->getCurves(c);
        return static_cast<int>(c.size());
    }
    if (sdim == 3) {
        std::vector<std::shared_ptr<TavrelCurve3>> c;
        tavrel3part_cast(g)->getCurves(c);
        return static_cast<int>(c.size());
    }
    return 0;
}

int numSurfaces(const std::shared_ptr<Geom>& g) {
    if (g->getSdim() != 3) return 0;
    std::vector<std::shared_ptr<TavrelSurf>> s;
    tavrel3part_cast(g)->getSurfaces(s);
    return static_cast<int>(s.size());
}

// Element i of out takes curve i; the length is checked against the list before any element
// changes ("JNI_exception", qnjarray).
void curvesTo(JNIEnv* env, const std::shared_ptr<Geom>& g, jobjectArray out) {
    if (g->getSdim() == 2) {
        std::vector<std::shared_ptr<TavrelCurve2>> c;
        tavrel2part_cast(g)->getCurves(c);
        qnbase::toJavaSharedPtrVector<GeomMfd>(env, c, out);
    } else {
        std::vector<std::shared_ptr<TavrelCurve3>> c;
        tavrel3part_cast(g)->getCurves(c);
        qnbase::toJavaSharedPtrVector<GeomMfd>(env, c, out);
    }
}

void surfacesTo(JNIEnv* env, const std::shared_ptr<Geom>& g, jobjectArray out) {
    if (g->getSdim() != 3) return;
    std::vector<std::shared_ptr<TavrelSurf>> s;
    tavrel3part_cast(g)->getSurfaces(s);
    qnbase::toJavaSharedPtrVector<GeomMfd>(env, s, out);
}

}  // namespace

#define G geomOf(env, ws)

// Work space.
QN_GEOM(createGeom, Geometry, None, void, (jobject target),
        qngeomjni::storeGeom(env, target, std::shared_ptr<Geom>());)
QN_GEOM(cleanupWS, Geometry, None, void, (jobject ws), qnjni::cleanupWs(env, ws);)
QN_GEOM(initProxy, Geometry, None, void, (jobject a, jobject b), qnjni::shareWs<Geom>(env, a, b);)
QN_GEOM(updateFromProxy, Geometry, None, void, (jobject a, jobject b), qnjni::shareWs<Geom>(env, b, a);)

// Counts, flags and scalars.
QN_GEOM(getType, Geometry, None, jint, (jobject ws), return G.getType();)
QN_GEOM(setType, Geometry, None, void, (jobject ws, jint type), G.setType(type);)
QN_GEOM(getGTol, Geometry, None, jdouble, (jobject ws), return G.getGTol();)
QN_GEOM(getGScale, Geometry, None, jdouble, (jobject ws), return G.getGScale(GeomMesh::BOX0);)
QN_GEOM(voidsAreLabeled, Geometry, None, jboolean, (jobject ws), return G.voidsAreLabeled();)
QN_GEOM(getNDom, Geometry, None, jint, (jobject ws, jint dim), return G.getNumEnt(dim);)
QN_GEOM(getNumVtx, Geometry, None, jint, (jobject ws), return G.getNumVtx();)
QN_GEOM(getNumEdg, Geometry, None, jint, (jobject ws), return G.getNumEdg();)
QN_GEOM(getNumSub, Geometry, None, jint, (jobject ws), return G.getNumDom();)
QN_GEOM(getNumConComp, Geometry, None, jint, (jobject ws), return G.getNumConComp();)
QN_GEOM(getNumParts, Geometry, None, jint, (jobject ws), return G.getNumParts();)
QN_GEOM(getNFiniteVoids, Geometry, None, jint, (jobject ws), return G.getNumFiniteVoids();)
QN_GEOM(getNEntitiesMesh, Geometry, None, jintArray, (jobject ws),
        std::vector<int> n; G.getNEntMesh(n); return toJavaNew(env, n);)
QN_GEOM(getNPrimEnt, Geometry, None, jint, (jobject ws), return tavrel2part_cast(geomShared(env, ws))->getNumPrimEnt();)
QN_GEOM(getNrCurves, Geometry, Shared, jint, (jobject ws), return numCurves(geomShared(env, ws));)
QN_GEOM(getNrSurfaces, Geometry, Shared, jint, (jobject ws), return numSurfaces(geomShared(env, ws));)
QN_GEOM(getSizeInMemory, Geometry, None, jlong, (jobject ws), return static_cast<jlong>(G.getSizeInMemory());)
QN_GEOM(calculateCheckSum, Geometry, None, jlong, (jobject ws), return static_cast<jlong>(G.calculateCheckSum());)
QN_GEOM(hasCadRep, Geometry, None, jboolean, (jobject ws), return G.hasCadRep();)
QN_GEOM(isAssembly, Geometry, None, jboolean, (jobject ws), return G.isAssembly();)
QN_GEOM(isEntityLinear, Geometry, None, jboolean, (jobject ws, jint dim, jint entity),
        return G.isEntityLinear(dim, entity);)
QN_GEOM(getMinCoord, Geometry, Shared, jdouble, (jobject ws, jint coordinate, jboolean box),
        return G.getMinCoord(coordinate, box ? GeomMesh::BOX1 : GeomMesh::BOX0);)
QN_GEOM(getMaxCoord, Geometry, Shared, jdouble, (jobject ws, jint coordinate, jboolean box),
        return G.getMaxCoord(coordinate, box ? GeomMesh::BOX1 : GeomMesh::BOX0);)

// Entity data.
QN_GEOM(getVtxCoord, Geometry, None, jobjectArray, (jobject ws), return toJavaNew(env, vtxCoord(G));)
QN_GEOM(getVtxCoordMesh, Geometry, None, jobjectArray, (jobject ws),
        Array<double, 2> a; G.getVtxCoordMesh(a); return toJavaNew(env, a);)
QN_GEOM(getVtxDbl, Geometry, None, jobjectArray, (jobject ws),
        const std::shared_ptr<Geom> g = geomShared(env, ws);
        if (g->getSdim() == 2)
            return part2Rows<double>(env, g, 2, false, [](const qntavrel::Tavrel2Part& p, double* const* r) { p.getVtxDbl(r); });
        return toJavaNew(env, table<double>(g,
                                            [](const Geom1Part& p, Array<double, 2>& a) { p.getVtxDbl(a); },
                                            [](const qntavrel::Tavrel2Part& p, Array<double, 2>& a) { p.getVtxDbl(a); },
                                            [](const qntavrel::Tavrel3Part& p, Array<double, 2>& a) { p.getVtxDbl(a); }));)
QN_GEOM(getVtxInt, Geometry, None, jobjectArray, (jobject ws),
        const std::shared_ptr<Geom> g = geomShared(env, ws);
        if (g->getSdim() == 2)
            return part2Rows<int>(env, g, 2, false, [](const qntavrel::Tavrel2Part& p, int* const* r) { p.getVtxInt(r, true); });
        return toJavaNew(env, table<int>(g,
                                         [](const Geom1Part& p, Array<int, 2>& a) { p.getVtxInt(a, true); },
                                         [](const qntavrel::Tavrel2Part& p, Array<int, 2>& a) { p.getVtxInt(a, true); },
                                         [](const qntavrel::Tavrel3Part& p, Array<int, 2>& a) { p.getVtxInt(a, true); }));)
QN_GEOM(getVtxDom, Geometry, None, jintArray, (jobject ws),
        std::vector<std::pair<bool, int>> v; G.getVtxIsolDom(v, false);
        std::vector<int> dom(v.size()); for (std::size_t i = 0; i < v.size(); ++i) dom[i] = v[i].second;
        return toJavaNew(env, dom);)
QN_GEOM(getEdgVtx, Geometry, None, jobjectArray, (jobject ws),
        Array<int, 2> a; G.getEdgVtx(a); return toJavaNew(env, a);)
QN_GEOM(getEdgParam, Geometry, None, jobjectArray, (jobject ws),
        Array<double, 2> a; G.getEdgParam(a); return toJavaNew(env, a);)
QN_GEOM(getEdgDbl, Geometry, None, jobjectArray, (jobject ws),
        const std::shared_ptr<Geom> g = geomShared(env, ws);
        if (g->getSdim() == 2)
            return part2Rows<double>(env, g, 4, true, [](const qntavrel::Tavrel2Part& p, double* const* r) { p.getEdgDbl(r); });
        return toJavaNew(env, edgeTable<double>(g,
                                            [](const qntavrel::Tavrel2Part& p, Array<double, 2>& a) { p.getEdgDbl(a); },
                                            [](const qntavrel::Tavrel3Part& p, Array<double, 2>& a) { p.getEdgDbl(a); }));)
QN_GEOM(getEdgInt, Geometry, None, jobjectArray, (jobject ws),
        const std::shared_ptr<Geom> g = geomShared(env, ws);
        if (g->getSdim() == 2)
            return part2Rows<int>(env, g, 6, true, [](const qntavrel::Tavrel2Part& p, int* const* r) { p.getEdgInt(r, true); });
        return toJavaNew(env, edgeTable<int>(g,
                                         [](const qntavrel::Tavrel2Part& p, Array<int, 2>& a) { p.getEdgInt(a, true); },
                                         [](const qntavrel::Tavrel3Part& p, Array<int, 2>& a) { p.getEdgInt(a, true); }));)
QN_GEOM(getUpDownExt, Geometry, None, jobjectArray, (jobject ws),
        Array<int, 2> a; G.getUpDownExt(a); return toJavaNew(env, a);)
QN_GEOM(isEdgeCircular, Geometry, None, jintArray, (jobject ws), return toJavaNew(env, G.isEdgeCircular());)
QN_GEOM(getMfdTypes, Geometry, None, jobjectArray, (jobject ws),
        const std::vector<std::string> list = mfdTypes(geomShared(env, ws));
        const qnbase::StringVec types(list.begin(), list.end()); jobjectArray out = nullptr; qnbase::cppVStr2jVStr(env, types, out); return out;)
QN_GEOM(getCurves, Geometry, None, void, (jobject ws, jobjectArray out), curvesTo(env, geomShared(env, ws), out);)
QN_GEOM(getSurfaces, Geometry, None, void, (jobject ws, jobjectArray out), surfacesTo(env, geomShared(env, ws), out);)
QN_GEOM(getBounds, Mesh, None, void, (jobject ws, jdoubleArray out, jboolean box),
        const Geom& g = G;
        qnjni::checkLength(env, qngeomjni::kFile, __LINE__, "Internal_error_mesh_processing", "out", out,
                           2 * std::int64_t{g.getSdim()});
        jPrimArrayRH<double> pin(env, out); g.getBounds(pin.get(), box);)
QN_GEOM(getEdgLength, Geometry, None, jdoubleArray, (jobject ws), return toJavaNew(env, edgeLengths(G));)

// Adjacency.
QN_GEOM(adj, Geometry, None, jobjectArray, (jobject ws, jobjectArray pairs, jboolean meshGeom),
        const Geom& g = G; const Geom::DimPairs p = pairRows(env, pairs);
        const std::shared_ptr<qngeom::DomAdj> adj = meshGeom ? g.getDomAdjMeshGeom() : g.getDomAdj();
        std::vector<qngeom::AdjGraphPtr> graphs; adj->getAdjGraphs(p, graphs);
        return qnjni::adjRows(env, p, graphs, qngeomjni::kFile, __LINE__, "Internal_error_geometry_processing");)
QN_GEOM(adjSparse, Geometry, None, void, (jobject ws, jobjectArray pairs, jobject prop),
        const Geom& g = G; const Geom::DimPairs p = pairRows(env, pairs);
        adjSparseTo(g, p, qngeomjni::propOf(env, prop));)
QN_GEOM(calcAdjChecksum, Geometry, None, jint, (jobject ws), return G.calcAdjChecksum();)
QN_GEOM(getGeomToMeshMapEncoded, Geometry, None, jobjectArray, (jobject ws, jint dim),
        return toJavaNew(env, encodedMap(G, dim));)
