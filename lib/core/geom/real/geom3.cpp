// Geom3: the 3-D entity queries, the type check, the adjacency builder and its cache, edge
// parameters, face orientation at an edge, boundary orientation, normals at singular points,
// the face parameter representation and topology records, chain projections, sampling and
// the casts.
#include "geom3.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <tuple>
#include <unordered_map>

#include "../assoc/adjlistops.h"
#include "assochistory.h"
#include "box.h"
#include "copymapping3.h"
#include "dom3adj.h"
#include "edgepolygon.h"
#include "exception.h"
#include "faceshapedata.h"
#include "geom3real.h"
#include "geom3virtual.h"
#include "facparrep.h"
#include "geomsurf.h"
#include "tavrelassert.h"

using qngeom::adjlist::PairList;

namespace {

[[noreturn]] void unsupported() { QN_THROW("Unsupported_operation_on_this_type_of_object"); }

}  // namespace

// A std::mutex cannot be copied, so it sits behind a shared pointer. That keeps the defaulted copy
// operations of Geom3 possible, and a copy then shares the lock of the geometry it was made from.
struct Geom3::FacTopoLock {
    std::mutex mutex;
};

Geom3::Geom3() : facTopoLock_(std::make_shared<FacTopoLock>()) {}
// Without a given tolerance the geometry gets 1e-10.
Geom3::Geom3(int type) : Geom(type, 1e-10), facTopoLock_(std::make_shared<FacTopoLock>()) {}
Geom3::Geom3(int type, double gtol) : Geom(type, gtol), facTopoLock_(std::make_shared<FacTopoLock>()) {}
Geom3::Geom3(const Geom3& other) = default;
Geom3& Geom3::operator=(const Geom3& other) = default;
Geom3::~Geom3() = default;

// For a face, any point with its normal describes the plane, so the vertices are tried in list
// order until one yields a normal. The point and direction are written only after both queries
// succeeded, so a failed vertex leaves no half-filled result.
void Geom3::getLinearEntityData(int dim, int ent, LinearEntityData& data) const {
    if (dim == 1) {
        getLinearEntityDataForEdge(ent, data);
        return;
    }
    if (dim != 2) QN_THROW("Internal_geometry_error", "Dimension", dim);
    const qngeom::AdjList& facVtx = getDomAdj()->getAdjForDimPair(2, 0, qngeom::MergeVoids);
    // A face index out of range skips the search and ends in the same throw as a face where no
    // vertex gave a normal.
    if (ent >= 0 && ent < static_cast<int>(facVtx.size())) {
        for (const qngeom::AdjItem& item : facVtx[static_cast<std::size_t>(ent)]) {
            try {
                qnvec::DVec3 normal;
                getFacNormalInVtx(ent, item.first, normal);
                Array<double, 1> p;
                getVtxCoord(p, item.first);
                data.point = qnvec::DVec3(p(0), p(1), p(2));
                data.direction = normal;
                return;
            } catch (const qnbase::Exception&) {
                // The next vertex may give the normal.
            }
        }
    }
    QN_THROW("Failed_to_compute_normal_on_face.", "Face", ent);
}

// The dimension selects vertices, edges, faces or domains. Other dimensions count as zero entities
// instead of throwing, unlike in adj.
int Geom3::getNumEnt(int dim) const {
    switch (dim) {
    case 0:
        return getNumVtx();
    case 1:
        return getNumEdg();
    case 2:
        return getNumFac();
    case 3:
        return getNumDom();
    default:
        return 0;
    }
}

std::shared_ptr<qngeom::DomAdj> Geom3::getDomAdj() const {
    std::shared_ptr<qngeom::DomAdj> cached = domAdjCache_.get();
    if (cached) {
        // A cheap check for stale adjacency: the cached vertex and edge counts must agree with the
        // geometry. A change that keeps both counts, such as a turned edge, is not noticed here,
        // so code that makes one has to call resetAdjCache itself where the lists matter.
        TAVREL_ASSERT(cached->getNumEnt(0) == getNumVtx() && cached->getNumEnt(1) == getNumEdg());
        return cached;
    }
    // Read by columns: (0,0), (0,1), (0,2), (0,3), (1,1) and so on to (3,3), the ten pairs with
    // the lower dimension first. With all of them present, the cached object can also serve
    // requests to getDomAdjPartial.
    static const DimPairs full = {{0, 0, 0, 0, 1, 1, 1, 2, 2, 3}, {0, 1, 2, 3, 1, 2, 3, 2, 3, 3}};
    return domAdjCache_.storeIfEmpty(getDomAdjPartial(full));
}

void Geom3::resetAdjCache() { domAdjCache_.clear(); }

int Geom3::getNumParts() const { unsupported(); }

bool Geom3::hasCadRep() const { return false; }

bool Geom3::isSolid() const { unsupported(); }

int Geom3::getNumConComp() const { return getDomAdj()->getNumConComp(); }

// Prefers the cached full adjacency, which holds more than was asked for. Without it, only the
// requested pairs are built and the result is not stored, because a later getDomAdj caller could
// find pairs missing in it.
std::shared_ptr<qngeom::DomAdj> Geom3::getDomAdjPartial(const DimPairs& pairs) const {
    std::shared_ptr<qngeom::DomAdj> cached = domAdjCache_.get();
    if (cached) {
        TAVREL_ASSERT(cached->getNumEnt(0) == getNumVtx() && cached->getNumEnt(1) == getNumEdg());
        return cached;
    }
    std::vector<int> counts(4);
    for (int d = 0; d <= 3; ++d) counts[static_cast<std::size_t>(d)] = getNumEnt(d);
    AdjGraphs graphs;
    // Voids keep their own negative labels here, and callers choose later whether to merge them,
    // as those passing MergeVoids do.
    adj(pairs, graphs, true);
    return std::make_shared<qngeom::Dom3Adj>(3, counts, pairs, graphs, getNumFiniteVoids());
}

