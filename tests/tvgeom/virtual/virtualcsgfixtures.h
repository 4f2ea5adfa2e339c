// Virtual inputs of the Boolean tests made by virtualize over kernel boxes and the landed
// parts, the identity check of a composed topology and the snapshot of an input's checksums.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "assochistory.h"
#include "geomassoc.h"
#include "geomreal.h"
#include "geom2virtual.h"
#include "geom3virtual.h"
#include "geomvirtual.h"
#include "prop.h"
#include "runinfo.h"
#include "sparse.h"
#include "transform.h"
#include "virtualfixtures.h"
#include "virtualtopo.h"
#include "real/parttables.h"

namespace csgtest {

using qnbase::VecInt;
using qnvec::DVec3;

using Options = std::function<void(qnbase::Prop&)>;

// Runs virtualize on g with the options that set writes.
inline void virtualizeWith(Geom& g, const Options& set) {
    qnbase::Prop in, out;
    set(in);
    geomvirtual_cast(g).virtualizeVirtual(in, out);
}

// g moved by `by`.
template <class G> std::shared_ptr<G> shifted(const std::shared_ptr<G>& g, const DVec3& by) {
    qngeom::Transform t(3);
    t.addTranslation(by);
    qnbase::Prop in, out;
    g->transform(t, in, out);
    return g;
}

// The unit box (moved by `by`) whose top is split at x = 0.5 into two coplanar faces, the
// splitting edge (the last edge) and its two end vertices (8 and 9) ignored: a composite top
// and two composite top edges; 8 vertices, 12 edges, 6 faces.
inline std::shared_ptr<Geom3Virtual> splitTopBox(const DVec3& by = DVec3(0, 0, 0)) {
    auto real = virtualtest::boxWithSplitTop();
    const int mid = real->getNumEdg() - 1;
    auto g = virtualtest::virtualOver(real);
    virtualizeWith(*g, [mid](qnbase::Prop& p) {
        p.init("ignoedg", VecInt{mid});
        p.init("ignovtx", VecInt{8, 9});
    });
    return shifted(g, by);
}

// The block [0, 10] x [0, 1] x [0, 1] (moved by `by`) whose long edge is three real edges, the
// inner vertex at x = 3 (vertex 8) ignored: a composite of two real edges beside a plain one;
// 9 vertices, 13 edges, 6 faces.
inline std::shared_ptr<Geom3Virtual> longEdgeVtxBlock(const DVec3& by = DVec3(0, 0, 0)) {
    auto g = virtualtest::virtualOver(virtualtest::longEdgeBlock());
    virtualizeWith(*g, [](qnbase::Prop& p) { p.init("ignovtx", VecInt{8}); });
    return shifted(g, by);
}

// The split-top box whose splitting edge is kept for meshing: a mesh-control edge (and its
// two end vertices) over a composite top.
inline std::shared_ptr<Geom3Virtual> meshKeepBox(const DVec3& by = DVec3(0, 0, 0)) {
    auto real = virtualtest::boxWithSplitTop();
    const int mid = real->getNumEdg() - 1;
    auto g = virtualtest::virtualOver(real);
    virtualizeWith(*g, [mid](qnbase::Prop& p) {
        p.init("ignoedg", VecInt{mid});
        p.initInt("keepformesh", 1);
    });
    return shifted(g, by);
}

// The unit box (moved by `by`) whose top front edge (vertex 4 to 5, along x at y = 0, z = 1)
// is split by vertex 8 at x = 0.999, the short piece (the last edge) collapsed: 8 vertices (5
// and 8 merged), 12 edges, 6 faces.
inline std::shared_ptr<Geom3Virtual> collapsedEdgeBox(const DVec3& by = DVec3(0, 0, 0)) {
    auto real = virtualtest::unitBox();
    std::vector<int> vertices, edges;
    real->partitionEdgeFromParam(virtualtest::edgeBetween(real->table(), 4, 5), {0.999}, true, vertices, edges);
    const int shortEdge = real->getNumEdg() - 1;
    auto g = virtualtest::virtualOver(real);
    virtualizeWith(*g, [shortEdge](qnbase::Prop& p) { p.init("colledg", VecInt{shortEdge}); });
    return shifted(g, by);
}

// A surface part of the unit squares [0, 1]^2 (vertices 0..3, edges 0..3) and [1, 2] x [0, 1]
// (vertices 4..7, edges 4..7) in z = 0, each bounded by its own copy of the side x = 1: edge 1
// from (1, 0) to (1, 1) and edge 7 back.
inline std::shared_ptr<qntavrel::Tavrel3Part> twoSquaresWithCopies() {
    qntavrel::Part3Table t;
    t.type = 2;
    const DVec3 corners[8] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {1, 0, 0}, {2, 0, 0}, {2, 1, 0}, {1, 1, 0}};
    for (const DVec3& p : corners) {
        qntavrel::Part3Table::Vertex v;
        v.point = p;
        t.vertices.push_back(v);
    }
    for (int s = 0; s < 2; ++s) {
        for (int k = 0; k < 4; ++k) {
            qntavrel::Part3Table::Edge e;
            e.start = 4 * s + k;
            e.end = 4 * s + (k + 1) % 4;
            const DVec3 a = corners[e.start], d = corners[e.end] - a;
            e.curve = std::make_shared<qntavrel::TavrelLine3>(a, d * (1.0 / d.norm()), 0.0, d.norm());
            e.t1 = d.norm();
            t.edges.push_back(e);
        }
        qntavrel::Part3Table::Face f;
        const double x0 = s;
        f.surface = std::make_shared<qntavrel::TavrelPlane>(DVec3(0, 0, 0), DVec3(1, 0, 0), DVec3(0, 1, 0), x0, x0 + 1,
                                                            0.0, 1.0);
        f.parBox = {x0, x0 + 1, 0.0, 1.0};
        for (int k = 0; k < 4; ++k) {
            f.edges.emplace_back(4 * s + k, 1);
            f.vertexParams.push_back({4 * s + k, corners[4 * s + k].x, corners[4 * s + k].y});
        }
        t.faces.push_back(f);
    }
    return parttest::part(t);
}

