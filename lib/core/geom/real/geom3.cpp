// Geom3: the 3-D entity queries, the type check, the adjacency builder and its cache, edge
// parameters, face orientation at an edge and the casts.
#include "geom3.h"

#include <algorithm>
#include <cmath>

#include "../assoc/adjlistops.h"
#include "dom3adj.h"
#include "edgepolygon.h"
#include "exception.h"
#include "geomsurf.h"
#include "tavrelassert.h"

using qngeom::adjlist::PairList;

namespace {

[[noreturn]] void unsupported() { QN_THROW("Unsupported_operation_on_this_type_of_object"); }

}  // namespace

Geom3::Geom3() = default;
Geom3::Geom3(int type) : Geom(type, 1e-10) {}
Geom3::Geom3(int type, double gtol) : Geom(type, gtol) {}
Geom3::Geom3(const Geom3& other) = default;
Geom3& Geom3::operator=(const Geom3& other) = default;
Geom3::~Geom3() = default;

void Geom3::getLinearEntityData(int dim, int ent, LinearEntityData& data) const {
    if (dim == 1) {
        getLinearEntityDataForEdge(ent, data);
        return;
    }
    if (dim != 2) QN_THROW("Internal_geometry_error", "Dimension", dim);
    const qngeom::AdjList& facVtx = getDomAdj()->getAdjForDimPair(2, 0, qngeom::MergeVoids);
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
        TAVREL_ASSERT(cached->getNumEnt(0) == getNumVtx() && cached->getNumEnt(1) == getNumEdg());
        return cached;
    }
    static const DimPairs full = {{0, 0, 0, 0, 1, 1, 1, 2, 2, 3}, {0, 1, 2, 3, 1, 2, 3, 2, 3, 3}};
    return domAdjCache_.storeIfEmpty(getDomAdjPartial(full));
}

void Geom3::resetAdjCache() { domAdjCache_.clear(); }

int Geom3::getNumParts() const { unsupported(); }

bool Geom3::hasCadRep() const { return false; }

bool Geom3::isSolid() const { unsupported(); }

int Geom3::getNumConComp() const { return getDomAdj()->getNumConComp(); }

std::shared_ptr<qngeom::DomAdj> Geom3::getDomAdjPartial(const DimPairs& pairs) const {
    std::shared_ptr<qngeom::DomAdj> cached = domAdjCache_.get();
    if (cached) {
        TAVREL_ASSERT(cached->getNumEnt(0) == getNumVtx() && cached->getNumEnt(1) == getNumEdg());
        return cached;
    }
    std::vector<int> counts(4);
    for (int d = 0; d <= 3; ++d) counts[static_cast<std::size_t>(d)] = getNumEnt(d);
    AdjGraphs graphs;
    adj(pairs, graphs, true);
    return std::make_shared<qngeom::Dom3Adj>(3, counts, pairs, graphs, getNumFiniteVoids());
}