// For each column of pairs, fills up to three lists of (lower entity, higher entity): positive,
// negative and both senses. Basic relations come from the topology queries, and the indirect ones
// are composed by joining those, so a vertex touches a domain through edge and face.
void Geom3::adj(const DimPairs& pairs, AdjGraphs& graphs, bool keepVoids) const {
    graphs.clear();
    // Fewer than two rows describe no pair, so the result is empty rather than an error.
    if (pairs.size() < 2) return;
    using namespace qngeom::adjlist;
    // The topology, read on first need.
    bool haveEdgVtx = false, haveUpDown = false, haveEdgFac = false, haveIsolEdg = false;
    Array<int, 2> edgVtx, upDown;
    std::vector<EdgAdjFac> edgFac;
    std::vector<std::pair<bool, int>> isolEdg;
    auto needEdgVtx = [&] {
        if (!haveEdgVtx) getEdgVtx(edgVtx), haveEdgVtx = true;
    };
    auto needUpDown = [&] {
        if (!haveUpDown) getUpDown(upDown, keepVoids), haveUpDown = true;
    };
    auto needEdgFac = [&] {
        if (!haveEdgFac) getEdgFac(edgFac), haveEdgFac = true;
    };
    auto needIsolEdg = [&] {
        if (!haveIsolEdg) {
            getEdgIsolDomExt(isolEdg);
            if (!keepVoids)
                for (auto& [isol, dom] : isolEdg)
                    if (isol && dom < 0) dom = 0;
            haveIsolEdg = true;
        }
    };
    // The edge count bounds the loops below, which index the edge arrays directly; those arrays
    // must therefore be loaded by the matching need call first.
    const int nEdg = getNumEdg();
    auto edgeStart = [&](int e) { return edgVtx(0, e); };
    auto edgeEnd = [&](int e) { return edgVtx(1, e); };
    auto vertexEdge = [&] {  // VE: (s, e), (t, e) for edges with both vertices
        needEdgVtx();
        PairList ve;
        for (int e = 0; e < nEdg; ++e)
            if (edgeStart(e) >= 0 && edgeEnd(e) >= 0) {
                ve.emplace_back(edgeStart(e), e);
                ve.emplace_back(edgeEnd(e), e);
            }
        sortUnique(ve);
        return ve;
    };
    // The sense of the edge in the face is dropped here. Sorting and removing duplicates then
    // leaves one entry even if the same face is listed twice for an edge.
    auto edgeFace = [&] {  // EF
        needEdgFac();
        PairList ef;
        for (int e = 0; e < nEdg; ++e)
            for (const auto& item : edgFac[static_cast<std::size_t>(e)]) ef.emplace_back(e, item.first);
        sortUnique(ef);
        return ef;
    };
    // Adds the domain above and the domain below each face. A face with domain 2 on both sides
    // gives (f, 2) twice, which sortUnique reduces to one.
    auto faceDomain = [&] {  // FD
        needUpDown();
        PairList fd;
        for (std::uint64_t f = 0; f < upDown.extent(1); ++f) {
            fd.emplace_back(static_cast<int>(f), upDown(0, f));
            fd.emplace_back(static_cast<int>(f), upDown(1, f));
        }
        sortUnique(fd);
        return fd;
    };
    auto vertexFace = [&] {  // VF = VE o EF plus the isolated vertices of faces
        // The join links a vertex to a face by a shared edge: (3, 7) in VE and (7, 2) in EF give
        // (3, 2). A vertex lying inside a face has no such edge, so it is added separately below.
        PairList vf = join(vertexEdge(), edgeFace());
        std::vector<std::vector<int>> isol;
        getIsolVtxFac(isol);
        for (std::size_t v = 0; v < isol.size(); ++v)
            for (int f : isol[v]) vf.emplace_back(static_cast<int>(v), f);
        sortUnique(vf);
        return vf;
    };
    const std::size_t nCols = std::min(pairs[0].size(), pairs[1].size());
    for (std::size_t i = 0; i < nCols; ++i) {
        int d1 = pairs[0][i], d2 = pairs[1][i];
        // Checked before the exchange below, so the error names the dimension as the caller gave
        // it.
        if (d1 < 0 || d1 > 3 || d2 < 0 || d2 > 3)
            QN_THROW("Illegal_domain_type_in_adjacency_algorithm", "Dimension", d1 < 0 || d1 > 3 ? d1 : d2);
        const bool reversed = d1 > d2;
        if (reversed) std::swap(d1, d2);
        PairList pos, neg, both;
        // The key is unique for each ordered pair with d1 not above d2. A request for (2,1) is
        // exchanged to (1,2), lands in case 6, and is turned back by the reversed flag passed to
        // appendGraph.
        switch (d1 * 4 + d2) {
        case 0: {  // (0,0)
            needEdgVtx();
            for (int e = 0; e < nEdg; ++e)
                if (edgeStart(e) != edgeEnd(e)) {
                    pos.emplace_back(edgeStart(e), edgeEnd(e));
                    pos.emplace_back(edgeEnd(e), edgeStart(e));
                }
            sortUnique(pos);
            break;
        }
        case 1: {  // (0,1)
            needEdgVtx();
            for (int e = 0; e < nEdg; ++e) {
                const int s = edgeStart(e), t = edgeEnd(e);
                // The start vertex is positive, the end vertex negative. Edge 4 from vertex 1 to
                // vertex 2 gives (1, 4) in pos and (2, 4) in neg; closed at vertex 1 it gives (1,
                // 4) in both, the value 2 that later code skips.
                if (s >= 0 && t >= 0 && s != t) {
                    pos.emplace_back(s, e);
                    neg.emplace_back(t, e);
                } else if (s >= 0 && s == t) {
                    both.emplace_back(s, e);
                }
            }
            sortUnique(pos);
            sortUnique(neg);
            sortUnique(both);
            break;
        }
        case 2:  // (0,2)
            pos = vertexFace();
            break;
        case 3: {  // (0,3)
            // Three sources are merged: vertices reached through faces, isolated vertices, and the
            // ends of isolated edges. The last two bound no face, so the join alone would miss
            // them.
            pos = join(vertexFace(), faceDomain());
            std::vector<std::pair<bool, int>> isolVtx;
            getVtxIsolDom(isolVtx, keepVoids);
            for (std::size_t v = 0; v < isolVtx.size(); ++v)
                if (isolVtx[v].first) pos.emplace_back(static_cast<int>(v), isolVtx[v].second);
            needIsolEdg();
            needEdgVtx();
            for (int e = 0; e < nEdg && e < static_cast<int>(isolEdg.size()); ++e) {
                if (!isolEdg[static_cast<std::size_t>(e)].first) continue;
                const int label = isolEdg[static_cast<std::size_t>(e)].second;
                if (edgeStart(e) >= 0) pos.emplace_back(edgeStart(e), label);
                if (edgeEnd(e) >= 0) pos.emplace_back(edgeEnd(e), label);
            }
            sortUnique(pos);
            break;
        }
        case 5: {  // (1,1) = EW o WE without (e, e)
            needEdgVtx();
            PairList ew;
            for (int e = 0; e < nEdg; ++e) {
                if (edgeStart(e) >= 0) ew.emplace_back(e, edgeStart(e));
                if (edgeEnd(e) >= 0) ew.emplace_back(e, edgeEnd(e));
            }
            sortUnique(ew);
            // Two edges are neighbours when they share a vertex. Joining over the shared vertex
            // also pairs an edge with itself, which dropDiagonal removes.
            pos = join(ew, transpose(ew));
            dropDiagonal(pos);
            break;
        }
        case 6: {  // (1,2)
            needEdgFac();
            PairList p, n;
            for (int e = 0; e < nEdg; ++e)
                for (const auto& [f, value] : edgFac[static_cast<std::size_t>(e)]) {
                    // Value 2 goes into both lists, 1 into p alone and -1 into n alone. An edge
                    // that a face uses in both senses can thus be told apart by splitPosNegBoth,
                    // whether it came as one entry of 2 or as separate entries 1 and -1.
                    if (value == 1 || value == 2) p.emplace_back(e, f);
                    if (value != 1) n.emplace_back(e, f);
                }
            sortUnique(p);
            sortUnique(n);
            splitPosNegBoth(p, n, pos, neg, both);
            break;
        }
        case 7: {  // (1,3)
            // An edge of a face touches the domains on the two sides of that face. An isolated
            // edge has no face, so its surrounding domain is added from the isolation list.
            pos = join(edgeFace(), faceDomain());
            needIsolEdg();
            for (std::size_t e = 0; e < isolEdg.size(); ++e)
                if (isolEdg[e].first) pos.emplace_back(static_cast<int>(e), isolEdg[e].second);
            sortUnique(pos);
            break;
        }
        case 10: {  // (2,2) = FE o EF without (f, f)
            // Two faces are neighbours when they share an edge, by the same scheme as for edges
            // and vertices in case 5.
            const PairList ef = edgeFace();
            pos = join(transpose(ef), ef);
            dropDiagonal(pos);
            break;
        }
        case 11: {  // (2,3)
            needUpDown();
            PairList up, down;
            for (std::uint64_t f = 0; f < upDown.extent(1); ++f) {
                // The upper side is positive and the lower side negative. A face with domain 1
                // above and 2 below gives (f, 1) in up and (f, 2) in down; with the same domain on
                // both sides the pair occurs in both lists.
                up.emplace_back(static_cast<int>(f), upDown(0, f));
                down.emplace_back(static_cast<int>(f), upDown(1, f));
            }
            sortUnique(up);
            sortUnique(down);
            splitPosNegBoth(up, down, pos, neg, both);
            break;
        }
        case 15: {  // (3,3)
            needUpDown();
            for (std::uint64_t f = 0; f < upDown.extent(1); ++f)
                if (upDown(0, f) != upDown(1, f)) {
                    pos.emplace_back(upDown(0, f), upDown(1, f));
                    pos.emplace_back(upDown(1, f), upDown(0, f));
                }
            sortUnique(pos);
            break;
        }
        default:
            break;
        }
        appendGraph(graphs, pos, neg, both, reversed);
    }
}

void Geom3::setUseSurfaceNormal(bool) {}

// Domains count from 1 here, and 0 is refused. The box of a domain is the union of the boxes of
// the faces that bound it, returned as two 3 by 1 arrays.
void Geom3::getSubMinMaxCoord(int dom, Array<double, 2>& min, Array<double, 2>& max, BoxType) const {
    if (dom < 1 || dom > getNumDom()) QN_THROW("Invalid_domain_number", "Domain", dom);
    Array<int, 2> upDown;
    getUpDown(upDown, false);
    qngeom::Box box;
    for (int f = 0; f < getNumFac(); ++f) {
        const auto k = static_cast<std::size_t>(f);
        // A face with the same domain on both sides is not part of that domain's boundary, and a
        // face that touches the domain on neither side does not matter. For dom 1, sides (1, 0)
        // count, while (1, 1) and (2, 0) are skipped.
        if (upDown(0, k) == upDown(1, k) || (upDown(0, k) != dom && upDown(1, k) != dom)) continue;
        const std::shared_ptr<qngeom::Box> b = getFacBox(f);
        if (!b || b->isEmpty()) continue;
        // The first box found is assigned, so the initial empty box does not enter the union.
        if (box.isEmpty())
            box = *b;
        else
            box.extend(*b);
    }
    // Reached when no bounding face had a usable box; the number itself was valid, but the same
    // error is thrown.
    if (box.isEmpty()) QN_THROW("Invalid_domain_number", "Domain", dom);
    min.resize(3, 1);
    max.resize(3, 1);
    for (int k = 0; k < 3; ++k) {
        min(static_cast<std::size_t>(k), 0) = box.getMinCoord(k);
        max(static_cast<std::size_t>(k), 0) = box.getMaxCoord(k);
    }
}