// twoSquaresWithCopies with the two copies of the common side merged by the merge primitives
// (edge 7 into edge 1, running against it) and their ends (4 into 1, 7 into 2): 6 vertices, 7
// edges, 2 faces.
inline std::shared_ptr<Geom3Virtual> mergedSquares(const std::shared_ptr<qntavrel::Tavrel3Part>& real) {
    return virtualtest::virtualOver(real, [](virtualtest::TopoEditor& editor) {
        using D = qngeom::Direction;
        qngeom::VirtualTopo& t = editor.topo();
        t.mergeVtx({{{0, D::Forward}}, {{1, D::Forward}, {4, D::Forward}}, {{2, D::Forward}, {7, D::Forward}},
                    {{3, D::Forward}}, {{5, D::Forward}}, {{6, D::Forward}}});
        t.mergeEdg({{{0, D::Forward}}, {{1, D::Forward}, {7, D::Reverse}}, {{2, D::Forward}}, {{3, D::Forward}},
                    {{4, D::Forward}}, {{5, D::Forward}}, {{6, D::Forward}}});
        t.useFullMeshEnt();
    });
}

// A real unit block from lo to lo + size.
inline std::shared_ptr<Geom> block(const DVec3& lo, const DVec3& size = DVec3(1, 1, 1)) {
    return parttest::part(qntavrel::makeBlock(lo, lo + size));
}

// A virtual geometry laid over a real block with nothing changed.
inline std::shared_ptr<Geom3Virtual> virtualBlock(const DVec3& lo, const DVec3& size = DVec3(1, 1, 1)) {
    return virtualtest::virtualOver(parttest::part(qntavrel::makeBlock(lo, lo + size)));
}

// Per dimension the entity counts of g.
inline std::vector<int> countsOf(const Geom& g) {
    std::vector<int> n;
    g.getNEnt(n);
    return n;
}

// The composed topology is the identity over its real geometry: every full mesh entity holds
// exactly one real entity, each real entity is held once, and every real-to-virtual map is a
// signed permutation.
inline void expectIdentityTopology(const qngeom::VirtualTopo& t) {
    for (int d = 0; d <= t.sdim; ++d) {
        SCOPED_TRACE("dimension " + std::to_string(d));
        const auto& list = t.meshEnt[static_cast<std::size_t>(d)];
        EXPECT_EQ(static_cast<int>(list.size()), t.numRealEnt[static_cast<std::size_t>(d)]);
        std::map<int, int> held;
        qngeom::RealEntList reals;
        for (const auto& e : list) {
            e->getAllRealEnt(true, reals);
            EXPECT_EQ(reals.size(), 1u);
            for (const auto& r : reals) ++held[r.first];
        }
        EXPECT_EQ(static_cast<int>(held.size()), t.numRealEnt[static_cast<std::size_t>(d)]);
        for (const auto& [r, n] : held) {
            EXPECT_GE(r, 0);
            EXPECT_EQ(n, 1) << "real entity " << r;
        }
        Sparse m;
        t.getRealToVirtMap(d, m);
        std::vector<std::pair<int, int>> pairs;
        m.getVectorPair(pairs);
        std::set<int> rows, cols;
        for (const auto& [row, col] : pairs) {
            EXPECT_TRUE(rows.insert(row).second) << "row " << row;
            EXPECT_TRUE(cols.insert(col).second) << "column " << col;
        }
        EXPECT_EQ(rows.size(), cols.size());
    }
}