void Geom3::adj(const DimPairs& pairs, AdjGraphs& graphs, bool keepVoids) const {
    graphs.clear();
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
    auto edgeFace = [&] {  // EF
        needEdgFac();
        PairList ef;
        for (int e = 0; e < nEdg; ++e)
            for (const auto& item : edgFac[static_cast<std::size_t>(e)]) ef.emplace_back(e, item.first);
        sortUnique(ef);
        return ef;
    };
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
        if (d1 < 0 || d1 > 3 || d2 < 0 || d2 > 3)
            QN_THROW("Illegal_domain_type_in_adjacency_algorithm", "Dimension", d1 < 0 || d1 > 3 ? d1 : d2);
        const bool reversed = d1 > d2;
        if (reversed) std::swap(d1, d2);
        PairList pos, neg, both;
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
            pos = join(ew, transpose(ew));
            dropDiagonal(pos);
            break;
        }
        case 6: {  // (1,2)
            needEdgFac();
            PairList p, n;
            for (int e = 0; e < nEdg; ++e)
                for (const auto& [f, value] : edgFac[static_cast<std::size_t>(e)]) {
                    if (value == 1 || value == 2) p.emplace_back(e, f);
                    if (value != 1) n.emplace_back(e, f);
                }
            sortUnique(p);
            sortUnique(n);
            splitPosNegBoth(p, n, pos, neg, both);
            break;
        }
        case 7: {  // (1,3)
            pos = join(edgeFace(), faceDomain());
            needIsolEdg();
            for (std::size_t e = 0; e < isolEdg.size(); ++e)
                if (isolEdg[e].first) pos.emplace_back(static_cast<int>(e), isolEdg[e].second);
            sortUnique(pos);
            break;
        }
        case 10: {  // (2,2) = FE o EF without (f, f)
            const PairList ef = edgeFace();
            pos = join(transpose(ef), ef);
            dropDiagonal(pos);
            break;
        }
        case 11: {  // (2,3)
            needUpDown();
            PairList up, down;
            for (std::uint64_t f = 0; f < upDown.extent(1); ++f) {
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

void Geom3::swapBndOrient() { unsupported(); }

void Geom3::orientBndAux(qnbase::Prop&) { unsupported(); }

void Geom3::getSubMinMaxCoord(int, Array<double, 2>&, Array<double, 2>&, BoxType) const { unsupported(); }

void Geom3::getEdgParam(Array<double, 2>& params) const {
    const int n = getNumEdg();
    params.resize(2, n);
    for (int e = 0; e < n; ++e) {
        const std::shared_ptr<EdgePolygon>& poly = getEdgePolygon(e, false);
        params(0, e) = 0.0;
        double len = 0.0;
        if (poly) {
            if (!poly->isValid()) poly->checkError();
            len = poly->getTotArcLen();
        }
        params(1, e) = len;
    }
}

bool Geom3::isParallelEdgeEvalBuggy(int) const { return false; }

void Geom3::canonize(qnbase::Prop& prop) {
    resetAdjCache();
    Geom::canonize(prop);
}

void Geom3::checkType(int type) const {
    if (type == -1) return;
    if (type < 0 || type > 3) QN_THROW("Internal_geometry_error", "Invalid geometry object type", type);
    Array<int, 2> upDown;
    std::vector<std::pair<bool, int>> isolEdg, isolVtx;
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
        checkVertices([](const auto& v) { return v.second > 0; }, "Point objects must not contain domains: Vertex");
        break;
    case 1:
        if (getNumFac() > 0) QN_THROW("Internal_geometry_error", "Curve objects must not contain faces");
        checkEdges([](const auto& e) { return e.second > 0; }, "Curve objects must not contain domains: Edge");
        checkVertices([](const auto& v) { return v.first; }, "Curve objects must not contain isolated vertices: Vertex");
        break;
    case 2:
        checkFaces([](int up, int down) { return up > 0 || down > 0; }, "Surface objects must not contain domains: Face");
        checkEdges([](const auto& e) { return e.first; }, "Surface objects must not contain isolated edges: Edge");
        checkVertices([](const auto& v) { return v.first; },
                      "Surface objects must not contain isolated vertices: Vertex");
        break;
    default:
        checkFaces([](int up, int down) { return up < 1 && down < 1; }, "Solid objects must not contain isolated faces: Face");
        checkEdges([](const auto& e) { return e.first && e.second < 1; },
                   "Solid objects must not contain isolated edges: Edge");
        checkVertices([](const auto& v) { return v.first && v.second < 1; },
                      "Solid objects must not contain isolated vertices: Vertex");
        break;
    }
}

void Geom3::setupVirtFacTopo(const qnvec::Vector<std::shared_ptr<EdgePolygon>>&) const { unsupported(); }

void Geom3::fillParRepData(VirtualFacFac&, const std::vector<int>&) const { unsupported(); }

void Geom3::getEdgFac(std::vector<EdgAdjFac>& out) const {
    const int n = getNumEdg();
    out.resize(static_cast<std::size_t>(n));
    for (int e = 0; e < n; ++e) {
        out[static_cast<std::size_t>(e)].clear();
        getEdgAdjFac(e, out[static_cast<std::size_t>(e)]);
    }
}

void Geom3::getEdgIsolDom(std::vector<std::pair<bool, int>>& out, bool keepNegative) const {
    getEdgIsolDomExt(out);
    if (keepNegative) return;
    for (auto& [isol, dom] : out)
        if (isol && dom < 0) dom = 0;
}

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
    qnvec::DVec3 direction;
    return getFaceShapeData(face, direction, 1) != nullptr;
}

bool Geom3::isSpherical(int face) const {
    qnvec::DVec3 direction;
    return getFaceShapeData(face, direction, 2) != nullptr;
}

const std::vector<std::shared_ptr<const VirtualFacTopo>>& Geom3::getVirtFacTopo() const {
    if (static_cast<int>(virtFacTopo_.size()) != getNumFac())
        QN_THROW("Internal_geometry_error", "Incorrect virtual face description");
    return virtFacTopo_;
}

void Geom3::dumpToFile() const {
    GeomList list;
    list.push_back(duplicate());
    Geom::saveTextFile(list, u"geomdebug.qna");
}

namespace {

[[noreturn]] void geom3Expected() { QN_THROW("Internal_geometry_error", "Geom3 object expected"); }

}  // namespace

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
    if (g.getClassID() == "mesh") geom3Expected();
    const auto* geom = dynamic_cast<const Geom3*>(&g);
    if (!geom || geom->getSdim() != 3) geom3Expected();
    return *geom;
}