// Edges are parametrised by arc length of their polygon, so the range is 0 to the total length. An
// edge without a polygon gets the range 0 to 0.
void Geom3::getEdgParam(Array<double, 2>& params) const {
    const int n = getNumEdg();
    params.resize(2, n);
    for (int e = 0; e < n; ++e) {
        const std::shared_ptr<EdgePolygon>& poly = getEdgePolygon(e, false);
        params(0, e) = 0.0;
        double len = 0.0;
        if (poly) {
            // An invalid polygon is asked for its error before its length is read; if checkError
            // returns, the length is taken all the same.
            if (!poly->isValid()) poly->checkError();
            len = poly->getTotArcLen();
        }
        params(1, e) = len;
    }
}

bool Geom3::isParallelEdgeEvalBuggy(int) const { return false; }

void Geom3::canonize(qnbase::Prop& prop) {
    // Dropped before the base class works on the geometry, so that it does not start from
    // adjacency lists built earlier.
    resetAdjCache();
    Geom::canonize(prop);
}

// Throws if the content contradicts the type: 0 for points, 1 for curves, 2 for surfaces and 3 for
// solids; -1 asks for no check. The first violation found ends the test, and the message carries
// its zero-based index.
void Geom3::checkType(int type) const {
    if (type == -1) return;
    if (type < 0 || type > 3) QN_THROW("Internal_geometry_error", "Invalid geometry object type", type);
    Array<int, 2> upDown;
    std::vector<std::pair<bool, int>> isolEdg, isolVtx;
    // The isolation list is read on first use, and an empty list stands for not yet read. Types
    // that throw earlier on simple counts do not pay for it.
    auto vertices = [&]() -> const std::vector<std::pair<bool, int>>& {
        if (isolVtx.empty()) getVtxIsolDomExt(isolVtx);
        return isolVtx;
    };
    auto edges = [&]() -> const std::vector<std::pair<bool, int>>& {
        if (isolEdg.empty()) getEdgIsolDomExt(isolEdg);
        return isolEdg;
    };
    auto checkVertices = [&](auto bad, const char* text) {
        const auto& v = vertices();
        for (std::size_t i = 0; i < v.size(); ++i)
            if (bad(v[i])) QN_THROW("Internal_geometry_error", text, static_cast<int>(i));
    };
    auto checkEdges = [&](auto bad, const char* text) {
        const auto& v = edges();
        for (std::size_t i = 0; i < v.size(); ++i)
            if (bad(v[i])) QN_THROW("Internal_geometry_error", text, static_cast<int>(i));
    };
    auto checkFaces = [&](auto bad, const char* text) {
        getUpDownExt(upDown);
        for (std::uint64_t f = 0; f < upDown.extent(1); ++f)
            if (bad(upDown(0, f), upDown(1, f))) QN_THROW("Internal_geometry_error", text, static_cast<int>(f));
    };
    switch (type) {
    case 0:
        if (getNumFac() > 0) QN_THROW("Internal_geometry_error", "Point objects must not contain faces");
        if (getNumEdg() > 0) QN_THROW("Internal_geometry_error", "Point objects must not contain edges");
        // In the lists a domain label above 0 means a real domain; 0 and negative labels stand for
        // the outside and for voids.
        checkVertices([](const auto& v) { return v.second > 0; }, "Point objects must not contain domains: Vertex");
        break;
    case 1:
        if (getNumFac() > 0) QN_THROW("Internal_geometry_error", "Curve objects must not contain faces");
        checkEdges([](const auto& e) { return e.second > 0; }, "Curve objects must not contain domains: Edge");
        checkVertices([](const auto& v) { return v.first; }, "Curve objects must not contain isolated vertices: Vertex");
        break;
    case 2:
        // A surface object has no real domain on either side of a face: sides (0, -1) pass, (0, 1)
        // throws.
        checkFaces([](int up, int down) { return up > 0 || down > 0; }, "Surface objects must not contain domains: Face");
        checkEdges([](const auto& e) { return e.first; }, "Surface objects must not contain isolated edges: Edge");
        checkVertices([](const auto& v) { return v.first; },
                      "Surface objects must not contain isolated vertices: Vertex");
        break;
    default:
        // A solid needs a real domain on at least one side of a face: (1, 0) passes, (0, 0) and
        // (0, -1) throw. The extended query keeps void labels negative, so the tests compare with
        // 1 and not with 0 for equality.
        checkFaces([](int up, int down) { return up < 1 && down < 1; }, "Solid objects must not contain isolated faces: Face");
        checkEdges([](const auto& e) { return e.first && e.second < 1; },
                   "Solid objects must not contain isolated edges: Edge");
        checkVertices([](const auto& v) { return v.first && v.second < 1; },
                      "Solid objects must not contain isolated vertices: Vertex");
        break;
    }
}

void Geom3::getEdgFac(std::vector<EdgAdjFac>& out) const {
    const int n = getNumEdg();
    out.resize(static_cast<std::size_t>(n));
    for (int e = 0; e < n; ++e) {
        // The outer resize keeps lists from an earlier use of the vector, so each is emptied
        // before its edge is filled in.
        out[static_cast<std::size_t>(e)].clear();
        getEdgAdjFac(e, out[static_cast<std::size_t>(e)]);
    }
}

void Geom3::getEdgIsolDom(std::vector<std::pair<bool, int>>& out, bool keepNegative) const {
    getEdgIsolDomExt(out);
    if (keepNegative) return;
    // Folds the negative void labels of isolated edges into 0. Entries of edges that are not
    // isolated keep their label, since the flag is tested first.
    for (auto& [isol, dom] : out)
        if (isol && dom < 0) dom = 0;
}

// Two faces are oriented alike across an edge when they run through it in opposite senses: values
// 1 and -1 multiply to -1 and give Forward. Equal senses give Reverse, and so does a face missing
// from the edge's list or a value of 2. Passing the same face twice also gives Reverse, as b stays
// 0.
qngeom::Direction Geom3::getFacAdjFacSense(int face1, int face2, int edge) const {
    EdgAdjFac list;
    getEdgAdjFac(edge, list);
    int b = 0, c = 0;
    for (const auto& [f, value] : list) {
        if (f == face1)
            c = value;
        else if (f == face2)
            b = value;
    }
    return b * c == -1 ? qngeom::Forward : qngeom::Reverse;
}

bool Geom3::isCylindrical(int face) const {
    qngeom::Direction dir = qngeom::Forward;
    // The direction is an output the query requires; here it is discarded, and only whether shape
    // data exists counts.
    return getFaceShapeData(face, dir, qngeom::CylinderShape) != nullptr;
}

bool Geom3::isSpherical(int face) const {
    qngeom::Direction dir = qngeom::Forward;
    return getFaceShapeData(face, dir, qngeom::SphereShape) != nullptr;
}

// Needs setupVirtFacTopo to have run, unless the geometry has no faces. The reference is to the
// member itself, so resetFacTopo empties what the caller sees.
const std::vector<std::shared_ptr<const VirtualFacTopo>>& Geom3::getVirtFacTopo() const {
    if (static_cast<int>(virtFacTopo_.size()) != getNumFac())
        QN_THROW("Internal_geometry_error", "Incorrect virtual face description");
    return virtFacTopo_;
}

bool Geom3::getTransformation(const std::vector<double>& srcPoints, const std::vector<double>& dstPoints,
                              Array<double, 2>& h, bool mirror) const {
    // Nine numbers are three points with x, y and z each.
    if (srcPoints.size() != 9 || dstPoints.size() != 9)
        QN_THROW("Internal_geometry_error", "Three points of three coordinates each are needed.");
    qngeom::CopyMapping3 mapping(*this);
    // The matrix is written only after the computation succeeded, so on false the caller's array
    // is unchanged.
    if (!mapping.computeTransformation(srcPoints.data(), dstPoints.data(), mirror ? 1 : 0)) return false;
    mapping.getHomMatrix(h);
    return true;
}

