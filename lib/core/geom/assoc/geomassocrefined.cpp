// The refined one-to-one entity maps of an association: candidates settled by vertex
// coordinates, lower-dimensional maps and boundary sides.
#include "geomassoc.h"

#include <algorithm>
#include <array>
#include <string>
#include <tuple>

#include "exception.h"
#include "geom.h"
#include "geomassocscore.h"
#include "geomattrib.h"
#include "tavrelassert.h"

#undef QN_SRC
// Turns the candidate lists of an association into maps that give an output entity at most one
// input entity. For a given dimension, dispatch picks a rule that takes clear candidates directly
// and settles the rest by scores. The rules feed one another: vertices read edges, edges and
// boundaries read vertices, domains read boundaries. The depth t drops by one when a rule calls on
// another, which ends this mutual recursion; at depth 0 a rule goes by candidates alone. No result
// is cached, so a rule runs again at each depth. getEntityMaps drives the work and
// getRefinedMapping packs the maps into a new association.
#define QN_SRC (std::string("geomassoc"))

namespace qngeom {

namespace {

using assocscore::ScoreTable;

// An entity map with the orientation flag of every element.
struct FlaggedMap {
    // Input index per output element, -1 where none was found.
    std::vector<int> map;
    // Nonzero where the input element runs against the output element, so that its two ends or
    // sides must be swapped before they are compared.
    std::vector<char> flip;
};

// (start, end, index) of every edge, sorted; edges from x to y are found by binary search.
using EdgeKey = std::tuple<int, int, int>;

// The key {x, y, -1} sorts before any real edge from x to y, so the search lands on the one with
// the smallest index. With (2,5,3) and (2,5,8) stored, the query for 2 and 5 gives 3. Returns -1
// when there is no such edge.
int lowestEdge(const std::vector<EdgeKey>& sorted, int x, int y) {
    const auto it = std::lower_bound(sorted.begin(), sorted.end(), EdgeKey{x, y, -1});
    if (it == sorted.end() || std::get<0>(*it) != x || std::get<1>(*it) != y) return -1;
    return std::get<2>(*it);
}

// The working state of one getEntityMaps call.
class Refiner {
public:
    // Transposes the same-dimension maps once, so that the candidates of an output entity lie
    // together in one column. Dimensions missing from either the output counts or the association
    // get no matrix, and cands asserts on them.
    Refiner(const GeomAssoc& assoc, const std::vector<int>& nOut, int nVoidsOut, const std::shared_ptr<Geom>& outGeom,
            const std::shared_ptr<AssocAdjInfo>& outAdj, const std::shared_ptr<Geom>& inGeom,
            const std::shared_ptr<AssocAdjInfo>& inAdj)
        : nOut_(nOut), nVoidsOut_(nVoidsOut), outGeom_(outGeom), outAdj_(outAdj), inGeom_(inGeom),
          inAdj_(inAdj) {
        const int dims = std::min<int>(static_cast<int>(nOut.size()), assoc.getSdim() + 1);
        cand_.resize(std::max(dims, 0));
        for (int d = 0; d < dims; ++d) cand_[d] = ::transpose(assoc.getAssocMapRef(d), 1);
    }

    // Rules at depth above 0 compare ends or sides in both geometries, so they assert this or
    // branch on it.
    bool bothAdj() const { return outAdj_ && inAdj_; }

    // Picks the rule by the distance of d from the top dimension first, and by d itself only
    // afterwards. With four counts, dimensions 0 to 3 go to the vertex, edge, boundary and domain
    // rules. With three counts, dimension 1 is the boundary and edgeRule is not used. With two
    // counts, dimension 0 is the boundary.
    std::vector<int> dispatch(int d, int t) {
        const int count = static_cast<int>(nOut_.size());
        if (d > count - 1 || d < 0)
            QN_THROW("Internal_geometry_error", "dimension " + std::to_string(d) + " beyond the output counts");
        const Sparse& c = cands(d);
        std::vector<int> result;
        if (d < count - 1 && c.getN() == 0) return result;
        // With no input entities there is nothing to choose from, so the whole map is -1. The top
        // dimension is left out of both shortcuts because its map also holds entries for the
        // finite voids.
        if (d < count - 1 && c.getM() == 0) {
            result.assign(c.getN(), -1);
        } else if (d == count - 1 && d > 0) {
            result = domainRule(t);
        } else if (d == count - 2) {
            result = boundaryRule(t).map;
        } else if (d == 0) {
            result = vertexRule(t);
        } else {
            result = edgeRule(t).map;
        }
        // Runs for the edge map from either boundaryRule or edgeRule, and also at depth 0. It is
        // skipped when edges are themselves the domains, where the map holds labels and has void
        // entries in front.
        if (d == 1 && d != count - 1 && bothAdj()) completeEdges(result, t);
        return result;
    }

private:
    // The transposed map (d, d): column o lists the candidates of output entity o.
    const Sparse& cands(int d) const {
        TAVREL_ASSERT(d >= 0 && d < static_cast<int>(cand_.size()));
        return cand_[d];
    }
    int nCand(const Sparse& c, int o) const {
        return static_cast<int>(c.getColPtr()[o + 1] - c.getColPtr()[o]);
    }
    // Candidate j of output entity o: (input entity, reversed).
    std::pair<int, bool> cand(const Sparse& c, int o, int j) const {
        // The sign of the stored value carries the orientation: a negative value marks a reversed
        // candidate.
        const std::uint64_t k = c.getColPtr()[o] + static_cast<std::uint64_t>(j);
        return {c.getRow()[k], c.getDoubleVal()[k] < 0};
    }

