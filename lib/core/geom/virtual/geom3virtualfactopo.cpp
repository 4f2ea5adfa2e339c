// The per-face topology records of a virtual 3-D geometry that face meshers read:
// Geom3Virtual::setupVirtFacTopo, getVirtFacTopoAux and fillParRepData.
#include "geom3virtual.h"

#include <algorithm>
#include <array>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "domadj.h"
#include "edgepolygon.h"
#include "exception.h"
#include "facparrep.h"
#include "geom3real.h"
#include "geomsurf.h"
#include "prop.h"
#include "tavrelassert.h"
#include "virtualentity.h"
#include "virtualtopo.h"

#undef QN_SRC
// Builds one record per virtual face, listing its real faces, edges and vertices in a local
// numbering. Setup runs under a mutex and caches the records. It first has them read from an
// auxiliary virtual geometry, in which selected unused real entities are ignored, and each edge is
// tied to a polygon and an arc-length range. Setup then collapses edges, joins edges at hidden
// vertices, pairs repeated edges and merges vertices. That order matters, because each step works
// on the edge references and ends left by the previous one.
#define QN_SRC (std::string("geom3virtual"))

namespace {

// Access with a bounds check, so that an index that does not fit the adjacency raises an error
// instead of reading past the list.
const qngeom::AdjSet& row(const qngeom::AdjList& list, int i) {
    if (i < 0 || static_cast<std::size_t>(i) >= list.size())
        QN_THROW("Internal_geometry_error", "Entity", i, "Entity not in the adjacency");
    return list[static_cast<std::size_t>(i)];
}

// A negative index would wrap to a huge value, so the sign has to be tested before the conversion.
std::size_t at(int i) { return static_cast<std::size_t>(i); }

// The singular-point types of parameter points on a surface, -1 where regular.
std::vector<qngeom::SingularVertexType> singularTypes(const GeomSurf& surface, const qnvec::Vector<qnvec::DVec2>& uv,
                                                      double gtol) {
    // The result has one entry per point, preset to NotSingular, and an empty list never reaches
    // the surface.
    qnvec::Vector<qngeom::SingularVertexType> types(uv.size(), qngeom::NotSingular);
    if (!uv.empty()) surface.singularEdge(uv, gtol, 1e-4, types);
    return {types.begin(), types.end()};
}

// Removes entry k of a real-face record's vertex list with its parameter data.
void eraseVertexEntry(VirtualFacFac& rec, std::size_t k) {
    // vertices, params and singular run in parallel, so an entry must leave all three together or
    // the rest would shift against each other. The size tests allow for parameter lists that are
    // shorter or not filled yet.
    rec.vertices.erase(rec.vertices.begin() + static_cast<std::ptrdiff_t>(k));
    if (k < rec.params.size()) rec.params.erase(rec.params.begin() + static_cast<std::ptrdiff_t>(k));
    if (k < rec.singular.size()) rec.singular.erase(rec.singular.begin() + static_cast<std::ptrdiff_t>(k));
}

// Returns the position in the record's vertex list, or -1 when the vertex is absent.
std::ptrdiff_t findVertexEntry(const VirtualFacFac& rec, int v) {
    const auto it = std::find(rec.vertices.begin(), rec.vertices.end(), v);
    return it == rec.vertices.end() ? -1 : it - rec.vertices.begin();
}

// Only the references go. The edge itself stays in topo.edges, because erasing it would renumber
// the local edges that other references hold.
void eraseEdgeRefs(VirtualFacTopo& topo, int e) {
    for (VirtualFacFac& rec : topo.realFaces)
        std::erase_if(rec.edgeRefs, [e](const std::array<int, 3>& ref) { return ref[0] == e; });
}

// The last target of v in the replacement map; a cycle is an assertion failure.
int finalTarget(const std::map<int, int>& repl, int v) {
    // With {3: 5, 5: 1} vertex 3 ends at 1 after two steps. A chain without a cycle uses each
    // entry at most once, so more steps than entries prove a cycle.
    std::size_t steps = 0;
    for (auto it = repl.find(v); it != repl.end(); it = repl.find(v)) {
        v = it->second;
        TAVREL_ASSERT(++steps <= repl.size());
    }
    return v;
}

// The pairs (smaller, larger) of real vertices connected through collapsed real edges.
std::set<std::pair<int, int>> collapsedVertexPairs(const std::set<int>& collapsedEdges, const Array<int, 2>& edgVtx) {
    // Vertices joined by collapsed edges fall into components; every pair inside one is listed.
    std::map<int, int> parent;
    // Union-find lookup that points vertices on the way to their grandparent, which keeps later
    // lookups short. v must already be a key, because parent[v] would otherwise insert an entry 0.
    const auto find = [&](int v) {
        while (parent[v] != v) v = parent[v] = parent[parent[v]];
        return v;
    };
    for (const int e : collapsedEdges) {
        if (e < 0 || static_cast<std::uint64_t>(e) >= edgVtx.extent(1)) continue;
        const int a = edgVtx(0, e), b = edgVtx(1, e);
        // An edge without two distinct ends connects nothing.
        if (a < 0 || b < 0 || a == b) continue;
        parent.try_emplace(a, a);
        parent.try_emplace(b, b);
        parent[find(a)] = find(b);
    }
    // Collapsed edges 4-7 and 7-2 give the group 2, 4, 7 and the pairs (2,4), (2,7), (4,7), so 2
    // and 4 are found although no single edge joins them. The map is walked in ascending order,
    // which makes the first member of each pair the smaller.
    std::map<int, std::vector<int>> groups;
    for (auto& [v, p] : parent) groups[find(v)].push_back(v);
    std::set<std::pair<int, int>> pairs;
    for (const auto& [root, members] : groups)
        for (std::size_t i = 0; i < members.size(); ++i)
            for (std::size_t j = i + 1; j < members.size(); ++j) pairs.emplace(members[i], members[j]);
    return pairs;
}

}  // namespace