// Runs without a progress object and without collecting copy data; the local data exists only
// because the common routine takes it by reference.
void Geom3::getCopyMapping(qnbase::Prop& in, qnbase::Prop& out) const {
    std::shared_ptr<qnutil::SimpleProgress> progress;
    TnVnCopyData data;
    getCopyMapping3d(*this, in, out, progress, data, false);
}

void Geom3::getCopyMapping(qnbase::Prop& in, qnbase::Prop& out, std::shared_ptr<qnutil::SimpleProgress>& progress,
                           TnVnCopyData& copyData, bool collect) const {
    getCopyMapping3d(*this, in, out, progress, copyData, collect);
}

void Geom3::getCopyMapping(const GeomMesh& source, qnbase::Prop& in, qnbase::Prop& out,
                           std::shared_ptr<qnutil::SimpleProgress>& progress) const {
    TnVnCopyData data;
    getCopyMapping3d(source, in, out, progress, data, false);
}

void Geom3::getCopyMapping(const GeomMesh& source, qnbase::Prop& in, qnbase::Prop& out,
                           std::shared_ptr<qnutil::SimpleProgress>& progress, TnVnCopyData& copyData,
                           bool collect) const {
    getCopyMapping3d(source, in, out, progress, copyData, collect);
}

void Geom3::dumpToFile() const {
    GeomList list;
    // The list gets a duplicate rather than this object. The name has no directory, so the text
    // file lands in the current one.
    list.push_back(duplicate());
    Geom::saveTextFile(list, u"geomdebug.qna");
}

std::mutex& Geom3::facTopoMutex() const { return facTopoLock_->mutex; }

void Geom3::resetFacTopo() {
    // Declared before the lock guard so that it is destroyed after it: the swap happens under the
    // mutex, while the old records are released once the mutex is free again.
    std::vector<std::shared_ptr<const VirtualFacTopo>> old;
    std::lock_guard<std::mutex> hold(facTopoMutex());
    old.swap(virtFacTopo_);
}

// --- Boundary orientation ---

void Geom3::orientBndAux(qnbase::Prop&) {
    // Works in four steps, each relying on the one before: outer faces by their domains, remaining
    // faces by propagation across shared edges, edges of one face by that face, and other edges
    // along chains. Every turn is noted in the flags, which the association history receives at
    // the end.
    preSwapOrient();
    const int nFac = getNumFac(), nEdg = getNumEdg();
    std::vector<int> facFlags(static_cast<std::size_t>(nFac), 0), edgFlags(static_cast<std::size_t>(nEdg), 0);

    // Faces between a domain and no domain get the domain below.
    Array<int, 2> upDown;
    getUpDownExt(upDown);
    std::vector<int> freeFaces;
    for (int f = 0; f < nFac; ++f) {
        const bool upDom = upDown(0, f) > 0, downDom = upDown(1, f) > 0;
        // Sides (1, 0) are turned so that the domain lies below, (0, 2) is left as it is. Faces
        // with a domain on both sides, as (1, 2), or on neither side have no preference and go on
        // to the propagation.
        if (upDom && !downDom) {
            swapFacOrient(f);
            facFlags[static_cast<std::size_t>(f)] = 1;
        } else if (upDom == downDom) {
            freeFaces.push_back(f);
        }
    }

    // The values below are those after the swaps above; the propagation steps keep track of
    // their own swaps, since a geometry may keep its adjacency cached through them.
    static const DimPairs pairs = {{0, 1, 1, 2}, {1, 0, 2, 1}};
    const std::shared_ptr<qngeom::DomAdj> adj = getDomAdjPartial(pairs);
    const qngeom::AdjList& vtxEdg = adj->getAdjForDimPair(0, 1, qngeom::MergeVoids);
    const qngeom::AdjList& edgVtx = adj->getAdjForDimPair(1, 0, qngeom::MergeVoids);
    const qngeom::AdjList& edgFac = adj->getAdjForDimPair(1, 2, qngeom::MergeVoids);
    const qngeom::AdjList& facEdg = adj->getAdjForDimPair(2, 1, qngeom::MergeVoids);
    auto at = [](const qngeom::AdjList& list, int i) -> const qngeom::AdjSet& {
        TAVREL_ASSERT(i >= 0 && static_cast<std::size_t>(i) < list.size());
        return list[static_cast<std::size_t>(i)];
    };

    // Free and inner faces follow the first listed face of their manifold component. The signs
    // on the stack are relative to the orientation the lists describe.
    std::vector<char> facSwapped(static_cast<std::size_t>(nFac), 0);
    std::vector<std::pair<int, int>> stack;
    std::vector<char> visited(static_cast<std::size_t>(nFac), 0);
    for (int start : freeFaces) {
        if (visited[static_cast<std::size_t>(start)]) continue;
        stack.emplace_back(start, 1);
        while (!stack.empty()) {
            const auto [f, sign] = stack.back();
            stack.pop_back();
            // A face can be pushed several times, once per shared edge, and the first visit fixes
            // its sign. On a component that cannot be oriented consistently, a later contrary sign
            // is therefore ignored and the loop still ends.
            if (visited[static_cast<std::size_t>(f)]) continue;
            visited[static_cast<std::size_t>(f)] = 1;
            if (sign == -1) {
                swapFacOrient(f);
                facFlags[static_cast<std::size_t>(f)] = 1;
                facSwapped[static_cast<std::size_t>(f)] = 1;
            }
            for (const auto& [e, b] : at(facEdg, f)) {
                const qngeom::AdjSet& faces = at(edgFac, e);
                // An edge carries the orientation on only if exactly two faces meet there and
                // neither uses it in both senses; elsewhere the component ends.
                if (faces.size() != 2 || faces[0].second == 2 || faces[1].second == 2) continue;
                const qngeom::AdjItem& other = faces[0].first == f ? faces[1] : faces[0];
                // Neighbours should run through the common edge in opposite senses. With b = 1,
                // sign = 1 and the other value 1, the result is -1 and the neighbour is turned;
                // with the other value -1 it is 1 and the neighbour stays.
                stack.emplace_back(other.first, -(b * other.second * sign));
            }
        }
    }

    // Edges of exactly one face follow its boundary; the others are oriented along chains.
    std::vector<char> edgSwapped(static_cast<std::size_t>(nEdg), 0);
    std::vector<int> chainEdges;
    for (int e = 0; e < nEdg; ++e) {
        const qngeom::AdjItem* single = nullptr;
        int count = 0;
        // Faces that use the edge in both senses give it no direction, so they are not counted. An
        // edge without any counted face, or with several, is left for the chains.
        for (const qngeom::AdjItem& item : at(edgFac, e))
            if (item.second != 2) {
                ++count;
                single = &item;
            }
        if (count != 1) {
            chainEdges.push_back(e);
            continue;
        }
        // The list tells the sense from before the propagation. A listed 1 in a face turned there
        // is now -1, so the edge has to be turned as well to follow its face.
        const int value = facSwapped[static_cast<std::size_t>(single->first)] ? -single->second : single->second;
        if (value == -1) {
            swapEdgOrient(e);
            edgFlags[static_cast<std::size_t>(e)] = 1;
            edgSwapped[static_cast<std::size_t>(e)] = 1;
        }
    }

    // A chain continues through vertices of exactly two edges, head to tail; a closed edge
    // (value 2 at its vertex) carries no direction along a chain.
    auto vertexValue = [&](int e, int value) {
        return value != 2 && edgSwapped[static_cast<std::size_t>(e)] ? -value : value;
    };
    std::vector<char> edgVisited(static_cast<std::size_t>(nEdg), 0);
    for (int start : chainEdges) {
        if (edgVisited[static_cast<std::size_t>(start)]) continue;
        // The stack is empty after the face pass and is used again, now with edges. The start edge
        // keeps its direction and the rest of the chain adapts to it.
        stack.emplace_back(start, 1);
        while (!stack.empty()) {
            const auto [e, sign] = stack.back();
            stack.pop_back();
            if (edgVisited[static_cast<std::size_t>(e)]) continue;
            edgVisited[static_cast<std::size_t>(e)] = 1;
            if (sign == -1) {
                swapEdgOrient(e);
                // Toggled rather than set: a chain can reach an edge already turned to follow its
                // face, and two turns cancel in the history. edgSwapped stays unchanged on
                // purpose, because the signs on the stack are relative to the state before the
                // chains.
                edgFlags[static_cast<std::size_t>(e)] = 1 - edgFlags[static_cast<std::size_t>(e)];
            }
            for (const auto& [v, rawB] : at(edgVtx, e)) {
                const int b = vertexValue(e, rawB);
                const qngeom::AdjSet& edges = at(vtxEdg, v);
                // At a vertex with one edge, or with three and more, no unique continuation exists
                // and the chain stops.
                if (b == 2 || edges.size() != 2) continue;
                const qngeom::AdjItem& other = edges[0].first == e ? edges[1] : edges[0];
                const int value = vertexValue(other.first, other.second);
                if (other.first == e || value == 2) continue;
                // Head to tail means that one edge ends where the other starts. With b = -1, value
                // = 1 and sign = 1 the result is 1 and the other edge stays; if both start at the
                // vertex it is -1 and the other is turned.
                stack.emplace_back(other.first, -(sign * value * b));
            }
        }
    }

    // Comes after the last turn and before the history is told, closing the bracket that
    // preSwapOrient opened.
    postSwapOrient(true);
    if (std::shared_ptr<AssocHistory> history = getAssocHistory()) {
        history->swapOutEntities(1, edgFlags);
        history->swapOutEntities(2, facFlags);
    }
}

