// GeomReal: the real-geometry mixin, its casts and the image lists of real operations.
#include "geomreal.h"

#include <algorithm>
#include <climits>
#include <map>
#include <set>
#include <string>
#include <type_traits>

#include "assochistory.h"
#include "domadj.h"
#include "exception.h"
#include "geom.h"
#include "geomassoc.h"
#include "sparse.h"
#include "tavrelassert.h"

GeomReal::~GeomReal() = default;

// --- Casts ---

namespace {

// g's real mixin, const when g is; the tests of geomreal_cast.
template <class G>
auto& realOf(G& g) {
    using Real = std::conditional_t<std::is_const_v<G>, const GeomReal, GeomReal>;
    const int sdim = g.getSdim();
    if (sdim == 2 || sdim == 3) {
        if (!g.isVirtual()) {
            if (auto* real = dynamic_cast<Real*>(&g)) return *real;
        }
    }
    QN_THROW("Internal_geometry_error", "Real geometry object expected");
}

} // namespace

std::shared_ptr<GeomReal> geomreal_cast(const std::shared_ptr<Geom>& g) {
    if (!g) return nullptr;
    return std::shared_ptr<GeomReal>(g, &realOf(*g));
}

const GeomReal& geomreal_cast(const Geom& g) { return realOf(g); }

// --- Copy wrapper ---

void GeomRealCopyWrapper::makeCopy() {
    if (copy_) return;
    copy_ = geomreal_cast(source_->geomReal().duplicate());
}

// --- Image lists of real operations ---

namespace {

using qngeom::Direction;
using ImageList = std::vector<std::pair<int, Direction>>;

// Calls f(input, output, direction) for every nonzero entry of a diagonal map, numbered as the
// image lists number entities: at the domain dimension both lose one and entries of the outer
// void are left out. Stored zeros relate nothing and are skipped.
template <class F> void forEachImage(const Sparse& map, bool domains, F&& f) {
    std::vector<std::pair<int, int>> pairs;
    map.getVectorPair(pairs);
    const double* values = map.getDoubleVal();  // one per pair, in the same order
    const int s = domains ? 1 : 0;
    for (std::size_t k = 0; k < pairs.size(); ++k) {
        if (!(values[k] < 0 || values[k] > 0)) continue;
        const auto [column, word] = pairs[k];
        const int row = word < 0 ? ~word : word;
        if (column < s || row < s) continue;
        f(column - s, row - s, word < 0 ? qngeom::Reverse : qngeom::Forward);
    }
}

const qngeom::GeomAssoc& parentMap(const AssocHistory& history, int k) {
    const auto& map = history.getParentMap(k);
    TAVREL_ASSERT(map != nullptr);
    return *map;
}

// The input entity counts of the association, the outer void not counted; at least n of them.
std::vector<int> inputCounts(const qngeom::GeomAssoc& map, std::size_t n) {
    std::vector<int> counts;
    map.getNumInputEnt(counts);
    TAVREL_ASSERT(counts.size() >= n);
    for (int& c : counts) c = std::max(c, 0);
    return counts;
}

void checkIndex(int index, std::size_t count, const char* what) {
    if (index < 0 || static_cast<std::size_t>(index) >= count)
        QN_THROW("Internal_geometry_error", std::string(what) + " " + std::to_string(index) + " outside the " +
                                                std::to_string(count) + " of the adjacency");
}

// The two ends of an edge from its (vertex, mark) items: first the vertex marked +1, then the
// other one.
std::pair<int, int> edgeEnds(const qngeom::AdjSet& items) {
    TAVREL_ASSERT(items.size() == 2);
    const int first = items[0].second == 1 ? items[0].first : items[1].first;
    const int second = items[0].second == -1 ? items[0].first : items[1].first;
    return {first, second};
}

// Replaces the images of one input edge by chains over the result's adjacency, one per
// connected piece in component order, each starting with the direction the map gives its
// first edge.
void orderIntoChains(const qngeom::DomAdj& outAdj, ImageList& images) {
    std::set<int> edges;
    std::map<int, Direction> directions;
    for (const auto& [e, dir] : images) {
        checkIndex(e, static_cast<std::size_t>(outAdj.getNumEnt(1)), "Output edge");
        edges.insert(e);
        directions[e] = dir;
    }
    images.clear();
    std::map<int, int> component;
    const int count = outAdj.getMfdConComp(1, edges, component);
    std::vector<std::set<int>> pieces(static_cast<std::size_t>(std::max(count, 0)));
    for (const auto& [e, c] : component) {
        TAVREL_ASSERT(c >= 1 && c <= count);
        pieces[static_cast<std::size_t>(c - 1)].insert(e);
    }
    for (const std::set<int>& piece : pieces) {
        qngeom::EdgeChain chain;
        std::vector<int> vertices;
        outAdj.getConsecutiveEdges(piece, chain, vertices);
        TAVREL_ASSERT(!chain.empty());
        if (chain.front().second != directions[chain.front().first]) qngeom::DomAdj::reverseOrdering(chain, vertices);
        images.insert(images.end(), chain.begin(), chain.end());
    }
}

// Turns the images of every input edge of one parent to run from the image of its first end
// to that of its second, where both ends have an image.
void orientAlongInput(const qngeom::DomAdj& inAdj, const qngeom::DomAdj& outAdj,
                      std::vector<std::vector<ImageList>>& lists) {
    const qngeom::AdjList& inEdgVtx = inAdj.getAdjForDimPair(1, 0, qngeom::MergeVoids);
    const qngeom::AdjList& outEdgVtx = outAdj.getAdjForDimPair(1, 0, qngeom::MergeVoids);
    const std::vector<ImageList>& vertexImages = lists[0];
    std::vector<ImageList>& edgeImages = lists[1];
    for (std::size_t j = 0; j < edgeImages.size(); ++j) {
        ImageList& images = edgeImages[j];
        if (images.empty()) continue;
        checkIndex(static_cast<int>(j), inEdgVtx.size(), "Input edge");
        const auto [firstEnd, secondEnd] = edgeEnds(inEdgVtx[j]);
        checkIndex(firstEnd, vertexImages.size(), "Input vertex");
        checkIndex(secondEnd, vertexImages.size(), "Input vertex");
        const ImageList& first = vertexImages[static_cast<std::size_t>(firstEnd)];
        const ImageList& second = vertexImages[static_cast<std::size_t>(secondEnd)];
        if (first.empty() || second.empty()) continue;
        TAVREL_ASSERT(first.size() == 1 && second.size() == 1);
        const int g = first[0].first, h = second[0].first;
        bool along = false, against = false;
        for (const auto& [e, dir] : images) {
            checkIndex(e, outEdgVtx.size(), "Output edge");
            auto [d, c] = edgeEnds(outEdgVtx[static_cast<std::size_t>(e)]);
            if (dir == qngeom::Reverse) std::swap(d, c);
            if (d == g || c == h) along = true;
            else if (d == h || c == g) against = true;
        }
        if (along && against)
            QN_THROW("Internal_geometry_error", "Edge", static_cast<int>(j) + 1,
                     "Images of the edge run both along and against it");
        TAVREL_ASSERT(along || against);
        if (!against) continue;
        if (images.size() == 1) {
            images[0].second = images[0].second == qngeom::Reverse ? qngeom::Forward : qngeom::Reverse;
        } else {
            std::vector<int> noVertices;
            qngeom::DomAdj::reverseOrdering(images, noVertices);
        }
    }
}

}  // namespace

