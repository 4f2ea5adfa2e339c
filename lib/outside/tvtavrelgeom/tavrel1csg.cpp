// The Booleans of 1-D parts in table code: the merge of vertices within the fuzzy value, the
// labelling of the intervals, joining, grouping with vertex pairs, and their histories.
#include "tavrel1csg.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <set>
#include <string>
#include <utility>

#include "assochistory.h"
#include "csgopts.h"
#include "exception.h"
#include "geom1assembly.h"
#include "geom1part.h"
#include "geomassoc.h"
#include "geomutil.h"
#include "prop.h"
#include "tavrel3csg.h"

namespace qntavrel {

namespace {

using Origin = std::pair<int, int>;  // (input, domain label) or (input, vertex)

[[noreturn]] void notALinePart() { QN_THROW("Internal_geometry_error", "Geom1Part object expected"); }

// One input as plain values, in its own numbering (an assembly's for assemblies).
struct Line {
    std::vector<double> x;
    // The labels of the interval above and of the one below each vertex: positive for a domain, 0
    // for the exterior, negative for a finite void. merge reads only the positive ones.
    std::vector<int> up, down;
    std::vector<std::shared_ptr<TavrelCurve3>> base;
    int numDomains = 0;
    int numVoids = 0;
    int type = -1;
    double gtol = 0.0;
};

// A null pointer fails both casts and gets the same error as a foreign type. The result holds its
// own copies of coordinates and labels, so the caller may rewrite the geometry afterwards, as
// selfCsg1 does with its part.
Line lineOf(const Geom* g) {
    const bool part = dynamic_cast<const Geom1Part*>(g) != nullptr;
    if (!part && !dynamic_cast<const Geom1Assembly*>(g)) notALinePart();
    const auto& line = static_cast<const Geom1&>(*g);
    Line out;
    const int n = line.getNumVtx();
    Array<int, 2> labels;
    line.getUpDownExt(labels);
    // 64 bits, so that doubling the vertex count cannot overflow.
    const std::int64_t bound = 2 * static_cast<std::int64_t>(n);
    const int numDomains = line.getNumDom();
    for (int i = 0; i < n; ++i) {
        const std::shared_ptr<Geom1Vtx> v = line.getVtx(i);
        if (!v) QN_THROW("Internal_geometry_error", "Vertex", i, "Vertex missing");
        // A NaN would break the strict ordering that the sort in merge depends on, and an infinite
        // coordinate would make the tolerance scaled by largestCoordinate useless.
        if (!std::isfinite(v->getCoord())) QN_THROW("Internal_geometry_error", "Vertex", i, "Vertex coordinate not finite");
        // The upper limit numDomains matters beyond plausibility: merge indexes its count array,
        // which has numDomains + 1 entries, by these labels without checking again.
        const int up = labels(0, i), down = labels(1, i);
        // Dense labels of n vertices never leave -2n..2n; beyond, the histories would be huge.
        if (up < -bound || up > bound || down < -bound || down > bound || up > numDomains || down > numDomains)
            QN_THROW("Internal_geometry_error", "Vertex", i, "Vertex label out of range");
        out.x.push_back(v->getCoord());
        out.up.push_back(up);
        out.down.push_back(down);
        out.base.push_back(v->getBase());
    }
    out.numDomains = numDomains;
    out.numVoids = line.getNumFiniteVoids();
    out.type = line.getType();
    out.gtol = line.getGTol();
    return out;
}

// -1 stands for mixed types as well as for no input. Once a mismatch is found the result cannot
// return to a real type, because a later line either differs from -1 and sets it again or is -1
// itself.
int commonType(const std::vector<Line>& lines) {
    if (lines.empty()) return -1;
    int type = lines.front().type;
    for (const Line& l : lines)
        if (l.type != type) type = -1;
    return type;
}

// The size by which the relative repair tolerance is scaled. It is 0 without vertices or with all
// of them at 0, and the fuzzy value is then 0 too, so that only equal coordinates merge.
double largestCoordinate(const std::vector<Line>& lines) {
    double largest = 0.0;
    for (const Line& l : lines)
        for (double x : l.x) largest = std::max(largest, std::fabs(x));
    return largest;
}

// An empty list is allowed: groupedAssembly passes one just to replace a value that is not
// positive by the default.
double largestGTol(const std::vector<Line>& lines, double given) {
    double gtol = given;
    for (const Line& l : lines) gtol = std::max(gtol, l.gtol);
    return gtol > 0 ? gtol : qngeom::CsgParam::defaultGTol;
}

// The merged vertices of all inputs: ascending, each with its first origin (input, vertex);
// per input vertex its image; per bounded interval j (between vertex j and j + 1) the input
// domains holding it, sorted.
struct Merged {
    std::vector<double> x;
    std::vector<Origin> origin;
    std::vector<std::vector<int>> image;
    std::vector<std::vector<Origin>> inside;
};

// Vertices whose neighbours in coordinate order lie within fuzzy of each other merge (a chain
// of such neighbours becomes one vertex). A domain of an input holds interval j when more of
// its lower ends (up labels) than of its upper ends (down labels) have images at or below j, so
// that inputs with overlapping domains (joined parts, assemblies) classify as well as sorted ones.
Merged merge(const std::vector<Line>& lines, double fuzzy) {
    struct Point {
        double x;
        int input, vertex;
    };
    std::vector<Point> points;
    Merged out;
    out.image.resize(lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        out.image[i].assign(lines[i].x.size(), -1);
        for (std::size_t v = 0; v < lines[i].x.size(); ++v)
            points.push_back({lines[i].x[v], static_cast<int>(i), static_cast<int>(v)});
    }
    // Ties in the coordinate are broken by input and vertex, so the order, and with it the
    // outcome, does not depend on how std::sort treats equal elements.
    std::sort(points.begin(), points.end(), [](const Point& a, const Point& b) {
        if (a.x != b.x) return a.x < b.x;
        return std::make_pair(a.input, a.vertex) < std::make_pair(b.input, b.vertex);
    });
    for (std::size_t k = 0; k < points.size(); ++k) {
        const Point& p = points[k];
        const Origin o(p.input, p.vertex);
        // The distance is taken to the previous point, not to the merged vertex, which is what
        // lets a chain grow longer than fuzzy. With fuzzy 0.1, input 1 at 1.00 and 1.16 and input
        // 0 at 1.08 give a single vertex, though its ends are 0.16 apart.
        if (k == 0 || !(p.x - points[k - 1].x <= fuzzy)) {
            out.x.push_back(p.x);
            out.origin.push_back(o);
        } else if (o < out.origin.back()) {
            // The lowest (input, vertex) of a chain decides its coordinate, 1.08 in the example
            // above, so earlier inputs keep their places. The coordinate stays within the chain's
            // range, hence x remains ascending.
            out.x.back() = p.x;
            out.origin.back() = o;
        }
        out.image[static_cast<std::size_t>(p.input)][static_cast<std::size_t>(p.vertex)] =
            static_cast<int>(out.x.size()) - 1;
    }
    // Without any merged vertex, m - 1 would wrap around to a huge unsigned size.
    const std::size_t m = out.x.size();
    out.inside.resize(m > 0 ? m - 1 : 0);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const Line& l = lines[i];
        std::vector<std::pair<int, std::pair<int, int>>> events;  // (vertex, (label, +1 or -1))
        for (std::size_t v = 0; v < l.x.size(); ++v) {
            const int r = out.image[i][v];
            if (l.up[v] > 0) events.push_back({r, {l.up[v], 1}});
            if (l.down[v] > 0) events.push_back({r, {l.down[v], -1}});
        }
        // Sorting by merged vertex lets one pass over the intervals consume the events in step. At
        // the same vertex and label the -1 comes before the +1, so a count may dip below zero for
        // a moment; only its value after the last event of the vertex matters.
        std::sort(events.begin(), events.end());
        std::vector<int> count(static_cast<std::size_t>(l.numDomains) + 1, 0);
        std::set<int> active;
        std::size_t e = 0;
        for (std::size_t j = 0; j < out.inside.size(); ++j) {
            // Events at vertex j take effect from interval j on. A domain whose two ends merged
            // into one vertex gets -1 and +1 there, a net 0, and therefore holds no interval and
            // has no image in the result.
            for (; e < events.size() && events[e].first <= static_cast<int>(j); ++e) {
                const auto [label, step] = events[e].second;
                int& c = count[static_cast<std::size_t>(label)];
                c += step;
                if (c > 0)
                    active.insert(label);
                else
                    active.erase(label);
            }
            // Inputs are visited in ascending order and the set yields ascending labels, so each
            // list comes out sorted; label takes its front as the lowest origin.
            for (int label : active) out.inside[j].emplace_back(static_cast<int>(i), label);
        }
    }
    return out;
}

// The labels of the intervals between neighbours of the chosen merged vertices (ascending),
// classified in the domains of input only (all inputs when only is negative).
struct Labelled {
    std::vector<int> interval;
    std::vector<std::vector<Origin>> domainOrigins;  // per domain label 1..D (index 0 unused)
    int numVoids = 0;
};

// Interval k is judged by the merged interval just above chosen[k] alone. This holds for the whole
// stretch up to chosen[k + 1] only if no domain that counts begins or ends between them, so chosen
// must contain the images of the vertices of input only, or all merged vertices when only is
// negative.
Labelled label(const Merged& m, const std::vector<int>& chosen, int only, bool solidify) {
    const std::size_t n = chosen.size() > 0 ? chosen.size() - 1 : 0;
    std::vector<std::vector<Origin>> origins(n);
    for (std::size_t k = 0; k < n; ++k)
        for (const Origin& o : m.inside[static_cast<std::size_t>(chosen[k])])
            if (only < 0 || o.first == only) origins[k].push_back(o);
    std::vector<std::size_t> domains;
    // With solidify the gaps between vertices become domains too, with an empty list of origins,
    // so no input domain maps to them in the history.
    for (std::size_t k = 0; k < n; ++k)
        if (solidify || !origins[k].empty()) domains.push_back(k);
    // First those with an origin by their first origin, then the others; each by place.
    const Origin none(std::numeric_limits<int>::max(), 0);
    // Example: input 0 covers 2 to 4 and input 1 covers 0 to 3. The intervals 0-2, 2-3 and 3-4
    // have the first origins (1,1), (0,1) and (0,1), so they get the labels 3, 1 and 2. The stable
    // sort keeps intervals with the same first origin in coordinate order.
    std::stable_sort(domains.begin(), domains.end(), [&](std::size_t a, std::size_t b) {
        return (origins[a].empty() ? none : origins[a].front()) < (origins[b].empty() ? none : origins[b].front());
    });
    Labelled out;
    out.interval.assign(n, 0);
    out.domainOrigins.resize(domains.size() + 1);
    for (std::size_t d = 0; d < domains.size(); ++d) {
        out.interval[domains[d]] = static_cast<int>(d) + 1;
        // The list is moved out here, so origins must not be read after this loop.
        out.domainOrigins[d + 1] = std::move(origins[domains[d]]);
    }
    // Only a gap touching a domain counts as a finite void; a gap between isolated vertices with
    // no domain on either side keeps 0. For a domain, three gaps and a domain the labels are 1,
    // -1, 0, -2, 2.
    for (std::size_t k = 0; k < n; ++k) {
        if (out.interval[k] > 0) continue;
        const bool nextToDomain = (k > 0 && out.interval[k - 1] > 0) || (k + 1 < n && out.interval[k + 1] > 0);
        if (nextToDomain) out.interval[k] = -++out.numVoids;
    }
    return out;
}

// The type asked for, or -1 where the vertices do not fit it.
int fittingType(int type, const Geom1Part::VertexList& vertices) {
    // An isolated vertex rules out type 1 and an adjacent domain rules out type 0; other types
    // pass unchanged, as does an empty vertex list.
    for (const auto& v : vertices) {
        if (type == 1 && v->isIsolated()) return -1;
        if (type == 0 && (v->getUp() > 0 || v->getDown() > 0)) return -1;
    }
    return type;
}

// New vertices at the chosen merged vertices with the labels of l, each on the base curve of its
// first origin.
Geom1Part::VertexList labelledVertices(const Merged& m, const std::vector<Line>& lines, const std::vector<int>& chosen,
                                       const Labelled& l) {
    Geom1Part::VertexList out;
    const std::size_t n = chosen.size();
    for (std::size_t k = 0; k < n; ++k) {
        const auto r = static_cast<std::size_t>(chosen[k]);
        const Origin& o = m.origin[r];
        // Below the first and above the last chosen vertex lies the exterior, label 0. A single
        // chosen vertex has 0 on both sides and so is isolated.
        const int down = k > 0 ? l.interval[k - 1] : 0, up = k + 1 < n ? l.interval[k] : 0;
        out.push_back(std::make_shared<Geom1Vtx>(m.x[r], up, down,
                                                 lines[static_cast<std::size_t>(o.first)].base[static_cast<std::size_t>(o.second)]));
    }
    return out;
}

// The association of input i: its vertex v to vertexRow[v], its domain l to domainRow[d] for
// every result domain d (1..) that l holds (labels from origins), the exterior to the exterior.
std::shared_ptr<qngeom::GeomAssoc> historyOf(int i, const Line& input, const std::vector<int>& vertexRow,
                                             const std::vector<std::vector<Origin>>& domainOrigins,
                                             const std::vector<int>& domainRow, int nVtx, int nDom) {
    // Rows number the result's entities and columns the input's. An input domain cut into pieces
    // has several rows in its column, and a result domain where inputs overlap has entries in the
    // histories of several of them. The entries are 1 throughout.
    auto assoc = std::make_shared<qngeom::GeomAssoc>(1);
    Sparse::IndexVector rows, cols;
    Sparse::DoubleVector vals;
    for (std::size_t v = 0; v < vertexRow.size(); ++v) {
        if (vertexRow[v] < 0) continue;
        rows.push_back(static_cast<std::uint64_t>(vertexRow[v]));
        cols.push_back(v);
        vals.push_back(1.0);
    }
    // Both sizes are given explicitly, because input vertices without an image, or result vertices
    // from other inputs, leave columns or rows with no entry.
    assoc->setAssocMapFromTriplet(0, 0, rows, cols, vals, nVtx, static_cast<int>(input.x.size()));
    // Domain row and column 0 are the exterior, which is why the sizes below are one larger than
    // the domain counts.
    rows = {0};
    cols = {0};
    vals = {1.0};
    for (std::size_t d = 1; d < domainOrigins.size(); ++d)
        for (const Origin& o : domainOrigins[d])
            if (o.first == i) {
                rows.push_back(static_cast<std::uint64_t>(domainRow[d]));
                cols.push_back(static_cast<std::uint64_t>(o.second));
                vals.push_back(1.0);
            }
    assoc->setAssocMapFromTriplet(1, 1, rows, cols, vals, nDom + 1, input.numDomains + 1);
    return assoc;
}

std::vector<int> identity(std::size_t n) {
    std::vector<int> out(n);
    for (std::size_t k = 0; k < n; ++k) out[k] = static_cast<int>(k);
    return out;
}

// The merged and labelled union of lines as one part with one history parent per line.
std::shared_ptr<Geom1Part> mergedPart(const std::vector<Line>& lines, double fuzzy, bool solidify, int type,
                                      double gtol) {
    // Vertices keep their merged index and domains the label that label gave them, so m.image and
    // the identity serve directly as history rows.
    const Merged m = merge(lines, fuzzy);
    const std::vector<int> all = identity(m.x.size());
    const Labelled l = label(m, all, -1, solidify);
    Geom1Part::VertexList vertices = labelledVertices(m, lines, all, l);
    auto part = std::make_shared<Geom1Part>();
    part->initFromEntities(fittingType(type, vertices), true, gtol, vertices);
    // domainOrigins has an unused entry at index 0, hence the subtraction.
    const int nDom = static_cast<int>(l.domainOrigins.size()) - 1;
    const std::vector<int> domainRow = identity(l.domainOrigins.size());
    std::vector<std::shared_ptr<qngeom::GeomAssoc>> maps;
    for (std::size_t i = 0; i < lines.size(); ++i)
        maps.push_back(historyOf(static_cast<int>(i), lines[i], m.image[i], l.domainOrigins, domainRow,
                                 static_cast<int>(vertices.size()), nDom));
    part->setAssocHistory(std::make_shared<AssocHistory>(maps));
    return part;
}

// The lines joined unchanged in input order: domains shifted by those before, voids likewise.
std::shared_ptr<Geom1Part> joinedPart(const std::vector<Line>& lines, int type, double gtol) {
    // Nothing merges here, so inputs meeting at a coordinate keep separate vertices there and
    // overlapping domains stay apart.
    Geom1Part::VertexList vertices;
    int domains = 0, voids = 0;
    std::vector<int> offsets;
    for (const Line& l : lines) {
        offsets.push_back(static_cast<int>(vertices.size()));
        // With 2 domains and 1 void before it, a line's label 1 becomes 3 and its -1 becomes -2,
        // while 0 stays the exterior. The lambda reads the running totals by reference, so they
        // may only be advanced after the line's vertices are added.
        const auto shift = [&](int label) { return label > 0 ? label + domains : label < 0 ? label - voids : 0; };
        for (std::size_t v = 0; v < l.x.size(); ++v)
            vertices.push_back(std::make_shared<Geom1Vtx>(l.x[v], shift(l.up[v]), shift(l.down[v]), l.base[v]));
        domains += l.numDomains;
        voids += l.numVoids;
    }
    auto part = std::make_shared<Geom1Part>();
    part->initFromEntities(fittingType(type, vertices), true, gtol, vertices);
    std::vector<std::shared_ptr<qngeom::GeomAssoc>> maps;
    // A second running count, because domains already holds the total over all lines, which
    // historyOf needs as the number of rows.
    int before = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const Line& l = lines[i];
        std::vector<int> vertexRow = identity(l.x.size());
        for (int& r : vertexRow) r += offsets[i];
        std::vector<std::vector<Origin>> origins(static_cast<std::size_t>(l.numDomains) + 1);
        std::vector<int> domainRow(origins.size(), 0);
        for (int d = 1; d <= l.numDomains; ++d) {
            origins[static_cast<std::size_t>(d)].emplace_back(static_cast<int>(i), d);
            domainRow[static_cast<std::size_t>(d)] = before + d;
        }
        maps.push_back(historyOf(static_cast<int>(i), l, vertexRow, origins, domainRow,
                                 static_cast<int>(vertices.size()), domains));
        before += l.numDomains;
    }
    part->setAssocHistory(std::make_shared<AssocHistory>(maps));
    return part;
}