// Turns the entities unconditionally, unlike orientBndAux. With a CAD representation the faces
// keep their orientation and only edges are turned, and the history is told exactly that.
void Geom3::swapBndOrient() {
    const bool cad = hasCadRep();
    const int nFac = getNumFac(), nEdg = getNumEdg();
    if (!cad)
        for (int f = 0; f < nFac; ++f) swapFacOrient(f);
    for (int e = 0; e < nEdg; ++e) swapEdgOrient(e);
    postSwapOrient(false);
    if (std::shared_ptr<AssocHistory> history = getAssocHistory()) {
        if (!cad) history->swapOutEntities(2, std::vector<int>(static_cast<std::size_t>(nFac), 1));
        history->swapOutEntities(1, std::vector<int>(static_cast<std::size_t>(nEdg), 1));
    }
}

// Groups the given faces into components across which the normal changes by at most maxAngle.
// Candidate pairs are collected first so that the angles can be computed in one call, then the
// accepted pairs go to the adjacency object, whose return value is passed on.
int Geom3::getContinuousNormalFaceCC(const std::set<int>& faces, const qngeom::DomAdj& adj, std::map<int, int>& out,
                                     double maxAngle) const {
    const qngeom::AdjList& facEdg = adj.getAdjForDimPair(2, 1, qngeom::MergeVoids);
    const qngeom::AdjList& edgFac = adj.getAdjForDimPair(1, 2, qngeom::MergeVoids);
    std::vector<int> edges, first, second;
    for (int f : faces) {
        if (f < 0 || static_cast<std::size_t>(f) >= facEdg.size()) QN_THROW("Face_index_not_valid", "Face", f);
        for (const auto& [e, d] : facEdg[static_cast<std::size_t>(f)]) {
            // An edge used in both senses by one face joins that face to itself and says nothing
            // about a neighbour.
            if (d == 2) continue;
            for (const auto& [h, g] : edgFac[static_cast<std::size_t>(e)])
                if (g != 2 && f < h && faces.count(h)) {
                    edges.push_back(e);
                    first.push_back(f);
                    second.push_back(h);
                }
        }
    }
    std::vector<double> angles;
    if (!edges.empty()) edgeMaxFaceAngle(edges, first, second, angles, true);
    TAVREL_ASSERT(angles.size() == edges.size());
    std::map<std::pair<int, int>, double> largest;
    for (std::size_t k = 0; k < edges.size(); ++k) {
        // Faces may share several edges, and the worst one decides. With angles 0.1 and 0.4
        // between the same two faces and maxAngle 0.3, the pair is not joined.
        auto [it, added] = largest.emplace(std::make_pair(first[k], second[k]), angles[k]);
        if (!added) it->second = std::max(it->second, angles[k]);
    }
    qnvec::Vector<std::pair<int, int>> joined;
    for (const auto& [pair, angle] : largest)
        if (angle <= maxAngle) joined.push_back(pair);
    out.clear();
    return adj.getAdjConCompResult(2, faces, joined, out);
}

// --- Normals at singular points ---

namespace {

// The unit normal Su x Sv of the surface at uv, left as computed when it has no length and
// negated for a negative sense.
qnvec::DVec3 unitNormal(const GeomSurf& surface, int sense, const qnvec::DVec2& uv) {
    qnvec::DVec3 p, su, sv;
    surface.surfEval1(uv, p, su, sv);
    qnvec::DVec3 n = cross(su, sv);
    const double len = n.norm();
    // At a degenerate point Su x Sv is zero; dividing would give NaN, so the zero vector is kept.
    if (len > 0) n /= len;
    return sense < 0 ? -n : n;
}

qnvec::DVec3 normalised(const qnvec::DVec3& v) {
    // A vector without length comes back unchanged, which also covers two opposite normals that
    // cancel in a sum.
    const double len = v.norm();
    return len > 0 ? v / len : v;
}

}  // namespace

void Geom3::faceNormalSingular(const qngeom::Param2d& p, const qngeom::Param2d& a, const qngeom::Param2d& b,
                               qnvec::DVec3& normal) const {
    // p.face of a virtual geometry is a face of its real geometry: the surface and its sense
    // come from there, turned by the real face's direction inside its virtual face.
    std::shared_ptr<GeomSurf> surface;
    // The normal at p itself may not exist, so it is estimated from pairs of nearby points, one on
    // each side, that close in on p. The averaged normals are then extrapolated to distance zero.
    // a and b must therefore differ from p.
    int sense = 1;
    if (isVirtual()) {
        const Geom3Virtual& v = geom3virtual_cast(*this);
        const Geom3Real& real = *v.getGeomReal();
        surface = real.getFacMfd(p.face);
        sense = real.getBndMfdSense(p.face) * static_cast<int>(v.getRealFacDirection(p.face));
    } else {
        surface = getFacMfd(p.face);
        sense = getBndMfdSense(p.face);
    }
    TAVREL_ASSERT(surface);
    const qnvec::DVec2 at(p.u, p.v);
    // Five pairs closing in on p, at distances 1, 2^-2, 2^-5, 2^-9 and 2^-14 of the first.
    static constexpr int pairs = 5;
    static constexpr double keep[pairs] = {0.5, 0.25, 0.125, 0.0625, 0.03125};
    static constexpr double t[pairs] = {1.0, 0x1p-2, 0x1p-5, 0x1p-9, 0x1p-14};
    qnvec::DVec2 sideA(a.u, a.v), sideB(b.u, b.v);
    qnvec::DVec3 estimates[pairs];
    qnvec::DVec3 current;
    double spread = 0.0;
    int accepted = 0;
    for (int k = 0; k < pairs; ++k) {
        // Each step acts on the previous position, so the factors multiply: 0.5, then 0.125, then
        // 2^-6. Doing it from the original a and b would need other factors.
        sideA = sideA * keep[k] + at * (1.0 - keep[k]);
        sideB = sideB * keep[k] + at * (1.0 - keep[k]);
        const qnvec::DVec3 na = unitNormal(*surface, sense, sideA), nb = unitNormal(*surface, sense, sideB);
        const qnvec::DVec3 s = normalised(na + nb);
        const double m = (na - nb).norm2();
        // A new estimate counts only if the two sides do not drift apart and the direction does
        // not flip. The small constant admits sides that already agree to rounding. Written with a
        // negation, the test also stops on NaN, since a comparison with NaN is false.
        if (k > 0 && !(m < spread + 2.220446049250313e-14 && s * current > 0)) break;
        estimates[k] = current = s;
        spread = m;
        accepted = k + 1;
    }
    // A quadratic needs three estimates. With fewer the last accepted one is used, and there is
    // one at least, because the first pair is taken without a test.
    if (accepted < 3) {
        normal = current;
        return;
    }
    // Distances are scaled so that the last accepted one is 1. With all five pairs, xa = 2^-5 /
    // 2^-14 = 512 and xb = 2^-9 / 2^-14 = 32.
    const double xa = t[accepted - 3] / t[accepted - 1], xb = t[accepted - 2] / t[accepted - 1];
    // Lagrange weights of the parabola through xa, xb and 1, evaluated at 0. For xa = 512 and xb =
    // 32 they are about 0.0001, -0.0344 and 1.0343, which add up to 1; the closest estimate
    // dominates and the others correct it.
    const double wa = xb / ((1 - xa) * (xb - xa)), wb = -xa / ((1 - xb) * (xb - xa)), wc = xa * xb / ((1 - xa) * (1 - xb));
    normal = normalised(estimates[accepted - 3] * wa + estimates[accepted - 2] * wb + estimates[accepted - 1] * wc);
}

