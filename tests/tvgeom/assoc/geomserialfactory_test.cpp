// Tests of the geometry serialization factory.
#include "geomserialfactory.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "geom0.h"
#include "geomattrib.h"
#include "initializegeom.h"
#include "vectorint.h"

namespace {

using qngeom::GeomSerialFactory;

TEST(GeomSerialFactoryTest, MakesTheAttributesWithAndWithoutSource) {
    auto assoc = std::make_shared<qngeom::GeomAssoc>();
    auto history = std::make_shared<AssocHistory>(1, 2);
    struct Case {
        const char* id;
        boost::any source;
    };
    const Case cases[] = {{"AssocAttrib", {}},        {"AssocAttrib", assoc},         {"ExtAssocAttrib", {}},
                          {"ExtAssocAttrib", assoc},  {"AssocHistoryAttrib", {}},     {"AssocHistoryAttrib", history}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.id) + (c.source.empty() ? " empty" : " with source"));
        boost::any source = c.source;
        auto made = GeomSerialFactory().create(c.id, source);
        ASSERT_TRUE(made);
        EXPECT_EQ(made->getClassID(), c.id);
        auto attribute = std::dynamic_pointer_cast<qnbase::Attribute>(made);
        ASSERT_TRUE(attribute);
        const boost::any value = attribute->getVal();
        // Empty without a source; with one, a copy of what the source holds.
        if (std::string(c.id) == "AssocHistoryAttrib") {
            auto held = boost::any_cast<std::shared_ptr<AssocHistory>>(value);
            EXPECT_EQ(held == nullptr, c.source.empty());
            EXPECT_NE(held, history);
        } else {
            auto held = boost::any_cast<std::shared_ptr<qngeom::GeomAssoc>>(value);
            EXPECT_EQ(held == nullptr, c.source.empty());
            EXPECT_NE(held, assoc);
        }
    }
    boost::any wrong = 3;
    EXPECT_THROW(GeomSerialFactory::createStatic("AssocAttrib", wrong), boost::bad_any_cast);
    EXPECT_THROW(GeomSerialFactory::createStatic("AssocHistoryAttrib", wrong), boost::bad_any_cast);
}

TEST(GeomSerialFactoryTest, MakesPointGeometries) {
    boost::any none;
    auto empty = std::dynamic_pointer_cast<Geom0>(GeomSerialFactory::createStatic("Geom0", none));
    ASSERT_TRUE(empty);
    EXPECT_FALSE(empty->hasVertex());
    EXPECT_EQ(empty->getType(), -1);
    auto source = std::make_shared<Geom0>(0, 1, 1e-6);
    boost::any holding = source;
    auto copy = std::dynamic_pointer_cast<Geom0>(GeomSerialFactory().create("Geom0", holding));
    ASSERT_TRUE(copy);
    EXPECT_NE(copy, source);
    EXPECT_TRUE(copy->hasVertex());
    EXPECT_EQ(copy->getType(), 0);
    EXPECT_EQ(copy->getGTol(), 1e-6);
    boost::any wrong = std::shared_ptr<Geom>(source);
    EXPECT_THROW(GeomSerialFactory::createStatic("Geom0", wrong), boost::bad_any_cast);
    EXPECT_EQ(GeomSerialFactory::createStatic("geom0", none), nullptr);
}

TEST(GeomSerialFactoryTest, PassesOtherIdentifiersToTheUtilities) {
    boost::any none;
    EXPECT_TRUE(std::dynamic_pointer_cast<qnutil::VectorInt>(GeomSerialFactory::createStatic("VectorInt", none)));
    EXPECT_EQ(GeomSerialFactory::createStatic("assocattrib", none), nullptr);
    EXPECT_EQ(GeomSerialFactory::createStatic("Selection", none), nullptr);
    qngeom::initializeGeom();
    EXPECT_EQ(qnbase::Serializable::createEmpty("ExtAssocAttrib")->getClassID(), "ExtAssocAttrib");
    EXPECT_EQ(qnbase::Serializable::createEmpty("VectorInt")->getClassID(), "VectorInt");
}

}  // namespace