std::shared_ptr<Geom> groupedAssembly(const std::vector<Line>& lines, const CsgOptions& o, double fuzzy,
                                      const qnbase::Prop& in, qnbase::Prop& outProps) {
    std::vector<bool> candidates(lines.size(), true);
    qngeom::getPairCandidates(in, candidates);
    // The merge runs over all inputs even without imprint, since its images also tell which
    // vertices of different parts coincide.
    const Merged m = merge(lines, fuzzy);
    Geom1Assembly::PartList parts;
    // Per part: per input vertex its vertex in the part, per part vertex its merged key, the
    // origins of its domains.
    std::vector<std::vector<int>> vertexRows(lines.size()), keys(lines.size());
    std::vector<std::vector<std::vector<Origin>>> origins(lines.size());
    double gtol = o.gtol;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const Line& line = lines[i];
        const int input = static_cast<int>(i);
        auto part = std::make_shared<Geom1Part>();
        const double partGTol = largestGTol({}, std::max(line.gtol, o.gtol));
        gtol = std::max(gtol, partGTol);
        if (o.imprint) {
            // Its own vertices' images and the merged vertices inside its domains.
            std::vector<char> chosenFlag(m.x.size(), 0);
            for (int r : m.image[i]) chosenFlag[static_cast<std::size_t>(r)] = 1;
            const auto holds = [&](std::size_t j) {
                for (const Origin& x : m.inside[j])
                    if (x.first == input) return true;
                return false;
            };
            // A vertex with its input's domains on both sides lies inside the input and cuts it
            // there. The first and last merged vertices have an interval on one side only and are
            // skipped. With inputs 0 to 2 and 1 to 3, the first part gets vertices 0, 1, 2 and the
            // second 1, 2, 3.
            for (std::size_t r = 1; r + 1 < m.x.size(); ++r)
                if (holds(r - 1) && holds(r)) chosenFlag[r] = 1;
            std::vector<int> chosen;
            for (std::size_t r = 0; r < m.x.size(); ++r)
                if (chosenFlag[r]) chosen.push_back(static_cast<int>(r));
            // Passing input confines the origins to this part's own domains. chosen contains all
            // images of its vertices, as label requires.
            const Labelled l = label(m, chosen, input, o.solidify);
            Geom1Part::VertexList vertices = labelledVertices(m, lines, chosen, l);
            part->initFromEntities(fittingType(o.solidify ? 1 : line.type, vertices), true, partGTol, vertices);
            // The inverse of chosen, from merged index to vertex of the part. It is never -1 for
            // the input's own images, since those were flagged above.
            std::vector<int> position(m.x.size(), -1);
            for (std::size_t k = 0; k < chosen.size(); ++k) position[static_cast<std::size_t>(chosen[k])] = static_cast<int>(k);
            for (int r : m.image[i]) vertexRows[i].push_back(position[static_cast<std::size_t>(r)]);
            keys[i] = chosen;
            origins[i] = l.domainOrigins;
        } else {
            // Without imprint the part repeats the input's vertices and labels as they are;
            // vertices of one input that merge with each other stay separate and share a key.
            Geom1Part::VertexList vertices;
            for (std::size_t v = 0; v < line.x.size(); ++v)
                vertices.push_back(std::make_shared<Geom1Vtx>(line.x[v], line.up[v], line.down[v], line.base[v]));
            part->initFromEntities(line.type, true, partGTol, vertices);
            vertexRows[i] = identity(line.x.size());
            keys[i] = m.image[i];
            origins[i].resize(static_cast<std::size_t>(line.numDomains) + 1);
            for (int d = 1; d <= line.numDomains; ++d) origins[i][static_cast<std::size_t>(d)].emplace_back(input, d);
        }
        parts.push_back(part);
    }
    // A common type carries over to the assembly; mixed types, or no parts, give -1.
    int type = parts.empty() ? -1 : parts.front()->getType();
    for (const auto& p : parts)
        if (p->getType() != type) type = -1;
    auto assembly = std::make_shared<Geom1Assembly>(type);
    assembly->initFromParts(type, true, largestGTol({}, gtol), parts);
    const qngeom::PartToAssemblyMap& part2ass = assembly->getPart2AssIx();
    const int nVtx = assembly->getNumVtx(), nDom = assembly->getNumDom();
    std::vector<std::shared_ptr<qngeom::GeomAssoc>> maps;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // Composes the two steps, from input vertex to part vertex and from there to the
        // assembly's number.
        std::vector<int> vertexRow;
        for (int k : vertexRows[i]) vertexRow.push_back(part2ass[0][i][static_cast<std::size_t>(k)]);
        const int voids = parts[i]->getNumFiniteVoids();
        std::vector<int> domainRow(origins[i].size(), 0);
        // The domain map of a part is read with its finite voids ahead of the exterior, so with 2
        // voids domain 1 is at index 3. The count must come from the part just built, since
        // imprinting or solidifying can change the voids of the input.
        for (std::size_t d = 1; d < domainRow.size(); ++d) domainRow[d] = part2ass[1][i][d + static_cast<std::size_t>(voids)];
        maps.push_back(historyOf(static_cast<int>(i), lines[i], vertexRow, origins[i], domainRow, nVtx, nDom));
    }
    assembly->setAssocHistory(std::make_shared<AssocHistory>(maps));
    // Bit 0 of createPairs asks for vertex pairs; without it the assembly is complete and outProps
    // is left unwritten here.
    if (!(o.createPairs & 1)) return assembly;
    // Vertices of different candidate parts sharing a merged vertex.
    std::vector<std::vector<Origin>> owners(m.x.size());
    for (std::size_t p = 0; p < keys.size(); ++p) {
        if (!candidates[p]) continue;
        for (std::size_t k = 0; k < keys[p].size(); ++k)
            owners[static_cast<std::size_t>(keys[p][k])].emplace_back(static_cast<int>(p), static_cast<int>(k));
    }
    // The set drops repeated pairs and puts them in ascending order. Three parts meeting at one
    // merged vertex give three pairs.
    std::set<std::pair<int, int>> found;
    for (const std::vector<Origin>& list : owners)
        for (std::size_t a = 0; a < list.size(); ++a)
            for (std::size_t b = a + 1; b < list.size(); ++b) {
                // Without imprint two vertices of the same part can share a merged vertex; they do
                // not form a pair.
                if (list[a].first == list[b].first) continue;
                const auto number = [&](const Origin& x) {
                    return part2ass[0][static_cast<std::size_t>(x.first)][static_cast<std::size_t>(x.second)];
                };
                found.emplace(number(list[a]), number(list[b]));
            }
    std::vector<std::pair<int, int>> pairs(found.begin(), found.end());
    // After imprinting, the parts' vertices at a shared merged vertex have the same coordinate,
    // taken from its first origin, and the pairs are written as coinciding ones.
    if (o.imprint) {
        writeCoincidingPairs(0, pairs, outProps);
        return assembly;
    }
    const qngeom::AssemblyToPartMap& ass2part = assembly->getAss2PartIx();
    const std::vector<std::pair<int, int>> map(ass2part[0].begin(), ass2part[0].end());
    // The domain adjacency is handed over only when the pairs are to be split; otherwise the
    // argument is null.
    qngeom::setPairsInProp(0, pairs, map, o.splitPairs ? assembly->getDomAdj() : nullptr, outProps);
    return assembly;
}

}  // namespace