// --- Parameter representation and face topology records ---

namespace {

// Start and end vertex of an edge from its (vertex, value) list: the first entry, the second
// (the first again for one vertex), exchanged when the first entry's value is negative; -1
// without vertices.
std::pair<int, int> edgeEnds(const qngeom::AdjSet& vertices) {
    if (vertices.size() == 0) return {-1, -1};
    int s = vertices[0].first, e = vertices.size() > 1 ? vertices[1].first : s;
    // For the list (3, -1), (8, 1) the edge ends at vertex 3, so the exchange yields start 8 and
    // end 3.
    if (vertices[0].second < 0) std::swap(s, e);
    return {s, e};
}

// Lookup for indices taken from other lists or from the caller: a mismatch throws with the entity
// number instead of reading past the end.
const qngeom::AdjSet& entry(const qngeom::AdjList& list, int i) {
    if (i < 0 || static_cast<std::size_t>(i) >= list.size())
        QN_THROW("Internal_geometry_error", "Entity", i, "Entity not in the adjacency");
    return list[static_cast<std::size_t>(i)];
}

// Global to local vertex numbers of one face: dense over all vertices of a geometry with fewer
// than 20 times as many vertices as the face, hashed otherwise.
class LocalVertexMap {
public:
    LocalVertexMap(int numVtx, int faceVertices) {
        // For a face of 4 vertices, 79 vertices in the geometry still use the array and 80 use the
        // hash map. A face without vertices gets the hash map, where every lookup gives -1.
        if (numVtx < 20 * faceVertices)
            dense_.assign(static_cast<std::size_t>(numVtx), -1);
        else
            sparse_.reserve(std::max<std::size_t>(8, std::bit_ceil(static_cast<std::size_t>(faceVertices))));
        useDense_ = numVtx < 20 * faceVertices;
    }
    // The array form refuses a vertex beyond the geometry's count. The hash map has no such bound
    // and takes the number as it is.
    void set(int vertex, int local) {
        if (!useDense_)
            sparse_[vertex] = local;
        else if (vertex >= 0 && static_cast<std::size_t>(vertex) < dense_.size())
            dense_[static_cast<std::size_t>(vertex)] = local;
        else
            QN_THROW("Internal_geometry_error", "Vertex", vertex, "Vertex index out of range");
    }
    // -1 for a vertex not of the face (and for -1).
    int get(int vertex) const {
        if (useDense_)
            return vertex >= 0 && static_cast<std::size_t>(vertex) < dense_.size() ? dense_[static_cast<std::size_t>(vertex)]
                                                                                    : -1;
        const auto it = sparse_.find(vertex);
        return it == sparse_.end() ? -1 : it->second;
    }

private:
    bool useDense_ = true;
    std::vector<int> dense_;
    std::unordered_map<int, int> sparse_;
};

// The singular-point types of parameter points on a surface, with this code's tolerances.
std::vector<qngeom::SingularVertexType> singularTypes(const GeomSurf& surface, const qnvec::Vector<qnvec::DVec2>& uv,
                                                      double gtol) {
    qnvec::Vector<qngeom::SingularVertexType> types(uv.size(), qngeom::NotSingular);
    // An empty list skips the surface call; otherwise the types start as NotSingular and the
    // surface fills in its findings.
    if (!uv.empty()) surface.singularEdge(uv, gtol, 1e-4, types);
    return {types.begin(), types.end()};
}

}  // namespace

// Builds a self-contained description of one real face. Vertices are renumbered by their position
// in the face's list, and edges then refer to those local numbers, so the vertex loop has to come
// first.
void Geom3::getFacParRep(int face, const qngeom::DomAdj& adj, qngeom::FacParRep& out) const {
    if (isVirtual(2, face)) QN_THROW("Unsupported_operation_on_virtual_face");
    const qngeom::AdjSet& vertices = entry(adj.getAdjForDimPair(2, 0, qngeom::MergeVoids), face);
    const int n = static_cast<int>(vertices.size());
    out.vtxPar.resize(2, n);
    out.vtxIds.assign(static_cast<std::size_t>(n), -1);
    LocalVertexMap local(getNumVtx(), n);
    qnvec::Vector<qnvec::DVec2> uv(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        const int v = vertices[static_cast<std::size_t>(i)].first;
        getVtxParFac(face, v, uv[static_cast<std::size_t>(i)]);
        out.vtxPar(0, i) = uv[static_cast<std::size_t>(i)].x;
        out.vtxPar(1, i) = uv[static_cast<std::size_t>(i)].y;
        out.vtxIds[static_cast<std::size_t>(i)] = v;
        local.set(v, i);
    }
    out.vtxSingType = singularTypes(*getFacMfd(face), uv, getGScale(BOX0) * 1e-8);

    const qngeom::AdjSet& edges = entry(adj.getAdjForDimPair(2, 1, qngeom::MergeVoids), face);
    const qngeom::AdjList& edgVtx = adj.getAdjForDimPair(1, 0, qngeom::MergeVoids);
    const int sense = getBndMfdSense(face);
    out.edgVtx.clear();
    out.edgUse.clear();
    out.edgIds.clear();
    for (const auto& [e, value] : edges) {
        // The ends are global numbers and are translated by the map. An edge without vertices has
        // -1 for both, and the map returns -1 for that too.
        const auto [s, t] = edgeEnds(entry(edgVtx, e));
        out.edgVtx.emplace_back(local.get(s), local.get(t));
        out.edgIds.push_back(e);
        // The pair tells use along and against the surface's own orientation. Comparing with the
        // face's sense removes the direction of the face: value -1 in a face of sense -1 gives (1,
        // 0), value 1 there gives (0, 1), and value 2 gives (1, 1).
        out.edgUse.push_back(value == 2 ? std::make_pair(1, 1) : value == sense ? std::make_pair(1, 0) : std::make_pair(0, 1));
    }
    getFacParBox(out.parBox, face);
}

// The record must already name its real face and list its vertices. The global numbers must be in
// that same order, because parameters and singular types are stored by position; the assertion can
// compare only the sizes.
void Geom3::fillParRepData(VirtualFacFac& record, const std::vector<int>& globalVertices) const {
    TAVREL_ASSERT(globalVertices.size() == record.vertices.size());
    qnvec::Vector<qnvec::DVec2> uv(globalVertices.size());
    for (std::size_t i = 0; i < globalVertices.size(); ++i) getVtxParFac(record.realFac, globalVertices[i], uv[i]);
    record.params.assign(uv.begin(), uv.end());
    record.singular = singularTypes(*getFacMfd(record.realFac), uv, getGScale(BOX0) * 1e-8);
    getFacParBox(record.parBox, record.realFac);
}