void Geom3Virtual::dropFacTopo() { resetFacTopo(); }

// globalVertices are vertex numbers of the geometry this is called on, in the same order as the
// local numbers in record.vertices. Entry i of params and singular then belongs to entry i of the
// vertex list.
void Geom3Virtual::fillParRepData(VirtualFacFac& record, const std::vector<int>& globalVertices) const {
    TAVREL_ASSERT(globalVertices.size() == record.vertices.size());
    const int realFace = record.realFac;
    if (realFace < 0 || realFace >= realGeom_->getNumFac())
        QN_THROW("Internal_geometry_error", "Face", realFace + 1, "The record names no real face");
    qnvec::Vector<qnvec::DVec2> uv(globalVertices.size());
    for (std::size_t i = 0; i < globalVertices.size(); ++i) {
        const int real = virtTopo_->getRealVtxIx(globalVertices[i]);
        if (real < 0) QN_THROW("Internal_geometry_error", "Vertex", globalVertices[i] + 1, "The vertex has no real vertex");
        realGeom_->getVtxParFac(realFace, real, uv[i]);
    }
    record.params.assign(uv.begin(), uv.end());
    // The distance tolerance is a fixed fraction of the model scale, the same one used when the
    // auxiliary geometry decides which vertices to keep.
    record.singular = singularTypes(*realGeom_->getFacMfd(realFace), uv, getGScale(BOX0) * 1e-8);
    realGeom_->getFacParBox(record.parBox, realFace);
}

// Starts a fresh virtual geometry on the same real geometry and ignores a subset of what this one
// leaves unused: edges with fewer than two adjacent faces, and regular vertices where at most two
// edges remain. Edges between two real faces stay, so the faces of a composite can still be told
// apart.
std::shared_ptr<Geom3Virtual> Geom3Virtual::makeFacTopoAuxGeometry() const {
    const qngeom::VirtualTopo& topo = *virtTopo_;
    const Geom3Real& real = *realGeom_;
    qnvec::Vector<int> unusedVtx, unusedEdg;
    topo.getUnusedRealEnt(0, unusedVtx);
    topo.getUnusedRealEnt(1, unusedEdg);
    Array<int, 2> realEdgVtx;
    real.getEdgVtx(realEdgVtx);
    std::set<int> joints;
    topo.addFacEdgData(realEdgVtx, joints);
    const std::shared_ptr<qngeom::DomAdj> realAdj = real.getDomAdj();
    const qngeom::AdjList& vtxEdg = realAdj->getAdjForDimPair(0, 1, qngeom::MergeVoids);
    const qngeom::AdjList& vtxFac = realAdj->getAdjForDimPair(0, 2, qngeom::MergeVoids);
    const qngeom::AdjList& edgFac = realAdj->getAdjForDimPair(1, 2, qngeom::MergeVoids);

    auto aux = std::make_shared<Geom3Virtual>();
    aux->initVirtual(realGeom_);

    const int nRealVtx = real.getNumVtx(), nRealEdg = real.getNumEdg();
    std::vector<int> ignoEdg(at(nRealEdg), 0);
    qnbase::VecInt ignoEdgList;
    // An edge listed with two or more faces separates them, and ignoring it would merge them, so
    // it is kept even though this geometry does not use it.
    for (const int e : unusedEdg)
        if (row(edgFac, e).size() < 2) {
            ignoEdg[at(e)] = 1;
            ignoEdgList.push_back(e);
        }
    std::vector<int> ignoVtx(at(nRealVtx), 0);
    qnvec::Vector<qnvec::DVec2> uv(1);
    const double gtol = getGScale(BOX0) * 1e-8;
    bool anyVtx = false;
    for (const int v : unusedVtx) {
        // Vertices reported by addFacEdgData are kept whatever their edges look like.
        if (joints.count(v)) continue;
        bool regular = true;
        // The vertex is tested on each adjacent real face, since it can be regular on one surface
        // and singular on another. One singular face is enough to keep it.
        for (const auto& [f, value] : row(vtxFac, v)) {
            real.getVtxParFac(f, v, uv[0]);
            if (singularTypes(*real.getFacMfd(f), uv, gtol)[0] != qngeom::NotSingular) {
                regular = false;
                break;
            }
        }
        if (!regular) continue;
        // Counts the edges that remain, which is why the edge flags must be complete before this
        // loop. A vertex with three edges of which one is ignored has 2 left and goes; with three
        // left it is a junction and stays.
        int edges = 0;
        for (const auto& [e, value] : row(vtxEdg, v))
            if (!ignoEdg[at(e)]) ++edges;
        if (edges <= 2) {
            ignoVtx[at(v)] = 1;
            anyVtx = true;
        }
    }

    if (!ignoEdgList.empty()) {
        // Ignored edges need the face-compositing step of the driver.
        qnbase::VecInt vtxList, keepList;
        for (int v = 0; v < nRealVtx; ++v)
            if (ignoVtx[at(v)]) vtxList.push_back(v);
        // The real vertices that represent this geometry's own vertices are listed as well, so
        // that they can be kept apart from the ones to ignore.
        for (int v = 0; v < getNumVtx(); ++v)
            if (const int r = topo.getRealVtxIx(v); r >= 0) keepList.push_back(r);
        qnbase::Prop ops, out;
        ops.setVectorInt("ignovtx", vtxList);
        ops.setVectorInt("ignoedg", ignoEdgList);
        ops.setVectorInt("forcekeepvtx", keepList);
        aux->virtualizeVirtual(ops, out);
    } else if (anyVtx) {
        // Only vertices to ignore: the driver's edge-compositing step alone. The kept vertices
        // are held by this geometry's vertices, so none of them is flagged.
        std::shared_ptr<qngeom::DomAdj> physAdj = aux->getDomAdj();
        // compEdg stays zero, so the vertex flags alone drive the step. The resulting edge map is
        // not needed afterwards.
        std::vector<int> compEdg(at(nRealEdg), 0), edgOld2New;
        aux->compositeEdg(compEdg, *physAdj, ignoVtx, edgOld2New, false);
        aux->useFullMeshGeometry(false);
    }
    // If nothing qualified for ignoring, this is the geometry as initVirtual left it.
    return aux;
}

