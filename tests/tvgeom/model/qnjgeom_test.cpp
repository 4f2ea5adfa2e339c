// Tests of the Java class names of the wrapped native types (the wrappers themselves are tested
// in a real JVM by java/test/com/tavrel/nativejni/geom and .../data).
#include "qnjgeom.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "geom0.h"

// The signature follows from the static pointer type alone: null pointers are accepted, and a Geom
// pointer holding a Geom0 still gives the Geom class. Const and non-const pointers to Geom2 or
// Geom3 share one name, while RenderDraw3D maps to a class in the data package with a JNI suffix.
TEST(QnjGeomTest, ClassSignaturesIgnoreTheArgument) {
    auto point = std::shared_ptr<Geom>(std::make_shared<Geom0>());
    const std::pair<std::string, std::string> cases[] = {
        {getClassSignature(static_cast<std::shared_ptr<Geom>*>(nullptr)), "com/tavrel/nativejni/geom/Geom"},
        {getClassSignature(&point), "com/tavrel/nativejni/geom/Geom"},
        {getClassSignature(static_cast<std::shared_ptr<Geom2>*>(nullptr)), "com/tavrel/nativejni/geom/Geom2"},
        {getClassSignature(static_cast<std::shared_ptr<const Geom2>*>(nullptr)), "com/tavrel/nativejni/geom/Geom2"},
        {getClassSignature(static_cast<std::shared_ptr<Geom3>*>(nullptr)), "com/tavrel/nativejni/geom/Geom3"},
        {getClassSignature(static_cast<std::shared_ptr<const Geom3>*>(nullptr)), "com/tavrel/nativejni/geom/Geom3"},
        {getClassSignature(static_cast<std::shared_ptr<qndatacarrier::RenderDraw3D>*>(nullptr)),
         "com/tavrel/nativejni/data/RenderDraw3DJNI"},
    };
    for (const auto& [got, expected] : cases) {
        // Names the expected class in a failure, since the loop runs the same comparison for each
        // row.
        SCOPED_TRACE(expected);
        EXPECT_EQ(got, expected);
    }
}