void Geom3::setupVirtFacTopo(const qnvec::Vector<std::shared_ptr<EdgePolygon>>& polygons) const {
    // Held for the whole build, so a second thread waits and then finds the finished records.
    // std::mutex is not recursive, so nothing called from here may lock facTopoMutex again.
    std::lock_guard<std::mutex> hold(facTopoMutex());
    const int nFac = getNumFac();
    if (!virtFacTopo_.empty()) {
        // Existing records are reused when their count matches the faces. Another count means the
        // faces changed without resetFacTopo, which is an error rather than a cause to rebuild.
        if (static_cast<int>(virtFacTopo_.size()) == nFac) return;
        QN_THROW("Internal_geometry_error", "The geometry has been modified");
    }
    Array<double, 2> coords;
    getVtxCoord(coords);
    const std::shared_ptr<qngeom::DomAdj> adj = getDomAdj();
    const qngeom::AdjList& edgVtx = adj->getAdjForDimPair(1, 0, qngeom::MergeVoids);
    const qngeom::AdjList& facVtx = adj->getAdjForDimPair(2, 0, qngeom::MergeVoids);
    const qngeom::AdjList& facEdg = adj->getAdjForDimPair(2, 1, qngeom::MergeVoids);
    // Collected locally and moved into the member at the end, so a failure on one face leaves the
    // member empty and a later call can start afresh.
    std::vector<std::shared_ptr<const VirtualFacTopo>> records;
    records.reserve(static_cast<std::size_t>(nFac));
    for (int j = 0; j < nFac; ++j) {
        try {
            auto rec = std::make_shared<VirtualFacTopo>();
            rec->face = j;
            rec->meshControl = false;
            const qngeom::AdjSet& vertices = entry(facVtx, j);
            LocalVertexMap local(getNumVtx(), static_cast<int>(vertices.size()));
            std::vector<int> global;
            for (const qngeom::AdjItem& item : vertices) {
                const int v = item.first;
                if (v < 0 || static_cast<std::uint64_t>(v) >= coords.extent(1))
                    QN_THROW("Internal_geometry_error", "Vertex", v, "Vertex index out of range");
                VirtualVtxFac vtx;
                // This builder describes each face by itself, so the virtual vertex and the real
                // one are the same number.
                vtx.virtVtx = vtx.realVtx = v;
                vtx.coord = qnvec::DVec3(coords(0, v), coords(1, v), coords(2, v));
                local.set(v, static_cast<int>(rec->vertices.size()));
                rec->vertices.push_back(vtx);
                global.push_back(v);
            }
            EdgAdjFac faces;
            for (const qngeom::AdjItem& item : entry(facEdg, j)) {
                const int e = item.first;
                // The caller must supply a polygon for every edge that bounds a face; edges
                // outside the faces are not looked at.
                if (e < 0 || static_cast<std::size_t>(e) >= polygons.size() || !polygons[static_cast<std::size_t>(e)])
                    QN_THROW("Internal_geometry_error", "Edge", e, "No edge polygon given for the edge");
                VirtualEdgFac edg;
                edg.virtEdg = e;
                edg.realEdges = {e};
                edg.polygon = polygons[static_cast<std::size_t>(e)];
                edg.startArcLen = 0.0;
                // An invalid polygon is accepted here with length 0 instead of ending the build.
                edg.endArcLen = edg.polygon->isValid() ? edg.polygon->getTotArcLen() : 0.0;
                const auto [s, t] = edgeEnds(entry(edgVtx, e));
                edg.startVtx = local.get(s);
                edg.endVtx = local.get(t);
                edg.posSideFac = edg.negSideFac = -1;
                faces.clear();
                getEdgAdjFac(e, faces);
                // The sides hold an index into the record's realFaces, where the single entry has
                // index 0; -1 means no face on that side. For value 2 the face lies on both sides,
                // for 1 on the positive and for -1 on the negative one. The first entry of this
                // face decides.
                for (const auto& [f, value] : faces) {
                    if (f != j) continue;
                    if (value == 2)
                        edg.posSideFac = edg.negSideFac = 0;
                    else if (value == 1)
                        edg.posSideFac = 0;
                    else
                        edg.negSideFac = 0;
                    break;
                }
                edg.repeated = false;
                rec->edges.push_back(std::move(edg));
            }
            VirtualFacFac real;
            real.realFac = j;
            real.dir = 1;
            for (std::size_t i = 0; i < rec->vertices.size(); ++i) real.vertices.push_back(static_cast<int>(i));
            for (std::size_t i = 0; i < rec->edges.size(); ++i) real.edgeRefs.push_back({static_cast<int>(i), -1, 0});
            // Called after the vertex indices are in place, since fillParRepData compares their
            // count with the global list.
            fillParRepData(real, global);
            rec->realFaces.push_back(std::move(real));
            records.push_back(std::move(rec));
        } catch (qnbase::Exception& ex) {
            // The message counts faces from 1, unlike the index j.
            ex.add(QN_HERE, "Failed_to_analyze_local_face_topology", "Face", j + 1);
            throw;
        }
    }
    virtFacTopo_ = std::move(records);
}

// --- Projection and sampling ---

namespace {

// The local number of the edge in the representation, its end vertices and whether each is
// singular; an edge the representation does not hold throws "Internal_geometry_error".
struct EdgeInRep {
    int start = -1, end = -1;
    bool startSingular = false, endSingular = false;
};

EdgeInRep edgeInRep(const qngeom::FacParRep& rep, int edge, int face) {
    const auto it = std::find(rep.edgIds.begin(), rep.edgIds.end(), edge);
    if (it == rep.edgIds.end() || static_cast<std::size_t>(it - rep.edgIds.begin()) >= rep.edgVtx.size())
        QN_THROW("Internal_geometry_error", qnbase::IntParams{{"Edge", edge}, {"Face", face}},
                 "Edge not in the face representation");
    EdgeInRep out;
    std::tie(out.start, out.end) = rep.edgVtx[static_cast<std::size_t>(it - rep.edgIds.begin())];
    const auto singular = [&](int v) {
        // An edge without a vertex at this end has the local number -1, which counts as not
        // singular; callers test for the missing vertex themselves.
        if (v < 0) return false;
        if (static_cast<std::size_t>(v) >= rep.vtxSingType.size() || static_cast<std::uint64_t>(v) >= rep.vtxPar.extent(1))
            QN_THROW("Internal_geometry_error", "Vertex", v, "Vertex not in the face representation");
        return rep.vtxSingType[static_cast<std::size_t>(v)] != qngeom::NotSingular;
    };
    out.startSingular = singular(out.start);
    out.endSingular = singular(out.end);
    return out;
}

qnvec::DVec2 vertexPar(const qngeom::FacParRep& rep, int v) { return {rep.vtxPar(0, v), rep.vtxPar(1, v)}; }

}  // namespace

void Geom3::chainProjectEdgFac(int edge, int face, const std::shared_ptr<EdgePolygon>&, const qngeom::FacParRep& rep,
                               const std::vector<qnvec::DVec3>& points, std::vector<qnvec::DVec2>& out) const {
    if (isVirtual(2, face)) QN_THROW("Unsupported_operation_on_virtual_face");
    // Also validates the edge, so an edge foreign to the representation throws even when there are
    // no points.
    const EdgeInRep ends = edgeInRep(rep, edge, face);
    const int n = static_cast<int>(points.size());
    out.assign(points.size(), qnvec::DVec2());
    if (n == 0) return;
    const std::shared_ptr<GeomSurf> surface = getFacMfd(face);
    // The tolerance is relative to the size of the geometry and becomes a length by the scale; the
    // search distance is unlimited.
    const double tol = getGTol() * getGScale(BOX0), inf = std::numeric_limits<double>::infinity();
    std::vector<double> dist(points.size());
    // The distances are scratch space shared by the chains and are not returned. No chain is
    // longer than the point list, so one buffer is enough.
    auto chain = [&](int count, const qnvec::DVec3* pts, qnvec::DVec2* uv, const qnvec::DVec2& start) {
        surface->surfChainProject(count, pts, uv, dist.data(), start, tol, inf, 0);
    };
    // Without a start vertex no parameters are known, so the first point is projected without a
    // starting guess and the chain begins there. The other branches take a vertex that is not
    // singular, because the parameters at a singular point are not unique.
    if (ends.start < 0) {
        qnvec::DVec2 start;
        double d = 0;
        surface->surfProjectMany(1, points.data(), &start, &d, tol, inf, false, false);
        chain(n, points.data(), out.data(), start);
    } else if (!ends.startSingular) {
        chain(n, points.data(), out.data(), vertexPar(rep, ends.start));
    } else if (ends.end >= 0 && !ends.endSingular) {
        // With a usable end vertex the points are walked backwards from it, and the result is
        // reversed to match the caller's order again.
        std::vector<qnvec::DVec3> reversed(points.rbegin(), points.rend());
        chain(n, reversed.data(), out.data(), vertexPar(rep, ends.end));
        std::reverse(out.begin(), out.end());
    } else {
        // Both ends singular (or a singular start without end vertex): from the middle point
        // outwards in both directions.
        if (n < 4)
            QN_THROW("Edge_adjacent_to_singularity_in_both_ends_must_be_resolved_by_at_least_4_points", "Edge", edge + 1);
        // With 5 points m is 2: the backward chain takes points 2, 1, 0 and the forward chain
        // points 2, 3, 4.
        const int m = n / 2;
        qnvec::DVec2 middle;
        double d = 0;
        surface->surfProjectMany(1, &points[static_cast<std::size_t>(m)], &middle, &d, tol, inf, false, false);
        // The reverse range holds points m down to 0, which is m + 1 entries including the middle
        // one.
        std::vector<qnvec::DVec3> down(points.rend() - m - 1, points.rend());
        std::vector<qnvec::DVec2> downPar(down.size());
        chain(m + 1, down.data(), downPar.data(), middle);
        std::copy(downPar.rbegin(), downPar.rend(), out.begin());
        // Starts again at the middle point, so entry m is written by both chains from the same
        // starting parameters.
        chain(n - m, points.data() + m, out.data() + m, middle);
    }
}