    // End vertex which (0 start, 1 end) of edge e in an edge-vertex array, range-checked
    // against the edge and vertex counts the maps give.
    static int edgeEnd(const AssocAdjInfo& adj, int which, int e, int nVtx) {
        // The checks matter because callers use the returned vertex directly as an index into maps
        // and score tables.
        const Array<int, 2>& ev = adj.getEdgVtx();
        if (ev.extent(0) < 2 || e < 0 || static_cast<std::uint64_t>(e) >= ev.extent(1))
            QN_THROW("Internal_geometry_error", "edge " + std::to_string(e) + " beyond the edge-vertex array");
        const int v = ev(which, e);
        if (v < 0 || v >= nVtx)
            QN_THROW("Internal_geometry_error", "vertex index " + std::to_string(v) + " of edge " + std::to_string(e) +
                                                    " outside the edge-vertex array's vertices");
        return v;
    }
    int outEnd(int which, int e) const { return edgeEnd(*outAdj_, which, e, cands(0).getN()); }
    int inEnd(int which, int e) const { return edgeEnd(*inAdj_, which, e, cands(0).getM()); }

    // The sorted order is what lowestEdge needs, and putting the index last in the key makes ties
    // between parallel edges fall to the lowest one.
    std::vector<EdgeKey> sortedInEdges(bool reversed) const {
        std::vector<EdgeKey> keys;
        const int n = cands(1).getM();
        keys.reserve(n);
        for (int e = 0; e < n; ++e) {
            const int s = inEnd(0, e), t = inEnd(1, e);
            keys.emplace_back(reversed ? t : s, reversed ? s : t, e);
        }
        std::sort(keys.begin(), keys.end());
        return keys;
    }

    // The edge map with flags that the vertex rule's end-vertex scores read.
    FlaggedMap edgeMapWithFlags(int t) {
        // With three counts the edges are the boundary entities, so their flags come from the
        // boundary rule, which also weighs the sides.
        if (nOut_.size() == 3) return boundaryRule(t);
        return edgeRule(t);
    }

