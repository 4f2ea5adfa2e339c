// Tests of the records of the render-data classes: round trips in both stream kinds and
// through clone, truncated records, versions and contents that disagree.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "carrierfixtures.h"
#include "catchexception.h"
#include "initializedatacarrier.h"
#include "postdataobject.h"
#include "prop.h"
#include "rendermeshcollection.h"
#include "serialstream.h"

namespace {

using namespace qndatacarrier;

SerialByteVector binary(const qnbase::Serializable& s) {
    SerialByteVector bytes;
    OSerialBinaryMemoryStream os(bytes);
    qnbase::Prop prop;
    s.serialize(os, prop);
    return bytes;
}

std::string text(const qnbase::Serializable& s) {
    std::ostringstream out;
    OSerialTextStream os(out);
    qnbase::Prop prop;
    s.serialize(os, prop);
    return out.str();
}

std::shared_ptr<qnbase::Serializable> readBinary(const SerialByteVector& bytes) {
    ISerialBinaryMemoryStream is(bytes);
    return qnbase::Serializable::deserializePolymorphic(is);
}

std::shared_ptr<qnbase::Serializable> readText(const std::string& s) {
    std::istringstream in(s);
    ISerialTextStream is(in);
    return qnbase::Serializable::deserializePolymorphic(is);
}

std::shared_ptr<RenderMeshCollection> collection() {
    auto c = std::make_shared<RenderMeshCollection>(2);
    c->addMesh(1, carrierfixtures::draw1D());
    c->addMesh(2, carrierfixtures::draw2D());
    c->addMesh(2, carrierfixtures::sketch());
    return c;
}

std::vector<std::shared_ptr<qnbase::Serializable>> fixtures() {
    auto proj = std::make_shared<RenderDrawProj2D>(3);
    proj->allocate(2, 1);
    proj->curve(1).appendVertex(1, 2);
    proj->setCurveType(1, 2);
    proj->setSnapCoord({{1.0}, {2.0}});
    auto geom = std::make_shared<RenderGeom3D>(12);
    static_cast<RenderDrawGeom3D&>(*geom) = static_cast<const RenderDrawGeom3D&>(*carrierfixtures::draw3D());
    geom->type = 0;
    geom->initFaceMap(2)[1] = 5;
    return {carrierfixtures::draw3D(), geom, carrierfixtures::draw2D(), std::make_shared<RenderGeom2D>(4),
            carrierfixtures::draw1D(), std::make_shared<RenderGeom1D>(6), proj, carrierfixtures::sketch(),
            collection(), carrierfixtures::postData()};
}

// What is read writes the same bytes again, in both kinds; clones write what their originals do.
TEST(DataCarrierRecord, EveryFixtureRoundTrips) {
    initializeDataCarrier();
    for (const auto& f : fixtures()) {
        SCOPED_TRACE(f->getClassID());
        const SerialByteVector bytes = binary(*f);
        const auto b = readBinary(bytes);
        EXPECT_EQ(b->getClassID(), f->getClassID());
        EXPECT_EQ(binary(*b), bytes);
        const std::string t = text(*f);
        const auto back = readText(t);
        EXPECT_EQ(text(*back), t);
        if (auto rd = std::dynamic_pointer_cast<RenderDrawGeom>(f)) {
            EXPECT_EQ(binary(*rd->clone()), bytes);
            EXPECT_EQ(std::dynamic_pointer_cast<RenderDrawGeom>(b)->getSizeInMemory(), rd->getSizeInMemory());
        }
    }
    const auto c = std::dynamic_pointer_cast<RenderMeshCollection>(readBinary(binary(*collection())));
    ASSERT_TRUE(c);
    EXPECT_EQ(c->getNumMeshes(2), 2);
    EXPECT_EQ(c->getMesh(2, 1)->getClassID(), "RenderDrawEdit2D");
    EXPECT_EQ(binary(*collection()->clone()), binary(*collection()));
    const auto p = std::dynamic_pointer_cast<PostDataObject>(readText(text(*carrierfixtures::postData())));
    ASSERT_TRUE(p);
    EXPECT_TRUE(std::isnan(p->getData(0, static_cast<PostDataInfo::DataType>(1))[1]));
    EXPECT_EQ(p->getProperty("name"), "surface1");
}

// Every proper prefix of a record fails with a key, and the target keeps its contents.
TEST(DataCarrierRecord, TruncatedRecordsFail) {
    initializeDataCarrier();
    for (const auto& f : fixtures()) {
        SCOPED_TRACE(f->getClassID());
        const SerialByteVector bytes = binary(*f);
        for (std::size_t n = 0; n < bytes.size(); ++n) {
            const SerialByteVector prefix(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
            const qnbase::Exception e = expectException([&] { (void)readBinary(prefix); });
            ASSERT_FALSE(e.getMessage(0).empty()) << n;
        }
        // Into an object of the class: a failed read leaves it as it was.
        const auto target = qnbase::Serializable::createEmpty(f->getClassID());
        const SerialByteVector before = binary(*target);
        const SerialByteVector half(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(bytes.size() / 2));
        ISerialBinaryMemoryStream is(half);
        EXPECT_ANY_THROW(target->deserialize(is));
        EXPECT_EQ(binary(*target), before);
    }
}

// A text stream cannot bound a count before the data behind it is read: every number of each
// fixture's text record but the last, made 2000000000 and followed by nothing, fails as the
// data ends instead of sizing the object for it.
TEST(DataCarrierRecord, UnbackedTextCountsFailAtTheEnd) {
    initializeDataCarrier();
    for (const auto& f : fixtures()) {
        SCOPED_TRACE(f->getClassID());
        const std::string t = text(*f);
        for (std::size_t at = 0; at < t.size();) {
            const std::size_t end = std::min(t.find_first_of(" \n", at), t.size());
            const std::string token = t.substr(at, end - at);
            // The record's last field may legitimately take any value.
            const bool last = t.find_first_not_of(" \n", end) == std::string::npos;
            if (!last && !token.empty() && token.find_first_not_of("0123456789") == std::string::npos) {
                const std::string cut = t.substr(0, at) + "2000000000 ";
                const qnbase::Exception e = expectException([&] { (void)readText(cut); });
                ASSERT_FALSE(e.getMessage(0).empty()) << at;
            }
            at = end + 1;
        }
    }
}

// A binary post-data record whose parameters describe blocks larger than the rest of the
// record is refused before the blocks are made.
TEST(DataCarrierRecord, PostDataBlocksBeyondTheRecordAreRefused) {
    PostDataObject p;
    p.addVertices(std::make_shared<std::vector<std::vector<double>>>(1, std::vector<double>(7, 1.0)));
    qnvec::Vector<int> params;
    p.createParameters(params);
    // The vertex row's length: the first 7 after the fixed head and the group count.
    const auto at = std::find(params.begin() + 29, params.end(), 7);
    ASSERT_NE(at, params.end());
    for (const int length : {8, 100000000}) {
        SCOPED_TRACE(length);
        *at = length;
        SerialByteVector bytes;
        OSerialBinaryMemoryStream os(bytes);
        os << params;
        const std::vector<double> values(7, 1.0);
        os.write(values.data(), values.size());
        ISerialBinaryMemoryStream is(bytes);
        PostDataObject target;
        const qnbase::Exception e = expectException([&] { target.deserializeRaw(is); });
        EXPECT_TRUE(e.is("Invalid_render_data_record")) << e.toString();
        EXPECT_EQ(target.getGroups(), 0);
    }
}

TEST(DataCarrierRecord, VersionsAndDisagreeingContentsAreRefused) {
    initializeDataCarrier();
    const auto refused = [](const qnbase::Serializable& s, const std::string& from, const std::string& to) {
        std::string t = text(s);
        const auto at = t.find(from);
        EXPECT_NE(at, std::string::npos) << t.substr(0, 80);
        t.replace(at, from.size(), to);
        return expectException([&] { (void)readText(t); });
    };
    RenderDraw3D draw;
    draw.setLabel("x");
    // The record starts: class identifier, "class", version 1, id, label, type.
    qnbase::Exception e = refused(draw, "1 0", "2 0");
    EXPECT_TRUE(e.is("Incompatible_native_file_version")) << e.toString();
    e = refused(draw, "x 3", "x 7");
    EXPECT_TRUE(e.is("Invalid_render_data_record")) << e.toString();
    EXPECT_EQ(e.getFile(0), "renderdrawgeom");
    RenderMeshCollection c(1);
    e = refused(c, "1 1", "1 5");
    EXPECT_TRUE(e.is("Invalid_render_data_record")) << e.toString();
    EXPECT_EQ(e.getFile(0), "rendermeshcollection");
}

// The seeds of the record fuzz target: each fixture's record without its class identifier, a
// first byte giving the kind (bit 0, text when set) and the class (the fixtures' order).
TEST(DataCarrierRecord, WriteRecordSeeds) {
    const char* dir = std::getenv("TV_WRITE_FUZZ_SEEDS");
    if (!dir) GTEST_SKIP() << "TV_WRITE_FUZZ_SEEDS is not set";
    int k = 0;
    for (const auto& f : fixtures()) {
        const std::string base = std::string(dir) + "/datacarrierrecord/" + f->getClassID();
        {
            std::ofstream out(base + "_text", std::ios::binary);
            std::ostringstream body;
            OSerialTextStream os(body);
            qnbase::Prop prop;
            f->serializeRaw(os, prop);
            out << static_cast<char>(2 * k + 1) << body.str();
        }
        SerialByteVector bytes;
        OSerialBinaryMemoryStream os(bytes);
        qnbase::Prop prop;
        f->serializeRaw(os, prop);
        std::ofstream out(base + "_bin", std::ios::binary);
        out.put(static_cast<char>(2 * k));
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        ++k;
    }
}

}  // namespace
