// Tests of the extended-mesh library's serializable shells: Xmesh, PostData and Solution name
// their classes and refuse serialization until their content exists.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "catchexception.h"
#include "postdata.h"
#include "prop.h"
#include "solution.h"
#include "xmesh.h"

// Each class is built through a factory and used only through the Serializable base, so one loop
// covers all three. It checks the identifier, then expects both directions of serialization to
// throw the same key.
TEST(SerializableShellsTest, ClassIdentifiersAndUnsupportedSerialization) {
    const struct {
        const char* id;
        std::function<std::shared_ptr<qnbase::Serializable>()> make;
        const char* file;
    } cases[] = {
        {"TvXmesh", [] { return std::make_shared<Xmesh>(); }, "xmesh"},
        {"TvPostData", [] { return std::make_shared<PostData>(); }, "postdata"},
        {"TvSolution", [] { return std::make_shared<Solution>("u"); }, "solution"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        const std::shared_ptr<qnbase::Serializable> object = c.make();
        EXPECT_EQ(object->getClassID(), c.id);
        EXPECT_TRUE(object->isClassID(c.id));
        // The stream and property set live inside the call, so whatever they throw would be caught
        // here too; the message and file name checks pin the failure to the class's own refusal.
        qnbase::Exception e = expectException([&] {
            SerialByteVector bytes;
             OSerialBinaryMemoryStream os(bytes);
            qnbase::Prop p;
            object->serializeRaw(os, p);
        });
        EXPECT_EQ(e.getMessage(0), "Unsupported_xmesh_operation");
        EXPECT_EQ(e.getFile(0), c.file);
        e = expectException([&] {
            SerialByteVector none;
            // Even with no bytes to read the error is the unsupported operation, not a read
            // failure.
            ISerialBinaryMemoryStream is(none);
            object->deserializeRaw(is);
        });
        EXPECT_EQ(e.getMessage(0), "Unsupported_xmesh_operation");
    }
    EXPECT_EQ(Solution("temperature").getName(), "temperature");
}
