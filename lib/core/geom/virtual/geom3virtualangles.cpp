// Geom3Virtual: face normals at vertices, tangent-continuous components of edge loops with
// their turning angles, and the largest face angle along virtual edges.
#include "geom3virtual.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <new>
#include <numbers>
#include <optional>
#include <span>
#include <string>

#include "../model/workerfailure.h"
#include "attachthread.h"
#include "domadj.h"
#include "dvec.h"
#include "edgepolygon.h"
#include "exception.h"
#include "geom3real.h"
#include "parallel.h"
#include "tavrelassert.h"
#include "virtualtopo.h"

// Split off geom3virtual.cpp: failures name the source unit geom3virtual.
#undef QN_SRC
#define QN_SRC (std::string("geom3virtual"))

namespace {

using qnvec::DVec3;

std::size_t at(int i) { return static_cast<std::size_t>(i); }

constexpr double kTwoPi = 2.0 * std::numbers::pi;

// From this many edges the face angles run over a team.
constexpr std::size_t kParallelAngles = 16;

// The unit tangent of a loop position's polygon at its start or end in loop direction, pointing
// along the loop.
DVec3 loopTangent(const EdgePolygon& polygon, qngeom::Direction dir, bool atEnd) {
    polygon.checkError();
    const bool forward = dir != qngeom::Reverse;
    const double s = atEnd == forward ? polygon.getTotArcLen() : 0.0;
    DVec3 point, tangent;
    polygon.edgeChainEval(1, &s, 1, &point, &tangent, nullptr, nullptr);
    const double length = tangent.norm();
    if (length > 0) tangent /= length;
    return forward ? tangent : -tangent;
}

// Whether real face f is among an edge's adjacent faces.
bool holdsFace(const qngeom::AdjSet& faces, int f) {
    for (const auto& item : faces)
        if (item.first == f) return true;
    return false;
}
bool holdsFace(const std::set<int>& faces, int f) { return faces.count(f) != 0; }

// The lists one angle along a virtual edge needs, kept by a worker from one edge to the next.
struct AngleScratch {
    qngeom::RealEntList edges, faces1, faces2, part;
    std::vector<int> visited;
};

// The first real face of a face's list adjacent to a real edge (its adjacent faces given),
// -1 for none.
template <class Faces> int firstAdjacent(const qngeom::RealEntList& faces, const Faces& adjacent) {
    for (const auto& [f, dir] : faces)
        if (holdsFace(adjacent, f)) return f;
    return -1;
}

// The largest angle between two faces along the real edges of a virtual edge (see
// Geom3Virtual::edgeMaxFacAngleCalc), given the real edges of the edge and the real faces of the
// two faces. facesOf(r) gives the real faces adjacent to real edge r, as a std::set<int> or an
// adjacency set.
template <class FacesOf>
double maxAngleAlongEdge(const qngeom::VirtualTopo& topo, const Geom3Real& real, int edge,
                         std::span<const std::pair<int, qngeom::Direction>> realEdges,
                         const qngeom::RealEntList& faces1, const qngeom::RealEntList& faces2, bool flag,
                         const Geom3Real::EdgFacAdj& edgFac, FacesOf&& facesOf, AngleScratch& s) {
    auto firstOnEdge = [&](const qngeom::RealEntList& faces, int r) {
        if (r < 0 || at(r) >= edgFac.size()) return -1;
        return firstAdjacent(faces, edgFac[at(r)]);
    };
    auto seen = [&](int r) { return std::find(s.visited.begin(), s.visited.end(), r) != s.visited.end(); };

    double result = 0.0;
    bool first = true;
    s.visited.clear();
    for (const auto& [r, dir] : realEdges) {
        if (r < 0 || seen(r)) continue;
        s.visited.push_back(r);
        const auto& adjacent = facesOf(r);
        int g = firstAdjacent(faces1, adjacent), f = firstAdjacent(faces2, adjacent);
        if (g < 0 && f < 0) continue;
        int edge1 = g >= 0 ? r : -1, edge2 = f >= 0 ? r : -1;
        qngeom::Direction relative = qngeom::Forward;
        if (g < 0 || f < 0) {
            // The missing side lies on another real edge of r's part.
            topo.getRealEdgPartIx(r, s.part);
            const qngeom::RealEntList& wanted = g < 0 ? faces1 : faces2;
            int found = -1;
            for (const auto& [q, qdir] : s.part) {
                if (q == r) continue;
                found = firstOnEdge(wanted, q);
                if (found < 0) continue;
                (g < 0 ? edge1 : edge2) = q;
                relative = qdir;
                break;
            }
            if (found < 0)
                QN_THROW("Internal_geometry_error", qnbase::IntParams{{"Edge", edge + 1}, {"Real edge", r + 1}},
                         "No real edge of the edge's part meets the other face");
            (g < 0 ? g : f) = found;
        }
        if (!seen(edge1)) s.visited.push_back(edge1);
        if (!seen(edge2)) s.visited.push_back(edge2);
        const double a = real.edgeMaxFaceAngleSingleCached(edge1, g, edge2, f, flag, relative, edgFac);
        if (!flag) {
            result = std::max(result, a);
        } else if (first || std::abs(result - kTwoPi) > std::abs(a - std::numbers::pi / 2)) {
            result = a;
        }
        first = false;
    }
    return result;
}

} // namespace

