// Tests of Geom3 through the kernel's table part: counts, type checks, the adjacency builder
// against a brute force of the tables, its cache, edge parameters and the casts.
#include "geom3.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

#include "assoc/assoctest.h"
#include "model/tablegeom.h"
#include "prop.h"
#include "sparse.h"
#include "real/parttables.h"

namespace {

using namespace parttest;
using adjtest::thrown;

struct Shape {
    const char* name;
    Part3Table table;
    int nVtx, nEdg, nFac, nDom;
};

std::vector<Shape> shapes() {
    return {
        {"cube", cube(), 8, 12, 6, 1},
        {"cube surface", cube(2), 8, 12, 6, 0},
        {"cylinder", qntavrel::makeCylinder(DVec3(1, 2, 3), DVec3(0, 0, 1), 2.0, 5.0), 4, 6, 4, 1},
        {"tube", qntavrel::makeCylinder(DVec3(0, 0, 0), DVec3(1, 1, 0), 1.0, 2.0, 2), 4, 6, 2, 0},
        {"sphere", qntavrel::makeSphere(DVec3(0, 0, 1), 3.0), 6, 12, 8, 1},
        {"block with void", blockWithVoid(), 16, 24, 12, 1},
        {"inner entities", cubeWithInnerEntities(), 13, 13, 6, 1},
        {"non-manifold edge", nonManifoldEdge(), 14, 23, 12, 2},
        {"hole and bridge", faceWithHoleAndBridge(), 8, 9, 1, 0},
        {"seam", seamTube(), 2, 3, 1, 0},
        {"prism", prism(), 6, 9, 5, 1},
    };
}

void shapeAnswers(const Shape& s);

TEST(Geom3, ShapesAnswerCountsAndAdjacencyOfTheirTables) {
    for (const Shape& s : shapes()) {
        SCOPED_TRACE(s.name);
        reported([&] { shapeAnswers(s); });
    }
}

void shapeAnswers(const Shape& s) {
    {
        auto p = part(s.table);
        EXPECT_EQ(p->getSdim(), 3);
        EXPECT_EQ(p->getNumEnt(0), s.nVtx);
        EXPECT_EQ(p->getNumEnt(1), s.nEdg);
        EXPECT_EQ(p->getNumEnt(2), s.nFac);
        EXPECT_EQ(p->getNumEnt(3), s.nDom);
        EXPECT_EQ(p->getNumEnt(4), 0);
        expectAdjacencyOfTable(*p);
        p->checkValidity();
    }
}

// With the voids merged into the exterior (the builder's flag false, as adjSparse asks), every
// pair equals the brute force of the table whose void labels are 0.
TEST(Geom3, AdjacencyWithVoidsMergedMatchesTheBruteForce) {
    reported([] {
        for (const Part3Table& t : {blockWithVoid(), cubeWithInnerEntities(), nonManifoldEdge()}) {
            auto p = part(t);
            adjtest::Topo topo = topoOf(t);
            for (auto& ud : topo.upDown)
                for (int& label : ud) label = std::max(label, 0);
            for (auto& [v, d] : topo.isolVtxDom) d = std::max(d, 0);
            for (auto& [e, d] : topo.isolEdgDom) d = std::max(d, 0);
            topo.nVoids = 0;
            const auto expected = adjtest::makeAdj(topo);
            const Geom::DimPairs pairs = {{0, 0, 0, 0, 1, 1, 1, 2, 2, 3}, {0, 1, 2, 3, 1, 2, 3, 2, 3, 3}};
            qnbase::Prop out;
            p->adjSparse(pairs, out);
            const auto matrices = out.get<std::shared_ptr<std::vector<Sparse>>>("adj");
            ASSERT_EQ(matrices->size(), 10u);
            for (std::size_t i = 0; i < 10; ++i) {
                SCOPED_TRACE(testing::Message() << "pair (" << pairs[0][i] << "," << pairs[1][i] << ")");
                const assoctest::Dense got = assoctest::dense((*matrices)[i]);
                std::vector<std::array<int, 3>> seen;
                for (int r = 0; r < got.m; ++r)
                    for (int c = 0; c < got.n; ++c)
                        if (got.stored(r, c)) seen.push_back({r, c, static_cast<int>(got.val(r, c))});
                EXPECT_EQ(seen, records(*expected, pairs[0][i], pairs[1][i]));
            }
        }
    });
}

TEST(Geom3, ClosedShellsHaveEulerCharacteristicTwo) {
    for (const Part3Table& t : {cube(), qntavrel::makeCylinder(DVec3(0, 0, 0), DVec3(0, 1, 0), 1, 1),
                                qntavrel::makeSphere(DVec3(0, 0, 0), 1)}) {
        auto p = part(t);
        EXPECT_EQ(p->getNumVtx() - p->getNumEdg() + p->getNumFac(), 2);
        EXPECT_EQ(p->getNumConComp(), 1);
    }
}

TEST(Geom3, PartialAdjacencyIsTheCacheOnceCached) {
    auto p = part(cube());
    auto partial = p->getDomAdjPartial({{1}, {2}});
    EXPECT_THROW(partial->getAdjForDimPair(0, 3, qngeom::KeepVoids), qnbase::Exception);
    auto full = p->getDomAdj();
    EXPECT_EQ(p->getDomAdj(), full);
    EXPECT_EQ(p->getDomAdjPartial({{1}, {2}}), full);
    thrown("Illegal_domain_type_in_adjacency_algorithm", "geom3", [&] { p->resetAdjCache(); p->getDomAdjPartial({{0, 4}, {1, 1}}); });
}

TEST(Geom3, CopiesShareTheCacheUntilTheyReset) {
    auto p = part(cube());
    auto adj = p->getDomAdj();
    Tavrel3Part copy(*p);
    EXPECT_EQ(copy.getDomAdj(), adj);
    copy.resetAdjCache();
    EXPECT_EQ(p->getDomAdj(), adj);
    EXPECT_NE(copy.getDomAdj(), adj);
}

// checkType rules in table order, each with the first violation it reports.
TEST(Geom3, CheckTypeRulesInOrder) {
    struct Case {
        const char* what;
        Part3Table table;
        int type;
        std::string param;  // parameter name, or detail when value < 0
        int value;
    };
    Part3Table point;
    point.vertices.resize(2);
    point.vertices[0].point = DVec3(5, 5, 5);
    point.vertices[1].point = DVec3(6, 6, 6);
    point.vertices[1].isolated = true;
    point.vertices[1].domain = 1;
    point.numDomains = 1;
    Part3Table curve = point;
    curve.vertices[1].domain = 0;
    curve.numDomains = 0;
    Part3Table isolatedFaceSolid = merge(cube(), cube(2));
    std::vector<Case> cases = {
        {"point with faces", cube(), 0, "Point objects must not contain faces", -1},
        {"point with domains", point, 0, "Point objects must not contain domains: Vertex", 1},
        {"curve with faces", cube(), 1, "Curve objects must not contain faces", -1},
        {"curve with isolated vertex", curve, 1, "Curve objects must not contain isolated vertices: Vertex", 1},
        {"surface with domains", cube(), 2, "Surface objects must not contain domains: Face", 0},
        {"surface with isolated vertex", merge(cube(2), curve), 2,
         "Surface objects must not contain isolated vertices: Vertex", 9},
        {"solid with an isolated face", isolatedFaceSolid, 3, "Solid objects must not contain isolated faces: Face", 6},
        {"solid with a free vertex", cubeWithInnerEntities(), 3, "Solid objects must not contain isolated vertices: Vertex", 12},
        {"type 4", cube(), 4, "Invalid geometry object type", 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto p = part(c.table);
        auto e = thrown("Internal_geometry_error", "geom3", [&] { p->setType(c.type); });
        if (e.empty()) continue;
        if (c.value < 0) {
            EXPECT_EQ(e.getDetail(0), c.param);
        } else {
            ASSERT_EQ(e.nParams(0), 1);
            EXPECT_EQ(e.getParamFirst(0, 0), c.param);
            EXPECT_EQ(e.getParamSecond(0, 0), std::to_string(c.value));
        }
    }
    EXPECT_NO_THROW(part(cubeWithInnerEntities())->setType(-1));
    EXPECT_NO_THROW(part(cube())->setType(3));
    EXPECT_NO_THROW(part(cube(2))->setType(2));
}

TEST(Geom3, EdgeParametersAreArcLengths) {
    auto sphere = part(qntavrel::makeSphere(DVec3(0, 0, 0), 2.0));
    Array<double, 2> params;
    sphere->getEdgParam(params);
    ASSERT_EQ(params.extent(1), 12u);
    for (int e = 0; e < 12; ++e) {
        EXPECT_EQ(params(0, e), 0.0);
        EXPECT_NEAR(params(1, e), M_PI * 2.0 / 2, 1e-6);
    }
    auto block = part(qntavrel::makeBlock(DVec3(0, 0, 0), DVec3(1, 2, 3)));
    block->getEdgParam(params);
    EXPECT_NEAR(params(1, 0), 1.0, 1e-12);
    EXPECT_NEAR(params(1, 1), 2.0, 1e-12);
    EXPECT_NEAR(params(1, 2), 3.0, 1e-12);
    Part3Table empty;
    part(empty)->getEdgParam(params);
    EXPECT_EQ(params.extent(0), 2u);
    EXPECT_EQ(params.extent(1), 0u);
}

TEST(Geom3, FaceSenseAtACommonEdge) {
    auto p = part(cube());
    // Edge 0 (vertex 0 to 1) bounds faces 2 (y = 0) and 4 (z = 0), used in opposite senses.
    EXPECT_EQ(p->getFacAdjFacSense(2, 4, 0), qngeom::Forward);
    EXPECT_EQ(p->getFacAdjFacSense(2, 5, 0), qngeom::Reverse);
    std::vector<Geom3::EdgAdjFac> edgFac;
    p->getEdgFac(edgFac);
    ASSERT_EQ(edgFac.size(), 12u);
    for (const auto& list : edgFac) EXPECT_EQ(list.size(), 2);
}

TEST(Geom3, CastsByDimension) {
    std::shared_ptr<Geom> g = part(cube());
    EXPECT_EQ(geom3_cast(g).get(), g.get());
    EXPECT_EQ(&geom3_cast(static_cast<const GeomMesh&>(*g)), g.get());
    std::shared_ptr<const Geom> cg = g;
    EXPECT_EQ(geom3_const_ptr_cast(cg).get(), g.get());
    std::shared_ptr<Geom> plane = modeltest::make(modeltest::rect2());
    thrown("Internal_geometry_error", "geom3", [&] { geom3_cast(plane); });
    thrown("Internal_geometry_error", "geom3", [&] { geom3_cast(static_cast<const GeomMesh&>(*plane)); });
}

}  // namespace
