// Tests of the render carriers of the tvdatacarrier stand-in: empty 3-D carriers held by shared
// pointers, their plain fields, clone, and the slots that are not built yet.
#include "renderdrawgeom.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>

#include "catchexception.h"
#include "prop.h"
#include "serialstream.h"

namespace {

TEST(RenderDrawGeom, EmptyThreeDimensionalCarrier) {
    const std::shared_ptr<qndatacarrier::RenderDrawGeom> carrier =
        std::make_shared<qndatacarrier::RenderDraw3D>(qndatacarrier::RenderDrawGeom3D::TYPE3D_DEFAULT, 4);
    EXPECT_EQ(carrier->getSDim(), 3);
    EXPECT_EQ(carrier->getClassID(), "RenderDraw3D");
    EXPECT_TRUE(carrier->isClassID("RenderDraw3D"));
    EXPECT_EQ(carrier->id, 0);
    EXPECT_EQ(carrier->type, 0);
    EXPECT_TRUE(carrier->label.empty());
    carrier->id = 17;
    carrier->setLabel("geom1");
    // clone is deep: the copy keeps the fields and changes apart from the original.
    const auto copy = carrier->clone();
    ASSERT_TRUE(std::dynamic_pointer_cast<qndatacarrier::RenderDraw3D>(copy));
    EXPECT_EQ(copy->id, 17);
    EXPECT_EQ(copy->label, "geom1");
    EXPECT_EQ(std::static_pointer_cast<qndatacarrier::RenderDraw3D>(copy)->getFlags(), 4);
    copy->id = 3;
    EXPECT_EQ(carrier->id, 17);
}

TEST(RenderDrawGeom, SlotsNotBuiltYetSaySo) {
    qndatacarrier::RenderDraw3D carrier;
    qnvec::Vector<float> box;
    qnvec::Vector<double> sub;
    std::ostringstream text;
    OSerialTextStream os(text);
    qnbase::Prop prop;
    std::istringstream in("1");
    ISerialTextStream is(in);
    const std::vector<std::pair<const char*, std::function<void()>>> slots = {
        {"serializeRaw", [&] { carrier.serializeRaw(os, prop); }},
        {"deserializeRaw", [&] { carrier.deserializeRaw(is); }},
        {"checkIsRegular", [&] { carrier.checkIsRegular(); }},
        {"getBoundingBox", [&] { carrier.getBoundingBox(box); }},
        {"getBoundingBox of a list", [&] { carrier.getBoundingBox(1, {0}, sub); }},
        {"getSizeInMemory", [&] { carrier.getSizeInMemory(); }},
    };
    for (const auto& [name, call] : slots) {
        SCOPED_TRACE(name);
        const qnbase::Exception e = expectException(call);
        EXPECT_TRUE(e.is("Unsupported_data_carrier_operation")) << e.toString();
        EXPECT_EQ(e.getFile(0), "renderdrawgeom");
    }
}

} // namespace