    // Settles vertices in two rounds. The first takes single candidates, or the first of several
    // when there is no input adjacency. The second gives the vertices left open scores from
    // coordinates and edges. Vertices that stay ambiguous keep -1.
    std::vector<int> vertexRule(int t) {
        const Sparse& c = cands(0);
        const int n = c.getN();
        const int nIn = c.getM();
        std::vector<int> map(n, -1);
        std::vector<char> used(nIn, 0);
        std::vector<char> open(n, 0);
        bool anyOpen = false;
        for (int o = 0; o < n; ++o) {
            const int k = nCand(c, o);
            // Without input adjacency there is nothing to score with, so the first of several
            // candidates is final and no vertex is marked open.
            if (k == 1 || (k > 1 && !inAdj_)) {
                map[o] = cand(c, o, 0).first;
                used[map[o]] = 1;
            } else if (inAdj_) {
                open[o] = 1;
                anyOpen = true;
            }
        }
        if (t > 0) TAVREL_ASSERT(bothAdj());
        // At depth 0, or with nothing left to settle, the candidate round is the result. Stopping
        // here is also what ends the recursion into the edge rules.
        if (t <= 0 || !anyOpen || nOut_.size() < 2) return map;

        std::vector<ScoreTable> tables(n);
        if (outGeom_ && inGeom_) {
            Array<double, 2> outXyz, inXyz;
            outGeom_->getVtxCoord(outXyz);
            inGeom_->getVtxCoord(inXyz);
            const unsigned dim = static_cast<unsigned>(outXyz.extent(0));
            // Points are comparable only when both geometries have the same number of coordinates;
            // otherwise the scores rest on the edges alone. The same holds when either geometry
            // pointer is null.
            if (dim >= 1 && inXyz.extent(0) == dim) {
                CoordHashMap points(dim, outGeom_->getGScale(GeomMesh::BOX0), static_cast<unsigned>(n), true, 1e-6,
                                    0.001);
                // The coordinate arrays may differ in length from the vertex counts of the maps,
                // so the smaller number bounds the loop and keeps the indices valid for both.
                const int nOutPts = std::min<int>(n, static_cast<int>(outXyz.extent(1)));
                std::vector<double> p(dim);
                for (int o = 0; o < nOutPts; ++o) {
                    for (unsigned r = 0; r < dim; ++r) p[r] = outXyz(r, o);
                    points.insert(p.data(), o, true);
                }
                const int nInPts = std::min<int>(nIn, static_cast<int>(inXyz.extent(1)));
                for (int i = 0; i < nInPts; ++i) {
                    for (unsigned r = 0; r < dim; ++r) p[r] = inXyz(r, i);
                    // An input point that falls on a stored output point counts 100 for that pair,
                    // which is less than a single edge end scores below.
                    if (const int* o = points.find(p.data())) tables[*o].add(i, 100);
                }
            }
        }
        if (nOut_.size() >= 3) {
            // Each mapped edge adds 1000 for the pair at either end, so edges outweigh
            // coordinates. If candidate 4 has equal coordinates and candidate 7 is reached by two
            // edges, 7 wins by 2000 to 100. A flagged edge runs the other way, hence the swap.
            const FlaggedMap edges = edgeMapWithFlags(t - 1);
            for (std::size_t e = 0; e < edges.map.size(); ++e) {
                const int m = edges.map[e];
                if (m < 0) continue;
                int a = inEnd(0, m), b = inEnd(1, m);
                if (edges.flip[e]) std::swap(a, b);
                tables[outEnd(0, static_cast<int>(e))].add(a, 1000);
                tables[outEnd(1, static_cast<int>(e))].add(b, 1000);
            }
            // This map has been through completeEdges and may hold images that the flagged map
            // lacks, but it carries no flags. The direction is read from an end already settled:
            // if that end's image is the input edge's start, the other output end scores for the
            // input edge's end, and the reverse.
            const std::vector<int> edgeMap = dispatch(1, t - 1);
            for (std::size_t e = 0; e < edgeMap.size(); ++e) {
                const int m = edgeMap[e];
                if (m < 0) continue;
                const int os = outEnd(0, static_cast<int>(e)), oe = outEnd(1, static_cast<int>(e));
                // With both ends settled there is nothing to learn, and with neither settled the
                // direction is unknown.
                if ((map[os] >= 0) == (map[oe] >= 0)) continue;
                const int known = map[os] >= 0 ? map[os] : map[oe];
                const int other = map[os] >= 0 ? oe : os;
                const int is = inEnd(0, m), ie = inEnd(1, m);
                if (known == is) {
                    tables[other].add(ie, 10);
                } else if (known == ie) {
                    tables[other].add(is, 10);
                }
            }
        }
        for (int o = 0; o < n; ++o) {
            if (map[o] >= 0) continue;
            const ScoreTable& tab = tables[o];
            const int k = nCand(c, o);
            int best = -1, bestScore = 0, ties = 0;
            // A vertex without candidates may take any input vertex in its table, while one with
            // several may choose only among its candidates.
            if (k == 0) {
                if (!tab.firstHighest(best, bestScore)) continue;
                ties = tab.countScore(bestScore);
            } else {
                for (int j = 0; j < k; ++j) {
                    const int i = cand(c, o, j).first;
                    const int s = tab.score(i);
                    if (best < 0 || s > bestScore) {
                        best = i;
                        bestScore = s;
                        ties = 1;
                    } else if (s == bestScore) {
                        ++ties;
                    }
                }
            }
            // A choice needs a positive score, no rival with the same score and an input vertex
            // not yet taken. Two candidates at 1000 each therefore leave the vertex at -1.
            // Vertices are handled in index order, so an earlier one claims a contested image.
            if (bestScore <= 0 || ties != 1 || best < 0 || best >= nIn || used[best]) continue;
            map[o] = best;
            used[best] = 1;
        }
        return map;
    }

