// Tests of the 3-D parts made from the Java model's tables: the ten getter tables rebuilt into
// the same part (same checksum), the row layout with its vertex parameters and boxes found by
// projection, and the refusals of each creator.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "exception.h"
#include "geomprim.h"
#include "prop.h"
#include "real/cubegrid.h"
#include "real/parttables.h"
#include "serialtestutil.h"
#include "tavrel3part.h"
#include "tavrelcurve2.h"
#include "tavrelcurve3.h"
#include "tavrelmanifolds.h"
#include "tavrelsurf.h"

namespace {

using parttest::part;
using qngeom::GeomPrim;
using qntavrel::Part3Table;
using qntavrel::Tavrel3Part;
using qnvec::DVec3;
using serialtest::thrown;

// The ten exchange tables and the lists of a part.
struct Exchange {
    // Columns are entities and rows their attributes, so a cube gives vtxInt 8 columns and
    // parEdgInt 24, one per face and edge pair. The tests below rely on vtxInt row 0 as the
    // isolation flag, edgInt rows 0 and 2 as start vertex and curve index, facInt row 0 as surface
    // index, and parEdgInt row 0 as face.
    Array<double, 2> vtxDbl, edgDbl, facDbl, parVtxDbl, parEdgDbl;
    Array<int, 2> vtxInt, edgInt, facInt, parVtxInt, parEdgInt;
    // The indices in edgInt row 2 and facInt row 0 are 0-based positions in these lists, so
    // reordering a list means renumbering its table.
    std::vector<std::shared_ptr<TavrelCurve3>> curves;
    std::vector<std::shared_ptr<TavrelSurf>> surfaces;
    std::vector<std::shared_ptr<TavrelCurve2>> parCurves;

    explicit Exchange(const Tavrel3Part& p) {
        p.getVtxDbl(vtxDbl);
        p.getVtxInt(vtxInt, true);
        p.getEdgDbl(edgDbl);
        p.getEdgInt(edgInt, true);
        p.getFacDbl(facDbl);
        // The flag true keeps void labels such as -1 in the domain entries; with false they come
        // back as 0 and a rebuilt part could not tell a void from the exterior.
        p.getFacInt(facInt, true);
        p.getParVtxDbl(parVtxDbl);
        p.getParVtxInt(parVtxInt);
        p.getParEdgDbl(parEdgDbl);
        p.getParEdgInt(parEdgInt);
        p.getCurves(curves);
        p.getSurfaces(surfaces);
        p.getMfdPre(parCurves);
    }

    // Hands the tables over as they stand, so a test can spoil one entry first and see how the
    // creator reacts. The empty prop sets no option; the gtol refusal needs its own direct call
    // for that reason.
    std::shared_ptr<Geom3Real> part55(int type, bool voidsLabeled) const {
        qnbase::Prop prop;
        return GeomPrim::createTavrel3Part55(type, voidsLabeled, vtxDbl, vtxInt, edgDbl, edgInt, facDbl, facInt,
                                             parVtxDbl, parVtxInt, parEdgDbl, parEdgInt, curves, surfaces, parCurves,
                                             prop);
    }

