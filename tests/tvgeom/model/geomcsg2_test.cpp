// Tests of the Boolean dispatch's 2-D branch end to end on the stand-in kernel: composition,
// grouping, partitioning of a domain by a line tool and coercion to solids.
#include "geom.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "assochistory.h"
#include "geom1part.h"
#include "geom2.h"
#include "prop.h"
#include "real/tavrel2areas.h"
#include "real/tavrel2tables.h"
#include "runinfo.h"

namespace {

using qntavrel::Part2Table;
using qnvec::DVec2;
using table2test::domainAreas;
using table2test::segments;
using table2test::tableOf;
using GeomPtr = std::shared_ptr<Geom>;

class Tavrel2Csg : public ::testing::Test {
protected:
    void SetUp() override { table2test::init(); }
    qnutil::RunInfo info;
};

// comp of overlapping squares gives the three cells of their union, group of touching ones two
// parts with their shared edge paired, partitionDomains by a line tool of
// createPartitioningCurvesFromEdg two halves, coerce of a closed curve object a solid triangle and
// coerce of a 1-D point object the solid that its coordinates build.
TEST_F(Tavrel2Csg, DispatchEndToEnd) {
    std::vector<GeomPtr> overlapping{table2test::part(table2test::square({0, 0}, {2, 2})),
                                     table2test::part(table2test::square({1, 1}, {3, 3}))};
    qnbase::Prop in, out;
    const GeomPtr composed = Geom::comp(overlapping, 2, in, out, info);
    ASSERT_EQ(composed->getNumDom(), 3);
    const std::vector<double> cells = domainAreas(tableOf(*composed));
    EXPECT_NEAR(cells[1], 3, 1e-12);
    EXPECT_NEAR(cells[2], 1, 1e-12);
    EXPECT_NEAR(cells[3], 3, 1e-12);
    EXPECT_EQ(composed->getAssocHistory()->getNParents(), 2);
    EXPECT_TRUE(out.isDouble("usedrepairtol"));
    EXPECT_TRUE(out.isDouble("usedabsrepairtol"));

    std::vector<GeomPtr> touching{table2test::part(table2test::square({0, 0}, {1, 1})),
                                  table2test::part(table2test::square({1, 0}, {2, 1}))};
    qnbase::Prop gin, gout;
    const GeomPtr grouped = Geom::group(touching, 2, gin, gout, info);
    ASSERT_TRUE(grouped->isAssembly());
    EXPECT_EQ(grouped->getNumParts(), 2);
    EXPECT_EQ(grouped->getNumDom(), 2);
    EXPECT_EQ(gout.getVector2Int("pairs1").at(1).size(), 1u);

    const GeomPtr square = table2test::part(table2test::square({0, 0}, {4, 4}));
    const std::shared_ptr<Geom2> cut = table2test::part(segments({{{2, 1}, {2, 3}}}));
    std::vector<std::shared_ptr<Geom2>> curves;
    qnbase::Prop with;
    with.setString("partitionwith", "analytic");
    Geom2::createPartitioningCurvesFromEdg({square}, {{1}}, {cut}, {{0}}, curves, with);
    ASSERT_EQ(curves.size(), 1u);
    qnbase::Prop pin, pout;
    pin.set("toolsassoc", 1);
    pin.set("toolshistory", 0);
    pin.set("checkignore", 0);
    const GeomPtr parted = Geom::partitionDomains(square, {1}, {curves[0]}, pin, pout, info);
    ASSERT_EQ(parted->getNumDom(), 2);
    const std::vector<double> halves = domainAreas(tableOf(*parted));
    EXPECT_NEAR(halves[1], 8, 1e-9);
    EXPECT_NEAR(halves[2], 8, 1e-9);

    Part2Table loop;
    loop.type = 1;
    loop.vertices = {{{0, 0}}, {{1, 0}}, {{0, 1}}};
    for (int k = 0; k < 3; ++k) loop.edges.push_back(table2test::segment(loop, k, (k + 1) % 3, 0, 0));
    const GeomPtr triangle = table2test::part(loop);
    qnbase::Prop cin, cout;
    triangle->coerce(2, cin, cout);
    EXPECT_EQ(triangle->getType(), 2);
    EXPECT_EQ(triangle->getNumDom(), 1);
    EXPECT_NEAR(domainAreas(tableOf(*triangle))[1], 0.5, 1e-12);

    // The gaps between the points become domains, as the construction from coordinates gives them.
    const std::vector<double> x{3, 0, 7, 1};
    const Geom1Part solid(1, x.data(), 4, 1e-10);
    auto points = std::make_shared<Geom1Part>(0, x.data(), 4, 1e-10);
    qnbase::Prop p1in, p1out;
    points->coerce(1, p1in, p1out);
    EXPECT_EQ(points->getType(), 1);
    EXPECT_EQ(points->getNumDom(), 3);
    EXPECT_EQ(points->calculateCheckSum(), solid.calculateCheckSum());
}

}  // namespace
