// Tests of the "TvMesh" record: round trips in both stream kinds, its factory, and refusals of
// truncated, inconsistent and foreign-version records that leave the mesh unchanged.
#include "mesh.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>

#include "catchexception.h"
#include "meshfixtures.h"
#include "prop.h"
#include "serialstream.h"

namespace {

// Produces the raw record, whose first field is the version; readBinary is its counterpart, while
// creation through the factory goes by serialize instead.
SerialByteVector binary(const Mesh& m) {
    SerialByteVector bytes;
    OSerialBinaryMemoryStream os(bytes);
    qnbase::Prop p;
    m.serializeRaw(os, p);
    return bytes;
}

std::string text(const Mesh& m) {
    std::ostringstream out;
    {
        // The inner scope destroys the text stream before out.str() is read, so the string is
        // taken only after the writer has finished.
        OSerialTextStream os(out);
        qnbase::Prop p;
        m.serializeRaw(os, p);
    }
    return out.str();
}

void readBinary(Mesh& m, const SerialByteVector& bytes) {
    ISerialBinaryMemoryStream is(bytes);
    m.deserializeRaw(is);
}

void readText(Mesh& m, const std::string& s) {
    std::istringstream in(s);
    ISerialTextStream is(in);
    m.deserializeRaw(is);
}

std::vector<std::shared_ptr<Mesh>> samples() {
    // The last two samples probe the edges of the format: a mesh with two vertices and integer
    // rows of unequal lengths 2 and 1 but no elements given, and a default mesh with no content
    // given.
    return {meshfixtures::unitSquare(), meshfixtures::unitCube(), meshfixtures::tri2Patch(),
            meshfixtures::incompleteDomain2(),
            std::make_shared<Mesh>(2, Mesh::DoubleRows{{0.0, 2.0}, {1.0, -0.5}}, Mesh::IntRows{{1, 2}, {3}}),
            std::make_shared<Mesh>()};
}

}  // namespace

TEST(MeshRecord, RoundTripsInBothStreamKinds) {
    for (const auto& m : samples()) {
        SCOPED_TRACE(m->getNumTypes());
        // The targets start in space dimensions 1 and 3, so for a planar sample neither agrees
        // with the record and reading has to replace the dimension as well as the tables.
        Mesh a(1), b(3);
        readBinary(a, binary(*m));
        readText(b, text(*m));
        // Equality is judged by checksum, which reacts to nodes, entities, incomplete flags and
        // up/down entries; ChecksumCoversTheTables in meshtables_test.cpp establishes that.
        EXPECT_EQ(a.calculateCheckSum(), m->calculateCheckSum());
        EXPECT_EQ(b.calculateCheckSum(), m->calculateCheckSum());
        EXPECT_EQ(a.getNumTypes(), m->getNumTypes());
    }
}

TEST(MeshRecord, FactoryMakesTheRecordsClass) {
    qnmesh::initializeMesh();
    qnmesh::initializeMesh();  // once only
    const auto obj = qnbase::Serializable::createEmpty("TvMesh");
    ASSERT_NE(std::dynamic_pointer_cast<Mesh>(obj), nullptr);
    auto cube = meshfixtures::unitCube();
    SerialByteVector bytes;
    {
        OSerialBinaryMemoryStream os(bytes);
        qnbase::Prop p;
        // serialize is used here, not serializeRaw: deserializePolymorphic is handed no target
        // object, so it has to learn from the bytes which class to create.
        cube->serialize(os, p);
    }
    ISerialBinaryMemoryStream is(bytes);
    const auto back = std::dynamic_pointer_cast<Mesh>(qnbase::Serializable::deserializePolymorphic(is));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->calculateCheckSum(), cube->calculateCheckSum());
}