    // Takes single candidates with their orientation, then scores several candidates by how their
    // ends agree with the vertex map one depth lower, and finally joins what is left by end
    // vertices.
    FlaggedMap edgeRule(int t) {
        const Sparse& c = cands(1);
        const int n = c.getN();
        FlaggedMap r{std::vector<int>(n, -1), std::vector<char>(n, 0)};
        for (int o = 0; o < n; ++o) {
            if (nCand(c, o) != 1) continue;
            const auto [i, rev] = cand(c, o, 0);
            r.map[o] = i;
            r.flip[o] = rev;
        }
        if (t <= 0) return r;
        TAVREL_ASSERT(bothAdj());
        const std::vector<int> vtx = vertexRule(t - 1);
        const bool square = c.getM() == c.getN();
        for (int o = 0; o < n; ++o) {
            const int k = nCand(c, o);
            if (k < 2) continue;
            const int vs = vtx[outEnd(0, o)], ve = vtx[outEnd(1, o)];
            int best = -1, bestScore = -1;
            bool bestRev = false;
            for (int j = 0; j < k; ++j) {
                const auto [i, rev] = cand(c, o, j);
                // A reversed candidate is compared end to start, so its two ends are read in
                // swapped order.
                const int is = inEnd(rev ? 1 : 0, i), ie = inEnd(rev ? 0 : 1, i);
                // Each matching end counts 10 and an equal index adds 1 when both sides have the
                // same number of edges. That 1 only breaks ties: 11 beats 10, but never a
                // candidate with both ends right at 20. An unmapped vertex is -1 and matches no
                // end.
                const int s = (vs == is ? 10 : 0) + (ve == ie ? 10 : 0) + (square && i == o ? 1 : 0);
                if (s > bestScore) {
                    best = i;
                    bestScore = s;
                    bestRev = rev;
                }
            }
            // At least one end must match; an equal index alone gives 1 and is not accepted.
            if (bestScore >= 10) {
                r.map[o] = best;
                r.flip[o] = bestRev;
            }
        }
        // Every edge still at -1 is offered to the join, including those whose several candidates
        // all scored below 10.
        joinByEnds(r, vtx, [](int) { return true; }, std::vector<char>(c.getM(), 0));
        return r;
    }

    // Output edges at -1 (and accepted by want) whose ends both have images x and y take the
    // lowest input edge from x to y, then, replacing it, the lowest from y to x (flag set),
    // each only when not used.
    template <class Want>
    void joinByEnds(FlaggedMap& r, const std::vector<int>& vtx, Want want, std::vector<char> used) {
        const std::vector<EdgeKey> sorted = sortedInEdges(false);
        for (int o = 0; o < static_cast<int>(r.map.size()); ++o) {
            if (r.map[o] >= 0 || !want(o)) continue;
            const int x = vtx[outEnd(0, o)], y = vtx[outEnd(1, o)];
            if (x < 0 || y < 0) continue;
            // Only the lowest of several parallel edges is tried; if that one is used, the next is
            // not looked up. For a closed edge x equals y, so both lookups give the same edge, and
            // the used mark set here keeps the second from flipping it.
            const int fwd = lowestEdge(sorted, x, y);
            if (fwd >= 0 && !used[fwd]) {
                r.map[o] = fwd;
                r.flip[o] = 0;
                used[fwd] = 1;
            }
            const int bwd = lowestEdge(sorted, y, x);
            if (bwd >= 0 && !used[bwd]) {
                r.map[o] = bwd;
                r.flip[o] = 1;
                used[bwd] = 1;
            }
        }
    }

    // The distinct edges of every face, from the faces listed at each edge.
    static std::vector<std::vector<int>> faceEdges(const AssocAdjInfo& adj, int nEdges, int nFaces) {
        std::vector<std::vector<int>> edges(nFaces);
        for (int e = 0; e < nEdges; ++e) {
            for (const auto& fs : adj.getEdgAdjFac(e)) {
                const int f = fs.first;
                if (f < 0 || f >= nFaces)
                    QN_THROW("Internal_geometry_error",
                             "face " + std::to_string(f) + " at edge " + std::to_string(e) + " beyond the faces");
                // Edges are visited in ascending order, so a repeated listing of the same edge can
                // only sit at the back of the face's list. Comparing with the last entry is enough
                // to keep the list distinct.
                if (edges[f].empty() || edges[f].back() != e) edges[f].push_back(e);
            }
        }
        return edges;
    }

    // Returns the labels on the two sides of a boundary entity. A label above 0 is a domain, 0 is
    // the exterior and a negative label is a finite void.
    static std::pair<int, int> sides(const AssocAdjInfo& adj, int o, const char* which) {
        const Array<int, 2>& ud = adj.getUpDown();
        if (ud.extent(0) < 2 || o < 0 || static_cast<std::uint64_t>(o) >= ud.extent(1))
            QN_THROW("Internal_geometry_error", std::string(which) + " boundary entity " + std::to_string(o) +
                                                    " beyond the up/down array");
        return {ud(0, o), ud(1, o)};
    }

