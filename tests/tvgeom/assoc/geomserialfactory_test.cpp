// Tests of the geometry serialization factory.
#include "geomserialfactory.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <typeinfo>

#include "assoctest.h"
#include "geom0.h"
#include "geom1assembly.h"
#include "geom1part.h"
#include "geom2assembly.h"
#include "geom2virtual.h"
#include "geom3assembly.h"
#include "geom3virtual.h"
#include "geomattrib.h"
#include "geommanager.h"
#include "initializegeom.h"
#include "selectionserializable.h"
#include "vectorint.h"

namespace {

using qngeom::GeomSerialFactory;

TEST(GeomSerialFactoryTest, MakesTheAttributesWithAndWithoutSource) {
    // Both attribute classes for associativity take a source of this type, while the history
    // attribute takes an AssocHistory.
    auto assoc = std::make_shared<qngeom::GeomAssoc>();
    auto history = std::make_shared<AssocHistory>(1, 2);
    struct Case {
        const char* id;
        boost::any source;
    };
    // Each identifier comes once with an empty source and once with a shared pointer. An any built
    // from assoc holds exactly std::shared_ptr<qngeom::GeomAssoc>, the type the factory looks for.
    const Case cases[] = {{"AssocAttrib", {}},        {"AssocAttrib", assoc},         {"ExtAssocAttrib", {}},
                          {"ExtAssocAttrib", assoc},  {"AssocHistoryAttrib", {}},     {"AssocHistoryAttrib", history}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.id) + (c.source.empty() ? " empty" : " with source"));
        // The table is const, so the factory gets an any of its own. Copying an any that holds a
        // shared pointer copies the pointer and not the object, so the comparisons with assoc and
        // history below still refer to the source.
        boost::any source = c.source;
        auto made = GeomSerialFactory().create(c.id, source);
        ASSERT_TRUE(made);
        // Tells the two associativity attributes apart, since both hold a value of the same type.
        EXPECT_EQ(made->getClassID(), c.id);
        auto attribute = std::dynamic_pointer_cast<qnbase::Attribute>(made);
        ASSERT_TRUE(attribute);
        const boost::any value = attribute->getVal();
        // Empty without a source; with one, a copy of what the source holds.
        if (std::string(c.id) == "AssocHistoryAttrib") {
            // The value is an any holding a shared pointer even when the attribute is empty, so
            // the cast succeeds and gives null. A cast to another pointer type would throw.
            auto held = boost::any_cast<std::shared_ptr<AssocHistory>>(value);
            EXPECT_EQ(held == nullptr, c.source.empty());
            EXPECT_NE(held, history);
        } else {
            auto held = boost::any_cast<std::shared_ptr<qngeom::GeomAssoc>>(value);
            EXPECT_EQ(held == nullptr, c.source.empty());
            EXPECT_NE(held, assoc);
        }
    }
    // An any that holds an int matches none of the pointer types. The factory lets the failed cast
    // through to the caller and does not fall back to an empty attribute.
    boost::any wrong = 3;
    EXPECT_THROW(GeomSerialFactory::createStatic("AssocAttrib", wrong), boost::bad_any_cast);
    EXPECT_THROW(GeomSerialFactory::createStatic("AssocHistoryAttrib", wrong), boost::bad_any_cast);
}

TEST(GeomSerialFactoryTest, MakesPointGeometries) {
    boost::any none;
    // Without a source the geometry has no vertex, and its type is -1. The copy made further down
    // takes over type 0 from its source.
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
    // An exact comparison is right here, because the tolerance is copied and not computed.
    EXPECT_EQ(copy->getGTol(), 1e-6);
    // The same object behind a pointer to its base class. An any matches the exact type it was
    // given and knows no conversion between base and derived, so this is refused just like an
    // unrelated type.
    boost::any wrong = std::shared_ptr<Geom>(source);
    EXPECT_THROW(GeomSerialFactory::createStatic("Geom0", wrong), boost::bad_any_cast);
    // Identifiers are compared with their case. An unknown one gives a null pointer and no
    // exception, so callers of createStatic have to check the result.
    EXPECT_EQ(GeomSerialFactory::createStatic("geom0", none), nullptr);
}

TEST(GeomSerialFactoryTest, PassesOtherIdentifiersToTheUtilities) {
    boost::any none;
    // The geometry factory answers for this class as well, although it is not a geometry. The test
    // therefore needs no second factory.
    EXPECT_TRUE(std::dynamic_pointer_cast<qnutil::VectorInt>(GeomSerialFactory::createStatic("VectorInt", none)));
    EXPECT_EQ(GeomSerialFactory::createStatic("assocattrib", none), nullptr);
    EXPECT_TRUE(std::dynamic_pointer_cast<SelectionSerializable>(GeomSerialFactory::createStatic("Selection", none)));
    // createEmpty takes no factory as an argument, so the library is initialized before it is
    // asked for geometry classes by name.
    qngeom::initializeGeom();
    EXPECT_EQ(qnbase::Serializable::createEmpty("ExtAssocAttrib")->getClassID(), "ExtAssocAttrib");
    EXPECT_EQ(qnbase::Serializable::createEmpty("VectorInt")->getClassID(), "VectorInt");
}

