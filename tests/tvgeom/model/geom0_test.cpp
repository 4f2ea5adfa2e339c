// Tests of Geom0: construction, the fixed answers of the point geometry, its record in both
// stream kinds (golden forms written by hand, round trips, older and newer versions, every
// truncated prefix) and geom0_cast.
#include "geom0.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "assoc/assoctest.h"
#include "box.h"
#include "assochistory.h"
#include "geomassoc.h"
#include "geomattrib.h"
#include "model/tablegeom.h"
#include "prop.h"
#include "serialstream.h"
#include "transform.h"

namespace {

using adjtest::thrown;

// The key expected from the slots that a point geometry refuses to answer.
constexpr const char* kUnsupported = "Unsupported_operation_on_this_type_of_object";

TEST(Geom0, ConstructorsAndCounts) {
    // One points column serves the vertex, domain and component counts, since a point geometry
    // must give the same number for all three. A flag of 7 counts as one vertex, and a tolerance
    // of 0 becomes 1e-10.
    const struct {
        const char* name;
        Geom0 g;
        int type, points;
        double gtol;
    } cases[] = {
        {"default", Geom0(), -1, 0, 1e-10},
        {"type", Geom0(-1), -1, 0, 1e-10},
        {"point, zero tolerance", Geom0(0, 1, 0.0), 0, 1, 1e-10},
        {"flag 7", Geom0(0, 7, 1e-6), 0, 1, 1e-6},
        {"flag 0", Geom0(-1, 0, 1e-6), -1, 0, 1e-6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Geom0& g = c.g;
        EXPECT_EQ(g.getType(), c.type);
        EXPECT_EQ(g.getGTol(), c.gtol);
        EXPECT_EQ(g.getSdim(), 0);
        EXPECT_EQ(g.getNumVtx(), c.points);
        EXPECT_EQ(g.getNumDom(), c.points);
        EXPECT_EQ(g.getNumConComp(), c.points);
        EXPECT_EQ(g.getNumEnt(0), c.points);
        // A dimension above the space or below zero gives a count of 0 and no exception.
        EXPECT_EQ(g.getNumEnt(1), 0);
        EXPECT_EQ(g.getNumEnt(-1), 0);
        EXPECT_EQ(g.getNumEdg(), 0);
        EXPECT_EQ(g.getNumFiniteVoids(), 0);
        EXPECT_EQ(g.getNumParts(), 1);
        // Holds for the rows with a point too, so empty() can't be used to ask whether a Geom0 has
        // its vertex.
        EXPECT_TRUE(g.empty());
        Array<double, 2> coords;
        g.getVtxCoord(coords);
        // No rows, because the space has no coordinates, but still one column for each point; code
        // that takes the vertex count from extent(1) keeps working.
        EXPECT_EQ(coords.extent(0), 0u);
        EXPECT_EQ(coords.extent(1), static_cast<std::uint64_t>(c.points));
        // The box is empty: scale 1, the absolute tolerance is gtol.
        EXPECT_EQ(g.getGScale(GeomMesh::BOX0), 1.0);
        EXPECT_EQ(g.getAbsTol(), c.gtol);
        EXPECT_TRUE(g.getCoordBox(GeomMesh::BOX1)->isEmpty());
        // 1024 bytes for a point and 0 without one.
        EXPECT_EQ(g.getSizeInMemory(), 1024u * static_cast<unsigned>(c.points));
    }
}

TEST(Geom0, FixedAnswers) {
    Geom0 g(0, 1, 0.0);
    EXPECT_FALSE(g.isAssembly());
    EXPECT_FALSE(g.isVirtual());
    EXPECT_FALSE(g.isVirtual(0, 0));
    EXPECT_TRUE(g.isSolid());
    EXPECT_TRUE(g.isEntityLinear(1, 3));
    EXPECT_EQ(g.getEdgCrvSense(0), 1);
    EXPECT_EQ(g.getBndMfdSense(0), 1);
    // Starts as 3 x 3 to show that the call resizes: two rows for the two sides of a boundary and
    // no columns, as a point has no boundaries.
    Array<int, 2> ud(3, 3);
    g.getUpDownExt(ud);
    EXPECT_EQ(ud.extent(0), 2u);
    EXPECT_EQ(ud.extent(1), 0u);
    // Outputs that a point has nothing to write into stay as they were.
    Array<int, 2> ev(2, 1);
    g.getEdgVtx(ev);
    EXPECT_EQ(ev.extent(1), 1u);
    std::vector<std::pair<bool, int>> iso{{true, 4}};
    g.getVtxIsolDomExt(iso);
    EXPECT_EQ(iso.size(), 1u);
    Array<double, 2> lo(1, 1), hi(1, 1), params(2, 2);
    g.getSubMinMaxCoord(1, lo, hi, GeomMesh::BOX0);
    g.getEdgParam(params);
    EXPECT_EQ(params.extent(1), 2u);
    g.checkValidity();
    qnbase::Prop in, out;
    g.transform(qngeom::Transform(), in, out);

    LinearEntityData d;
    // The calls are wrapped in functions so that each one runs inside thrown, which has to catch
    // its exception.
    const std::vector<std::pair<const char*, std::function<void()>>> refused = {
        {"getDomAdj", [&] { g.getDomAdj(); }},
        {"getDomAdjPartial", [&] { g.getDomAdjPartial({{0}, {0}}); }},
        {"getEdgePolygon", [&] { g.getEdgePolygon(0, false); }},
        {"getLinearEntityData", [&] { g.getLinearEntityData(0, 0, d); }},
        {"computeEdgePolygon", [&] { g.computeEdgePolygon(0); }},
        {"computeEdgePolygons", [&] { g.computeEdgePolygons(); }},
    };
    for (const auto& [name, call] : refused) {
        SCOPED_TRACE(name);
        thrown(kUnsupported, "geom0", call);
    }
}

TEST(Geom0, TypeCodesOfAPoint) {
    Geom0 g(-1);
    g.setType(0);
    EXPECT_EQ(g.getType(), 0);
    g.setType(-1);
    // The values lie on both sides of the accepted codes 0 and -1. The type is still -1 after each
    // refusal, so the check has to come before the store.
    for (int bad : {5, 1, -2}) {
        SCOPED_TRACE(bad);
        auto e = thrown("Internal_geometry_error", "geom0", [&] { g.setType(bad); });
        ASSERT_EQ(e.nParams(0), 1);
        EXPECT_EQ(e.getParamFirst(0, 0), "Invalid geometry object type:");
        EXPECT_EQ(e.getParamSecond(0, 0), std::to_string(bad));
        EXPECT_EQ(g.getType(), -1);
    }
}

TEST(Geom0, ClassIdentifierIsExact) {
    EXPECT_EQ(Geom0::getStaticClassID(), "Geom0");
    EXPECT_EQ(Geom0().getClassID(), "Geom0");
    EXPECT_TRUE(Geom0::isStaticClassID("Geom0"));
    // The comparison is exact: another case or a trailing blank makes it a different class.
    EXPECT_FALSE(Geom0::isStaticClassID("geom0"));
    EXPECT_FALSE(Geom0::isStaticClassID("Geom0 "));
    EXPECT_EQ(Geom0::VERSION, 1u);
    EXPECT_EQ(Geom::VERSION, 0u);
}

TEST(Geom0, CopiesKeepTheFlagAndShareAttributes) {
    Geom0 a(0, 1, 1e-7);
    a.addAttrib(std::make_shared<qngeom::AssocHistoryAttrib>());
    Geom0 b(a);
    EXPECT_EQ(b.getNumVtx(), 1);
    EXPECT_EQ(b.getAttribList()[0], a.getAttribList()[0]);
    // Starts without a point, so the count of 1 below can come from the assignment alone.
    Geom0 c;
    c = a;
    EXPECT_EQ(c.getNumVtx(), 1);
    EXPECT_EQ(c.getGTol(), 1e-7);
}

std::string textOf(const Geom0& g) {
    std::ostringstream text;
    // 17 significant digits are enough to read any double back unchanged, which the round trip of
    // 2.5e-9 relies on; values such as 0.5 still print in their short form.
    text.precision(17);
    OSerialTextStream os(text);
    qnbase::Prop prop;
    g.serializeRaw(os, prop);
    return text.str();
}

SerialByteVector bytesOf(const Geom0& g) {
    SerialByteVector bytes;
    OSerialBinaryMemoryStream os(bytes);
    qnbase::Prop prop;
    g.serializeRaw(os, prop);
    return bytes;
}

// Reads into a default Geom0, so type -1, no vertex and tolerance 1e-10 are what a field would
// show if the record did not set it.
Geom0 fromText(const std::string& text) {
    std::istringstream in(text);
    ISerialTextStream is(in);
    Geom0 g;
    g.deserializeRaw(is);
    return g;
}

// Little-endian bytes of the scalars, in order.
template <class... T> SerialByteVector le(T... values) {
    // The argument types fix the widths, so a literal of the wrong type changes the expected
    // record. The call le(1u, 0, 0.5, 1, 0) makes 4 + 4 + 8 + 4 + 4 = 24 bytes.
    SerialByteVector out;
    auto put = [&](auto v) {
        unsigned char b[sizeof(v)];
        std::memcpy(b, &v, sizeof(v));
        out.insert(out.end(), b, b + sizeof(v));
    };
    (put(values), ...);
    return out;
}

TEST(Geom0, GoldenRecords) {
    const Geom0 g(0, 1, 0.5);
    // In order: version 1, type 0, tolerance 0.5, vertex flag 1, then the attribute block with its
    // count 0. The texts after # belong to the text form; the binary record below holds the five
    // numbers alone.
    EXPECT_EQ(textOf(g), "1 0 0.5 1 # Attributes\n0 # nof attributes\n");
    EXPECT_EQ(bytesOf(g), le(1u, 0, 0.5, 1, 0));
    const Geom0 back = fromText("1 0 0.5 1 # Attributes\n0 # nof attributes\n");
    EXPECT_EQ(back.getType(), 0);
    EXPECT_EQ(back.getGTol(), 0.5);
    EXPECT_EQ(back.getNumVtx(), 1);
    EXPECT_TRUE(back.getAttribList().empty());
}

TEST(Geom0, RoundTripKeepsEverythingButTheVoidFlag) {
    modeltest::registerTestFactories();
    // A local subclass switches the void flag off in its constructor, so that the test can show
    // the flag does not travel with the record.
    struct Unlabeled : Geom0 {
        Unlabeled() : Geom0(-1, 1, 2.5e-9) { setVoidsLabeled(false); }
    };
    Unlabeled g;
    auto history = std::make_shared<AssocHistory>(std::vector<int>{0, 1}, 0);
    g.addAttrib(std::make_shared<qngeom::AssocHistoryAttrib>(history));
    // An attribute without a history must come back as an attribute with an empty value, not
    // vanish from the list.
    g.addAttrib(std::make_shared<qngeom::AssocHistoryAttrib>());
    EXPECT_FALSE(g.voidsAreLabeled());
    const SerialByteVector bytes = bytesOf(g);
    for (bool binary : {true, false}) {
        SCOPED_TRACE(binary);
        Geom0 back;
        if (binary) {
            ISerialBinaryMemoryStream is(bytes);
            back.deserializeRaw(is);
        } else {
            back = fromText(textOf(g));
        }
        EXPECT_EQ(back.getType(), -1);
        EXPECT_EQ(back.getGTol(), 2.5e-9);
        EXPECT_EQ(back.getNumVtx(), 1);
        // The record has no place for the flag, so the object read back has the default, true,
        // although g had false.
        EXPECT_TRUE(back.voidsAreLabeled());
        ASSERT_EQ(back.getAttribList().size(), 2u);
        auto h = boost::any_cast<std::shared_ptr<AssocHistory>>(back.getAttribList()[0]->getVal());
        ASSERT_TRUE(h);
        AssocHistory::IntVector got, want;
        // The histories are different objects after reading, so they are compared through their
        // serialized integers.
        h->getSerialization(2, got);
        history->getSerialization(2, want);
        EXPECT_EQ(got, want);
        EXPECT_FALSE(boost::any_cast<std::shared_ptr<AssocHistory>>(back.getAttribList()[1]->getVal()));
    }
}

TEST(Geom0, OlderAndNewerVersions) {
    // A version-0 record: four values and no attribute block; a stored 0 tolerance stays 0.
    const Geom0 old = fromText("0 -1 0 1 ");
    // The constructor turns a tolerance of 0 into 1e-10, but reading keeps the stored value.
    EXPECT_EQ(old.getGTol(), 0.0);
    EXPECT_EQ(old.getNumVtx(), 1);
    EXPECT_EQ(old.getType(), -1);
    // A later version, or a negative one, is refused before anything changes.
    for (const char* text : {"2 0 0.5 1 # Attributes\n0 # nof attributes\n", "-1 0 0.5 1 "}) {
        SCOPED_TRACE(text);
        // Tolerance 0.25 differs from the 0.5 in both records, so a field stored before the
        // version check would be seen.
        Geom0 g(0, 1, 0.25);
        std::istringstream in(text);
        ISerialTextStream is(in);
        thrown("Incompatible_native_file_version", "geom0", [&] { g.deserializeRaw(is); });
        EXPECT_EQ(g.getGTol(), 0.25);
        EXPECT_EQ(g.getType(), 0);
    }
    // A vertex flag other than 0 or 1 does not make a count.
    for (const char* text : {"1 0 0.5 2 # Attributes\n0 # nof attributes\n", "0 0 0.5 -4 "}) {
        SCOPED_TRACE(text);
        Geom0 g;
        std::istringstream in(text);
        ISerialTextStream is(in);
        thrown("Internal_geometry_error", "geom0", [&] { g.deserializeRaw(is); });
        EXPECT_EQ(g.getNumVtx(), 0);
    }
}

TEST(Geom0, EveryTruncatedPrefixFailsWithTheStreamsKey) {
    modeltest::registerTestFactories();
    Geom0 g(0, 1, 1e-3);
    // The attribute with a history makes the record long enough for cuts to fall inside the
    // attribute block and the nested history too, not just inside the four leading values.
    g.addAttrib(std::make_shared<qngeom::AssocHistoryAttrib>(std::make_shared<AssocHistory>(std::vector<int>{0}, 0)));
    const SerialByteVector bytes = bytesOf(g);
    for (std::size_t n = 0; n < bytes.size(); ++n) {
        SCOPED_TRACE(n);
        const SerialByteVector prefix(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
        ISerialBinaryMemoryStream is(prefix);
        // The starting values differ from those of g in type, vertex and tolerance, so a
        // half-applied record would show. Reading has to collect everything first and store it at
        // the end.
        Geom0 back(-1, 0, 0.125);
        try {
            back.deserializeRaw(is);
            ADD_FAILURE() << "a prefix was read";
        } catch (const qnbase::Exception& e) {
            // Which of the two keys comes depends on where the cut falls, so either is accepted.
            EXPECT_TRUE(e.is("End_of_file_reached") || e.is("Invalid_attribute_data")) << e.toString();
        }
        EXPECT_EQ(back.getGTol(), 0.125);
        EXPECT_EQ(back.getNumVtx(), 0);
        EXPECT_TRUE(back.getAttribList().empty());
    }
}

TEST(Geom0, CastTestsTheSpaceDimension) {
    const std::shared_ptr<Geom> point = std::make_shared<Geom0>(0, 1, 0.0);
    EXPECT_EQ(geom0_cast(point), point);
    // The reference form must return the same object and not a converted copy.
    EXPECT_EQ(&geom0_cast(*point), point.get());
    const std::shared_ptr<Geom> curve = modeltest::make(modeltest::interval1());
    const struct {
        const char* name;
        std::shared_ptr<Geom> g;
    } refused[] = {{"1-D", curve}, {"null", nullptr}};
    // A null pointer is refused with the same key and detail as a geometry of another dimension,
    // so callers need no null test of their own before the cast.
    for (const auto& r : refused) {
        SCOPED_TRACE(r.name);
        auto e = thrown("Internal_geometry_error", "geom0", [&] { geom0_cast(r.g); });
        EXPECT_EQ(e.getDetail(0), "Geom0 object expected");
    }
    thrown("Internal_geometry_error", "geom0", [&] { geom0_cast(*curve); });
}

TEST(Geom0, ChecksumIsOneWhateverTheContent) {
    // A history is the one thing that the other geometries in the list lack; it must not change
    // the checksum either.
    Geom0 withHistory(0, 1, 1e-6);
    withHistory.setIdentityAssocHistory(false);
    for (const Geom0& g : {Geom0(), Geom0(-1), Geom0(0, 1, 0.5), withHistory}) EXPECT_EQ(g.calculateCheckSum(), 1u);
}

TEST(Geom0, DuplicateCopiesTheVertexAndTheBaseState) {
    modeltest::registerTestFactories();
    Geom0 g(0, 1, 1e-6);
    g.setIdentityAssocHistory(false);
    const std::shared_ptr<Geom> copy = g.duplicate();
    const Geom0& c = geom0_cast(*copy);
    EXPECT_TRUE(c.hasVertex());
    EXPECT_EQ(c.getType(), 0);
    EXPECT_EQ(c.getGTol(), 1e-6);
    // The duplicate has the same history object, not an equal one.
    EXPECT_EQ(c.getAssocHistory(), g.getAssocHistory());
    // A geometry without a point must not gain one by being duplicated; the count 0 reads as
    // false.
    EXPECT_FALSE(Geom0().duplicate()->getNumVtx());
}

} // namespace
