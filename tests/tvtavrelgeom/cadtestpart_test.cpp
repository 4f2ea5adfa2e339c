// Tests of the CAD test part and of the CAD double's conversion to it: the two-block fixture,
// scripted answers and their record, CAD data, one body per domain.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../jni/cadtestpart.h"
#include "../jni/twoblocks.h"
#include "assoc/adjfixture.h"
#include "assoc/caddoubles.h"
#include "geommesh.h"
#include "prop.h"
#include "real/tavrel2tables.h"

namespace {

using cadtest::CadTestPart;
using qntavrel::Tavrel3Part;

std::shared_ptr<Tavrel3Part> twoBlocks() {
    table2test::init();
    return std::make_shared<Tavrel3Part>(cadtest::blockRowTable());
}

TEST(CadTestPart, TwoBlocksShareOneFace) {
    const auto p = twoBlocks();
    EXPECT_EQ(p->getNumVtx(), 12);
    EXPECT_EQ(p->getNumEdg(), 20);
    EXPECT_EQ(p->getNumFac(), 11);
    EXPECT_EQ(p->getNumDom(), 2);
    EXPECT_NO_THROW(p->checkValidity());
    int shared = 0;
    for (const auto& f : p->table().faces) shared += f.up > 0 && f.down > 0;
    EXPECT_EQ(shared, 1);
}

TEST(CadTestPart, AnswersFromItsScriptAndRecordsEachCall) {
    const CadTestPart part(*twoBlocks());
    EXPECT_TRUE(part.hasCadRep());
    EXPECT_EQ(part.getBodyID(), part.script().bodyId);
    std::vector<std::vector<int>> ids;
    part.getEntityIDs(ids);
    ASSERT_EQ(ids.size(), 3u);
    EXPECT_EQ(ids[0].size(), 12u);
    EXPECT_EQ(ids[1][19], 2019);
    EXPECT_EQ(ids[2][0], 3000);

    EXPECT_EQ(part.getNameAttribute(), part.script().nameAttribute);
    std::vector<std::vector<std::u16string>> names;
    part.getNameAttributes(names);
    EXPECT_EQ(names, part.script().nameAttributes);
    EXPECT_EQ(part.getScaleFactorVal(), part.script().scaleFactor);
    std::u16string text = u"sel\u00e9\u4e2d";
    qnbase::Prop prop;
    part.getCadSelectionData(text, prop);
    EXPECT_EQ(prop.getVectorInt("entities"), qnbase::VecInt({3, 1, 4}));
    // A copy records into the same list.
    const auto copy = std::dynamic_pointer_cast<CadTestPart>(part.duplicate());
    ASSERT_TRUE(copy);
    copy->removeCadGroups();
    EXPECT_EQ(part.calls(), (std::vector<std::string>{"getNameAttribute", "getNameAttributes", "getScaleFactorVal",
                                                      "getCadSelectionData:sel\xe9_", "removeCadGroups"}));
    EXPECT_EQ(copy->getBodyID(), part.getBodyID());
}

TEST(CadTestPart, OneBodyPerDomain) {
    const CadTestPart part(*twoBlocks());
    std::vector<std::shared_ptr<Geom3>> bodies;
    part.makeManifoldBodies(bodies);
    ASSERT_EQ(bodies.size(), 2u);
    for (std::size_t k = 0; k < 2; ++k) {
        SCOPED_TRACE(k);
        const Geom3& b = *bodies[k];
        EXPECT_EQ(b.getNumVtx(), 8);
        EXPECT_EQ(b.getNumEdg(), 12);
        EXPECT_EQ(b.getNumFac(), 6);
        EXPECT_EQ(b.getNumDom(), 1);
        EXPECT_FALSE(b.hasCadRep());
        EXPECT_EQ(b.getMinCoord(0, GeomMesh::BOX0), static_cast<double>(k));
        EXPECT_EQ(b.getMaxCoord(0, GeomMesh::BOX0), static_cast<double>(k + 1));
        EXPECT_NO_THROW(b.checkValidity());
    }
    EXPECT_EQ(part.calls(), std::vector<std::string>{"makeManifoldBodies"});
}

TEST(CadTestPart, TheDoubleConvertsKernelPartsIntoIt) {
    const auto fake = cadtest::FakeCad::install();
    const auto p = twoBlocks();
    std::shared_ptr<Geom3Real> out;
    cadGeomUtil().convertToCad(out, p);
    const auto* converted = dynamic_cast<const CadTestPart*>(out.get());
    ASSERT_TRUE(converted);
    EXPECT_NE(out, p);
    EXPECT_EQ(converted->getNumFac(), 11);
    EXPECT_FALSE(p->hasCadRep());
    ASSERT_EQ(fake->converted.size(), 1u);
    EXPECT_EQ(fake->converted[0], p);
    adjtest::thrown("Unsupported_operation_on_this_type_of_object", "caddoubles",
                    [&] { cadGeomUtil().convertToCad(out, nullptr); });
    cadtest::FakeCad::clear();
}

}  // namespace