std::shared_ptr<qngeom::GeomAssoc> GeomReal::geomAssocFromMapping(const std::vector<std::vector<int>>& lists,
                                                                  const std::vector<int>& counts) {
    TAVREL_ASSERT(!lists.empty() && counts.size() == lists.size());
    const int sdim = static_cast<int>(lists.size()) - 1;
    auto map = std::make_shared<qngeom::GeomAssoc>(sdim);
    for (int d = 0; d < sdim; ++d) map->setAssocMap(d, lists[d], counts[d]);

    // Domains count from 1 in the map, the outer void being 0; an image beyond the domains
    // stays beyond the rows, where setAssocMap refuses it.
    const int domains = counts[sdim];
    TAVREL_ASSERT(domains >= 0 && domains < INT_MAX);
    const std::vector<int>& domainList = lists[sdim];
    std::vector<int> shifted(domainList.size() + 1);
    shifted[0] = 0;
    for (std::size_t k = 0; k < domainList.size(); ++k)
        shifted[k + 1] = domainList[k] < domains ? domainList[k] + 1 : domains + 1;
    map->setAssocMap(sdim, shifted, domains + 1);
    return map;
}

void GeomReal::getRealOpSingleInputAssoc(const AssocHistory& history, SingleImages& out) {
    const qngeom::GeomAssoc& map = parentMap(history, 0);
    const std::vector<int> counts = inputCounts(map, 0);
    const std::size_t n = counts.size();
    out.assign(n, {});
    for (std::size_t d = 0; d < n; ++d) {
        auto& images = out[d];
        images.assign(static_cast<std::size_t>(counts[d]), {-1, qngeom::Forward});
        forEachImage(map.getAssocMapRef(static_cast<int>(d)), d + 1 == n,
                     [&](int in, int image, Direction dir) { images[static_cast<std::size_t>(in)] = {image, dir}; });
    }
}

void GeomReal::getRealOpMultipleInputAssoc(const AssocHistory& history,
                                           const std::vector<std::shared_ptr<qngeom::DomAdj>>& inputAdjacency,
                                           const qngeom::DomAdj& outputAdjacency, bool orient, MultipleImages& out) {
    const int parents = history.getNParents();
    out.resize(static_cast<std::size_t>(parents));
    if (parents == 0) return;
    const std::size_t n = inputCounts(parentMap(history, 0), 0).size();
    for (int t = 0; t < parents; ++t) {
        const qngeom::GeomAssoc& map = parentMap(history, t);
        const std::vector<int> counts = inputCounts(map, n);
        auto& lists = out[static_cast<std::size_t>(t)];
        lists.resize(n);
        for (std::size_t d = 0; d < n; ++d) {
            auto& images = lists[d];
            images.resize(static_cast<std::size_t>(counts[d]));
            forEachImage(map.getAssocMapRef(static_cast<int>(d)), d + 1 == n, [&](int in, int image, Direction dir) {
                images[static_cast<std::size_t>(in)].emplace_back(image, dir);
            });
        }
    }
    // Chains and orientation concern edges below the domains (a 1-D geometry's edges are its
    // domains).
    if (n < 3) return;
    for (auto& lists : out)
        for (ImageList& images : lists[1])
            if (images.size() >= 2) orderIntoChains(outputAdjacency, images);
    if (!orient || inputAdjacency.empty()) return;
    TAVREL_ASSERT(inputAdjacency.size() == static_cast<std::size_t>(parents));
    for (int i = 0; i < parents; ++i) {
        TAVREL_ASSERT(inputAdjacency[static_cast<std::size_t>(i)] != nullptr);
        orientAlongInput(*inputAdjacency[static_cast<std::size_t>(i)], outputAdjacency, out[static_cast<std::size_t>(i)]);
    }
}