TEST(MeshRecord, EveryTruncatedPrefixIsRefusedAndLeavesTheMesh) {
    const auto cube = meshfixtures::unitCube();
    const SerialByteVector bytes = binary(*cube);
    const auto keep = meshfixtures::unitSquare();
    const std::uint64_t sum = keep->calculateCheckSum();
    // The loop stops one byte short of the full record, so each n is a real truncation, starting
    // from the empty stream. The same keep is the target throughout, so a partial write at some
    // length would show in the checksum of that round.
    for (std::size_t n = 0; n < bytes.size(); ++n) {
        SCOPED_TRACE(n);
        const SerialByteVector prefix(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
        const qnbase::Exception e = expectException([&] { readBinary(*keep, prefix); });
        EXPECT_TRUE(e.getMessage(0) == "End_of_file_reached" || e.getMessage(0) == "Error_reading_file")
            << e.getMessage(0);
        EXPECT_EQ(keep->calculateCheckSum(), sum);
    }
}

TEST(MeshRecord, RefusesInconsistentRecords) {
    // A record built field by field from a valid one, with one field changed.
    struct Fields {
        int version = 1, sdim = 2;
        std::vector<qnvec::Vector<double>> vertices = {{0, 1, 0}, {0, 0, 1}};
        // One list per type with one number per element. Domain numbers start at 1, which is why 0
        // is refused below.
        std::vector<qnvec::Vector<int>> entities = {{1}};
        std::vector<std::string> names = {"tri"};
        // The length has to be a multiple of the type's node count: 3 is one triangle, 4 would
        // leave one node over.
        std::vector<qnvec::Vector<int>> nodes = {{0, 1, 2}};
        std::vector<qnvec::Vector<int>> incomplete = {{0}};
        std::vector<qnvec::Vector<int>> upDown;
    };
    // The sequence of writes is the record layout: scalars first, then lists preceded by their
    // counts. Entities form their own block before the names, while name, nodes and flags are
    // interleaved per type, so names, nodes and incomplete must have equal lengths.
    auto write = [](const Fields& f) {
        SerialByteVector bytes;
        OSerialBinaryMemoryStream os(bytes);
        os << f.version << f.sdim << static_cast<int>(f.vertices.size());
        for (const auto& r : f.vertices) os << r;
        os << static_cast<int>(f.entities.size());
        for (const auto& r : f.entities) os << r;
        os << static_cast<int>(f.names.size());
        for (std::size_t i = 0; i < f.names.size(); ++i) os << f.names[i] << f.nodes[i] << f.incomplete[i];
        os << static_cast<int>(f.upDown.size());
        for (const auto& r : f.upDown) os << r;
        return bytes;
    };
    {
        // The unchanged record has to be accepted first; otherwise a mistake in write could make
        // the cases below pass for the wrong reason.
        Mesh ok;
        readBinary(ok, write(Fields{}));
        EXPECT_EQ(ok.getNumElem(0), 1);
    }
    const struct {
        const char* name;
        std::function<void(Fields&)> change;
        const char* key;
    } cases[] = {
        {"version 2", [](Fields& f) { f.version = 2; }, "Incompatible_native_file_version"},
        {"version 0", [](Fields& f) { f.version = 0; }, "Incompatible_native_file_version"},
        {"space dimension 4", [](Fields& f) { f.sdim = 4; }, "Internal_geometry_error"},
        {"a node of no vertex", [](Fields& f) { f.nodes[0][2] = 3; }, "Internal_geometry_error"},
        {"a negative node", [](Fields& f) { f.nodes[0][0] = -1; }, "Internal_geometry_error"},
        {"a partial element", [](Fields& f) { f.nodes[0].push_back(1); }, "Internal_geometry_error"},
        {"domain 0", [](Fields& f) { f.entities[0][0] = 0; }, "Internal_geometry_error"},
        {"an entity row too short", [](Fields& f) { f.entities[0].clear(); }, "Internal_geometry_error"},
        {"an unknown type", [](Fields& f) { f.names[0] = "tri3"; }, "Internal_geometry_error"},
        {"a type above the space dimension", [](Fields& f) { f.names[0] = "tet"; f.nodes[0].push_back(0); }, "Internal_geometry_error"},
        {"types out of order",
         [](Fields& f) {
             // Each type is consistent in itself, with three nodes for the triangle and two for
             // the edge, so only the order is wrong: edg has to come before tri.
             f.names = {"tri", "edg"};
             f.nodes = {{0, 1, 2}, {0, 1}};
             f.incomplete = {{0}, {0}};
             f.entities = {{1}, {0}};
         },
         "Internal_geometry_error"},
        {"an incomplete flag 2", [](Fields& f) { f.incomplete[0][0] = 2; }, "Internal_geometry_error"},
        {"vertex rows of unequal length", [](Fields& f) { f.vertices[1].pop_back(); }, "Internal_geometry_error"},
        {"a negative row count", [](Fields& f) { f.vertices.clear(); f.sdim = -1; }, "Internal_geometry_error"},
        {"up/down rows of unequal length", [](Fields& f) { f.upDown = {{1, 0}, {0}}; }, "Internal_geometry_error"},
    };
    const auto keep = meshfixtures::unitSquare();
    const std::uint64_t sum = keep->calculateCheckSum();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Fresh fields for each case, so a change never carries over into the next record.
        Fields f;
        c.change(f);
        EXPECT_EQ(expectException([&] { readBinary(*keep, write(f)); }).getMessage(0), c.key);
        EXPECT_EQ(keep->calculateCheckSum(), sum);
    }
    // A count beyond what the stream holds is refused before anything is sized.
    SerialByteVector huge;
    {
        OSerialBinaryMemoryStream os(huge);
        // Version 1, dimension 2, then a claim of 2147483647 vertex rows with nothing behind it.
        os << 1 << 2 << 0x7fffffff;
    }
    EXPECT_EQ(expectException([&] { readBinary(*keep, huge); }).getMessage(0), "End_of_file_reached");
}

// Writes, when TV_WRITE_FUZZ_SEEDS names the fuzz corpus directory, the records of the
// fixtures in both stream kinds, as the record target reads them: a first byte odd for text,
// even for binary, then the record.
TEST(MeshRecord, WriteRecordSeeds) {
    const char* dir = std::getenv("TV_WRITE_FUZZ_SEEDS");
    if (!dir) GTEST_SKIP() << "TV_WRITE_FUZZ_SEEDS is not set";
    const std::pair<const char*, std::shared_ptr<Mesh>> seeds[] = {
        {"square", meshfixtures::unitSquare()}, {"cube", meshfixtures::unitCube()},
        {"tri2", meshfixtures::tri2Patch()},    {"incomplete", meshfixtures::incompleteDomain2()},
        {"freerows", std::make_shared<Mesh>(2, Mesh::DoubleRows{{0.0, 2.0}, {1.0, -0.5}}, Mesh::IntRows{{1, 2}, {3}})}};
    for (const auto& [name, mesh] : seeds) {
        // The meshrecord subdirectory has to exist already, as an ofstream does not create
        // directories.
        const std::string base = std::string(dir) + "/meshrecord/" + name;
        {
            std::ofstream f(base + "_text", std::ios::binary);
            // The character '1' has code 49, which is odd, so it selects text. Binary mode keeps
            // the line ends of the text untranslated.
            f << '1' << text(*mesh);
        }
        const SerialByteVector bytes = binary(*mesh);
        std::ofstream f(base + "_bin", std::ios::binary);
        f.put('\0');
        f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
}