    // Maps the entities one dimension below the domains. Lone candidates are taken at once,
    // several are scored by sides plus ends or edges, and entities without candidates are matched
    // by their vertices in 2D or their edges in 3D. These extra maps are computed only for t above
    // 0.
    FlaggedMap boundaryRule(int t) {
        const int d = static_cast<int>(nOut_.size()) - 2;
        const Sparse& c = cands(d);
        const int n = c.getN();
        FlaggedMap r{std::vector<int>(n, -1), std::vector<char>(n, 0)};
        // Without both adjacencies neither sides nor ends can be compared, so the first candidate
        // stands.
        if (!bothAdj()) {
            for (int o = 0; o < n; ++o) {
                if (nCand(c, o) == 0) continue;
                const auto [i, rev] = cand(c, o, 0);
                r.map[o] = i;
                r.flip[o] = rev;
            }
            return r;
        }
        const bool is2d = d == 1, is3d = d == 2;
        std::vector<int> vtx, edgeMap;
        std::vector<std::vector<int>> outFaces, inFaces;
        if (t > 0 && is2d) vtx = vertexRule(t - 1);
        if (t > 0 && is3d) {
            edgeMap = dispatch(1, t - 1);
            outFaces = faceEdges(*outAdj_, cands(1).getN(), n);
            inFaces = faceEdges(*inAdj_, cands(1).getM(), c.getM());
        }
        const bool square = c.getM() == c.getN();
        bool anyOpen = false;
        for (int o = 0; o < n; ++o) {
            const int k = nCand(c, o);
            if (k == 0) {
                // Only entities without candidates count as open here; one whose candidates all
                // scored too low stays at -1.
                anyOpen = true;
                continue;
            }
            if (k == 1) {
                const auto [i, rev] = cand(c, o, 0);
                r.map[o] = i;
                r.flip[o] = rev;
                continue;
            }
            // At depth 0 an entity with several candidates stays at -1 instead of taking the
            // first, so the caller gets no unproven image.
            if (t <= 0) continue;
            const auto [uo, dn] = sides(*outAdj_, o, "output");
            int best = -1, bestScore = -1;
            bool bestRev = false;
            for (int j = 0; j < k; ++j) {
                const auto [u, rev] = cand(c, o, j);
                const auto [uu, du] = sides(*inAdj_, u, "input");
                // The 100 is given when domains lie on the same sides in both geometries; which
                // domains they are does not matter. The exterior and finite voids count alike, as
                // both labels are below 1.
                int s = ((uu < 1) == (uo < 1) && (du < 1) == (dn < 1)) ? 100 : 0;
                if (is2d) {
                    const int is = inEnd(rev ? 1 : 0, u), ie = inEnd(rev ? 0 : 1, u);
                    s += (vtx[outEnd(0, o)] == is ? 5 : 0) + (vtx[outEnd(1, o)] == ie ? 5 : 0);
                }
                if (is3d) {
                    const std::vector<int>& eo = outFaces[o];
                    const std::vector<int>& eu = inFaces[u];
                    std::vector<int> images;
                    for (const int e : eo)
                        if (e < static_cast<int>(edgeMap.size()) && edgeMap[e] >= 0 &&
                            std::find(eu.begin(), eu.end(), edgeMap[e]) != eu.end())
                            images.push_back(edgeMap[e]);
                    // Several output edges can share one image, so the images are sorted and
                    // repeats dropped before counting. Otherwise a face could score twice for the
                    // same input edge.
                    std::sort(images.begin(), images.end());
                    const int distinct =
                        static_cast<int>(std::unique(images.begin(), images.end()) - images.begin());
                    const int total = static_cast<int>(eo.size() + eu.size());
                    // Integer share of common edges. Two faces with four edges each and all four
                    // matched give 100 * 4 / 8 = 50, which is the highest this term can reach.
                    if (total > 0) s += 100 * distinct / total;
                }
                if (square && u == o) s += 1;
                if (s > bestScore) {
                    best = u;
                    bestScore = s;
                    bestRev = rev;
                }
            }
            // Ends, edges and index together add at most 51, so this threshold can be met only by
            // a candidate whose sides agree.
            if (bestScore >= 100) {
                r.map[o] = best;
                r.flip[o] = bestRev;
            }
        }
        if (t <= 0 || !anyOpen) return r;
        // Input entities already given out are blocked, so the matching below hands out only those
        // that are left.
        std::vector<char> used(c.getM(), 0);
        for (const int m : r.map)
            if (m >= 0) used[m] = 1;
        if (is2d) {
            // The join is limited to entities that had no candidates, so those rejected for a low
            // score are not brought back.
            joinByEnds(r, vtx, [&](int o) { return nCand(c, o) == 0; }, std::move(used));
        } else if (is3d) {
            // Lists the free input faces by edge, so that an output face need only test the faces
            // around the image of its first edge.
            std::vector<std::vector<int>> facesAtEdge(cands(1).getM());
            for (int f = 0; f < c.getM(); ++f) {
                if (used[f]) continue;
                for (const int e : inFaces[f]) facesAtEdge[e].push_back(f);
            }
            for (int o = 0; o < n; ++o) {
                const std::vector<int>& eo = outFaces[o];
                if (r.map[o] >= 0 || nCand(c, o) != 0 || eo.empty()) continue;
                const int first = edgeMap[eo.front()];
                if (first < 0) continue;
                for (const int f : facesAtEdge[first]) {
                    // A face fits when it has as many edges as the output face and contains the
                    // image of every one of them. The first fit is taken and marked used. One
                    // unmapped edge is enough to rule out the output face.
                    if (used[f] || inFaces[f].size() != eo.size()) continue;
                    bool all = true;
                    for (const int e : eo) {
                        const int img = edgeMap[e];
                        if (img < 0 || std::find(inFaces[f].begin(), inFaces[f].end(), img) == inFaces[f].end()) {
                            all = false;
                            break;
                        }
                    }
                    if (!all) continue;
                    r.map[o] = f;
                    r.flip[o] = 0;
                    used[f] = 1;
                    break;
                }
            }
        }
        return r;
    }

