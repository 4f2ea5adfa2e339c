// The thin-domain steps of detail removal: plates and shells thinner than the detail size have
// their narrow side faces collapsed and one large side ignored.
#include "removedetailsoperation.h"

#include <algorithm>
#include <cstddef>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "automaticvirtualprocess.h"
#include "domadj.h"
#include "exception.h"
#include "geom3.h"
#include "geom3virtual.h"
#include "prop.h"
#include "tavrelassert.h"
#include "virtcollapsefactopo.h"
#include "virtualtopo.h"

#undef QN_SRC
// Tests each domain for two large face groups joined by small side groups, with a mean thickness
// below the detail size. detectThinDomain judges the geometry; checkThinDomainSides then asks
// whether the topology lets a large side be ignored and the side faces be collapsed. The work is
// split over two steps: the collapse step records one large side in the process, and the ignore
// step reads that record, so it must follow the collapse. The recorded side faces also keep the
// step for small and sliver faces away from them.
#define QN_SRC (std::string("removedetailsoperation"))

namespace qngeom {

namespace {

std::size_t at(int i) { return static_cast<std::size_t>(i); }

// 99 degrees: the normal deviation up to which a large side of a curved shell stays one group.
constexpr double kRegroupAngle = 1.7278759594743864;
// About 4 degrees in radians. The first grouping is strict, so a flat plate gives one group for
// each flat side, while a curved side may break into several.
constexpr double kNormalAngle = 0.07;

// A face group measured on the render data.
struct Group {
    std::vector<int> faces;
    double area = 0.0;
    // The number from the component map breaks ties between equal areas, which the two sides of a
    // plate often have, and so keeps the order fixed.
    int number = 0;
};

// The groups of faces under the component map (components from 1), each with its area;
// false when a face has no valid area.
bool measuredGroups(const std::map<int, int>& componentOf, int n, RenderingMesh& rendering, std::vector<Group>& out) {
    out.assign(at(n), Group());
    for (int k = 0; k < n; ++k) out[at(k)].number = k + 1;
    for (const auto& [f, k] : componentOf) {
        TAVREL_ASSERT(k >= 1 && k <= n);
        bool valid = false;
        const double a = rendering.getFacMeasure(f, valid);
        if (!valid) return false;
        Group& g = out[at(k - 1)];
        g.faces.push_back(f);
        g.area += a;
    }
    return true;
}

bool byAreaThenNumber(const Group& a, const Group& b) {
    return a.area != b.area ? a.area < b.area : a.number < b.number;
}

double groupWidth(const Group& g, double area, RenderingMesh& rendering) {
    return rectangleWidth(area, rendering.getFacSetBndMeasure(g.faces));
}

// The area test comes first because it needs no boundary measure. With size 2, an area of 3 is
// small at once; an area of 10 is small if its width is below 2.
bool smallGroup(const Group& g, double size, RenderingMesh& rendering) {
    return g.area < size * size || groupWidth(g, g.area, rendering) < size;
}

// Whether a face of the group is adjacent to a face of other.
bool touches(const Group& g, const std::set<int>& other, const AdjList& facFac) {
    for (int f : g.faces) {
        if (at(f) >= facFac.size()) continue;
        for (const AdjItem& item : facFac[at(f)])
            if (other.count(item.first) != 0) return true;
    }
    return false;
}

} // namespace

bool RemoveDetailsCollapseFacThinDom::detectThinDomain(const Geom3& geom, int domain, RenderingMesh& rendering,
                                                       double size, FaceGroups& sideGroups, LargeSides& largeSides) {
    const std::shared_ptr<DomAdj> adjPtr = geom.getDomAdj();
    const DomAdj& adj = *adjPtr;
    const AdjList& domFac = adj.getAdjForDimPair(3, 2, MergeVoids);
    // Row 0 stands for the outside, so domain i is found at row i + 1.
    TAVREL_ASSERT(domain >= 0 && at(domain) + 1 < domFac.size());
    std::set<int> faces;
    for (const AdjItem& item : domFac[at(domain) + 1]) faces.insert(item.first);
    if (faces.empty()) return false;

    std::map<int, int> componentOf;
    int n = geom.getContinuousNormalFaceCC(faces, adj, componentOf, kNormalAngle);
    if (n <= 1) return false;
    std::vector<Group> groups;
    if (!measuredGroups(componentOf, n, rendering, groups)) return false;
    std::sort(groups.begin(), groups.end(), byAreaThenNumber);

    const double s2 = size * size;
    // Groups are sorted by area, and all but the two largest should be small. The first that is
    // not starts a regrouping of itself and all larger groups at the wide angle, which must yield
    // exactly two. With six groups of which 0 and 1 are small and 2 is not, groups 2 to 5 merge
    // into two, n becomes 4, and 0 and 1 remain as side groups.
    for (int k = 0; n >= 3 && k <= n - 3; ++k) {
        if (smallGroup(groups[at(k)], size, rendering)) continue;
        std::set<int> rest;
        for (int j = k; j < n; ++j) rest.insert(groups[at(j)].faces.begin(), groups[at(j)].faces.end());
        std::map<int, int> regrouped;
        if (geom.getContinuousNormalFaceCC(rest, adj, regrouped, kRegroupAngle) != 2) return false;
        std::vector<Group> two;
        if (!measuredGroups(regrouped, 2, rendering, two))
            QN_THROW("Tavrel_assertion_failure", "A face of a thin-domain candidate lost its area while regrouping.");
        std::sort(two.begin(), two.end(), byAreaThenNumber);
        groups.resize(at(k));
        groups.push_back(std::move(two[0]));
        groups.push_back(std::move(two[1]));
        n = k + 2;
        break;
    }

    const Group& g1 = groups[at(n - 1)];
    const Group& g2 = groups[at(n - 2)];
    const double a1 = g1.area, a2 = g2.area;
    if (s2 > a2 || size > groupWidth(g1, a1, rendering) || size > groupWidth(g2, a2, rendering)) return false;
    // The faces must form one shell. Every test before answers false alike for several shells
    // (the regrouping measures faces measured already), so this one, the dearest, comes last.
    std::map<int, int> shell;
    if (adj.getMfdConComp(2, faces, shell) != 1) return false;
    // Volume over the mean of the two large areas is the mean thickness. A plate of 10 by 10 by
    // 0.2 has volume 20 and two areas of 100, which gives 0.2.
    bool valid = false;
    const double v = rendering.getDomMeasure(domain, valid);
    // a2 is at least s2 here; a zero size leaves the quotient undefined, which is no thin domain.
    if (!valid || !(v / ((a1 + a2) * 0.5) < size)) return false;

    const AdjList& facFac = adj.getAdjForDimPair(2, 2, MergeVoids);
    const std::set<int> set1(g1.faces.begin(), g1.faces.end()), set2(g2.faces.begin(), g2.faces.end());
    // Each side group must connect the two large sides; a small group that touches just one of
    // them, such as a step in a side, rules the domain out.
    for (int k = 0; k + 2 < n; ++k) {
        const Group& g = groups[at(k)];
        if (!touches(g, set1, facFac) || !touches(g, set2, facFac) || !smallGroup(g, size, rendering)) return false;
    }
    // The output arguments are written after the last test, so a false result leaves them as they
    // were.
    sideGroups.clear();
    for (int k = 0; k + 2 < n; ++k) sideGroups.push_back(groups[at(k)].faces);
    largeSides = {g1.faces, g2.faces};
    return true;
}

bool RemoveDetailsCollapseFacThinDom::checkThinDomainSides(const Geom3Virtual& geom, const VirtualTopo& topo,
                                                           int domain, const FaceGroups& sideGroups,
                                                           const LargeSides& largeSides,
                                                           std::array<bool, 2>& mayIgnore) {
    const std::shared_ptr<DomAdj> adjPtr = geom.getDomAdj();
    const DomAdj& adj = *adjPtr;
    if (adj.checkIsolVtxInDom3(domain + 1) || adj.checkIsolEdgInDom3(domain + 1)) return false;
    const AdjList& facDom = adj.getAdjForDimPair(2, 3, MergeVoids);
    const AdjList& facEdg = adj.getAdjForDimPair(2, 1, MergeVoids);
    const AdjList& edgFac = adj.getAdjForDimPair(1, 2, MergeVoids);
    const std::shared_ptr<DomAdj> adjFullPtr = geom.getDomAdjMeshGeom();
    const DomAdj& adjFull = *adjFullPtr;
    const AdjList& edgFacFull = adjFull.getAdjForDimPair(1, 2, MergeVoids);

    // A side that faces domain 0, the outside, must stay: without it the domain would have no
    // boundary there.
    for (std::size_t s = 0; s < 2; ++s) {
        mayIgnore[s] = true;
        for (int f : largeSides[s]) {
            TAVREL_ASSERT(at(f) < facDom.size());
            const AdjSet& doms = facDom[at(f)];
            if (doms.size() != 2)
                QN_THROW("Tavrel_assertion_failure", "A large side of a thin domain has a face without two domains.");
            for (const AdjItem& item : doms)
                if (item.first == 0) mayIgnore[s] = false;
        }
    }
    for (std::size_t s = 0; s < 2; ++s) {
        if (!mayIgnore[s]) continue;
        const std::set<int> side(largeSides[s].begin(), largeSides[s].end());
        for (int f : largeSides[s]) {
            // Edges between two faces of the same side go together with the side, so each needs
            // exactly two faces and no mesh control. Edges shared with a side group are not tested
            // here.
            for (const AdjItem& fe : facEdg[at(f)]) {
                const int e = fe.first;
                const AdjSet& faces = edgFac[at(e)];
                int inSide = 0;
                for (const AdjItem& ef : faces)
                    if (side.count(ef.first) != 0) ++inSide;
                if (inSide < 2) continue;
                if (faces.size() != 2 || !topo.checkMeshControlEdg(e, edgFacFull[at(e)], faces)) {
                    mayIgnore[s] = false;
                    break;
                }
            }
            if (!mayIgnore[s]) break;
        }
    }
    if (!mayIgnore[0] && !mayIgnore[1]) return false;

    for (const std::vector<int>& group : sideGroups) {
        std::vector<std::set<int>> edgeSets(group.size());
        for (std::size_t i = 0; i < group.size(); ++i) getFaceEdgeSet(group[i], adj, edgeSets[i]);
        std::vector<std::shared_ptr<FaceCollData>> entries;
        buildFaceCollData(group, {}, {}, edgeSets, geom, topo, adj, adjFull, true, false, entries);
        // One side face without an entry blocks the domain, because the side groups are meant to
        // collapse completely or not at all.
        if (entries.size() != group.size()) return false;
    }
    return true;
}

bool RemoveDetailsCollapseFacThinDom::apply(AutomaticVirtualProcess& process, Geom3Virtual& geom, qnbase::Prop& out) {
    const double size = process.getMaxAbsSize() * process.getDetailScale();
    const int nFac = geom.getNumFac();
    process.clearSliverFacThinDom();
    process.clearIgnoFacThinDom();
    const VirtualTopo& topo = geom.virtualTopoConstRef();
    std::set<int> collapse;

    const int nDom = geom.getNumDom();
    for (int i = 0; i < nDom; ++i) {
        RenderingMesh* rendering = getRendering(process);
        TAVREL_ASSERT(rendering != nullptr);
        FaceGroups sideGroups;
        LargeSides largeSides;
        if (!detectThinDomain(geom, i, *rendering, size, sideGroups, largeSides)) continue;
        std::vector<int> sideFaces;
        for (const std::vector<int>& g : sideGroups) sideFaces.insert(sideFaces.end(), g.begin(), g.end());
        // Recorded before the selection test, so the side faces of an unselected thin domain are
        // also kept from the small-face step.
        process.setSliverFacThinDom(sideFaces);
        if (!process.selected(3, i)) continue;
        process.detailFound();
        std::array<bool, 2> mayIgnore{false, false};
        if (!checkThinDomainSides(geom, topo, i, sideGroups, largeSides, mayIgnore)) continue;
        TAVREL_ASSERT(mayIgnore[0] || mayIgnore[1]);
        int chosen = mayIgnore[0] ? 0 : 1;
        if (mayIgnore[0] && mayIgnore[1]) {
            // nFac is larger than any face number and serves as start value. The side whose lowest
            // face number is higher is chosen: lowest numbers 4 and 7 select the second side,
            // whichever has the larger area.
            int m0 = nFac, m1 = nFac;
            for (int f : largeSides[0]) m0 = std::min(m0, f);
            for (int f : largeSides[1]) m1 = std::min(m1, f);
            TAVREL_ASSERT(m0 != nFac && m1 != nFac && m0 != m1);
            chosen = m0 >= m1 ? 0 : 1;
        }
        process.setIgnoFacThinDom(largeSides[at(chosen)]);
        collapse.insert(sideFaces.begin(), sideFaces.end());
    }
    return !collapse.empty() &&
           requestCollapseFaces(std::vector<int>(collapse.begin(), collapse.end()), size, process, geom, out);
}

bool RemoveDetailsIgnoreFacThinDom::apply(AutomaticVirtualProcess& process, Geom3Virtual& geom, qnbase::Prop& out) {
    // The reference points into the process, whose set changes when the request succeeds; the
    // request therefore gets a copy of the list.
    const std::set<int>& faces = process.getIgnoFacThinDom();
    if (faces.empty()) return false;
    requestIgnoreFaces(std::vector<int>(faces.begin(), faces.end()), process, geom, out);
    return true;
}

} // namespace qngeom