// polygons is indexed by this geometry's edges and needs an entry for each edge that a local edge
// maps to. Two numberings meet here, this geometry's and the auxiliary one's, and real entity
// numbers are the bridge between them. If a face throws, out is left partly filled.
void Geom3Virtual::getVirtFacTopoAux(const qnvec::Vector<std::shared_ptr<EdgePolygon>>& polygons,
                                     std::vector<std::shared_ptr<const VirtualFacTopo>>& out) const {
    const qngeom::VirtualTopo& topo = *virtTopo_;
    const std::shared_ptr<Geom3Virtual> aux = makeFacTopoAuxGeometry();
    const qngeom::VirtualTopo& auxTopo = *aux->virtTopo_;

    // The columns name the pairs (2,0), (2,1) and (1,0), which are the three read below; reading
    // another pair means extending this request.
    const std::shared_ptr<qngeom::DomAdj> auxAdj = aux->getDomAdjPartial({{2, 2, 1}, {0, 1, 0}});
    const qngeom::AdjList& auxFacVtx = auxAdj->getAdjForDimPair(2, 0, qngeom::MergeVoids);
    const qngeom::AdjList& auxFacEdg = auxAdj->getAdjForDimPair(2, 1, qngeom::MergeVoids);
    const qngeom::AdjList& auxEdgVtx = auxAdj->getAdjForDimPair(1, 0, qngeom::MergeVoids);
    Array<double, 2> auxCoords;
    aux->getVtxCoord(auxCoords);
    qngeom::VirtualTopo::RealEdgPartMap parts;
    topo.getRealEdgParts(parts);
    static const std::set<int> none;
    // Entry 0 holds the collapsed edges and entry 1 the collapsed faces. The container may be
    // shorter, and the static empty set then gives the references something lasting to bind to.
    const std::set<int>& collapsedEdg = topo.collapsedEnt.size() > 0 ? topo.collapsedEnt[0] : none;
    const std::set<int>& collapsedFac = topo.collapsedEnt.size() > 1 ? topo.collapsedEnt[1] : none;
    std::set<int> keptRealVtx;
    for (int v = 0; v < getNumVtx(); ++v)
        if (const int r = topo.getRealVtxIx(v); r >= 0) keptRealVtx.insert(r);

    const int nFac = getNumFac();
    out.assign(at(nFac), nullptr);
    qngeom::RealEntList reals, virtReals;
    Geom3::EdgAdjFac sides;
    for (int i = 0; i < nFac; ++i) {
        try {
            auto rec = std::make_shared<VirtualFacTopo>();
            rec->face = i;
            rec->meshControl = topo.isMeshControlEnt(2, i);

            // The real faces with their auxiliary faces and directions.
            topo.getAllRealEnt(2, i, reals, false);
            // Copied out of reals, because the edge loop below reuses that list for real edges.
            std::vector<std::pair<int, int>> realFaces;  // (real face, direction)
            std::vector<int> auxFaces;                   // per real face
            std::map<int, int> recordOfAuxFace;          // first record of each auxiliary face
            std::vector<int> dirInFace;                  // per real face, its direction in face i
            for (const auto& [rf, dir] : reals) {
                const int af = auxTopo.getVirtEntIx(2, rf);
                if (af < 0) QN_THROW("Internal_geometry_error", "Face", rf + 1, "A real face has no auxiliary face");
                // Several real faces may share an auxiliary face; the first record then stands for
                // it when edge sides are assigned.
                recordOfAuxFace.try_emplace(af, static_cast<int>(realFaces.size()));
                // Directions multiply: a real face reversed in the auxiliary geometry and again in
                // face i gives -1 * -1 = 1.
                realFaces.emplace_back(rf, auxTopo.getRealFacDirection(rf) * static_cast<int>(dir));
                dirInFace.push_back(static_cast<int>(dir));
                auxFaces.push_back(af);
            }

            // Local numbering: vertices, then edges, of each auxiliary face on first sight.
            std::map<int, int> localVtx, localEdg;
            // These lists are the inverse of the maps: the map leads from auxiliary to local
            // number, the list from local back to auxiliary.
            std::vector<int> auxVtxOf, auxEdgOf;
            std::set<int> walked;
            for (const int af : auxFaces) {
                if (!walked.insert(af).second) continue;
                for (const auto& [h, value] : row(auxFacVtx, af))
                    if (localVtx.try_emplace(h, static_cast<int>(auxVtxOf.size())).second) auxVtxOf.push_back(h);
                for (const auto& [h, value] : row(auxFacEdg, af))
                    if (localEdg.try_emplace(h, static_cast<int>(auxEdgOf.size())).second) auxEdgOf.push_back(h);
            }

            for (const int h : auxVtxOf) {
                VirtualVtxFac vtx;
                vtx.realVtx = auxTopo.getRealVtxIx(h);
                // A virtVtx of -1 marks a vertex that is hidden in this geometry. The selection
                // below and the joining of edges in setupVirtFacTopo depend on that mark.
                vtx.virtVtx = vtx.realVtx >= 0 ? topo.getVirtEntIx(0, vtx.realVtx) : -1;
                if (static_cast<std::uint64_t>(h) >= auxCoords.extent(1))
                    QN_THROW("Internal_geometry_error", "Vertex", h + 1, "Vertex index out of range");
                vtx.coord = qnvec::DVec3(auxCoords(0, h), auxCoords(1, h), auxCoords(2, h));
                rec->vertices.push_back(vtx);
            }

            std::map<int, int> edgeOfReal;  // real edge -> first local edge holding it
            // Holds the leading real edge of each part already met, so that a second local edge
            // from the same part is recognised as a repeat.
            std::set<int> partsTaken;
            for (std::size_t e = 0; e < auxEdgOf.size(); ++e) {
                const int h = auxEdgOf[e];
                VirtualEdgFac edg;
                // A side holds a record index from 0 upwards, -1 for no face, or -2 for a
                // collapsed face, which setupVirtFacTopo later resolves.
                edg.posSideFac = edg.negSideFac = -1;
                auxTopo.getRealEnt(1, h, reals, false);
                std::vector<std::pair<int, int>> list;  // (real edge, direction in h)
                for (const auto& [r, dir] : reals)
                    if (!collapsedEdg.count(r)) list.emplace_back(r, static_cast<int>(dir));
                int dirRel = 1;  // the local edge against the auxiliary edge: -1
                // If every real edge here is collapsed, they are taken back into the list, so that
                // the edge still has its real edges. It is marked repeated and has no virtual
                // edge, which leads to a polygon of its own below.
                if (list.empty()) {
                    for (const auto& [r, dir] : reals) list.emplace_back(r, static_cast<int>(dir));
                    edg.repeated = true;
                    edg.virtEdg = -1;
                } else {
                    bool allMembers = true;
                    for (const auto& [r, dir] : list) {
                        if (parts.count(r)) continue;
                        allMembers = false;
                        if (const auto it = edgeOfReal.find(r); it != edgeOfReal.end()) {
                            VirtualEdgFac& earlier = rec->edges[at(it->second)];
                            // A real edge may come up a second time, but the earlier local edge
                            // must then consist of that real edge alone and not be marked already,
                            // so a third occurrence fails.
                            TAVREL_ASSERT(earlier.realEdges.size() == 1 && !earlier.repeated);
                            earlier.repeated = true;
                        }
                    }
                    if (allMembers) {
                        if (list.size() != 1) QN_THROW("Internal_geometry_error");
                        // A member of a part is replaced by the leading real edge of the part. The
                        // directions multiply: -1 in the list and a relDir of -1 give 1.
                        const auto& [partEdge, first, relDir] = parts.at(list[0].first);
                        list[0] = {first, list[0].second * relDir};
                        edg.virtEdg = partEdge;
                        // Here the later edge is marked as repeated, whereas for an ordinary real
                        // edge it is the earlier one.
                        if (!partsTaken.insert(first).second) edg.repeated = true;
                    } else {
                        edg.virtEdg = topo.getVirtEntIx(1, list[0].first);
                    }
                }

                if (edg.virtEdg < 0) {
                    edg.virtEdg = -1;
                    // Without a virtual edge there is no supplied polygon, so the auxiliary
                    // geometry provides one and the edge spans its full length, or length 0 if the
                    // polygon is not valid.
                    edg.polygon = aux->getEdgePolygon(h, true);
                    edg.startArcLen = 0.0;
                    edg.endArcLen = edg.polygon && edg.polygon->isValid() ? edg.polygon->getTotArcLen() : 0.0;
                } else {
                    if (at(edg.virtEdg) >= polygons.size() || !polygons[at(edg.virtEdg)])
                        QN_THROW("Internal_geometry_error", "Edge", edg.virtEdg, "No edge polygon given for the edge");
                    edg.polygon = polygons[at(edg.virtEdg)];
                    // Local edges run in the direction of their virtual edge. The value is -1 when
                    // the first real edge runs one way in the auxiliary edge and the other way in
                    // the virtual edge.
                    dirRel = list.front().second * topo.getRealEdgDirection(list.front().first);
                    topo.getRealEnt(1, edg.virtEdg, virtReals, false);
                    const auto position = [&](int r) {
                        for (std::size_t k = 0; k < virtReals.size(); ++k)
                            if (virtReals[k].first == r) return static_cast<int>(k);
                        QN_THROW("Internal_geometry_error", "Edge", edg.virtEdg + 1,
                                 "A real edge of the local edge is not in its edge");
                    };
                    const int a = position(list.front().first), b = position(list.back().first);
                    // With cumulative lengths {0, 2, 5, 9} and real edges at positions 2 and 1, p
                    // = 1 and q = 2 give the range from 2 to 9. Sorting the positions is needed
                    // because the list may run against the virtual edge.
                    const int p = std::min(a, b), q = std::max(a, b);
                    const auto& cum = edg.polygon->getArcLenCum();
                    if (q + 1 >= static_cast<int>(cum.size()))
                        QN_THROW("Internal_geometry_error", "Edge", edg.virtEdg + 1,
                                 "The edge polygon has fewer curves than the edge has real edges");
                    edg.startArcLen = cum[at(p)];
                    edg.endArcLen = cum[at(q + 1)];
                }
                for (const auto& [r, dir] : list) edgeOfReal.try_emplace(r, static_cast<int>(e));
                // Turning an edge reverses both the order and the signs: (5, 1), (8, 1) becomes
                // (8, -1), (5, -1).
                if (dirRel < 0) {
                    std::reverse(list.begin(), list.end());
                    for (auto& item : list) item.second = -item.second;
                }
                for (const auto& [r, dir] : list) {
                    edg.realEdges.push_back(r);
                    edg.realDirs.push_back(dir);
                }

                const qngeom::AdjSet& ends = row(auxEdgVtx, h);
                // No end vertex means a closed edge without a vertex, one means a loop that starts
                // and ends at the same vertex.
                if (ends.size() == 0) {
                    edg.startVtx = edg.endVtx = -1;
                } else if (ends.size() == 1) {
                    edg.startVtx = edg.endVtx = localVtx.at(ends[0].first);
                } else {
                    edg.startVtx = localVtx.at(ends[0].first);
                    edg.endVtx = localVtx.at(ends[1].first);
                    // A negative sign on the first entry marks it as the end, so the ends are
                    // swapped. A turned edge swaps them once more, and the two swaps can cancel.
                    if (ends[0].second < 0) std::swap(edg.startVtx, edg.endVtx);
                    if (dirRel < 0) std::swap(edg.startVtx, edg.endVtx);
                }

                sides.clear();
                aux->getEdgAdjFac(h, sides);
                for (const auto& [af, side] : sides) {
                    const auto own = recordOfAuxFace.find(af);
                    if (own != recordOfAuxFace.end()) {
                        const int rf = auxTopo.getRealFacIx(af);
                        int s = side;
                        // The side is known relative to the auxiliary face and is turned over when
                        // the two directions multiply to -1: side 1 becomes -1. Code 2 means both
                        // sides and has no sign to change.
                        if (s != 2 && auxTopo.getRealFacDirection(rf) * dirInFace[at(own->second)] == -1) s = -s;
                        if (s == 2 || s == 1) edg.posSideFac = own->second;
                        if (s == 2 || s == -1) edg.negSideFac = own->second;
                    } else if (collapsedFac.count(auxTopo.getRealFacIx(af))) {
                        // The mark -2 replaces only -1, while a real record overwrites either
                        // value, so the order in which the sides are listed does not matter.
                        if (side == 1 && edg.posSideFac == -1) edg.posSideFac = -2;
                        if (side != 1 && edg.negSideFac == -1) edg.negSideFac = -2;
                    }
                }
                // The sides were found along the auxiliary edge; a local edge that runs the other
                // way sees them exchanged.
                if (dirRel < 0) std::swap(edg.posSideFac, edg.negSideFac);
                rec->edges.push_back(std::move(edg));
            }

            for (std::size_t k = 0; k < realFaces.size(); ++k) {
                const int af = auxFaces[k];
                VirtualFacFac real;
                real.realFac = realFaces[k].first;
                real.dir = realFaces[k].second;
                std::set<int> onEdges;
                for (const auto& [h, value] : row(auxFacEdg, af)) {
                    // The first entry is the local edge. The other two stay at -1 and 0 unless
                    // setupVirtFacTopo pairs the edge and stores the repeated edge and the
                    // relative direction there.
                    real.edgeRefs.push_back({localEdg.at(h), -1, 0});
                    for (const auto& [v, vv] : row(auxEdgVtx, h)) onEdges.insert(v);
                }
                const qngeom::AdjSet& faceVtx = row(auxFacVtx, af);
                std::vector<char> chosen(static_cast<std::size_t>(faceVtx.size()), 0);
                std::set<int> taken;
                // Three passes rank the vertices: first those on the face's edges whose real
                // vertex represents a vertex of this geometry, then others on the edges, then the
                // rest. An earlier pass thus decides which of several candidates for the same
                // virtual vertex is taken.
                for (int pass = 0; pass < 3; ++pass)
                    for (int j = 0; j < static_cast<int>(faceVtx.size()); ++j) {
                        const int h = faceVtx[j].first;
                        const VirtualVtxFac& vtx = rec->vertices[at(localVtx.at(h))];
                        const bool onEdge = onEdges.count(h) != 0;
                        const bool inPass = pass == 0   ? onEdge && keptRealVtx.count(vtx.realVtx)
                                            : pass == 1 ? onEdge
                                                        : true;
                        if (chosen[at(j)] || !inPass) continue;
                        // A virtual vertex is accepted once per real face, whereas hidden vertices
                        // have no such limit.
                        if (vtx.virtVtx != -1 && !taken.insert(vtx.virtVtx).second) continue;
                        chosen[at(j)] = 1;
                    }
                // Collected in adjacency order rather than in order of choice, and in step with
                // real.vertices, as fillParRepData requires.
                std::vector<int> auxVertices;
                for (int j = 0; j < static_cast<int>(faceVtx.size()); ++j)
                    if (chosen[at(j)]) {
                        real.vertices.push_back(localVtx.at(faceVtx[j].first));
                        auxVertices.push_back(faceVtx[j].first);
                    }
                // Called on the auxiliary geometry, because auxVertices holds its vertex numbers.
                aux->fillParRepData(real, auxVertices);
                rec->realFaces.push_back(std::move(real));
            }
            out[at(i)] = std::move(rec);
        } catch (qnbase::Exception& ex) {
            ex.add(QN_SRC, __LINE__, "Failed_to_analyze_local_face_topology", "Face", i + 1);
            throw;
        }
    }
}