void csg1(std::shared_ptr<Geom>& out, const std::vector<std::shared_ptr<Geom>>& inputs, bool assembly,
          const qnbase::Prop& in, qnbase::Prop& outProps) {
    const CsgOptions o = readCsgOptions(in);
    std::vector<Line> lines;
    for (const std::shared_ptr<Geom>& g : inputs) lines.push_back(lineOf(g.get()));
    // The repair tolerance is relative: 1e-6 with a largest coordinate of 200 gives 2e-4.
    const double absRepairTol = o.repairTol * largestCoordinate(lines);
    // Without intersect only equal coordinates merge, also when solidify alone leads to
    // mergedPart.
    const double fuzzy = o.intersect ? absRepairTol : 0.0;
    const double gtol = largestGTol(lines, o.gtol);
    // type and gtol serve the two results that are single parts; groupedAssembly works out its own
    // for each part and for the assembly.
    const int type = o.solidify ? 1 : commonType(lines);
    std::shared_ptr<Geom> result;
    if (assembly)
        result = groupedAssembly(lines, o, fuzzy, in, outProps);
    else if (o.intersect || o.solidify)
        result = mergedPart(lines, fuzzy, o.solidify, type, gtol);
    else
        result = joinedPart(lines, type, gtol);
    // Both values are reported whichever branch ran, so the absolute one appears even where the
    // merge used 0.
    outProps.setDouble("usedrepairtol", o.repairTol);
    outProps.setDouble("usedabsrepairtol", absRepairTol);
    // Assigned last, so an exception from any step above leaves out as it was.
    out = result;
}