// --- Normal of a face at a vertex ---

void Geom3Virtual::getFacNormalInVtx(int face, int vertex, qnvec::DVec3& normal) const {
    if (face < 0 || face >= getNumFac()) QN_THROW("Face_index_not_valid", "Index", face);
    if (vertex < 0 || vertex >= getNumVtx()) QN_THROW("Vertex_index_is_not_valid", "Point", vertex + 1);
    qngeom::RealEntList faces, vertices;
    virtTopo_->getAllRealEnt(2, face, faces, false);
    virtTopo_->getAllRealEnt(0, vertex, vertices, false);
    const std::shared_ptr<qngeom::DomAdj> adj = realGeom_->getDomAdj();
    const qngeom::AdjList& vtxFac = adj->getAdjForDimPair(0, 2, qngeom::MergeVoids);
    for (const auto& [rv, vdir] : vertices) {
        if (rv < 0 || at(rv) >= vtxFac.size()) continue;
        for (const auto& item : vtxFac[at(rv)]) {
            const auto member = std::find_if(faces.begin(), faces.end(),
                                             [&](const auto& f) { return f.first == item.first; });
            if (member == faces.end()) continue;
            realGeom_->getFacNormalInVtx(item.first, rv, normal);
            if (member->second == qngeom::Reverse) normal = -normal;
            return;
        }
    }
    QN_THROW("Internal_geometry_error", qnbase::IntParams{{"Face", face + 1}, {"Vertex", vertex + 1}},
             "No real face of the face meets a real vertex of the vertex");
}

// --- Tangent-continuous components ---

int Geom3Virtual::getContinuousTangentEdgeCC(int face, const std::vector<std::pair<int, qngeom::Direction>>& loop,
                                             const std::vector<int>& vertices,
                                             const qnvec::Vector<std::shared_ptr<EdgePolygon>>& polygons,
                                             std::vector<int>& components, std::vector<double>& angles, int& startIx,
                                             double cosTol) const {
    startIx = -1;
    angles.clear();
    const std::size_t n = loop.size();
    components.assign(n, 1);
    if (n == 0) return 0;
    TAVREL_ASSERT(vertices.size() == n || vertices.size() == n + 1);
    TAVREL_ASSERT(polygons.size() >= n);
    for (std::size_t i = 0; i < n; ++i) TAVREL_ASSERT(polygons[i] != nullptr);
    const bool closed = vertices.size() == n;

    auto tangentAt = [&](std::size_t i, bool atEnd) { return loopTangent(*polygons[i], loop[i].second, atEnd); };
    // The turning angle from t1 to t2 about the face's normal at the vertex, in [0, 2 pi); a
    // straight continuation gives pi.
    auto turning = [&](const DVec3& t1, const DVec3& t2, int vertex) {
        DVec3 normal;
        getFacNormalInVtx(face, vertex, normal);
        const DVec3 c = cross(t1, t2);
        const double s = dot(normal, c) > 0 ? 1.0 : -1.0;
        double a = std::atan2(s * c.norm(), -dot(t1, t2));
        if (a < 0) a += kTwoPi;
        return a;
    };

    int k = 1;
    for (std::size_t i = 1; i < n; ++i) {
        const DVec3 t1 = tangentAt(i - 1, true), t2 = tangentAt(i, false);
        const double d = dot(t1, t2);
        if (d < -0.997) {
            // The loop doubles back.
            ++k;
            angles.push_back(0.0);
            if (closed) startIx = static_cast<int>(i);
        } else if (d < cosTol) {
            ++k;
            angles.push_back(turning(t1, t2, vertices[i]));
            if (closed) startIx = static_cast<int>(i);
        }
        components[i] = k;
    }
    if (closed) {
        const DVec3 t1 = tangentAt(n - 1, true), t2 = tangentAt(0, false);
        const double d = dot(t1, t2);
        if (d < cosTol) startIx = 0;
        if (d >= cosTol && components[n - 1] != components[0]) {
            // The trailing run continues the first one.
            const int last = components[n - 1];
            for (std::size_t j = n - 1; j >= 1 && components[j] == last; --j) components[j] = 1;
        } else if (d < -0.999) {
            angles.push_back(0.0);
        } else if (d < cosTol) {
            angles.push_back(turning(t1, t2, vertices[0]));
        }
    }
    return *std::max_element(components.begin(), components.end());
}