// The geometric matcher: per dimension the real entity of `to` that each real entity of `from`
// lies on, by brute force (-1 for none): vertices by coordinates (within tol), edges by their
// matched end vertices and midpoint, faces by their matched vertices, domains by their matched
// faces.
inline std::vector<std::map<int, int>> realMatch(const Geom& from, const Geom& to, double tol = 1e-9) {
    std::vector<std::map<int, int>> out(4);
    Array<double, 2> a, b;
    from.getVtxCoord(a);
    to.getVtxCoord(b);
    for (int v = 0; v < from.getNumVtx(); ++v)
        for (int w = 0; w < to.getNumVtx(); ++w)
            if (std::abs(a(0, v) - b(0, w)) + std::abs(a(1, v) - b(1, w)) + std::abs(a(2, v) - b(2, w)) < tol)
                out[0][v] = w;
    const auto mapped = [&](int d, int e) {
        const auto it = out[static_cast<std::size_t>(d)].find(e);
        return it == out[static_cast<std::size_t>(d)].end() ? -1 : it->second;
    };
    // The sets of lower entities of every entity of dimension d (vertices of edges and faces,
    // faces of domains), mapped through the matcher of dimension low.
    const auto signature = [&](const Geom& g, int d, int low, int e, bool map) {
        const auto& rows = g.getDomAdj()->getAdjForDimPair(d, low, qngeom::MergeVoids);
        std::set<int> out2;
        for (const auto& [x, value] : rows[static_cast<std::size_t>(d == g.getSdim() ? e + 1 : e)])
            out2.insert(map ? mapped(low, x) : x);
        return out2;
    };
    const auto midpointOf = [](const Geom& g, int e) { return virtualtest::edgeMidpoint(g, e); };
    for (int e = 0; e < from.getNumEdg(); ++e)
        for (int f = 0; f < to.getNumEdg(); ++f) {
            if (signature(from, 1, 0, e, true) != signature(to, 1, 0, f, false)) continue;
            const DVec3 p = midpointOf(from, e), q = midpointOf(to, f);
            if (std::abs(p.x - q.x) + std::abs(p.y - q.y) + std::abs(p.z - q.z) < 1e-6) out[1][e] = f;
        }
    for (int e = 0; e < from.getNumEnt(2); ++e)
        for (int f = 0; f < to.getNumEnt(2); ++f)
            if (signature(from, 2, 0, e, true) == signature(to, 2, 0, f, false)) out[2][e] = f;
    for (int e = 0; e < from.getNumEnt(3); ++e)
        for (int f = 0; f < to.getNumEnt(3); ++f)
            if (signature(from, 3, 2, e, true) == signature(to, 3, 2, f, false)) out[3][e] = f;
    return out;
}

// Per dimension the real-entity sets (sorted) of the physics entities of g, each mapped through
// match when given, the sets sorted.
inline std::vector<std::vector<std::vector<int>>> partitionOf(const Geom& g,
                                                            const std::vector<std::map<int, int>>* match = nullptr) {
    const qngeom::VirtualTopo& t = geomvirtual_cast(g).virtualTopoConstRef();
    std::vector<std::vector<std::vector<int>>> out;
    qngeom::RealEntList reals;
    for (std::size_t d = 0; d < t.ent.size(); ++d) {
        std::vector<std::vector<int>> sets;
        for (const auto& e : t.ent[d]) {
            e->getAllRealEnt(true, reals);
            std::vector<int> s;
            for (const auto& r : reals) {
                int x = r.first;
                if (match) {
                    const auto it = (*match)[d].find(x);
                    x = it == (*match)[d].end() ? -1 : it->second;
                }
                s.push_back(x);
            }
            std::sort(s.begin(), s.end());
            sets.push_back(s);
        }
        std::sort(sets.begin(), sets.end());
        out.push_back(sets);
    }
    return out;
}

// What an input of a Boolean operation answers, for the check that the operation left it as it
// was: the geometry's checksum, its real geometry's and the text of its topology's entities.
struct InputState {
    std::uint64_t checksum = 0, realChecksum = 0;
    std::vector<std::string> texts;
    std::vector<std::set<int>> collapsed;

