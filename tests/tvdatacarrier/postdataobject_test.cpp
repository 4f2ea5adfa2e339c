// Tests of the post-data object: its layout, readers, bounds, properties and in-place transfer.
#include "postdataobject.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "blockserialization.h"
#include "carrierfixtures.h"
#include "catchexception.h"

namespace {

using qndatacarrier::PostDataInfo;
using qndatacarrier::PostDataObject;
// The cast does no range check, which lets the tests pass numbers outside the enumeration, such as
// -1 and 24.
PostDataInfo::DataType dt(int t) { return static_cast<PostDataInfo::DataType>(t); }

TEST(PostDataInfo, LastIndexWinsAndTypesAscend) {
    PostDataInfo info;
    EXPECT_TRUE(info.validTypes().empty());
    // A new layout answers -1 for each type from 0 to 23, meaning that no row is assigned.
    for (int t = 0; t < 24; ++t) EXPECT_EQ(info.getIndex(dt(t)), -1);
    info.setIndex(dt(20), 0);
    info.setIndex(dt(1), 1);
    // Type 20 moves from row 0 to row 3. The later call replaces the earlier one, and the type is
    // still listed once.
    info.setIndex(dt(20), 3);
    // Row numbers may be handed out in any order; the list of valid types follows the type
    // numbers, giving 1, 20, 23 although 20 was set first.
    info.setIndex(dt(23), 0);
    EXPECT_EQ(info.getIndex(dt(20)), 3);
    EXPECT_EQ(info.getIndex(dt(1)), 1);
    EXPECT_EQ(info.validTypes(), (std::vector<PostDataInfo::DataType>{dt(1), dt(20), dt(23)}));
    for (const int bad : {-1, 24}) {
        SCOPED_TRACE(bad);
        EXPECT_TRUE(expectException([&] { info.setIndex(dt(bad), 0); }).is("Invalid_data_carrier_index"));
        EXPECT_TRUE(expectException([&] { (void)info.getIndex(dt(bad)); }).is("Invalid_data_carrier_index"));
    }
    // A negative row is refused as an argument, so -1 cannot be used to unset a type. Type 2 must
    // not enter the layout, which the count of 3 below confirms.
    EXPECT_TRUE(expectException([&] { info.setIndex(dt(2), -1); }).is("Invalid_data_carrier_index"));
    EXPECT_EQ(info.validTypes().size(), 3u);
}

TEST(PostDataObjectLayout, ConstructorKeepsTypeLayoutAndFlags) {
    // 0 and 36 are the ends of the accepted type range; -1 and 37 below lie one step outside it.
    for (const int t : {0, 17, 36}) {
        SCOPED_TRACE(t);
        PostDataInfo info;
        info.setIndex(dt(4), 2);
        const PostDataObject post(static_cast<PostDataObject::Type>(t), info, -3);
        EXPECT_EQ(post.getType(), t);
        EXPECT_EQ(post.info().getIndex(dt(4)), 2);
        EXPECT_EQ(post.getFlags(), -3);
        EXPECT_EQ(post.getGroups(), 0);
        EXPECT_FALSE(post.hasNormals());
        EXPECT_TRUE(post.getBounds().empty());
        EXPECT_EQ(post.getProperty("name"), "");
    }
    for (const int bad : {-1, 37})
        EXPECT_TRUE(expectException([&] { PostDataObject(static_cast<PostDataObject::Type>(bad), PostDataInfo(), 0); })
                        .is("Invalid_data_carrier_index"));
}

TEST(PostDataObjectLayout, ReadsTheFixture) {
    const auto post = carrierfixtures::postData();
    ASSERT_EQ(post->getGroups(), 2);
    // A row of the vertex block holds one coordinate of the whole group. Group 1 has 2, 3 in row 0
    // and -1, 5 in row 1.
    EXPECT_EQ(post->getVertices(1)[1], (std::vector<double>{-1, 5}));
    EXPECT_EQ(post->getBoundaryIndices(0)[1], (std::vector<int>{1, 2, 0}));
    EXPECT_TRUE(post->getBoundaryIndices(1).empty());
    EXPECT_EQ(post->getVertexElems(0), (std::vector<int>{0, 0, 0}));
    EXPECT_TRUE(post->hasNormals());
    EXPECT_EQ(post->getNormalIndices(0), (std::vector<int>{0, 1, 1}));
    EXPECT_EQ(post->getNormals(0)[2], (std::vector<float>{1, -1}));
    // Type 20 reads row 0, type 1 row 1, type 5 row 2.
    EXPECT_EQ(post->getData(0, dt(20)), (std::vector<double>{1, 2, 3}));
    EXPECT_EQ(post->getData(1, dt(20)), (std::vector<double>{5, 6}));
    EXPECT_EQ(post->getData(0, dt(5)), (std::vector<double>{7, 7, 7}));
    // Group 0 has a NaN among its type 1 values, and the extremes pass over it: -1 and 4 come from
    // the remaining numbers.
    EXPECT_EQ(post->getDataMin(0, dt(1)), -1);
    EXPECT_EQ(post->getDataMax(0, dt(1)), 4);
    // When a group has no extreme to give, the answer is NaN rather than an exception; it needs
    // isnan, as NaN equals nothing.
    EXPECT_TRUE(std::isnan(post->getDataMin(1, dt(1))));
    EXPECT_TRUE(std::isnan(post->getDataMax(1, dt(1))));
    // One minimum and maximum per coordinate, taken over both groups: the -1 and 5 of the second
    // pair are the values in row 1 of group 1.
    EXPECT_EQ(post->getBounds(), (std::vector<std::vector<double>>{{0, 3}, {-1, 5}, {0, 1}}));
    EXPECT_EQ(post->getProperty("unit"), "K");
    EXPECT_EQ(post->getObjectID(), 11);

    // The calls are kept as functions so that each runs inside expectException and not while the
    // table is built.
    const struct {
        const char* name;
        std::function<void()> call;
    } refusals[] = {
        {"type the layout lacks", [&] { (void)post->getData(0, dt(2)); }},
        {"row the block lacks", [&] { (void)post->getData(1, dt(5)); }},
        {"type outside", [&] { (void)post->getData(0, dt(24)); }},
        {"group outside", [&] { (void)post->getData(2, dt(20)); }},
        {"negative group", [&] { (void)post->getVertices(-1); }},
        {"normals of a group outside", [&] { (void)post->getNormals(2); }},
        {"minimum of a group outside", [&] { (void)post->getDataMin(5, dt(1)); }},
    };
    for (const auto& r : refusals) {
        SCOPED_TRACE(r.name);
        const qnbase::Exception e = expectException(r.call);
        EXPECT_TRUE(e.is("Invalid_data_carrier_index")) << e.toString();
        // The key is the same for each refusal, so the file name tells who refused: the layout
        // rejects a type number outside its range, the object rejects absent rows and bad groups.
        EXPECT_EQ(e.getFile(0), std::string(r.name) == "type outside" ? "postdatainfo" : "postdataobject");
    }
}

TEST(PostDataObjectLayout, PropertiesAndClear) {
    auto post = carrierfixtures::postData();
    post->setProperty("unit", "degC");
    EXPECT_EQ(post->getProperty("unit"), "degC");
    EXPECT_EQ(post->getProperties().size(), 2u);
    // Copies share the blocks.
    const PostDataObject copy = *post;
    // Clearing drops the groups, the properties and the object ID but keeps the type and the
    // layout, so the object can be refilled under the same rows. The copy made before still holds
    // its blocks and must not notice.
    post->clear();
    EXPECT_EQ(post->getGroups(), 0);
    EXPECT_EQ(post->getProperty("name"), "");
    EXPECT_EQ(post->getObjectID(), 0);
    EXPECT_EQ(post->getType(), 3);
    EXPECT_EQ(post->info().getIndex(dt(5)), 2);
    EXPECT_EQ(copy.getGroups(), 2);
    EXPECT_EQ(copy.getVertices(1)[0], (std::vector<double>{2, 3}));
}

// Through the in-place classes: parameters, blocks sent, a fresh object sized and filled.
std::shared_ptr<PostDataObject> transfer(const std::shared_ptr<PostDataObject>& source) {
    auto target = std::make_shared<PostDataObject>();
    InPlaceBlockSerialization out(source);
    InPlaceBlockDeserialization in(target);
    out.init();
    BlockOutVector block;
    // Asking for 7 at a time makes the pieces end inside 4-byte and 8-byte values, so the receiver
    // has to join a number from two pieces. An empty block marks the end of the data.
    for (out.getBlock(7, block); !block.empty(); out.getBlock(7, block))
        in.putBytes(reinterpret_cast<const unsigned char*>(block.data()), block.size());
    // The receiver is closed only after the last piece, and the target is read after that.
    in.done();
    return target;
}

TEST(PostDataObjectLayout, InPlaceTransferRoundTrips) {
    const auto post = carrierfixtures::postData();
    const auto copy = transfer(post);
    EXPECT_EQ(copy->getType(), 3);
    EXPECT_EQ(copy->getFlags(), 2);
    EXPECT_EQ(copy->getObjectID(), 11);
    EXPECT_EQ(copy->info(), post->info());
    ASSERT_EQ(copy->getGroups(), 2);
    for (int g = 0; g < 2; ++g) {
        SCOPED_TRACE(g);
        EXPECT_EQ(copy->getVertices(g), post->getVertices(g));
        EXPECT_EQ(copy->getElementIndices(g), post->getElementIndices(g));
        EXPECT_EQ(copy->getBoundaryIndices(g), post->getBoundaryIndices(g));
        EXPECT_EQ(copy->getVertexElems(g), post->getVertexElems(g));
        EXPECT_EQ(copy->getNormals(g), post->getNormals(g));
        EXPECT_EQ(copy->getNormalIndices(g), post->getNormalIndices(g));
        // Type 20 is compared as a whole because its rows hold plain numbers. Type 1 has a NaN in
        // group 0 that would make equal rows compare unequal, so it is looked at separately after
        // the loop.
        EXPECT_EQ(copy->getData(g, dt(20)), post->getData(g, dt(20)));
        // An absent block and an empty one can read alike through the getters, so whether the
        // pointer is set is compared as well.
        EXPECT_EQ(static_cast<bool>(copy->getGroup(g).boundaryIndices),
                  static_cast<bool>(post->getGroup(g).boundaryIndices));
    }
    EXPECT_TRUE(std::isnan(copy->getData(0, dt(1))[1]));
    EXPECT_EQ(copy->getProperties(), post->getProperties());
}

// Parameters that describe no object are refused and leave the object as it was.
TEST(PostDataObjectLayout, BadParametersAreRefused) {
    qnvec::Vector<int> good;
    carrierfixtures::postData()->createParameters(good);
    // Returns a changed copy, so good stays intact for the next case and for the prefixes at the
    // end.
    const auto edited = [&](std::size_t at, int value) {
        qnvec::Vector<int> p = good;
        p[at] = value;
        return p;
    };
    // Four leading numbers and one row number for each of the 24 types come first, so the group
    // count is at index 28 and the descriptions of the groups follow it.
    const std::size_t groupsAt = 4 + 24;
    // Each case breaks one thing in a valid list. Type 37 is one past the last type, and the
    // layout row is set to -2 because -1 is the legal value for an unused type.
    const struct {
        const char* name;
        qnvec::Vector<int> params;
        const char* key;
    } cases[] = {
        {"version", edited(0, 2), "Incompatible_native_file_version"},
        {"type", edited(1, 37), "Invalid_render_data_record"},
        {"layout row", edited(5, -2), "Invalid_render_data_record"},
        {"negative groups", edited(groupsAt, -2), "Invalid_render_data_record"},
        {"too many groups", edited(groupsAt, 1 << 30), "Invalid_render_data_record"},
        {"huge row", edited(groupsAt + 2, INT32_MAX), "Invalid_render_data_record"},
        {"negative row", edited(groupsAt + 2, -4), "Invalid_render_data_record"},
        {"left over", [&] { auto p = good; p.push_back(0); return p; }(), "Invalid_render_data_record"},
        {"empty", {}, "Invalid_render_data_record"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The target is already filled, with 2 groups and ID 11, so a refused call that changed it
        // before throwing would show.
        auto target = carrierfixtures::postData();
        const qnbase::Exception e = expectException([&] { target->initFromParameters(c.params); });
        EXPECT_TRUE(e.is(c.key)) << e.toString();
        EXPECT_EQ(target->getGroups(), 2);
        EXPECT_EQ(target->getObjectID(), 11);
    }
    // Every truncated prefix fails with a key.
    for (std::size_t n = 0; n < good.size(); ++n) {
        SCOPED_TRACE(n);
        // The loop stops one number short of the full list, and n = 0 is the empty list. Where the
        // cut falls decides which check fails, so only some message is required, and the fresh
        // object must still have no groups.
        PostDataObject target;
        const qnvec::Vector<int> p(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(n));
        const qnbase::Exception e = expectException([&] { target.initFromParameters(p); });
        EXPECT_FALSE(e.getMessage(0).empty());
        EXPECT_EQ(target.getGroups(), 0);
    }
}

}  // namespace