    // The result starts with one entry per finite output void, followed by the exterior and the
    // domains, so label l sits at vOut + l. With two voids, labels -2, -1, 0 and 1 are at 0, 1, 2
    // and 3. The values are input labels in the same numbering.
    std::vector<int> domainRule(int t) {
        const int d = static_cast<int>(nOut_.size()) - 1;
        const Sparse& c = cands(d);
        const int nDom = c.getN();
        const int vOut = std::max(nVoidsOut_, 0);
        const int vIn = inAdj_ ? inAdj_->getNFiniteVoids() : 0;
        // This equals -vIn - 1, one below the lowest input void label. With two input voids the
        // labels start at -2 and -3 means unmapped; plain -1 would be taken for a void.
        const int unmapped = ~vIn;
        std::vector<int> map(static_cast<std::size_t>(vOut) + nDom, unmapped);
        bool anyOpen = vOut > 0;
        for (int k = 0; k < nDom; ++k) {
            const int nc = nCand(c, k);
            if (nc == 1 || (nc > 1 && !inAdj_)) {
                const int l = cand(c, k, 0).first;
                // Label 0 is the exterior and is not accepted as the image from a lone candidate.
                // The scoring loop below does not revisit entries with one candidate, so such a
                // domain stays unmapped.
                if (l > 0) map[vOut + k] = l;
            } else {
                anyOpen = true;
            }
        }
        if (t <= 0 || !anyOpen) {
            // Without voids in front, entry 0 is the exterior, which maps to the exterior.
            if (vOut == 0 && nDom > 0) map[0] = 0;
            return map;
        }
        TAVREL_ASSERT(bothAdj());
        const FlaggedMap bnd = boundaryRule(t - 1);
        std::vector<int> outDomParts, outBndParts, inDomParts, inBndParts;
        outAdj_->getPartIDs(outDomParts, outBndParts);
        inAdj_->getPartIDs(inDomParts, inBndParts);
        const int outAdjVoids = outAdj_->getNFiniteVoids();
        const int inAdjVoids = inAdj_->getNFiniteVoids();
        const auto part = [](const std::vector<int>& parts, int idx, const char* what) {
            if (idx < 0 || idx >= static_cast<int>(parts.size()))
                QN_THROW("Internal_geometry_error", std::string(what) + " " + std::to_string(idx) + " without a part");
            return parts[idx];
        };
        std::vector<ScoreTable> tables(map.size());
        // Turns an output label into its table, and throws on a label outside the voids and
        // domains.
        const auto table = [&](int label) -> ScoreTable& {
            const int e = vOut + label;
            if (e < 0 || e >= static_cast<int>(tables.size()))
                QN_THROW("Internal_geometry_error", "output label " + std::to_string(label) + " beyond the domains");
            return tables[e];
        };
        for (int o = 0; o < static_cast<int>(bnd.map.size()); ++o) {
            const int m = bnd.map[o];
            if (m < 0) continue;
            const auto [uo, dno] = sides(*outAdj_, o, "output");
            auto [um, dm] = sides(*inAdj_, m, "input");
            // A flagged boundary entity has its two sides exchanged relative to the output, so up
            // must be compared with down.
            if (bnd.flip[o]) std::swap(um, dm);
            // Boundaries of the same kind, both with a domain on exactly one side or both without
            // that property, count 10; a mixed pair counts 3.
            const int w = (((uo > 0) != (dno > 0)) == ((um > 0) != (dm > 0))) ? 10 : 3;
            const int pm = part(inBndParts, m, "input boundary entity");
            const int po = part(outBndParts, o, "output boundary entity");
            const int pum = part(inDomParts, um + inAdjVoids, "input label");
            const int pdm = part(inDomParts, dm + inAdjVoids, "input label");
            const int puo = part(outDomParts, uo + outAdjVoids, "output label");
            const int pdo = part(outDomParts, dno + outAdjVoids, "output label");
            // Side labels are paired only where the side belongs to the same part as its boundary
            // entity, in both geometries. Matching sides earn w and crossed sides 3. If output 1|0
            // maps to input 2|0 and all parts agree, output domain 1 gets 10 for label 2 and 3 for
            // label 0. Keys are shifted by vIn so that void labels do not become negative.
            if (pm == pum && po == puo) table(uo).add(um + vIn, w);
            if (pm == pdm && po == pdo) table(dno).add(dm + vIn, w);
            if (pm == pum && po == pdo) table(dno).add(um + vIn, 3);
            if (pm == pdm && po == puo) table(uo).add(dm + vIn, 3);
        }
        // With equal counts of domains and voids, index j means the same label on both sides. The
        // single point breaks ties in favour of the same label and also serves as a fallback where
        // no boundary gave a score.
        if (c.getM() == c.getN() && vOut == vIn)
            for (int j = 0; j < static_cast<int>(tables.size()); ++j) tables[j].add(j, 1);
        // Starts at 1 because the exterior is fixed below. Several candidates compete only among
        // themselves, with the first kept on a tie, while a domain without candidates may take the
        // best label in its table. No label is marked as used, so two output domains may share
        // one.
        for (int k = 1; k < nDom; ++k) {
            const int nc = nCand(c, k);
            const ScoreTable& tab = tables[vOut + k];
            if (nc > 1 && map[vOut + k] == unmapped) {
                int best = 0, bestScore = 0;
                for (int j = 0; j < nc; ++j) {
                    const int l = cand(c, k, j).first;
                    const int s = tab.score(l + vIn);
                    if (s > bestScore) {
                        best = l;
                        bestScore = s;
                    }
                }
                if (bestScore > 0) map[vOut + k] = best;
            } else if (nc == 0) {
                int key = 0, score = 0;
                if (tab.firstHighest(key, score) && score > 0) map[vOut + k] = key - vIn;
            }
        }
        if (nDom > 0) map[vOut] = 0;
        // Voids have no column in the candidate map, so their scores alone decide. A void with an
        // empty table keeps the unmapped value.
        for (int v = 0; v < vOut; ++v) {
            int key = 0, score = 0;
            if (tables[v].firstHighest(key, score)) map[v] = key - vIn;
        }
        return map;
    }