int Geom3Virtual::getContinuousTangentEdgeCC(int face, const std::set<int>& edges,
                                             const qnvec::Vector<std::shared_ptr<EdgePolygon>>& polygons,
                                             std::map<int, int>& componentOfEdge, double cosTol) const {
    const std::shared_ptr<qngeom::DomAdj> adj = getDomAdj();
    qngeom::EdgeChain chain;
    std::vector<int> vertices;
    adj->getConsecutiveEdges(edges, chain, vertices);
    qnvec::Vector<std::shared_ptr<EdgePolygon>> byPosition;
    if (!chain.empty()) {
        // The chain runs along the face's boundary when its first edge does.
        int side = 0;
        for (const auto& [f, s] : adj->getAdjForDimPair(1, 2, qngeom::MergeVoids)[at(chain.front().first)])
            if (f == face) {
                side = s;
                break;
            }
        const qngeom::Direction wanted = side == 1 ? qngeom::Forward : qngeom::Reverse;
        if (chain.front().second != wanted) qngeom::DomAdj::reverseOrdering(chain, vertices);
        for (const auto& [e, dir] : chain) {
            TAVREL_ASSERT(e >= 0 && at(e) < polygons.size());
            byPosition.push_back(polygons[at(e)]);
        }
    }
    std::vector<int> components;
    std::vector<double> angles;
    int startIx = -1;
    const int count = getContinuousTangentEdgeCC(face, chain, vertices, byPosition, components, angles, startIx, cosTol);
    for (std::size_t i = 0; i < chain.size(); ++i) componentOfEdge.insert({chain[i].first, components[i] - 1});
    return count;
}

// --- Face angles along virtual edges ---

double Geom3Virtual::edgeMaxFacAngleCalc(int edge, int face1, int face2, bool flag,
                                         const std::vector<qnvec::SmallSet<std::pair<int, int>, 4>>& edgFac,
                                         FaceAngleCache& cache) const {
    auto facesOf = [&](int r) -> const std::set<int>& {
        auto it = cache.find(r);
        if (it != cache.end()) return it->second;
        EdgAdjFac adjacent;
        realGeom_->getEdgAdjFac(r, adjacent);
        std::set<int> faces;
        for (const auto& item : adjacent) faces.insert(item.first);
        return cache.emplace(r, std::move(faces)).first->second;
    };
    AngleScratch scratch;
    virtTopo_->getAllRealEnt(1, edge, scratch.edges, false);
    virtTopo_->getAllRealEnt(2, face1, scratch.faces1, false);
    virtTopo_->getAllRealEnt(2, face2, scratch.faces2, false);
    return maxAngleAlongEdge(*virtTopo_, *realGeom_, edge, scratch.edges, scratch.faces1, scratch.faces2, flag, edgFac,
                             facesOf, scratch);
}

