// Tests of Geom1Assembly: numbering of vertices, voids and domains from parts and from given
// maps, the queries through the parts, checksums, part extraction, refusals, and the record
// "Geom1Assembly" (goldens, both versions, checked maps, truncated prefixes, the factory and
// the native file).
#include "geom1assembly.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "assoc/adjfixture.h"
#include "filehandler.h"
#include "model/checksumoracle.h"
#include "real/geom1recordoracle.h"
#include "geomattrib.h"
#include "geomserialfactory.h"
#include "initializegeom.h"
#include "prop.h"
#include "runinfo.h"
#include "serialstream.h"
#include "transform.h"

namespace {

using adjtest::thrown;
using Pair = std::pair<int, int>;

// The three lists must have equal lengths, since only the length of x is handed on. The tolerance
// 0.25 differs from the 0.5 used in assemble, so a test can tell whether an assembly's tolerance
// was given or taken from its parts.
std::shared_ptr<Geom1Part> part(std::vector<double> x, std::vector<int> up, std::vector<int> down) {
    return std::make_shared<Geom1Part>(-1, x.data(), static_cast<int>(x.size()),
                                       std::vector<const int*>{up.data(), down.data()}, static_cast<int>(x.size()),
                                       0.25);
}

// 3 vertices and 2 domains, then 2 vertices and 1 domain.
Geom1Assembly::PartList twoParts() {
    // Both parts number their domains from 1, so the assembly has to renumber: domain 1 of the
    // second part, over [5, 6], becomes domain 3.
    return {part({0, 1, 2}, {1, 2, 0}, {0, 1, 2}), part({5, 6}, {1, 0}, {0, 1})};
}

// One void, then two.
Geom1Assembly::PartList partsWithVoids() {
    // Part 0 has domain 1 over [0, 1] and void -1 over [1, 2]. Part 1 has void -2 over [5, 6],
    // domain 1 over [6, 7] and void -1 over [7, 8].
    return {part({0, 1, 2}, {1, -1, 0}, {0, 1, -1}), part({5, 6, 7, 8}, {-2, 1, -1, 0}, {0, -2, 1, -1})};
}

std::shared_ptr<Geom1Assembly> assemble(const Geom1Assembly::PartList& parts) {
    auto a = std::make_shared<Geom1Assembly>();
    a->initFromParts(-1, true, 0.5, parts);
    return a;
}

class Geom1AssemblyTest : public ::testing::Test {
protected:
    // Runs before each test, so the initialization has to bear being repeated within one process.
    void SetUp() override { qngeom::initializeGeom(); }
};

TEST_F(Geom1AssemblyTest, EmptyAssembly) {
    const Geom1Assembly a;
    EXPECT_EQ(a.getNumParts(), 0);
    EXPECT_EQ(a.getNumVtx(), 0);
    EXPECT_EQ(a.getNumDom(), 0);
    EXPECT_EQ(a.getNumFiniteVoids(), 0);
    ASSERT_EQ(a.getAss2PartIx().size(), 2u);
    // Even without parts the domain list keeps one entry, the one for the outside; the vertex list
    // has no such entry.
    EXPECT_EQ(a.getAss2PartIx()[1].size(), 1u);
    EXPECT_TRUE(a.isSolid());
    EXPECT_TRUE(a.isAssembly());
    EXPECT_EQ(a.calculateCheckSum(), checksumoracle::oracleChecksums("assembly 0\n").at(0));
    EXPECT_NO_THROW(a.checkValidity());
    Array<double, 2> lo, hi;
    // The outside's pair names no existing part: no domain is asked for.
    thrown("Invalid_domain_number", "geom1assembly", [&] { a.getSubMinMaxCoord(0, lo, hi, GeomMesh::BOX0); });
    thrown("Vertex_index_not_valid", "geom1assembly", [&] { a.getVtx(0); });
}

TEST_F(Geom1AssemblyTest, NumberingOfTwoParts) {
    const auto a = assemble(twoParts());
    EXPECT_EQ(a->getNumVtx(), 5);
    EXPECT_EQ(a->getNumDom(), 3);
    EXPECT_EQ(a->getGTol(), 0.5);
    // The first index is the dimension and the second the part. Vertices of part 1 are shifted by
    // the 3 vertices of part 0.
    EXPECT_EQ(a->getPart2AssIx()[0][0], (qnvec::Vector<int>{0, 1, 2}));
    EXPECT_EQ(a->getPart2AssIx()[0][1], (qnvec::Vector<int>{3, 4}));
    EXPECT_EQ(a->getPart2AssIx()[1][0], (qnvec::Vector<int>{0, 1, 2}));
    // A domain map starts with the outside, which stays 0 in each part; domain 1 of part 1 follows
    // the two domains of part 0 and becomes 3.
    EXPECT_EQ(a->getPart2AssIx()[1][1], (qnvec::Vector<int>{0, 3}));
    std::vector<int> ids, local;
    // These two lists together invert the map: assembly domain 3 has part 1 in the first and local
    // number 1 in the second.
    a->getEntityPartID(1, ids);
    a->getEntityIndicesInPart(1, local);
    EXPECT_EQ(ids, (std::vector<int>{1, 0, 0, 1}));  // the outside names the last part
    EXPECT_EQ(local, (std::vector<int>{0, 1, 2, 1}));
    a->getEntityPartID(0, ids);
    EXPECT_EQ(ids, (std::vector<int>{0, 0, 0, 1, 1}));

    Array<double, 2> lo, hi;
    a->getSubMinMaxCoord(3, lo, hi, GeomMesh::BOX0);
    EXPECT_EQ(lo(0, 0), 5.0);
    EXPECT_EQ(hi(0, 0), 6.0);
    // 0 is the outside and 4 is one past the last domain, the nearest numbers on either side of
    // the valid range 1 to 3.
    for (int bad : {0, 4}) thrown("Invalid_domain_number", "geom1assembly", [&] { a->getSubMinMaxCoord(bad, lo, hi, GeomMesh::BOX0); });
    EXPECT_EQ(a->getVtx(3)->getCoord(), 5.0);
    for (int bad : {-1, 5}) {
        const qnbase::Exception e = thrown("Vertex_index_not_valid", "geom1assembly", [&] { a->getVtx(bad); });
        EXPECT_EQ(e.getParamSecond(0, 0), std::to_string(bad));
    }
    Array<int, 2> ud;
    a->getUpDownExt(ud);
    // The parts' labels come out in assembly numbers: the vertices at 5 and 6 name domain 1 in
    // their part and domain 3 here, while 0 stays 0.
    const int expected[2][5] = {{1, 2, 0, 3, 0}, {0, 1, 2, 0, 3}};
    for (int r = 0; r < 2; ++r)
        for (int i = 0; i < 5; ++i) EXPECT_EQ(ud(r, i), expected[r][i]) << r << "," << i;
    Array<int, 2> ev;
    a->getEdgVtx(ev);
    EXPECT_EQ(ev(0, 2), 3);
    EXPECT_EQ(ev(1, 2), 4);
    EXPECT_EQ(a->getMinCoord(0, GeomMesh::BOX0), 0.0);
    EXPECT_EQ(a->getMaxCoord(0, GeomMesh::BOX0), 6.0);
    EXPECT_EQ(a->getNumFreeIsolEnt(1), 3);
    EXPECT_TRUE(a->isSolid());
    EXPECT_NO_THROW(a->checkValidity());
    EXPECT_EQ(a->getDomAdj()->getNumEnt(1), 3);

    // One oracle call takes both lines and returns the sums in the order of the lines: first the
    // assembly of two parts, then the one with part 0 alone.
    const std::vector<std::uint64_t> sums = checksumoracle::oracleChecksums(
        checksumoracle::assemblyLine(Geom1Assembly::PartList{a->getPart(0), a->getPart(1)}) +
        checksumoracle::assemblyLine(Geom1Assembly::PartList{a->getPart(0)}));
    ASSERT_EQ(sums.size(), 2u);
    EXPECT_EQ(a->calculateCheckSum(), sums[0]);
    EXPECT_EQ(assemble({a->getPart(0)})->calculateCheckSum(), sums[1]);
}

TEST_F(Geom1AssemblyTest, NumberingOfVoids) {
    const auto a = assemble(partsWithVoids());
    EXPECT_EQ(a->getNumFiniteVoids(), 3);
    EXPECT_EQ(a->getNumDom(), 2);
    EXPECT_EQ(a->getPartNFiniteVoids(), (qnvec::Vector<int>{1, 2}));
    // The list starts at the part's lowest void, so a label is found at label + number of voids in
    // the part. Part 0's void -1 at entry 0 becomes -3, because the two voids of the later part
    // keep -2 and -1.
    EXPECT_EQ(a->getPart2AssIx()[1][0], (qnvec::Vector<int>{-3, 0, 1}));
    EXPECT_EQ(a->getPart2AssIx()[1][1], (qnvec::Vector<int>{-2, -1, 0, 2}));
    Array<int, 2> ud;
    a->getUpDownExt(ud);
    EXPECT_EQ(ud(0, 1), -3);   // part 0's void
    EXPECT_EQ(ud(0, 3), -2);   // part 1's void -2
    EXPECT_EQ(ud(1, 6), -1);   // part 1's void -1
    std::vector<int> ids;
    a->getEntityPartID(1, ids);
    // Voids have no entry here: the list holds the outside and the two domains only.
    EXPECT_EQ(ids, (std::vector<int>{1, 0, 1}));
    // Part extraction reads the domains after the voids.
    std::vector<std::vector<int>> maps;
    const auto p1 = a->extractPart(1, maps);
    EXPECT_EQ(p1->getNumVtx(), 4);
    // The caller gets a separate object, not the part stored in the assembly.
    EXPECT_NE(p1, a->getPart(1));
    // These maps lead from the assembly to the part, with -1 for entities of other parts. The
    // domain list has no entry for the outside: assembly domain 1 is not in part 1, and assembly
    // domain 2 is its domain 1.
    EXPECT_EQ(maps, (std::vector<std::vector<int>>{{-1, -1, -1, 0, 1, 2, 3}, {-1, 1}}));
    a->extractPart(0, maps);
    EXPECT_EQ(maps[1], (std::vector<int>{1, -1}));
    for (int bad : {-1, 2}) thrown("Internal_geometry_error", "geom1assembly", [&] { a->extractPart(bad, maps); });
}

TEST_F(Geom1AssemblyTest, GivenMaps) {
    // Part 1 numbered first.
    const Geom1Assembly a(-1, twoParts(), {{{2, 3, 4}, {0, 2, 3}}, {{0, 1}, {0, 1}}});
    EXPECT_EQ(a.getVtx(0)->getCoord(), 5.0);
    EXPECT_EQ(a.getNumDom(), 3);
    // This constructor is given no tolerance; the value is the one both parts carry.
    EXPECT_EQ(a.getGTol(), 0.25);
    EXPECT_NO_THROW(a.checkValidity());
    // Each entry breaks one rule. The first lists the very numbers that initFromParts would
    // produce for these parts, so it is refused for the voids and not for its values. In the last,
    // two parts come with one map.
    const struct {
        const char* name;
        Geom1Assembly::PartList parts;
        Geom1Assembly::PartMaps maps;
    } bad[] = {
        {"a part with voids", partsWithVoids(), {{{0, 1, 2}, {-3, 0, 1}}, {{3, 4, 5, 6}, {-2, -1, 0, 2}}}},
        {"short vertex list", twoParts(), {{{0, 1}, {0, 1, 2}}, {{3, 4}, {0, 3}}}},
        {"value outside", twoParts(), {{{0, 1, 2}, {0, 1, 2}}, {{3, 9}, {0, 3}}}},
        {"not one-to-one", twoParts(), {{{0, 1, 2}, {0, 1, 2}}, {{2, 3}, {0, 3}}}},
        {"domain twice", twoParts(), {{{0, 1, 2}, {0, 1, 2}}, {{3, 4}, {0, 2}}}},
        {"one map only", twoParts(), {{{0, 1, 2}, {0, 1, 2}}}},
    };
    for (const auto& c : bad) {
        SCOPED_TRACE(c.name);
        thrown("Internal_geometry_error", "geom1assembly", [&] { Geom1Assembly(-1, c.parts, c.maps); });
    }
}

TEST_F(Geom1AssemblyTest, RefusalsCopiesAndTransforms) {
    const auto a = assemble(twoParts());
    qnbase::Prop in, out;
    std::vector<std::vector<int>> maps;
    thrown("Unsupported_operation_on_assembly_object", "geom1assembly", [&] { a->fromMesh1({{0.0}}, {{0}}, {}, {{0}, {0}}, 0.1); });
    thrown("Unsupported_operation_on_assembly_object", "geom", [&] { a->del(in, out); });
    thrown("Unsupported_operation_on_assembly_object", "geom", [&] { a->coerce(1, in, out); });
    thrown("Unsupported_operation_on_this_type_of_object", "geom", [&] { a->extractEntities(1, {1}, maps); });

    // The copy refers to the same parts as a, while the duplicate gets parts of its own; the
    // checks after the move tell the two apart.
    Geom1Assembly copy = *a;
    const auto dup = geom1assembly_cast(a->duplicate());
    // Asking for the box before the move matters: a box stored by this call and not renewed would
    // still give 0 further down.
    EXPECT_EQ(copy.getMinCoord(0, GeomMesh::BOX0), 0.0);
    Array<double, 2> d(1, 1);
    d(0, 0) = 10.0;
    a->move(d, in, out);
    EXPECT_EQ(a->getVtx(3)->getCoord(), 15.0);
    EXPECT_EQ(copy.getVtx(3)->getCoord(), 15.0);  // shared parts
    EXPECT_EQ(dup->getVtx(3)->getCoord(), 5.0);
    EXPECT_EQ(a->getMinCoord(0, GeomMesh::BOX0), 10.0);
    // The copy's box follows the shared parts, the duplicate's stays.
    EXPECT_EQ(copy.getMinCoord(0, GeomMesh::BOX0), 10.0);
    // The highest vertex was at 6 and the shared parts moved by 10.
    EXPECT_EQ(copy.getMaxCoord(0, GeomMesh::BOX1), 16.0);
    EXPECT_EQ(dup->getMinCoord(0, GeomMesh::BOX0), 0.0);
    EXPECT_EQ(dup->getPart2AssIx(), a->getPart2AssIx());

    const std::shared_ptr<Geom> p = twoParts()[0];
    const qnbase::Exception e = thrown("Internal_geometry_error", "geom1assembly", [&] { geom1assembly_cast(p); });
    EXPECT_EQ(e.getDetail(0), "Geom1Assembly object expected");
}

// --- Record ---

std::string textOf(const qnbase::Serializable& g, const char* compat, bool whole = false) {
    // With 17 significant digits a double survives the way through text unchanged. whole selects
    // serialize instead of serializeRaw and serves to embed a complete object of another class in
    // a record. Without compat the property stays unset and the newest record version is written.
    std::ostringstream text;
    text.precision(17);
    OSerialTextStream os(text);
    qnbase::Prop prop;
    if (compat) prop.set("compat", std::string(compat));
    whole ? g.serialize(os, prop) : g.serializeRaw(os, prop);
    return text.str();
}

SerialByteVector bytesOf(const Geom& g, const char* compat) {
    SerialByteVector bytes;
    OSerialBinaryMemoryStream os(bytes);
    qnbase::Prop prop;
    if (compat) prop.set("compat", std::string(compat));
    g.serializeRaw(os, prop);
    return bytes;
}

// Compares the numbering and the labels directly and the rest of the content through the checksum.
void expectSame(const Geom1Assembly& a, const Geom1Assembly& b) {
    EXPECT_EQ(a.getNumParts(), b.getNumParts());
    EXPECT_EQ(a.getType(), b.getType());
    EXPECT_EQ(a.getGTol(), b.getGTol());
    EXPECT_EQ(a.getResTol(), b.getResTol());
    EXPECT_EQ(a.voidsAreLabeled(), b.voidsAreLabeled());
    EXPECT_EQ(a.getPart2AssIx(), b.getPart2AssIx());
    EXPECT_EQ(a.getAss2PartIx(), b.getAss2PartIx());
    EXPECT_EQ(a.getPartNFiniteVoids(), b.getPartNFiniteVoids());
    EXPECT_EQ(a.calculateCheckSum(), b.calculateCheckSum());
    Array<int, 2> ua, ub;
    a.getUpDownExt(ua);
    b.getUpDownExt(ub);
    EXPECT_EQ(ua.extent(1), ub.extent(1));
    // Bounded by both lengths, because a failed EXPECT above does not stop the function and the
    // shorter array must not be read past its end.
    for (std::uint64_t i = 0; i < ua.extent(1) && i < ub.extent(1); ++i) {
        EXPECT_EQ(ua(0, i), ub(0, i));
        EXPECT_EQ(ua(1, i), ub(1, i));
    }
}

std::shared_ptr<Geom1Assembly> read(const std::string& text) {
    std::istringstream in(text);
    ISerialTextStream is(in);
    auto a = std::make_shared<Geom1Assembly>();
    a->deserializeRaw(is);
    return a;
}

// The parts' records written out by hand, each followed by the assembly's empty line: class
// identifier, version, type, the void flag (version 2 only), gtol, the vertex count, the
// coordinates and per vertex its up and down labels (version 1 writes a void label as 0).
const std::string c_parts55 =
    "5 Geom1 # class\n2 # version\n-1 # type\n1 # voidsLabeled\n0.25 # gtol\n\n2 # number of vertices\n"
    "# Vertex coordinates\n0 \n1 \n\n# Vertex up/down\n1 0 \n0 1 \n# Attributes\n0 # nof attributes\n\n"
    "5 Geom1 # class\n2 # version\n-1 # type\n1 # voidsLabeled\n0.25 # gtol\n\n3 # number of vertices\n"
    "# Vertex coordinates\n2 \n3 \n4 \n\n# Vertex up/down\n-1 0 \n1 -1 \n0 1 \n# Attributes\n0 # nof attributes\n\n";
// The first vertex of the second part has the void above and the outside below, so its line turns
// from "-1 0" into "0 0".
const std::string c_parts40 =
    "5 Geom1 # class\n1 # version\n-1 # type\n0.25 # gtol\n\n2 # number of vertices\n"
    "# Vertex coordinates\n0 \n1 \n\n# Vertex up/down\n1 0 \n0 1 \n# Attributes\n0 # nof attributes\n\n"
    "5 Geom1 # class\n1 # version\n-1 # type\n0.25 # gtol\n\n3 # number of vertices\n"
    "# Vertex coordinates\n2 \n3 \n4 \n\n# Vertex up/down\n0 0 \n1 0 \n0 1 \n# Attributes\n0 # nof attributes\n\n";

TEST_F(Geom1AssemblyTest, GoldenRecords) {
    const Geom1Assembly::PartList parts = {part({0, 1}, {1, 0}, {0, 1}), part({2, 3, 4}, {-1, 1, 0}, {0, -1, 1})};
    const auto a = assemble(parts);
    EXPECT_EQ(textOf(*a, nullptr),
              "1 # version\n-1 # type\n1 # voidsLabeled\n0.5 # gtol\n1e-10 # resTol\n\n2 # number of geoms\n# Geoms\n" +
                  c_parts55 +
                  "# Map from part to assembly indices\n2 # number of entities\n0 1 \n3 # number of entities\n2 3 4 \n"
                  "2 # number of entities\n0 1 \n3 # number of entities\n-1 0 2 \n# Attributes\n0 # nof attributes\n");
    // The older record drops the void flag and the void entries of the domain maps: part 1's list
    // "-1 0 2" with count 3 becomes "0 2" with count 2.
    EXPECT_EQ(textOf(*a, "4.0"),
              "0 # version\n-1 # type\n0.5 # gtol\n1e-10 # resTol\n\n2 # number of geoms\n# Geoms\n" + c_parts40 +
                  "# Map from part to assembly indices\n2 # number of entities\n0 1 \n3 # number of entities\n2 3 4 \n"
                  "2 # number of entities\n0 1 \n2 # number of entities\n0 2 \n# Attributes\n0 # nof attributes\n");
}

// The binary records of assemblies with and without voids, against the fields packed one by
// one with Python's struct.
TEST_F(Geom1AssemblyTest, BinaryRecordsMatchTheStructOracle) {
    for (const auto& parts : {twoParts(), partsWithVoids()}) {
        const auto a = assemble(parts);
        // The second argument of assemblyLine is the record version: 1 for the current format and
        // 0 for compat 4.0.
        EXPECT_EQ(bytesOf(*a, nullptr), recordoracle::pack(recordoracle::assemblyLine(*a, 1)));
        EXPECT_EQ(bytesOf(*a, "4.0"), recordoracle::pack(recordoracle::assemblyLine(*a, 0)));
    }
}

TEST_F(Geom1AssemblyTest, RoundTripsAtBothVersions) {
    const auto a = assemble(partsWithVoids());
    expectSame(*a, *read(textOf(*a, "5.5")));
    {
        const SerialByteVector bytes = bytesOf(*a, "5.5");
        ISerialBinaryMemoryStream is(bytes);
        Geom1Assembly back;
        back.deserializeRaw(is);
        expectSame(*a, back);
    }
    // The older format cannot carry voids, so this is no full round trip: domains and vertices
    // survive, and the void labels come back as 0.
    const auto old = read(textOf(*a, "4.0"));
    EXPECT_FALSE(old->voidsAreLabeled());
    EXPECT_EQ(old->getNumFiniteVoids(), 0);
    EXPECT_EQ(old->getNumDom(), 2);
    Array<int, 2> ud;
    old->getUpDownExt(ud);
    ASSERT_EQ(ud.extent(1), 7u);
    for (std::uint64_t i = 0; i < ud.extent(1); ++i) EXPECT_GE(std::min(ud(0, i), ud(1, i)), 0);
    EXPECT_NO_THROW(old->checkValidity());
}

TEST_F(Geom1AssemblyTest, ReadMapsAreCheckedBeforeAnyChange) {
    const auto a = assemble(twoParts());
    const std::string good = textOf(*a, "5.5");
    const std::string maps = "# Map from part to assembly indices\n";
    // The text is cut right after the heading of the maps, so that each case can put its own lists
    // in their place while the parts before them stay valid.
    const std::string head = good.substr(0, good.find(maps) + maps.size());
    const std::string tail = "# Attributes\n0 # nof attributes\n";
    const struct {
        const char* name;
        const char* maps;
    } cases[] = {
        {"short list", "2 0 1 \n2 3 4 \n3 0 1 2 \n2 0 3 \n"},
        {"value outside", "3 0 1 2 \n2 3 7 \n3 0 1 2 \n2 0 3 \n"},
        {"not one-to-one", "3 0 1 2 \n2 2 4 \n3 0 1 2 \n2 0 3 \n"},
        {"domain outside", "3 0 1 2 \n2 3 4 \n3 0 1 2 \n2 0 -1 \n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The target already holds a different assembly, so anything stored before the maps were
        // checked would show in the comparison.
        const auto b = assemble(partsWithVoids());
        std::istringstream in(head + c.maps + tail);
        ISerialTextStream is(in);
        thrown("Internal_geometry_error", "geom1assembly", [&] { b->deserializeRaw(is); });
        expectSame(*assemble(partsWithVoids()), *b);
    }
    // The same splice with correct lists is read and equals a, so the failures above are due to
    // the lists and not to the way the text is put together.
    std::istringstream in(head + "3 0 1 2 \n2 3 4 \n3 0 1 2 \n2 0 3 \n" + tail);
    ISerialTextStream is(in);
    Geom1Assembly ok;
    ok.deserializeRaw(is);
    expectSame(*a, ok);
    // An old record counts no void entries in the domain maps.
    std::string old = textOf(*assemble(partsWithVoids()), "5.5");
    // Replaces the start of a current record, up to the tolerance, by that of version 0 without
    // the void flag. The domain lists still have their void entries and no longer fit.
    old.replace(0, old.find("0.5 # gtol"), "0 # version\n-1 # type\n");
    thrown("Internal_geometry_error", "geom1assembly", [&] { read(old); });
    // Version 2 is one above the newest assembly version.
    thrown("Incompatible_native_file_version", "geom1assembly", [&] { read("2 -1 1 0.5 1e-10 0 "); });
    // The record announces one geometry, but the object that follows is an attribute, which can be
    // read and yet is no part.
    thrown("Internal_geometry_error", "geom", [&] { read("1 -1 1 0.5 1e-10 1 " + textOf(qngeom::AssocHistoryAttrib(), nullptr, true)); });
}

TEST_F(Geom1AssemblyTest, EveryTruncatedPrefixFailsAndLeavesTheAssembly) {
    const auto a = assemble(partsWithVoids());
    const SerialByteVector bytes = bytesOf(*a, nullptr);
    // n runs from the empty prefix to one byte short of the whole record, so a cut falls inside
    // each field once.
    for (std::size_t n = 0; n < bytes.size(); ++n) {
        SCOPED_TRACE(n);
        const SerialByteVector prefix(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
        const auto back = assemble(twoParts());
        try {
            ISerialBinaryMemoryStream is(prefix);
            back->deserializeRaw(is);
            ADD_FAILURE() << "a prefix was read";
        } catch (const qnbase::Exception& e) {
            // The key depends on where the cut falls. An exception of another class is not caught
            // here and would end the test.
            EXPECT_TRUE(e.is("End_of_file_reached") || e.is("Invalid_attribute_data") || e.is("Error_reading_file"))
                << e.toString();
        }
        expectSame(*assemble(twoParts()), *back);
    }
}

TEST_F(Geom1AssemblyTest, FactoryAndNativeFile) {
    boost::any none;
    ASSERT_TRUE(std::dynamic_pointer_cast<Geom1Assembly>(qngeom::GeomSerialFactory::createStatic("Geom1Assembly", none)));
    const auto a = assemble(partsWithVoids());
    // The process number in the name keeps test programs running at the same time from sharing the
    // directory.
    const auto dir = std::filesystem::temp_directory_path() / ("geom1assembly_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    for (const bool text : {true, false}) {
        SCOPED_TRACE(text);
        const std::string path = (dir / (text ? "a.kvntxt" : "a.kvnbin")).string();
        // Widening character by character gives the right path as long as the path is plain ASCII.
        const std::u16string wide(path.begin(), path.end());
        text ? Geom::saveTextFile({a}, wide) : Geom::saveBinaryFile({a}, wide);
        qnbase::FileHandler h(wide);
        qnutil::RunInfo info;
        jobject nothing = nullptr;
        h.load(info, nullptr, nothing);
        ASSERT_EQ(h.getObjs().size(), 1u);
        const auto back = std::dynamic_pointer_cast<Geom1Assembly>(h.getObjs()[0]);
        ASSERT_TRUE(back);
        expectSame(*a, *back);
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