void selfCsg1(Geom& geom, const qnbase::Prop& opts) {
    // Stricter than lineOf: an assembly is refused here, because the result is written back into
    // the part itself.
    auto* part = dynamic_cast<Geom1Part*>(&geom);
    if (!part) notALinePart();
    const CsgOptions o = readCsgOptions(opts);
    const std::vector<Line> lines{lineOf(part)};
    // With nothing to do the geometry stays untouched, and the history becomes the identity over
    // its vertices and domains, replacing any earlier one.
    if (!o.intersect && !o.solidify) {
        const std::vector<int> counts = {part->getNumVtx(), part->getNumDom()};
        part->setAssocHistory(std::make_shared<AssocHistory>(qngeom::GeomAssoc::createIdentity(counts, false)));
        return;
    }
    const double fuzzy = o.intersect ? o.repairTol * largestCoordinate(lines) : 0.0;
    const std::shared_ptr<Geom1Part> result =
        mergedPart(lines, fuzzy, o.solidify, o.solidify ? 1 : lines.front().type, largestGTol(lines, o.gtol));
    // The part takes over the vertex objects of the temporary result, in the same order, so the
    // history computed for the result fits the rewritten part as well.
    Geom1Part::VertexList vertices;
    for (int i = 0; i < result->getNumVtx(); ++i) vertices.push_back(result->getVtx(i));
    const std::shared_ptr<AssocHistory> history = result->getAssocHistory();
    part->initFromEntities(result->getType(), true, result->getGTol(), vertices);
    part->setAssocHistory(history);
}

}  // namespace qntavrel