    // Per vertex of one geometry: its number of edge ends and its first two edges.
    struct VertexEdges {
        // Counts edge ends, not edges, so a closed edge adds 2 at its vertex and fills both slots
        // of first with itself.
        std::vector<int> count;
        std::vector<std::array<int, 2>> first;
    };
    static VertexEdges vertexEdges(const AssocAdjInfo& adj, int nEdges, int nVtx) {
        VertexEdges ve{std::vector<int>(nVtx, 0), std::vector<std::array<int, 2>>(nVtx, {-1, -1})};
        const Array<int, 2>& ev = adj.getEdgVtx();
        if (nEdges > 0 && (ev.extent(0) < 2 || ev.extent(1) < static_cast<std::uint64_t>(nEdges)))
            QN_THROW("Internal_geometry_error", "edge-vertex array shorter than the edges");
        for (int e = 0; e < nEdges; ++e) {
            for (int w = 0; w < 2; ++w) {
                const int v = ev(w, e);
                if (v < 0 || v >= nVtx)
                    QN_THROW("Internal_geometry_error",
                             "vertex index " + std::to_string(v) + " of edge " + std::to_string(e) + " out of range");
                if (ve.count[v] < 2) ve.first[v][ve.count[v]] = e;
                ++ve.count[v];
            }
        }
        return ve;
    }

    // Fills gaps in the edge map by walking through vertices where exactly two edge ends meet. The
    // first pass uses the vertex map to find a distinct partner edge; the second copies a
    // neighbour's image and so allows many-to-one results. Copying first would fill edges that
    // still had a partner of their own.
    void completeEdges(std::vector<int>& map, int t) {
        const int n = static_cast<int>(map.size());
        const VertexEdges outVe = vertexEdges(*outAdj_, n, cands(0).getN());
        const VertexEdges inVe = vertexEdges(*inAdj_, cands(1).getM(), cands(0).getM());
        const std::vector<int> vtx = vertexRule(t - 1);
        // For a closed edge both slots hold e, so this returns e itself, which is still unmapped
        // and gets skipped.
        const auto otherEdge = [&](int v, int e) {
            const auto& f = outVe.first[v];
            return f[0] == e ? f[1] : f[0];
        };
        // Suppose output edges e and g meet at v, g maps to 6, and the image of v joins input
        // edges 6 and 9; then e takes 9. A newly mapped edge can help its neighbours, so the sweep
        // repeats until nothing changes. It ends because each change fills one more entry.
        for (bool changed = true; changed;) {
            changed = false;
            for (int e = 0; e < n; ++e) {
                if (map[e] >= 0) continue;
                for (int w = 0; w < 2; ++w) {
                    const int v = outEnd(w, e);
                    const int vi = vtx[v];
                    if (vi < 0 || outVe.count[v] != 2) continue;
                    const int g = otherEdge(v, e);
                    const int gi = g >= 0 ? map[g] : -1;
                    if (gi < 0 || inVe.count[vi] != 2) continue;
                    const auto& fi = inVe.first[vi];
                    if (fi[0] != gi && fi[1] != gi) continue;
                    map[e] = fi[0] == gi ? fi[1] : fi[0];
                    changed = true;
                    break;
                }
            }
        }
        for (bool changed = true; changed;) {
            changed = false;
            for (int e = 0; e < n; ++e) {
                if (map[e] >= 0) continue;
                for (int w = 0; w < 2; ++w) {
                    const int v = outEnd(w, e);
                    if (outVe.count[v] != 2) continue;
                    const int g = otherEdge(v, e);
                    const int gi = g >= 0 ? map[g] : -1;
                    // With a mapped neighbour at either end the lower image wins: 5 from the start
                    // and 3 from the end leave 3. Such an edge can arise where one input edge was
                    // split into several.
                    if (gi < 0 || (map[e] >= 0 && map[e] <= gi)) continue;
                    map[e] = gi;
                    changed = true;
                }
            }
        }
    }