void Geom3Virtual::edgeMaxFaceAngle(const std::vector<int>& edges, const std::vector<int>& faces1,
                                    const std::vector<int>& faces2, std::vector<double>& angles, bool flag) const {
    const std::size_t n = edges.size();
    if (faces1.size() != n || faces2.size() != n) QN_THROW("Input_vectors_must_have_the_same_length");
    const int nEdg = getNumEdg(), nFac = getNumFac();
    for (std::size_t i = 0; i < n; ++i) {
        if (edges[i] < 0 || edges[i] >= nEdg) QN_THROW("Edge_index_not_valid", "Edge", edges[i] + 1);
        if (faces1[i] < 0 || faces1[i] >= nFac) QN_THROW("Face_index_not_valid", "Face", faces1[i] + 1);
        if (faces2[i] < 0 || faces2[i] >= nFac) QN_THROW("Face_index_not_valid", "Face", faces2[i] + 1);
    }
    angles.assign(n, 0.0);
    if (n == 0) return;
    const std::shared_ptr<qngeom::DomAdj> adjacency = realGeom_->getDomAdj();
    const Geom3Real::EdgFacAdj& edgFac = adjacency->getAdjForDimPair(1, 2, qngeom::MergeVoids);
    const qngeom::VirtualTopo& topo = *virtTopo_;

    // Where edge e is real edge e and face f real face f, an edge adjacent to both faces is the
    // real geometry's own question.
    const bool plainEdges = topo.isIdentity(1, realGeom_->getNumEdg(), qngeom::VirtualTopo::IdentityEntities);
    const bool plainFaces = topo.isIdentity(2, realGeom_->getNumFac(), qngeom::VirtualTopo::IdentityEntities);

    // The real edges of every entry's edge (entry i's from entryBegin[i] to entryBegin[i + 1]),
    // gathered once for the polygons and the angles; over an identity the edge itself.
    using RealEdge = std::pair<int, qngeom::Direction>;
    std::vector<RealEdge> entryReals;
    std::vector<std::size_t> entryBegin;
    std::vector<int> realEdges;
    if (plainEdges) {
        realEdges = edges;
    } else {
        entryReals.reserve(n);
        entryBegin.reserve(n + 1);
        qngeom::RealEntList reals;
        for (int e : edges) {
            entryBegin.push_back(entryReals.size());
            if (!topo.isVirtual(1, e)) {
                entryReals.emplace_back(topo.getRealEdgIx(e), qngeom::Forward);
                continue;
            }
            topo.getAllRealEnt(1, e, reals, false);
            entryReals.insert(entryReals.end(), reals.begin(), reals.end());
        }
        entryBegin.push_back(entryReals.size());
        realEdges.reserve(entryReals.size());
        for (const auto& [r, dir] : entryReals) realEdges.push_back(r);
    }
    // The real edges' polygons are built here, so that the workers only read them.
    std::sort(realEdges.begin(), realEdges.end());
    realEdges.erase(std::unique(realEdges.begin(), realEdges.end()), realEdges.end());
    for (int r : realEdges)
        if (r >= 0) realGeom_->getEdgePolygon(r, false);

    // The real faces at a real edge, read from the real adjacency built above.
    auto facesOf = [&](int r) -> const qngeom::AdjSet& {
        if (at(r) >= edgFac.size()) {
            EdgAdjFac unused;
            realGeom_->getEdgAdjFac(r, unused);
            TAVREL_ASSERT(at(r) < edgFac.size());
        }
        return edgFac[at(r)];
    };
    auto one = [&](std::size_t i, AngleScratch& scratch) {
        const int e = edges[i], f1 = faces1[i], f2 = faces2[i];
        const RealEdge single(e, qngeom::Forward);
        const std::span<const RealEdge> reals =
            plainEdges ? std::span<const RealEdge>(&single, 1)
                       : std::span<const RealEdge>(entryReals.data() + entryBegin[i], entryBegin[i + 1] - entryBegin[i]);
        if (plainFaces) {
            // One real edge bounding both faces: the angle is the real geometry's.
            const int r = reals.size() == 1 ? reals[0].first : -1;
            if (r >= 0 && at(r) < edgFac.size() && holdsFace(edgFac[at(r)], f1) && holdsFace(edgFac[at(r)], f2)) {
                const double a = realGeom_->edgeMaxFaceAngleSingleCached(r, f1, r, f2, flag, qngeom::Forward, edgFac);
                angles[i] = flag ? a : std::max(0.0, a);
                return;
            }
            scratch.faces1.assign(1, {f1, qngeom::Forward});
            scratch.faces2.assign(1, {f2, qngeom::Forward});
        } else {
            topo.getAllRealEnt(2, f1, scratch.faces1, false);
            topo.getAllRealEnt(2, f2, scratch.faces2, false);
        }
        angles[i] = maxAngleAlongEdge(topo, *realGeom_, e, reals, scratch.faces1, scratch.faces2, flag, edgFac,
                                      facesOf, scratch);
    };

    if (n < kParallelAngles) {
        thread_local AngleScratch scratch;
        for (std::size_t i = 0; i < n; ++i) {
            try {
                one(i, scratch);
            } catch (const qnbase::Exception&) {
                qnutil::AttachThread::clear();
                throw;
            } catch (...) {
                qnbase::Exception failure = qngeom::currentWorkerFailure(QN_SRC, __LINE__);
                qnutil::AttachThread::clear();
                throw failure;
            }
        }
        return;
    }
    // The first failure of this call's workers, kept for this caller alone.
    std::mutex failureLock;
    std::optional<qnbase::Exception> failure;
    qnbase::parallelFor(n, 10000, [&](std::uint64_t begin, std::uint64_t end) {
        thread_local AngleScratch scratch;
        for (std::uint64_t i = begin; i < end; ++i) {
            try {
                one(static_cast<std::size_t>(i), scratch);
            } catch (...) {
                qnbase::Exception caught = qngeom::currentWorkerFailure(QN_SRC, __LINE__);
                angles[static_cast<std::size_t>(i)] = 0.0;
                {
                    std::lock_guard<std::mutex> guard(failureLock);
                    if (!failure) failure = std::move(caught);
                }
                qnutil::AttachThread::clear();
            }
        }
    });
    if (failure) throw *failure;
}
