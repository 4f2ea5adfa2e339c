// Tests of the CAD-kernel accessor: empty, then filled and cleared by a test-only kernel.
#include "icadgeomutil.h"

#include <gtest/gtest.h>

#include "kerneltestutil.h"

namespace {

using kerneltest::detailOf;
using kerneltest::keyOf;

// Deriving from the interface gives the test access to install and clear, wrapped as static
// members. The overrides do nothing except for convertToCad, which counts its calls to prove that
// the accessor reached this object.
class FakeCad final : public ICadGeomUtil {
public:
    static void put(std::shared_ptr<ICadGeomUtil> k) { install(std::move(k)); }
    static void take() { clear(); }
    void reserved1() override {}
    void reserved2() override {}
    void reserved3() override {}
    void convertToCad(std::shared_ptr<Geom3Real>&, const std::shared_ptr<Geom3Real>&) override { ++calls; }
    void csg(std::shared_ptr<Geom>&, std::vector<std::shared_ptr<Geom>>&, bool, qnbase::Prop&, qnbase::Prop&,
             qnutil::RunInfo&) override {}
    void calcImportAssoc(const std::vector<std::shared_ptr<Geom>>&, const std::vector<std::shared_ptr<Geom>>&,
                         std::vector<qnvec::Vector<int>>&, std::vector<qnvec::Vector<int>>&,
                         std::vector<std::shared_ptr<AssocHistory>>&) override {}
    int calls = 0;
};

TEST(ICadGeomUtilTest, EmptyInstalledCleared) {
    // Needs an accessor still empty at this point, so a test that installs a kernel in the same
    // process must clear it again.
    EXPECT_EQ(keyOf([] { cadGeomUtil(); }), "Internal_geometry_error@icadgeomutil");
    EXPECT_EQ(detailOf([] { cadGeomUtil(); }), "CadGeomUtil not available");
    auto fake = std::make_shared<FakeCad>();
    FakeCad::put(fake);
    std::shared_ptr<Geom3Real> out;
    // The fake ignores its arguments, so a null input is fine here.
    cadGeomUtil().convertToCad(out, nullptr);
    EXPECT_EQ(fake->calls, 1);
    EXPECT_EQ(&cadGeomUtil(), fake.get());
    FakeCad::take();
    // The test's own pointer is the one owner left, so clear has released the accessor's share and
    // not merely hidden the kernel.
    EXPECT_EQ(fake.use_count(), 1) << "the accessor holds nothing after clear";
    EXPECT_EQ(keyOf([] { cadGeomUtil(); }), "Internal_geometry_error@icadgeomutil");
}

} // namespace