    // Curves and surfaces in one list, the surface indices moved past the curves.
    std::shared_ptr<Geom3Real> part32(int type, bool voidsLabeled) const {
        // Curves must come first: the curve indices in edgInt then hold in the joined list without
        // change, and only the surface indices need moving.
        std::vector<std::shared_ptr<GeomMfd>> mfds(curves.begin(), curves.end());
        mfds.insert(mfds.end(), surfaces.begin(), surfaces.end());
        // The shift is made on a copy, as the method is const and the same Exchange may be built
        // from again.
        Array<int, 2> faces = facInt;
        // With 12 curves, surface 0 becomes manifold 12. A stored -12 would become 0, the first
        // curve, which the refusal test below uses to name a curve from a face.
        for (std::uint64_t f = 0; f < faces.extent(1); ++f) faces(0, f) += static_cast<int>(curves.size());
        qnbase::Prop prop;
        return GeomPrim::createTavrel3Part32(type, voidsLabeled, vtxDbl, vtxInt, edgDbl, edgInt, facDbl, faces,
                                             parVtxDbl, parVtxInt, parEdgDbl, parEdgInt, mfds, parCurves, prop);
    }
};

// A part added here has to pass both routes: the getter tables must give back its checksum, and
// the row tables must give back its entities exactly and its projected parameters within 1e-12.
// The names go into the failure traces.
std::vector<std::pair<std::string, Part3Table>> fixtures() {
    return {{"cube", parttest::cube()},
            {"cylinder", qntavrel::makeCylinder(DVec3(0, 0, 0), DVec3(0, 0, 1), 1.0, 2.0)},
            {"sphere", qntavrel::makeSphere(DVec3(0, 0, 0), 1.0)},
            {"cone", qntavrel::makeCone(DVec3(0, 0, 0), DVec3(0, 0, 1), 1.0, 2.0)},
            {"cube with a finite void", parttest::blockWithVoid()},
            {"cube with inner entities", parttest::cubeWithInnerEntities()},
            {"seam tube", parttest::seamTube()},
            {"grid", cubegrid::makeTable(2)}};
}

TEST(Tavrel3Tables, GetterTablesRebuildTheSamePart) {
    parttest::reported([] {
        for (const auto& [name, table] : fixtures()) {
            SCOPED_TRACE(name);
            const auto p = part(table);
            const Exchange x(*p);
            EXPECT_EQ(x.facDbl.extent(0), 4u);
            EXPECT_EQ(x.facInt.extent(1), table.faces.size());
            // No parameter curves means no double rows, yet the column count still has to match
            // parEdgInt, one column per incidence.
            EXPECT_EQ(x.parEdgDbl.extent(0), 0u);
            EXPECT_EQ(x.parEdgDbl.extent(1), x.parEdgInt.extent(1));
            EXPECT_TRUE(x.parCurves.empty());
            // The list starts with a dummy entry to show that the getter empties what it is given
            // and does not append to it.
            std::vector<std::string> types{"x"};
            p->getMfdPreTypes(types);
            EXPECT_TRUE(types.empty());
            // Both creators get the same Exchange, so a mismatch in only one of them points at the
            // index shift or at the joined list, not at the getters.
            for (bool joined : {false, true}) {
                SCOPED_TRACE(joined ? "one manifold list" : "curves and surfaces");
                const auto back = joined ? x.part32(table.type, true) : x.part55(table.type, true);
                EXPECT_EQ(back->calculateCheckSum(), p->calculateCheckSum());
                EXPECT_EQ(back->getNumFiniteVoids(), table.numVoids);
            }
        }
    });
}

TEST(Tavrel3Tables, VoidLabelsOnlyWithTheFlag) {
    parttest::reported([] {
        const auto p = part(parttest::blockWithVoid());
        Array<int, 2> kept, cleared;
        p->getFacInt(kept, true);
        p->getFacInt(cleared, false);
        // Face 6 is the first one past the outer block's six. Its row 3 entry is the void's label
        // -1 with the flag and 0 without it, while the surface index in row 0 is the same either
        // way.
        EXPECT_EQ(kept(3, 6), -1);
        EXPECT_EQ(cleared(3, 6), 0);
        EXPECT_EQ(kept(0, 6), cleared(0, 6));
        // Surfaces are indexed as getSurfaces lists them.
        std::vector<std::shared_ptr<TavrelSurf>> surfaces;
        p->getSurfaces(surfaces);
        for (int f = 0; f < p->getNumFac(); ++f)
            EXPECT_EQ(surfaces[static_cast<std::size_t>(kept(0, f))].get(), p->table().faces[static_cast<std::size_t>(f)].surface.get());
        // The tables still carry the label here, since Exchange reads them with the flag on; it is
        // the creator's own argument that decides whether the part counts its voids as labeled.
        const auto back = Exchange(*p).part55(3, false);
        EXPECT_FALSE(back->voidsAreLabeled());
    });
}

// The row tables of createTavrel3Part31 converted from a table: manifolds the distinct curves then surfaces,
// incidences face after face, vertices inside faces and isolated edges as extra rows.
struct Rows31 {
    // One vector per table row, all rows of a table equally long. The creator takes bare row
    // pointers with a single column count, so a shorter row would be read past its end.
    std::array<std::vector<double>, 3> v;
    std::vector<int> n;
    std::array<std::vector<int>, 2> e;
    std::array<std::vector<double>, 2> t;
    std::array<std::vector<int>, 1> c;
    std::array<std::vector<int>, 3> f;
    std::array<std::vector<int>, 5> i;
    std::array<std::vector<int>, 3> q;
    std::vector<std::shared_ptr<GeomMfd>> mfds;
    std::vector<std::shared_ptr<TavrelCurve2>> parCurves;