// For a reference to a polymorphic object typeid gives the class of the object itself. A dynamic
// cast would also accept a derived class, and a row that makes the wrong one of two related
// classes could pass.
template <class T> bool exactly(const qnbase::Serializable& s) {
    return typeid(s) == typeid(T);
}

TEST(GeomSerialFactoryTest, AnswersEveryRowOfTheTable) {
    auto selection = std::make_shared<SelectionSerializable>("ends", "geom2", 0, std::vector<int>{3, 1});
    auto manager = std::make_shared<GeomManager>();
    // One object in the source manager makes it visible that the factory does not copy it: the
    // manager made from it has none.
    manager->addAssocObject(GeomManager::ID{1}, nullptr, {}, 0, {2, 1});
    struct Row {
        const char* id;
        boost::any source;     // a shared pointer of the row's source type; empty for none
        const void* held;      // what the source points to
        // A pointer to an instance of exactly, so rows for different classes fit into one array.
        bool (*isMade)(const qnbase::Serializable&);
    };
    // The parameter is auto so that the any holds a shared pointer to the very class written in
    // the row. With a common base type as parameter the casts in the factory would fail. The any
    // shares ownership, which keeps the address in held valid as long as the row lives.
    auto row = [](const char* id, auto object, bool (*isMade)(const qnbase::Serializable&)) {
        return Row{id, boost::any(object), object.get(), isMade};
    };
    // The identifier and the class name can differ: "Geom1" makes a Geom1Part. An attribute row
    // has the held object as its source and not another attribute.
    const Row rows[] = {
        row("AssocAttrib", std::make_shared<qngeom::GeomAssoc>(), exactly<qngeom::AssocAttrib>),
        row("ExtAssocAttrib", std::make_shared<qngeom::GeomAssoc>(), exactly<qngeom::ExtAssocAttrib>),
        row("AssocHistoryAttrib", std::make_shared<AssocHistory>(1, 2), exactly<qngeom::AssocHistoryAttrib>),
        row("Geom0", std::make_shared<Geom0>(0, 1, 1e-6), exactly<Geom0>),
        row("Geom1", std::make_shared<Geom1Part>(), exactly<Geom1Part>),
        row("Geom1Assembly", std::make_shared<Geom1Assembly>(), exactly<Geom1Assembly>),
        row("Geom2Assembly", std::make_shared<Geom2Assembly>(), exactly<Geom2Assembly>),
        row("Geom2Virtual", std::make_shared<Geom2Virtual>(), exactly<Geom2Virtual>),
        row("Geom3Assembly", std::make_shared<Geom3Assembly>(), exactly<Geom3Assembly>),
        row("Geom3Virtual", std::make_shared<Geom3Virtual>(), exactly<Geom3Virtual>),
        row("Selection", selection, exactly<SelectionSerializable>),
        // Any source at all: the manager is made empty.
        row("GeomManager", manager, exactly<GeomManager>),
        row("GeomManager", std::make_shared<int>(3), exactly<GeomManager>),
        row("VectorInt", std::make_shared<qnvec::Vector<int>>(2, 7), exactly<qnutil::VectorInt>),
    };
    for (const Row& r : rows) {
        // The same class has to come out with and without a source. The source decides about the
        // content and not about the type.
        for (const bool withSource : {false, true}) {
            SCOPED_TRACE(std::string(r.id) + (withSource ? " with source" : " empty"));
            boost::any source = withSource ? r.source : boost::any();
            const std::shared_ptr<qnbase::Serializable> made = GeomSerialFactory::createStatic(r.id, source);
            ASSERT_TRUE(made);
            EXPECT_TRUE(r.isMade(*made)) << typeid(*made).name();
            EXPECT_EQ(made->getClassID(), r.id);
            EXPECT_NE(static_cast<const void*>(made.get()), r.held);
        }
        // The geometry library's rows refuse a source of another type; the manager's does not look.
        boost::any wrong = 5;
        if (std::string(r.id) == "GeomManager")
            EXPECT_TRUE(GeomSerialFactory::createStatic(r.id, wrong));
        else
            EXPECT_THROW(GeomSerialFactory::createStatic(r.id, wrong), boost::bad_any_cast) << r.id;
    }

    // The table checks types and identity; this part checks content. A selection made from a
    // source carries over label, tag and entities.
    boost::any holding = selection;
    auto copy = std::dynamic_pointer_cast<SelectionSerializable>(GeomSerialFactory::createStatic("Selection", holding));
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->getLabel(), "ends");
    EXPECT_EQ(copy->getTag(), "geom2");
    EXPECT_EQ(copy->getEntities(), (std::vector<int>{3, 1}));
    holding = manager;
    auto fresh = std::dynamic_pointer_cast<GeomManager>(GeomSerialFactory::createStatic("GeomManager", holding));
    ASSERT_TRUE(fresh);
    // The source held one object, so 0 shows that the new manager took nothing from it.
    EXPECT_EQ(fresh->getNAssocObjects(), 0);

    qngeom::initializeGeom();
    // Here an unknown name is an error, in contrast to createStatic, which returns null for it.
    assoctest::expectKey("Unknown_class", "serializable", [] { qnbase::Serializable::createEmpty("NoSuchClass"); });
}

}  // namespace