    static InputState of(const Geom& g) {
        InputState s;
        s.checksum = g.calculateCheckSum();
        if (!g.isVirtual()) return s;
        const GeomVirtual& v = geomvirtual_cast(g);
        s.realChecksum = v.geomRealConstRef().geomReal().calculateCheckSum();
        const qngeom::VirtualTopo& t = v.virtualTopoConstRef();
        for (const auto& list : t.meshEnt) {
            std::string text;
            for (const auto& e : list) e->writeText(text);
            s.texts.push_back(text);
        }
        s.collapsed = t.collapsedEnt;
        return s;
    }
    bool operator==(const InputState& o) const {
        return checksum == o.checksum && realChecksum == o.realChecksum && texts == o.texts && collapsed == o.collapsed;
    }
};

inline std::vector<InputState> statesOf(const std::vector<std::shared_ptr<Geom>>& inputs) {
    std::vector<InputState> out;
    for (const auto& g : inputs) out.push_back(InputState::of(*g));
    return out;
}

// --- solidify and coercion fixtures ---

// The surface object of the split-top box's seven faces (no domain), its splitting edge and
// the edge's two end vertices ignored: the six faces of a unit box with a composite top; 8
// vertices, 12 edges, 6 faces, 0 domains.
inline std::shared_ptr<Geom3Virtual> surfaceSplitTopBox() {
    auto solid = virtualtest::boxWithSplitTop();
    qntavrel::Part3Table t = solid->table();
    const int mid = static_cast<int>(t.edges.size()) - 1;
    t.type = 2;
    t.numDomains = 0;
    for (auto& f : t.faces) f.up = f.down = 0;
    auto g = virtualtest::virtualOver(parttest::part(t));
    virtualizeWith(*g, [mid](qnbase::Prop& p) {
        p.init("ignoedg", VecInt{mid});
        p.init("ignovtx", VecInt{8, 9});
    });
    return g;
}

// The 2-D rectangle [0, 10] x [0, 2] whose bottom is three real edges, the two inner vertices
// ignored: one composite edge of three; 4 vertices, 4 edges, 1 domain.
inline std::shared_ptr<Geom2Virtual> compositeBottomRectangle() {
    auto g = std::make_shared<Geom2Virtual>();
    g->initVirtual(virtualtest::rectangleWithSplitBottom());
    virtualizeWith(*g, [](qnbase::Prop& p) { p.init("ignovtx", VecInt{4, 5}); });
    return g;
}

// The real geometry's checksum and the object's checksum, type and history: what an edit that
// fails must leave as it was.
struct EditState {
    std::uint64_t checksum = 0, realChecksum = 0;
    const void* real = nullptr;
    const void* history = nullptr;
    int type = -2, realType = -2;

    static EditState of(Geom& g) {
        EditState s;
        s.checksum = g.calculateCheckSum();
        const GeomVirtual& v = geomvirtual_cast(g);
        const Geom& real = v.geomRealConstRef().geomReal();
        s.realChecksum = real.calculateCheckSum();
        s.real = &real;
        s.history = g.getAssocHistory().get();
        s.type = g.getType();
        s.realType = real.getType();
        return s;
    }
    bool operator==(const EditState& o) const {
        return checksum == o.checksum && realChecksum == o.realChecksum && real == o.real && history == o.history &&
               type == o.type && realType == o.realType;
    }
};

// The real geometries under inputs (the inputs themselves when real).
inline std::vector<std::shared_ptr<Geom>> realsOf(const std::vector<std::shared_ptr<Geom>>& inputs) {
    std::vector<std::shared_ptr<Geom>> out;
    for (const auto& g : inputs) {
        if (!g->isVirtual()) {
            out.push_back(g);
            continue;
        }
        const std::shared_ptr<GeomReal> real = geomvirtual_cast(*g).geomRealPtr();
        out.emplace_back(real, &real->geomReal());
    }
    return out;
}

// The kernel's grouping with imprint of the real geometries of inputs (pairs in every
// dimension), kept to be handed out again, changed, by a scripted kernel.
struct KernelGrouping {
    std::shared_ptr<Geom> result;
    std::shared_ptr<AssocHistory> history;
    qnbase::Prop outputs;

    KernelGrouping(const std::vector<std::shared_ptr<Geom>>& inputs, qnutil::RunInfo& info) {
        std::vector<std::shared_ptr<Geom>> reals = realsOf(inputs);
        qnbase::Prop options;
        options.initString("imprint", "on");
        options.initInt("createpairs", 7);
        result = Geom::group(reals, 3, options, outputs, info);
        history = result->getAssocHistory();
    }
};