    // Edges are walked before faces, which puts the curves ahead of the surfaces in mfds. The bad
    // table cases count on this: manifold 0 is a curve.
    explicit Rows31(const Part3Table& table) {
        std::map<const GeomMfd*, int> index;
        // Gives a manifold its position in mfds, adding it at first sight. The key is the object's
        // address, so two edges on one shared curve get the same index and the curve is listed
        // once.
        auto indexOf = [&](const std::shared_ptr<GeomMfd>& m) {
            auto [it, added] = index.emplace(m.get(), static_cast<int>(mfds.size()));
            if (added) mfds.push_back(m);
            return it->second;
        };
        for (const auto& x : table.vertices) {
            v[0].push_back(x.point.x), v[1].push_back(x.point.y), v[2].push_back(x.point.z);
            // Domain 0 is written for a vertex that is not isolated, so the row still has one
            // entry per vertex, as the creator's count check needs.
            n.push_back(x.isolated ? x.domain : 0);
        }
        for (std::size_t k = 0; k < table.edges.size(); ++k) {
            const auto& x = table.edges[k];
            e[0].push_back(x.start), e[1].push_back(x.end);
            // Parameters are stored at the start and end vertex, not in rising order, so their
            // order carries the sense: t0 = 0, t1 = 2 with sense -1 is written as 2, 0. The
            // comparison later checks that sense, t0 and t1 are all recovered.
            t[0].push_back(x.sense > 0 ? x.t0 : x.t1), t[1].push_back(x.sense > 0 ? x.t1 : x.t0);
            c[0].push_back(indexOf(x.curve));
            // Extra rows are kind, entity, place. Kind 1 puts isolated edge k into a domain; kind
            // 0, added at the end, puts vertex k inside a face.
            if (x.isolated) q[0].push_back(1), q[1].push_back(static_cast<int>(k)), q[2].push_back(x.domain);
        }
        for (std::size_t k = 0; k < table.faces.size(); ++k) {
            const auto& x = table.faces[k];
            // The index is made 1-based so that the sign can hold the sense even for manifold 0:
            // index 12 with sense -1 becomes -13. Code 0 therefore names nothing and is refused.
            f[0].push_back(x.sense * (indexOf(x.surface) + 1)), f[1].push_back(x.up), f[2].push_back(x.down);
            for (const auto& [edge, value] : x.edges) {
                // The last two rows are parameter curve indices, -1 for none. As parCurves stays
                // empty here, even index 0 is out of range.
                const int row[5] = {static_cast<int>(k), edge, value, -1, -1};
                for (int r = 0; r < 5; ++r) i[static_cast<std::size_t>(r)].push_back(row[r]);
            }
        }
        for (std::size_t k = 0; k < table.vertices.size(); ++k)
            for (int face : table.vertices[k].faces)
                q[0].push_back(0), q[1].push_back(static_cast<int>(k)), q[2].push_back(face);
    }

    template <class T, std::size_t R>
    static std::vector<const T*> rows(const std::array<std::vector<T>, R>& a) {
        // The pointers refer to the vectors themselves and stay good only while the Rows31 lives
        // and its rows do not grow.
        std::vector<const T*> out;
        for (const auto& r : a) out.push_back(r.data());
        return out;
    }
    template <class T, std::size_t R>
    static int cols(const std::array<std::vector<T>, R>& a) {
        // Only row 0 is counted, so a test that shortens a table of several rows has to shorten
        // them all.
        return static_cast<int>(a[0].size());
    }

