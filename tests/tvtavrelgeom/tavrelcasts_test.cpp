// Tests of the downcasts to the kernel's table parts: the part itself, shared, and the refusal
// of every other kind of geometry and of an empty pointer.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "exception.h"
#include "geom1assembly.h"
#include "geom1part.h"
#include "geom2assembly.h"
#include "geom3assembly.h"
#include "real/parttables.h"
#include "real/tavrel2tables.h"
#include "serialtestutil.h"
#include "tavrel2part.h"
#include "tavrel3part.h"

namespace {

using serialtest::thrown;

// Stands in for a geometry deriving from the 3-D part, as the tests of other components make.
class DerivedPart : public qntavrel::Tavrel3Part {
public:
    using Tavrel3Part::Tavrel3Part;
};

// Both casts are checked by comparing raw addresses, so a cast that returned an equal copy would
// fail here.
TEST(TavrelCasts, ThePartItselfIsSharedNotCopied) {
    const std::shared_ptr<Geom> square = table2test::part(table2test::square());
    const auto p2 = tavrel2part_cast(square);
    EXPECT_EQ(p2.get(), square.get());
    // The two owners are square and p2: the cast result takes its own share in the part, so it
    // stays valid even if the pointer passed in is released first.
    EXPECT_EQ(square.use_count(), 2);

    const std::shared_ptr<Geom> cube = parttest::part(parttest::cube());
    const auto p3 = tavrel3part_cast(cube);
    EXPECT_EQ(p3.get(), cube.get());
    EXPECT_EQ(p3->getNumFac(), 6);

    // The dynamic type here is DerivedPart, not Tavrel3Part itself, so the cast has to accept
    // derived classes; a comparison of exact types or class names would refuse this object.
    const std::shared_ptr<Geom> derived = std::make_shared<DerivedPart>(parttest::cube());
    EXPECT_EQ(tavrel3part_cast(derived).get(), derived.get());
}

TEST(TavrelCasts, EveryOtherKindIsRefused) {
    parttest::init();
    const double x[] = {0.0, 1.0};
    struct Case {
        std::string name;
        std::shared_ptr<Geom> geom;
    };
    // The list holds what both casts must refuse alike: no object at all, a 1-D part and the
    // assemblies of each dimension. The parts the casts do accept are tried crosswise further
    // down.
    const std::vector<Case> others = {
        {"empty pointer", nullptr},
        {"Geom1Part", std::make_shared<Geom1Part>(1, x, 2, 0.0)},
        {"Geom1Assembly", std::make_shared<Geom1Assembly>()},
        {"Geom2Assembly", std::make_shared<Geom2Assembly>()},
        {"Geom3Assembly", std::make_shared<Geom3Assembly>()},
    };
    const std::shared_ptr<Geom> square = table2test::part(table2test::square());
    const std::shared_ptr<Geom> cube = parttest::part(parttest::cube());
    // thrown runs f and hands back what the exception carried. Key and detail are both compared
    // because the key is the same for the two casts; the detail alone tells which part was
    // expected.
    auto expectRefused = [](const std::function<void()>& f, const std::string& detail) {
        const auto t = thrown(f);
        EXPECT_EQ(t.key, "Internal_geometry_error");
        EXPECT_EQ(t.detail, detail);
    };
    for (const Case& c : others) {
        SCOPED_TRACE(c.name);
        expectRefused([&] { tavrel2part_cast(c.geom); }, "Tavrel2Part object expected");
        expectRefused([&] { tavrel3part_cast(c.geom); }, "Tavrel3Part object expected");
    }
    {
        // Each part is a valid target of one cast and must be refused by the other, so 2-D and 3-D
        // parts cannot be mixed up by a caller that picks the wrong function.
        SCOPED_TRACE("the other dimension's part");
        expectRefused([&] { tavrel2part_cast(cube); }, "Tavrel2Part object expected");
        expectRefused([&] { tavrel3part_cast(square); }, "Tavrel3Part object expected");
    }
    // The file recorded in the exception differs between the casts, which shows that each one
    // throws from its own source.
    EXPECT_EQ(thrown([&] { tavrel2part_cast(cube); }).file, "tavrel2part");
    EXPECT_EQ(thrown([&] { tavrel3part_cast(square); }).file, "tavrel3part");
}

} // namespace