    // Held by reference, so the caller's vector must outlive the Refiner.
    const std::vector<int>& nOut_;
    int nVoidsOut_;
    std::shared_ptr<Geom> outGeom_;
    std::shared_ptr<AssocAdjInfo> outAdj_;
    std::shared_ptr<Geom> inGeom_;
    std::shared_ptr<AssocAdjInfo> inAdj_;
    std::vector<Sparse> cand_;
};

}  // namespace

void GeomAssoc::getEntityMaps(int sdim, const std::vector<int>& nOut, int nFiniteVoids,
                              const std::shared_ptr<Geom>& outGeom, const std::shared_ptr<AssocAdjInfo>& outAdj,
                              const std::shared_ptr<Geom>& inGeom, const std::shared_ptr<AssocAdjInfo>& inAdj,
                              std::vector<std::vector<int>>& maps) {
    // Any previous content of maps is dropped, and a negative sdim leaves it empty.
    maps.assign(static_cast<std::size_t>(std::max(sdim + 1, 0)), {});
    if (inAdj) {
        const qnvec::Vector<int>& nInV = inAdj->getNEnt();
        const std::vector<int> nIn(nInV.begin(), nInV.end());
        if (!checkCompat(nOut, nIn, sdim))
            QN_THROW("Internal_geometry_error", "output counts and input adjacency do not fit the association");
    }
    Refiner refiner(*this, nOut, nFiniteVoids, outGeom, outAdj, inGeom, inAdj);
    // Scoring above depth 0 needs both adjacencies and the rules assert it, so without them only
    // the candidate step runs. With them, four levels let vertices, edges and boundaries improve
    // one another.
    const int depth = refiner.bothAdj() ? 4 : 0;
    for (int d = 0; d <= sdim; ++d) maps[d] = refiner.dispatch(d, depth);
}

// Builds the output adjacency itself and takes the input adjacency either ready-made or from
// inGeom, so inGeom may be null only when inAdj is given. In that case the coordinate scores are
// left out.
std::shared_ptr<GeomAssoc> GeomAssoc::getRefinedMapping(const std::shared_ptr<Geom>& outGeom,
                                                        const std::shared_ptr<Geom>& inGeom,
                                                        std::shared_ptr<AssocAdjInfo> inAdj) {
    TAVREL_ASSERT(outGeom);
    std::vector<int> nOut;
    outGeom->getNEnt(nOut);
    const int nVoids = outGeom->getNumFiniteVoids();
    const auto outAdj = std::make_shared<AssocAdjInfo>(*outGeom);
    if (!inAdj) {
        TAVREL_ASSERT(inGeom);
        inAdj = std::make_shared<AssocAdjInfo>(*inGeom);
    }
    const int sdim = getSdim();
    std::vector<std::vector<int>> maps;
    getEntityMaps(sdim, nOut, nVoids, outGeom, outAdj, inGeom, inAdj, maps);
    auto result = std::make_shared<GeomAssoc>(sdim);
    for (int d = 0; d <= sdim; ++d) {
        // The top-dimension map has the voids in front, which get no rows in the new association.
        // With two voids, entry 4 becomes row 2, the domain with label 2.
        const int skip = d == sdim ? nVoids : 0;
        // The top dimension has one extra row and column for the exterior, label 0.
        const int top = d == sdim ? 1 : 0;
        Sparse::IndexVector rows, cols;
        Sparse::DoubleVector vals;
        for (int k = skip; k < static_cast<int>(maps[d].size()); ++k) {
            // Drops unmapped entries as well as domains mapped to a finite void, whose label is
            // negative and has no column.
            if (maps[d][k] < 0) continue;
            rows.push_back(static_cast<std::uint64_t>(k - skip));
            cols.push_back(static_cast<std::uint64_t>(maps[d][k]));
            // Every entry is stored as positive, so the orientation flags found by the rules do
            // not reach the result.
            vals.push_back(1.0);
        }
        result->setAssocMapFromTriplet(d, d, rows, cols, vals, nOut[d] + top, inAdj->getNEnt(d) + top);
    }
    return result;
}

}  // namespace qngeom