    // Without domains the creator gets a null pointer and a count of 0, which it accepts; a count
    // that is neither 0 nor the number of vertices is refused.
    std::shared_ptr<Geom3> build(int type, bool withDomains = true) const {
        const auto V = rows(v), T = rows(t);
        const auto E = rows(e), C = rows(c), F = rows(f), I = rows(i), Q = rows(q);
        return GeomPrim::createTavrel3Part31(type, true, V.data(), cols(v), withDomains ? n.data() : nullptr,
                                             withDomains ? static_cast<int>(n.size()) : 0, E.data(), cols(e), T.data(),
                                             cols(t), C.data(), cols(c), F.data(), cols(f), I.data(), cols(i), Q.data(),
                                             cols(q), parCurves, mfds, 1e-10);
    }
};

// The tables agree entity by entity; vertex parameters (by vertex) and boxes within 1e-12.
void expectSameTable(const Part3Table& got, const Part3Table& want) {
    EXPECT_EQ(got.numDomains, want.numDomains);
    EXPECT_EQ(got.numVoids, want.numVoids);
    ASSERT_EQ(got.vertices.size(), want.vertices.size());
    ASSERT_EQ(got.edges.size(), want.edges.size());
    ASSERT_EQ(got.faces.size(), want.faces.size());
    // Points, indices and edge parameters pass through the tables unchanged and are compared
    // exactly; only the values found by projection get a tolerance.
    for (std::size_t k = 0; k < want.vertices.size(); ++k) {
        SCOPED_TRACE("vertex " + std::to_string(k));
        const auto &a = got.vertices[k], &b = want.vertices[k];
        EXPECT_EQ(a.point.x, b.point.x);
        EXPECT_EQ(a.point.y, b.point.y);
        EXPECT_EQ(a.point.z, b.point.z);
        EXPECT_EQ(a.isolated, b.isolated);
        EXPECT_EQ(a.domain, b.domain);
        EXPECT_EQ(a.faces, b.faces);
    }
    for (std::size_t k = 0; k < want.edges.size(); ++k) {
        SCOPED_TRACE("edge " + std::to_string(k));
        const auto &a = got.edges[k], &b = want.edges[k];
        EXPECT_EQ(a.start, b.start);
        EXPECT_EQ(a.end, b.end);
        // The same object is expected, not an equal one: the part has to keep the manifolds it was
        // given.
        EXPECT_EQ(a.curve.get(), b.curve.get());
        EXPECT_EQ(a.t0, b.t0);
        EXPECT_EQ(a.t1, b.t1);
        EXPECT_EQ(a.sense, b.sense);
        EXPECT_EQ(a.isolated, b.isolated);
        EXPECT_EQ(a.domain, b.domain);
    }
    for (std::size_t k = 0; k < want.faces.size(); ++k) {
        SCOPED_TRACE("face " + std::to_string(k));
        const auto &a = got.faces[k], &b = want.faces[k];
        EXPECT_EQ(a.surface.get(), b.surface.get());
        EXPECT_EQ(a.sense, b.sense);
        EXPECT_EQ(a.up, b.up);
        EXPECT_EQ(a.down, b.down);
        EXPECT_EQ(a.edges, b.edges);
        for (int j = 0; j < 4; ++j) EXPECT_NEAR(a.parBox[j], b.parBox[j], 1e-12) << "box " << j;
        // The creator may list a face's vertices in another order than the builder, so parameters
        // are matched by vertex number, not by position.
        std::map<int, std::pair<double, double>> params;
        for (const auto& p : b.vertexParams) params[p.vertex] = {p.u, p.v};
        ASSERT_EQ(a.vertexParams.size(), b.vertexParams.size());
        for (const auto& p : a.vertexParams) {
            SCOPED_TRACE("vertex " + std::to_string(p.vertex));
            // This has to stop the comparison, since the lookup below would insert a 0, 0 pair for
            // an unknown vertex.
            ASSERT_EQ(params.count(p.vertex), 1u);
            EXPECT_NEAR(p.u, params[p.vertex].first, 1e-12);
            EXPECT_NEAR(p.v, params[p.vertex].second, 1e-12);
        }
    }
}

TEST(Tavrel3Tables, RowTablesGiveTheBuildersParameters) {
    parttest::reported([] {
        parttest::init();
        for (const auto& [name, table] : fixtures()) {
            SCOPED_TRACE(name);
            // The temporary Rows31 lives until build returns, which is as long as its row pointers
            // are used; g then owns the part that p points into.
            const auto g = Rows31(table).build(table.type);
            const auto* p = dynamic_cast<const Tavrel3Part*>(g.get());
            ASSERT_TRUE(p);
            expectSameTable(p->table(), table);
            EXPECT_EQ(p->getType(), table.type);
        }
    });
}

TEST(Tavrel3Tables, RowTablesWithoutDomainsIsolateInTheExterior) {
    parttest::reported([] {
        parttest::init();
        const auto g = Rows31(parttest::cubeWithInnerEntities()).build(-1, false);
        const auto& t = dynamic_cast<const Tavrel3Part&>(*g).table();
        // Vertex 8 follows the cube's eight corners. With no domain row it still comes out
        // isolated, but in domain 0.
        EXPECT_TRUE(t.vertices[8].isolated);
        EXPECT_EQ(t.vertices[8].domain, 0);
        // The isolated edge keeps the domain of its extra row.
        EXPECT_EQ(t.edges.back().domain, 1);
    });
}

TEST(Tavrel3Tables, RefusesBadTables) {
    parttest::init();
    const auto p = part(parttest::cube());
    struct Case {
        const char* what;
        std::function<void(Exchange&)> spoil;
        std::string name, value;
    };
    // Each case spoils one thing in a good cube. A wrong shape is reported as Table with the
    // table's name, a wrong entry as the table's name with the column: start vertex 8 in column 3,
    // where 0 to 7 exist, gives edgInt = 3.
    const std::vector<Case> cases = {
        {"vertex rows", [](Exchange& x) { x.vtxDbl.resize(2, 8); }, "Table", "vtxDbl"},
        {"vertex int columns", [](Exchange& x) { x.vtxInt.resize(2, 7); }, "Table", "vtxInt"},
        {"edge start", [](Exchange& x) { x.edgInt(0, 3) = 8; }, "edgInt", "3"},
        {"curve index", [](Exchange& x) { x.edgInt(2, 4) = 99; }, "edgInt", "4"},
        {"empty curve", [](Exchange& x) { x.curves[0].reset(); }, "edgInt", "0"},
        {"surface index", [](Exchange& x) { x.facInt(0, 2) = -1; }, "facInt", "2"},
        {"incidence face", [](Exchange& x) { x.parEdgInt(0, 5) = 6; }, "parEdgInt", "5"},
        {"parameter vertex", [](Exchange& x) { x.parVtxInt(1, 1) = -1; }, "parVtxInt", "1"},
        {"isolation flag", [](Exchange& x) { x.vtxInt(0, 2) = 2; }, "vtxInt", "2"},
        {"parameter edge rows", [](Exchange& x) { x.parEdgDbl.resize(1, 24); }, "Table", "parEdgDbl"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh Exchange per case keeps one spoiled table from leaking into the next.
        Exchange x(*p);
        c.spoil(x);
        const auto t = thrown([&] { x.part55(3, true); });
        EXPECT_EQ(t.key, "Internal_geometry_error");
        EXPECT_EQ(t.file, "tavrel3tables");
        EXPECT_EQ(t.param(c.name), c.value);
    }
    // What the table's own check and the type check refuse.
    {
        Exchange x(*p);
        // The face and edge indices stay in range here, so the refusal comes from the value 3
        // itself.
        x.parEdgInt(2, 0) = 3;
        EXPECT_EQ(thrown([&] { x.part55(3, true); }).key, "Internal_geometry_error");
        EXPECT_THROW(Exchange(*p).part55(1, true), qnbase::Exception);
    }
    // One manifold list: a surface named by an edge, a curve by a face.
    {
        Exchange x(*p);
        // In the joined list this index is the first surface, so it is in range but of the wrong
        // kind.
        x.edgInt(2, 0) = static_cast<int>(x.curves.size());
        EXPECT_EQ(thrown([&] { x.part32(3, true); }).param("edgInt"), "0");
        Exchange y(*p);
        y.facInt(0, 1) = -static_cast<int>(y.curves.size());
        EXPECT_EQ(thrown([&] { y.part32(3, true); }).param("facInt"), "1");
    }
    qnbase::Prop prop;
    prop.set("gtol", -1.0);
    Exchange x(*p);
    EXPECT_EQ(thrown([&] {
                  GeomPrim::createTavrel3Part55(3, true, x.vtxDbl, x.vtxInt, x.edgDbl, x.edgInt, x.facDbl, x.facInt,
                                                x.parVtxDbl, x.parVtxInt, x.parEdgDbl, x.parEdgInt, x.curves,
                                                x.surfaces, x.parCurves, prop);
              }).params.at(0).first,
              "gtol");
}

TEST(Tavrel3Tables, RefusesBadRowTables) {
    parttest::init();
    struct Case {
        const char* what;
        std::function<void(Rows31&)> spoil;
        std::string name, value;
    };
    // A cube has 8 vertices, 12 edges, 6 faces and no extra rows, so vertex 8, edge 12 and face 6
    // are the first numbers out of range, and an added extra row is column 0. Face code 1 means
    // manifold 0, a curve.
    const std::vector<Case> cases = {
        {"curve column count", [](Rows31& r) { r.c[0].pop_back(); }, "Table", "edgeCurve"},
        {"parameter column count", [](Rows31& r) { r.t[1].pop_back(), r.t[0].pop_back(); }, "Table", "edgePar"},
        {"domain count", [](Rows31& r) { r.n.pop_back(); }, "Table", "vtxDomain"},
        {"end vertex", [](Rows31& r) { r.e[1][2] = 8; }, "edgeVtx", "2"},
        {"curve is a surface", [](Rows31& r) { r.c[0][1] = std::abs(r.f[0][0]) - 1; }, "edgeCurve", "1"},
        {"face code 0", [](Rows31& r) { r.f[0][3] = 0; }, "face", "3"},
        {"surface is a curve", [](Rows31& r) { r.f[0][3] = 1; }, "face", "3"},
        {"incidence edge", [](Rows31& r) { r.i[1][7] = 12; }, "inc", "7"},
        {"parameter curve", [](Rows31& r) { r.i[3][0] = 0; }, "inc", "0"},
        {"extra kind", [](Rows31& r) { r.q[0].push_back(2), r.q[1].push_back(0), r.q[2].push_back(0); }, "extra", "0"},
        {"extra face", [](Rows31& r) { r.q[0].push_back(0), r.q[1].push_back(0), r.q[2].push_back(6); }, "extra", "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Rows31 r(parttest::cube());
        c.spoil(r);
        const auto t = thrown([&] { r.build(3); });
        EXPECT_EQ(t.key, "Internal_geometry_error");
        EXPECT_EQ(t.file, "tavrel3tables");
        EXPECT_EQ(t.param(c.name), c.value);
    }
    // The creator is called directly because build fixes the tolerance at 1e-10. The 24 incidences
    // are 6 faces of 4 edges, and the missing domains and extra rows are allowed, which leaves the
    // tolerance as the one thing to refuse.
    Rows31 r(parttest::cube());
    const auto V = Rows31::rows(r.v), T = Rows31::rows(r.t);
    const auto E = Rows31::rows(r.e), C = Rows31::rows(r.c), F = Rows31::rows(r.f), I = Rows31::rows(r.i);
    EXPECT_EQ(thrown([&] {
                  GeomPrim::createTavrel3Part31(3, true, V.data(), 8, nullptr, 0, E.data(), 12, T.data(), 12, C.data(),
                                                12, F.data(), 6, I.data(), 24, nullptr, 0, r.parCurves, r.mfds, -1.0);
              }).params.at(0).first,
              "Tolerance");
}

}  // namespace