// An association from (input entity, output entity, direction) links per dimension, with the
// exterior domain mapped to itself; in and out are the entity counts (domains without the
// exterior).
using Links = std::vector<std::vector<std::tuple<int, int, int>>>;
inline std::shared_ptr<qngeom::GeomAssoc> linkAssoc(const Links& links, const std::vector<int>& in,
                                                   const std::vector<int>& out) {
    const int sdim = static_cast<int>(in.size()) - 1;
    auto a = std::make_shared<qngeom::GeomAssoc>(sdim);
    for (int d = 0; d <= sdim; ++d) {
        Sparse::IndexVector rows, cols;
        Sparse::DoubleVector vals;
        if (d == sdim) {
            rows.push_back(0);
            cols.push_back(0);
            vals.push_back(1.0);
        }
        for (const auto& [i, o, dir] : links[static_cast<std::size_t>(d)]) {
            rows.push_back(static_cast<std::uint64_t>(o));
            cols.push_back(static_cast<std::uint64_t>(i));
            vals.push_back(dir);
        }
        const int extra = d == sdim ? 1 : 0;
        a->setAssocMapFromTriplet(d, d, rows, cols, vals, out[static_cast<std::size_t>(d)] + extra,
                                  in[static_cast<std::size_t>(d)] + extra);
    }
    return a;
}

} // namespace csgtest

// --- extraction fixtures ---

#include "real/cubegrid.h"

namespace csgtest {

// The faces of the table with a domain on both sides, in face order.
inline std::vector<int> interiorFacesOf(const qntavrel::Part3Table& t) {
    std::vector<int> out;
    for (std::size_t f = 0; f < t.faces.size(); ++f)
        if (t.faces[f].up != 0 && t.faces[f].down != 0) out.push_back(static_cast<int>(f));
    return out;
}

// A virtual geometry over the part of table t whose faces `ignored` are ignored.
inline std::shared_ptr<Geom3Virtual> ignoringFaces(const qntavrel::Part3Table& t, const VecInt& ignored) {
    auto g = virtualtest::virtualOver(std::make_shared<qntavrel::Tavrel3Part>(t));
    virtualizeWith(*g, [&ignored](qnbase::Prop& p) { p.init("ignofac", ignored); });
    return g;
}

// The n^3 cube grid as one part with every third of its interior faces (in face order, from
// the first) ignored: composite domains of several cubes beside plain cubes.
inline std::shared_ptr<Geom3Virtual> compositeGrid(int n) {
    const qntavrel::Part3Table t = cubegrid::makeTable(n);
    VecInt ignored;
    const std::vector<int> interior = interiorFacesOf(t);
    for (std::size_t i = 0; i < interior.size(); i += 3) ignored.push_back(interior[i]);
    return ignoringFaces(t, ignored);
}

// The 2 x 2 x 2 cube grid whose faces between two cubes of one group are ignored, the groups
// being the bottom layer (k = 0, domains 1 to 4), the front half of the top layer (j = 0,
// domains 5 and 6) and its back half (domains 7 and 8): three composite domains, which keep
// that order.
inline std::shared_ptr<Geom3Virtual> threeDomainGrid() {
    const qntavrel::Part3Table t = cubegrid::makeTable(2);
    const auto group = [](int domain) {
        const int c = domain - 1;
        return c / 4 == 0 ? 0 : 1 + (c / 2) % 2;
    };
    VecInt ignored;
    for (int f : interiorFacesOf(t))
        if (group(t.faces[static_cast<std::size_t>(f)].up) == group(t.faces[static_cast<std::size_t>(f)].down))
            ignored.push_back(f);
    return ignoringFaces(t, ignored);
}

// Two unit cubes sharing the face x = 1, that face ignored: one composite domain over both.
inline std::shared_ptr<Geom3Virtual> compositeTwoBoxes() {
    auto real = virtualtest::twoBoxes();
    const auto& facDom = real->getDomAdj()->getAdjForDimPair(2, 3, qngeom::DropVoids);
    VecInt shared;
    for (std::size_t f = 0; f < facDom.size(); ++f)
        if (facDom[f].size() == 2) shared.push_back(static_cast<int>(f));
    auto g = virtualtest::virtualOver(real);
    virtualizeWith(*g, [&shared](qnbase::Prop& p) { p.init("ignofac", shared); });
    return g;
}

} // namespace csgtest