void Geom3::edgProjectFac(int face, int edge, const std::vector<qnvec::DVec3>& points, const qngeom::FacParRep& rep,
                          std::vector<qnvec::DVec2>& out) const {
    if (isVirtual(2, face)) QN_THROW("Unsupported_operation_on_virtual_face");
    const EdgeInRep ends = edgeInRep(rep, edge, face);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // NaN marks an end without a vertex, because (0, 0) could be a genuine parameter point. The
    // overload called below gets the singular flags separately.
    const qnvec::DVec2 startPar = ends.start >= 0 ? vertexPar(rep, ends.start) : qnvec::DVec2(nan, nan);
    const qnvec::DVec2 endPar = ends.end >= 0 ? vertexPar(rep, ends.end) : qnvec::DVec2(nan, nan);
    edgProjectFac(face, points, ends.startSingular, ends.endSingular, startPar, endPar, out);
}

namespace {

// Common entry for the polygon queries below. The reference stays valid only as long as the
// geometry keeps that polygon.
const EdgePolygon& edgePolygonOf(const Geom3& g, int edge) {
    if (edge < 0 || edge >= g.getNumEdg()) QN_THROW("Edge_index_not_valid", "Edge", edge);
    const std::shared_ptr<EdgePolygon>& polygon = g.getEdgePolygon(edge, false);
    if (!polygon) QN_THROW("Internal_geometry_error", "Edge", edge, "Edge polygon missing");
    return *polygon;
}

}  // namespace

void Geom3::edgeChainProject(int edge, int n, const qnvec::DVec3* points, double start, double* s,
                             double* dist) const {
    edgePolygonOf(*this, edge).edgeChainProject(n, points, start, s, dist, getGTol() * getGScale(BOX0));
}

void Geom3::edgeEvalArcLenPar(int edge, double s, int order, qnvec::DVec3* x, qnvec::DVec3* dx, qnvec::DVec3* ddx,
                              qnvec::DVec3* dddx) const {
    const EdgePolygon& polygon = edgePolygonOf(*this, edge);
    const qnvec::DVec3* outputs[4] = {x, dx, ddx, dddx};
    // Checks before evaluating that there is an output for each derivative up to the order: order
    // 1 needs x and dx, while ddx and dddx may be null.
    if (order < 0 || order > 3) QN_THROW("Internal_geometry_error", "Order", order, "Derivative order outside 0 to 3");
    for (int k = 0; k <= order; ++k)
        if (!outputs[k]) QN_THROW("Internal_geometry_error", "Order", k, "No output for a derivative asked for");
    polygon.edgeChainEval(1, &s, order, x, dx, ddx, dddx);
}

// Returns the cosine of the angle between the tangents where two edges meet: 1 for a smooth
// passage, 0 for a right angle, -1 for a path that turns back. The vertex must have exactly two
// edges, neither closed there, and a polygon for both.
double Geom3::getEdgTangentDeviationAtVtx(const qngeom::AdjSet& vertexEdges,
                                          const qnvec::Vector<std::shared_ptr<EdgePolygon>>& polygons) {
    TAVREL_ASSERT(vertexEdges.size() == 2);
    qnvec::DVec3 t[2];
    for (int k = 0; k < 2; ++k) {
        const auto [e, value] = vertexEdges[static_cast<std::size_t>(k)];
        TAVREL_ASSERT(value == 1 || value == -1);
        TAVREL_ASSERT(e >= 0 && static_cast<std::size_t>(e) < polygons.size() && polygons[static_cast<std::size_t>(e)]);
        const EdgePolygon& polygon = *polygons[static_cast<std::size_t>(e)];
        // Value 1 means the edge starts at the vertex, so its tangent is taken at arc length 0;
        // for -1 it ends there and the full length is used.
        const double s = value == 1 ? 0.0 : polygon.getTotArcLen();
        qnvec::DVec3 p, d;
        polygon.edgeChainEval(1, &s, 1, &p, &d, static_cast<qnvec::DVec3*>(nullptr), nullptr);
        // The first edge arrives at the vertex, the second leaves it.
        const bool negate = (k == 0) == (value == 1);
        t[k] = normalised(negate ? -d : d);
    }
    // Rounding can push the product of two unit vectors slightly past 1, which would make an acos
    // in a caller return NaN.
    return std::clamp(t[0] * t[1], -1.0, 1.0);
}

// Samples a face on each of its surfaces and returns the number of points made, which can exceed
// n; the caller must use that count. The second array receives the vector Su x Sv, neither
// normalised nor turned by the sense of the face.
int Geom3::sampleBoundaryEntity(int dim, int ent, int n, Array<double, 2>& coords, Array<double, 2>& derivs) const {
    if (dim == 1) return Geom::sampleBoundaryEntity(dim, ent, n, coords, derivs);
    if (dim != 2) unsupported();
    if (n < 0) QN_THROW("Internal_geometry_error", "Points", n, "Negative number of sample points");
    std::vector<std::shared_ptr<GeomSurf>> surfaces;
    try {
        getSurfacesForFace(ent, surfaces);
    } catch (const qnbase::Exception&) {
        QN_THROW("Internal_geometry_error", "Failed to get manifolds.");
    }
    if (surfaces.empty()) QN_THROW("Internal_geometry_error", "No manifolds found.");
    const int m = static_cast<int>(surfaces.size());
    // The request is shared among the surfaces and rounded up, then raised to a full square grid.
    // For n = 10 and 2 surfaces, per is 5, side is 3 and w is 9, so 18 points come back.
    const int per = (n + m - 1) / m;
    const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(per))));
    const int w = side * side, total = m * w;
    coords.resize(3, total);
    derivs.resize(3, total);
    // A real face has one parameter box, asked for once. A virtual face can lie on several
    // surfaces, so the loop takes the box of each surface instead.
    const bool virtualFace = isVirtual(2, ent);
    Array<double, 2> box, pars;
    if (!virtualFace) getFacParBox(box, ent);
    for (int k = 0; k < m; ++k) {
        const GeomSurf& surface = *surfaces[static_cast<std::size_t>(k)];
        if (virtualFace) {
            const std::shared_ptr<qngeom::Box> own = surface.getParBox();
            box.resize(2, 2);
            for (int d = 0; d < 2; ++d) {
                // Row 0 holds the lower bounds and row 1 the upper ones, with one column per
                // parameter.
                box(0, d) = own->getMinCoord(d);
                box(1, d) = own->getMaxCoord(d);
            }
        }
        surface.sampleParameterSpace(w, box, pars);
        // A surface may deliver fewer points than asked for. Reading on would pass the end of the
        // array, so this is an error; extra points are ignored.
        if (pars.extent(1) < static_cast<std::uint64_t>(w))
            QN_THROW("Internal_geometry_error", "Could not get enough sample points on manifold.");
        for (int i = 0; i < w; ++i) {
            qnvec::DVec3 p, su, sv;
            surface.surfEval1(qnvec::DVec2(pars(0, i), pars(1, i)), p, su, sv);
            const qnvec::DVec3 normal = cross(su, sv);
            // Each surface fills its own block of w columns: with w = 9, point 2 of surface 1 goes
            // to column 11.
            const int col = k * w + i;
            for (int c = 0; c < 3; ++c) {
                coords(c, col) = p[c];
                derivs(c, col) = normal[c];
            }
        }
    }
    return total;
}

namespace {

[[noreturn]] void geom3Expected() { QN_THROW("Internal_geometry_error", "Geom3 object expected"); }

}  // namespace

// Accepts real and virtual geometries alike, unlike the casts to Geom2Real. A null pointer,
// another space dimension and a foreign type all throw, so the result is not null.
std::shared_ptr<Geom3> geom3_cast(const std::shared_ptr<Geom>& g) {
    if (!g || g->getSdim() != 3) geom3Expected();
    auto out = std::dynamic_pointer_cast<Geom3>(g);
    if (!out) geom3Expected();
    return out;
}

std::shared_ptr<const Geom3> geom3_const_ptr_cast(const std::shared_ptr<const Geom>& g) {
    if (!g || g->getSdim() != 3) geom3Expected();
    auto out = std::dynamic_pointer_cast<const Geom3>(g);
    if (!out) geom3Expected();
    return out;
}

const Geom3& geom3_cast(const GeomMesh& g) {
    // A mesh is turned away by its class name before the dynamic cast is tried.
    if (g.getClassID() == "mesh") geom3Expected();
    const auto* geom = dynamic_cast<const Geom3*>(&g);
    if (!geom || geom->getSdim() != 3) geom3Expected();
    return *geom;
}