void Geom3Virtual::setupVirtFacTopo(const qnvec::Vector<std::shared_ptr<EdgePolygon>>& polygons) const {
    // The method is const but fills a cache, so the lock is held from the test until the records
    // are stored, and concurrent callers do not build them twice.
    std::lock_guard<std::mutex> hold(facTopoMutex());
    const int nFac = getNumFac();
    if (!virtFacTopo_.empty()) {
        // Existing records are reused when their number equals the face count, and polygons is
        // then not looked at. A different count means the records belong to another state of the
        // geometry.
        if (static_cast<int>(virtFacTopo_.size()) == nFac) return;
        QN_THROW("Internal_geometry_error", "The geometry has been modified");
    }
    std::vector<std::shared_ptr<const VirtualFacTopo>> built;
    getVirtFacTopoAux(polygons, built);

    const qngeom::VirtualTopo& topo = *virtTopo_;
    Array<int, 2> realEdgVtx;
    realGeom_->getEdgVtx(realEdgVtx);
    static const std::set<int> none;
    const std::set<std::pair<int, int>> collapsedPairs =
        collapsedVertexPairs(topo.collapsedEnt.empty() ? none : topo.collapsedEnt[0], realEdgVtx);
    qnvec::Vector<int> mergedTo;
    topo.getMergedVtxMap(false, mergedTo);
    // Returns the real vertex that r was merged into, or r itself when there is no target or r
    // lies outside the map.
    const auto mergeTarget = [&](int r) {
        const int t = r >= 0 && at(r) < mergedTo.size() ? mergedTo[at(r)] : -1;
        return t < 0 ? r : t;
    };

    std::vector<std::shared_ptr<const VirtualFacTopo>> records;
    records.reserve(built.size());
    for (std::shared_ptr<const VirtualFacTopo>& shared : built) {
        // Casting const away is valid here: getVirtFacTopoAux created the records as non-const
        // objects, and they have not been handed out yet.
        auto rec = std::const_pointer_cast<VirtualFacTopo>(shared);
        {
            VirtualFacTopo& f = *rec;
            // Local edges that collapse to a point: one end is kept, the edge goes.
            for (std::size_t e = 0; e < f.edges.size(); ++e) {
                VirtualEdgFac& edg = f.edges[e];
                // Only an edge that is hidden and has two different ends can collapse. One that
                // has already shrunk to equal ends through an earlier collapse is passed over.
                if (edg.virtEdg != -1 || edg.startVtx < 0 || edg.endVtx < 0 || edg.startVtx == edg.endVtx) continue;
                const VirtualVtxFac& s = f.vertices[at(edg.startVtx)];
                const VirtualVtxFac& t = f.vertices[at(edg.endVtx)];
                // The pairs are stored with the smaller vertex first, so the ends are put in that
                // order before the lookup.
                const bool joined = collapsedPairs.count({std::min(s.realVtx, t.realVtx), std::max(s.realVtx, t.realVtx)});
                const bool sameVirtual = s.virtVtx != -1 && s.virtVtx == t.virtVtx;
                if (!joined && !sameVirtual) continue;
                int kept = edg.endVtx, dropped = edg.startVtx;
                // If exactly one end has a virtual vertex, that end is kept. Otherwise the end
                // vertex is kept, unless the start is the real vertex that represents its virtual
                // vertex.
                if ((s.virtVtx != -1) != (t.virtVtx != -1)) {
                    if (s.virtVtx != -1) std::swap(kept, dropped);
                } else if (s.virtVtx != -1 && getRealVtxIx(s.virtVtx) == s.realVtx) {
                    std::swap(kept, dropped);
                }
                // All edges are rewired, including this one, whose two ends then coincide.
                for (VirtualEdgFac& other : f.edges) {
                    if (other.startVtx == dropped) other.startVtx = kept;
                    if (other.endVtx == dropped) other.endVtx = kept;
                }
                for (VirtualFacFac& r : f.realFaces) {
                    const std::ptrdiff_t d = findVertexEntry(r, dropped);
                    if (d < 0) continue;
                    const std::ptrdiff_t k = findVertexEntry(r, kept);
                    // A record that holds only the dropped vertex keeps the entry and its
                    // parameters under the new number.
                    if (k < 0) {
                        r.vertices[at(static_cast<int>(d))] = kept;
                    } else if (r.singular.size() > at(static_cast<int>(d)) &&
                               r.singular[at(static_cast<int>(d))] != qngeom::NotSingular) {
                        // With both vertices present and the dropped one singular, its parameter
                        // data is the data to keep, so it takes over the kept number and the other
                        // entry goes.
                        r.vertices[at(static_cast<int>(d))] = kept;
                        eraseVertexEntry(r, at(static_cast<int>(k)));
                    } else {
                        eraseVertexEntry(r, at(static_cast<int>(d)));
                    }
                }
                eraseEdgeRefs(f, static_cast<int>(e));
            }

            // Local edges that meet at a hidden vertex are joined into one.
            std::vector<char> candidate(f.edges.size(), 0);
            // Edges without a reference, such as those just collapsed, are no candidates for
            // joining.
            for (const VirtualFacFac& r : f.realFaces)
                for (const auto& ref : r.edgeRefs)
                    if (ref[0] >= 0 && at(ref[0]) < candidate.size()) candidate[at(ref[0])] = 1;
            std::vector<char> singular(f.vertices.size(), 0);
            for (const VirtualFacFac& r : f.realFaces)
                for (std::size_t k = 0; k < r.vertices.size() && k < r.singular.size(); ++k)
                    if (r.singular[k] != qngeom::NotSingular && r.vertices[k] >= 0 &&
                        at(r.vertices[k]) < singular.size())
                        singular[at(r.vertices[k])] = 1;
            // Per vertex the candidates ending at it, in local order.
            std::vector<std::vector<int>> atVertex(f.vertices.size());
            for (std::size_t e = 0; e < f.edges.size(); ++e) {
                if (!candidate[e]) continue;
                for (const int v : {f.edges[e].startVtx, f.edges[e].endVtx})
                    if (v >= 0 && at(v) < atVertex.size() &&
                        (atVertex[at(v)].empty() || atVertex[at(v)].back() != static_cast<int>(e)))
                        atVertex[at(v)].push_back(static_cast<int>(e));
            }
            for (std::size_t v = 0; v < f.vertices.size(); ++v) {
                const int vi = static_cast<int>(v);
                // A vertex of this geometry must remain an end of its edges, and a singular one
                // must keep its parameter data, so edges are not joined across either.
                if (f.vertices[v].virtVtx != -1 || singular[v]) continue;
                int b = -1, c = -1;
                bool twoSided = false;
                for (const int ei : atVertex[v]) {
                    const std::size_t e = at(ei);
                    const VirtualEdgFac& edg = f.edges[e];
                    // The lists are not cleaned when edges are joined, so each entry is tested
                    // again for still being a candidate and still ending here.
                    if (!candidate[e] || (edg.startVtx != vi && edg.endVtx != vi)) continue;
                    if (twoSided) break;
                    // An edge with a record on both sides lies inside the composite. If one ends
                    // here, the vertex is left alone.
                    if (edg.posSideFac >= 0 && edg.negSideFac >= 0) {
                        twoSided = true;
                    } else if (b < 0) {
                        b = static_cast<int>(e);
                    } else if (c < 0) {
                        c = static_cast<int>(e);
                    } else {
                        QN_THROW("Internal_geometry_error", "Face", f.face + 1,
                                 "The outer edges of a face does not form a 1-manifold.");
                    }
                }
                // A join needs exactly two outer edges; a vertex with one or none is left as it
                // is.
                if (twoSided || b < 0 || c < 0) continue;
                VirtualEdgFac& eb = f.edges[at(b)];
                const VirtualEdgFac& ec = f.edges[at(c)];
                const int otherEnd = ec.startVtx == vi ? ec.endVtx : ec.startVtx;
                // Edge b absorbs c and covers both ranges: 0 to 2 and 2 to 5 become 0 to 5.
                eb.startArcLen = std::min(eb.startArcLen, ec.startArcLen);
                eb.endArcLen = std::max(eb.endArcLen, ec.endArcLen);
                if (eb.endVtx == vi)
                    eb.endVtx = otherEnd;
                else
                    eb.startVtx = otherEnd;
                // b now ends at the far vertex of c and must be found there too. With edges 0, 1,
                // 2 in a chain, 0 takes 1 at the first hidden vertex and then 2 at the next. The
                // sorted insertion preserves the local order of the list.
                if (otherEnd >= 0) {
                    std::vector<int>& list = atVertex[at(otherEnd)];
                    if (std::find(list.begin(), list.end(), b) == list.end())
                        list.insert(std::lower_bound(list.begin(), list.end(), b), b);
                }
                for (VirtualFacFac& r : f.realFaces)
                    if (const std::ptrdiff_t k = findVertexEntry(r, vi); k >= 0) eraseVertexEntry(r, at(static_cast<int>(k)));
                eraseEdgeRefs(f, c);
                // Clearing the flag makes later vertices skip c, which may still stand in their
                // lists.
                candidate[at(c)] = 0;
            }

            // Repeated edges are paired with the other entry of the same real edge.
            std::map<int, int> repl;
            std::map<int, int> localOfReal;  // real vertex -> first local vertex
            for (std::size_t v = 0; v < f.vertices.size(); ++v)
                localOfReal.try_emplace(f.vertices[v].realVtx, static_cast<int>(v));
            for (std::size_t ri = 0; ri < f.realFaces.size(); ++ri) {
                // Erasing is put off until the record has been walked, since it would shift the
                // entries that k still has to visit.
                std::vector<std::size_t> removeHere;
                for (std::size_t k = 0; k < f.realFaces[ri].edgeRefs.size(); ++k) {
                    const int e = f.realFaces[ri].edgeRefs[k][0];
                    if (e < 0 || at(e) >= f.edges.size() || !f.edges[at(e)].repeated) continue;
                    TAVREL_ASSERT(f.edges[at(e)].realEdges.size() == 1);
                    const int realEdge = f.edges[at(e)].realEdges[0];
                    int partnerRec = -1, partnerEdge = -1;
                    for (std::size_t rj = 0; rj < f.realFaces.size() && partnerRec < 0; ++rj)
                        for (std::size_t kj = 0; kj < f.realFaces[rj].edgeRefs.size(); ++kj) {
                            const int pe = f.realFaces[rj].edgeRefs[kj][0];
                            // Neither the reference itself nor another reference to the same local
                            // edge counts as a partner; it must be a different local edge on the
                            // same real edge.
                            if ((rj == ri && kj == k) || pe < 0 || at(pe) >= f.edges.size() || pe == e) continue;
                            const VirtualEdgFac& cand = f.edges[at(pe)];
                            if (cand.realEdges.size() == 1 && cand.realEdges[0] == realEdge) {
                                partnerRec = static_cast<int>(rj);
                                partnerEdge = pe;
                                break;
                            }
                        }
                    // Without a partner the edge and its reference stay as they are.
                    if (partnerRec < 0) continue;
                    VirtualEdgFac& own = f.edges[at(e)];
                    VirtualEdgFac& partner = f.edges[at(partnerEdge)];
                    // The value is 1 when both local edges run the same way along the real edge
                    // and -1 when they run against each other.
                    const int o = (own.realDirs.empty() ? 1 : own.realDirs[0]) *
                                  (partner.realDirs.empty() ? 1 : partner.realDirs[0]);
                    // Within one record the partner's reference is enough and this one goes.
                    // Between records the reference stays but now names the partner, with the
                    // repeated edge and the relative direction behind it.
                    if (partnerRec == static_cast<int>(ri))
                        removeHere.push_back(k);
                    else
                        f.realFaces[ri].edgeRefs[k] = {partnerEdge, e, o};
                    // The collapsed face lay between the two edges, so each side marked -2 now
                    // looks onto the record that holds the other edge.
                    if (partner.posSideFac == -2) partner.posSideFac = static_cast<int>(ri);
                    if (partner.negSideFac == -2) partner.negSideFac = static_cast<int>(ri);
                    if (own.posSideFac == -2) own.posSideFac = partnerRec;
                    if (own.negSideFac == -2) own.negSideFac = partnerRec;
                    int ps = partner.startVtx, pt = partner.endVtx;
                    // For opposite directions the partner's ends are exchanged, so that ps matches
                    // the start of this edge and pt its end.
                    if (o == -1) std::swap(ps, pt);
                    for (int* end : {&ps, &pt}) {
                        if (*end < 0) continue;
                        // If the partner's end was merged into a vertex that also has a local
                        // number, that number becomes the target. ps and pt are copies, so the
                        // partner is not changed here.
                        const auto met = localOfReal.find(mergeTarget(f.vertices[at(*end)].realVtx));
                        if (met != localOfReal.end() && met->second != *end) *end = met->second;
                    }
                    // The first replacement recorded for a vertex wins, because try_emplace
                    // ignores later ones.
                    if (own.startVtx >= 0 && ps >= 0 && own.startVtx != ps) repl.try_emplace(own.startVtx, ps);
                    if (own.endVtx >= 0 && pt >= 0 && own.endVtx != pt) repl.try_emplace(own.endVtx, pt);
                }
                for (auto it = removeHere.rbegin(); it != removeHere.rend(); ++it)
                    f.realFaces[ri].edgeRefs.erase(f.realFaces[ri].edgeRefs.begin() + static_cast<std::ptrdiff_t>(*it));
            }

            // Sides still marked collapsed face no record.
            std::vector<char> referenced(f.edges.size(), 0);
            // The second entry counts as well, because a paired edge is named only there.
            for (const VirtualFacFac& r : f.realFaces)
                for (const auto& ref : r.edgeRefs)
                    for (int j = 0; j < 2; ++j)
                        if (ref[at(j)] >= 0 && at(ref[at(j)]) < referenced.size()) referenced[at(ref[at(j)])] = 1;
            for (std::size_t e = 0; e < f.edges.size(); ++e) {
                if (!referenced[e]) continue;
                if (f.edges[e].posSideFac == -2) f.edges[e].posSideFac = -1;
                if (f.edges[e].negSideFac == -2) f.edges[e].negSideFac = -1;
            }

            // Merged vertices.
            for (std::size_t v = 0; v < f.vertices.size(); ++v) {
                const int r = f.vertices[v].realVtx;
                const int t = r >= 0 && at(r) < mergedTo.size() ? mergedTo[at(r)] : -1;
                // Vertices that are not merged, or are merged into themselves, need no
                // replacement.
                if (t < 0 || t == r) continue;
                const auto met = localOfReal.find(t);
                // A merge takes effect only if the target occurs in this face, and it does not
                // override a replacement already set by the pairing.
                if (met != localOfReal.end() && met->second != static_cast<int>(v))
                    repl.try_emplace(static_cast<int>(v), met->second);
            }

            if (!repl.empty()) {
                const auto target = [&](int v) { return v < 0 ? v : finalTarget(repl, v); };
                for (VirtualEdgFac& edg : f.edges) {
                    edg.startVtx = target(edg.startVtx);
                    edg.endVtx = target(edg.endVtx);
                }
                for (VirtualFacFac& r : f.realFaces) {
                    std::set<int> seen;
                    // Two entries can end at the same vertex: {2, 4} with 4 replaced by 2 keeps
                    // the first entry and its parameters. k advances only when nothing was erased,
                    // as the next entry has otherwise moved into its place.
                    for (std::size_t k = 0; k < r.vertices.size();) {
                        r.vertices[k] = target(r.vertices[k]);
                        if (seen.insert(r.vertices[k]).second)
                            ++k;
                        else
                            eraseVertexEntry(r, k);
                    }
                }
            }
        }
        records.push_back(std::move(rec));
    }
    // Stored only once the records of all faces are finished, so an exception on the way leaves
    // the cache empty and a later call builds them afresh.
    virtFacTopo_ = std::move(records);
}
