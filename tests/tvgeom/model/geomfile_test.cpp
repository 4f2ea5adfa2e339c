// Tests of the native geometry file: tags, layout against files written by hand, loading
// through qnbase::FileHandler, truncated files, failures that keep the previous file, and the
// time line in any locale.
#include "geom.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <clocale>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "assochistory.h"
#include "exception.h"
#include "filehandler.h"
#include "foundation/kerneltestutil.h"
#include "geom0.h"
#include "geomattrib.h"
#include "initializegeom.h"
#include "model/tablegeom.h"
#include "runinfo.h"
#include "utilserialfactory.h"
#include "vectorint.h"

namespace {

namespace fs = std::filesystem;

// A point geometry that reports another space dimension, for the tags of solids, shells and
// wires; its record is that of Geom0.
class DimGeom : public Geom0 {
public:
    DimGeom(int sdim, int type) : Geom0(type), sdim_(sdim) {}
    int getSdim() const override { return sdim_; }

private:
    int sdim_;
};

// ASCII paths only.
std::u16string wide(const std::string& s) {
    return std::u16string(s.begin(), s.end());
}

class GeomFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        modeltest::registerTestFactories();
        char pattern[] = "/tmp/geomfile.XXXXXX";
        ASSERT_TRUE(::mkdtemp(pattern));
        dir_ = pattern;
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string path(const std::string& name) const { return (dir_ / name).string(); }

    fs::path dir_;
};

std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void writeAll(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

struct Loaded {
    qnbase::SerializablePtrVector objects;
    qnbase::WideStringVector tags;
};

Loaded load(const std::string& path) {
    qnbase::FileHandler h(wide(path));
    qnutil::RunInfo info;
    jobject none = nullptr;
    h.load(info, nullptr, none);
    return {h.getObjs(), h.getTags()};
}

Loaded saveAndLoad(const Geom::GeomList& geoms, const std::string& path, bool text) {
    if (text) {
        Geom::saveTextFile(geoms, wide(path));
    } else {
        Geom::saveBinaryFile(geoms, wide(path));
    }
    return load(path);
}

using kerneltest::keyOf;

// The two geometries of data/geom0.kvntxt: a point of type 0 with an attribute without a
// history (tag SLD1), and an empty point geometry of type -1 (tag CO1).
Geom::GeomList goldenGeometries() {
    auto point = std::make_shared<Geom0>(0, 1, 0.5);
    point->addAttrib(std::make_shared<qngeom::AssocHistoryAttrib>());
    return {point, std::make_shared<Geom0>(-1, 0, 0.25)};
}

std::string goldenText() {
    return readAll((fs::path(TV_GEOM_TEST_DATA_DIR) / "geom0.kvntxt").string());
}

// The binary form of the same file, from the layout: ints and unsigned ints of 4 bytes,
// doubles of 8, strings as their length and one int per character; no comments.
std::string goldenBinary() {
    std::string b;
    auto i32 = [&](std::int32_t v) { b.append(reinterpret_cast<const char*>(&v), 4); };
    auto f64 = [&](double v) { b.append(reinterpret_cast<const char*>(&v), 8); };
    auto str = [&](const std::string& s) {
        i32(static_cast<std::int32_t>(s.size()));
        for (char c : s) i32(c);
    };
    i32(0), i32(1);                     // format version
    i32(2), str("SLD1"), str("CO1");    // tags
    i32(2), str("geom"), str("geom");   // types
    i32(0), i32(0), i32(1);             // object 0: sdim 0
    str("Geom0"), i32(1), i32(0), f64(0.5), i32(1);
    i32(1), str("AssocHistoryAttrib");  // one attribute
    i32(0), i32(2), i32(1), str("VectorInt"), i32(0);
    i32(0), i32(0), i32(1);             // object 1
    str("Geom0"), i32(1), i32(-1), f64(0.25), i32(0), i32(0);
    return b;
}

// Equal records: class, type, gtol, vertex, and the attributes' classes and history fields.
void expectGolden(const qnbase::SerializablePtrVector& objects) {
    const Geom::GeomList expected = goldenGeometries();
    ASSERT_EQ(objects.size(), expected.size());
    for (std::size_t i = 0; i < objects.size(); ++i) {
        SCOPED_TRACE(i);
        auto got = std::dynamic_pointer_cast<Geom0>(objects[i]);
        auto want = std::dynamic_pointer_cast<Geom0>(expected[i]);
        ASSERT_TRUE(got);
        EXPECT_EQ(got->getType(), want->getType());
        EXPECT_EQ(got->getGTol(), want->getGTol());
        EXPECT_EQ(got->hasVertex(), want->hasVertex());
        ASSERT_EQ(got->getAttribList().size(), want->getAttribList().size());
        for (std::size_t a = 0; a < got->getAttribList().size(); ++a) {
            const auto& ga = got->getAttribList()[a];
            EXPECT_EQ(ga->getClassID(), want->getAttribList()[a]->getClassID());
            EXPECT_EQ(boost::any_cast<std::shared_ptr<AssocHistory>>(ga->getVal()), nullptr);
        }
    }
}

std::string withoutFirstLine(const std::string& text) {
    return text.substr(text.find('\n'));
}

TEST_F(GeomFileTest, WritesTheLayoutOfFilesWrittenByHand) {
    const std::time_t before = std::time(nullptr);
    Geom::saveTextFile(goldenGeometries(), wide(path("g.kvntxt")));
    const std::time_t after = std::time(nullptr);
    Geom::saveBinaryFile(goldenGeometries(), wide(path("g.kvnbin")));
    const std::string text = readAll(path("g.kvntxt"));
    // The time of saving as ctime gives it in the "C" locale.
    bool sameTime = false;
    for (std::time_t t = before; t <= after && !sameTime; ++t) {
        char line[64];
        sameTime = text.rfind(std::string("# Created by Tavrel Korvane ") + ::ctime_r(&t, line), 0) == 0;
    }
    EXPECT_TRUE(sameTime) << text.substr(0, 60);
    EXPECT_TRUE(std::regex_search(
        text, std::regex("^# Created by Tavrel Korvane (Sun|Mon|Tue|Wed|Thu|Fri|Sat) "
                         "(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) [ 1-3][0-9] "
                         "[0-2][0-9]:[0-5][0-9]:[0-6][0-9] [0-9]{4}\n\n\n# Major")))
        << text.substr(0, 80);
    EXPECT_EQ(withoutFirstLine(text), withoutFirstLine(goldenText()));
    EXPECT_EQ(text.find('\r'), std::string::npos);
    EXPECT_EQ(readAll(path("g.kvnbin")), goldenBinary());
}

TEST_F(GeomFileTest, FilesWrittenByHandLoadIntoEqualRecords) {
    const std::string text = goldenText();
    std::string crlf;
    for (char c : text) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    const std::pair<const char*, std::string> files[] = {
        {"g.kvntxt", text}, {"crlf.kvntxt", crlf}, {"g.kvnbin", goldenBinary()}};
    for (const auto& [name, bytes] : files) {
        SCOPED_TRACE(name);
        writeAll(path(name), bytes);
        const Loaded l = load(path(name));
        EXPECT_EQ(l.tags, (qnbase::WideStringVector{u"SLD1", u"CO1"}));
        expectGolden(l.objects);
    }
}

// The fields of an attribute that holds a history: the history's serialized form.
std::vector<int> historyField(const qnbase::Attribute& a) {
    auto field = std::dynamic_pointer_cast<qnutil::VectorInt>(a.getField(0));
    return field && field->values ? std::vector<int>(field->values->begin(), field->values->end()) : std::vector<int>{};
}

TEST_F(GeomFileTest, GeometriesLoadBackWithTheirTablesAndHistories) {
    auto point = std::make_shared<Geom0>(0, 1, 1e-6);
    point->addAttrib(std::make_shared<qngeom::AssocHistoryAttrib>(std::make_shared<AssocHistory>(2, 0)));
    modeltest::GeomTable square = modeltest::rect2();
    square.type = 2;
    auto plate = modeltest::make(square);
    plate->addAttrib(std::make_shared<qngeom::AssocHistoryAttrib>(std::make_shared<AssocHistory>(1, 2)));
    const Geom::GeomList geoms = {point, plate, modeltest::make(modeltest::box3()), modeltest::make(modeltest::interval1())};
    for (bool text : {true, false}) {
        SCOPED_TRACE(text ? "text" : "binary");
        const Loaded l = saveAndLoad(geoms, path(text ? "all.kvntxt" : "all.kvnbin"), text);
        ASSERT_EQ(l.objects.size(), geoms.size());
        EXPECT_EQ(l.tags[0], u"SLD1");
        auto p = std::dynamic_pointer_cast<Geom0>(l.objects[0]);
        ASSERT_TRUE(p);
        EXPECT_EQ(p->getGTol(), 1e-6);
        ASSERT_EQ(p->getAttribList().size(), 1u);
        EXPECT_EQ(historyField(*p->getAttribList()[0]), historyField(*point->getAttribList()[0]));
        for (std::size_t i = 1; i < geoms.size(); ++i) {
            SCOPED_TRACE(i);
            auto t = std::dynamic_pointer_cast<modeltest::TableGeom>(l.objects[i]);
            ASSERT_TRUE(t);
            EXPECT_TRUE(t->table() == std::dynamic_pointer_cast<modeltest::TableGeom>(geoms[i])->table());
            ASSERT_EQ(t->getAttribList().size(), geoms[i]->getAttribList().size());
            for (std::size_t a = 0; a < t->getAttribList().size(); ++a)
                EXPECT_EQ(historyField(*t->getAttribList()[a]), historyField(*geoms[i]->getAttribList()[a]));
        }
    }
}

TEST_F(GeomFileTest, EveryTruncatedFileFailsWithTheStreamsKey) {
    const std::string text = goldenText();
    // The last value ends the file: a text cut after it still reads.
    const std::size_t textComplete = text.rfind("0 # nof attributes") + 1;
    const std::string binary = goldenBinary();
    // The text stream reports a missing value as a reading error; in binary the stream and the
    // counted readers of the attribute block and of the attribute record find the end.
    const std::map<std::string, std::set<std::string>> expectedKeys = {
        {"t.kvntxt", {"Error_reading_file@serialstream"}},
        {"t.kvnbin",
         {"End_of_file_reached@serialstream", "End_of_file_reached@geom", "Invalid_attribute_data@attribute"}}};
    const std::pair<const char*, std::pair<std::string, std::size_t>> files[] = {
        {"t.kvntxt", {text, textComplete}}, {"t.kvnbin", {binary, binary.size()}}};
    for (const auto& [name, file] : files) {
        const auto& [bytes, complete] = file;
        std::set<std::string> keys;
        for (std::size_t n = 0; n < complete; ++n) {
            SCOPED_TRACE(std::string(name) + " cut at " + std::to_string(n));
            writeAll(path(name), bytes.substr(0, n));
            const std::string key = keyOf([&] { load(path(name)); });
            EXPECT_NE(key, "none");
            keys.insert(key);
        }
        SCOPED_TRACE(name);
        EXPECT_EQ(keys, expectedKeys.at(name));
    }
}

TEST_F(GeomFileTest, TagsCountPerNameAndTheSolidTestComesFirst) {
    struct Case {
        const char* name;
        std::vector<std::pair<int, int>> geoms;  // sdim, type
        qnbase::WideStringVector tags;
    };
    const Case cases[] = {
        {"empty", {}, {}},
        {"solids and a shell", {{3, 3}, {3, 3}, {3, 2}}, {u"SLD1", u"SLD2", u"SHELL1"}},
        {"solids and a wire", {{3, 3}, {3, 3}, {3, 1}}, {u"SLD1", u"SLD2", u"WIRE1"}},
        {"mixed", {{3, -1}}, {u"CO1"}},
        {"point of type 0", {{0, 0}}, {u"SLD1"}},
        {"points in 3-D", {{3, 0}, {2, 0}, {2, 2}, {1, 1}, {2, -1}}, {u"PNT1", u"PNT2", u"SLD1", u"SLD2", u"CO1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Geom::GeomList geoms;
        for (auto [sdim, type] : c.geoms) geoms.push_back(std::make_shared<DimGeom>(sdim, type));
        for (bool text : {true, false}) {
            SCOPED_TRACE(text ? "text" : "binary");
            const Loaded l = saveAndLoad(geoms, path(text ? "tags.kvntxt" : "tags.kvnbin"), text);
            EXPECT_EQ(l.tags, c.tags);
            EXPECT_EQ(l.objects.size(), c.geoms.size());
        }
    }
    // The object header holds the space dimension; the count and its comment share a line.
    Geom::saveTextFile({std::make_shared<DimGeom>(3, 3)}, wide(path("one.kvntxt")));
    const std::string text = readAll(path("one.kvntxt"));
    EXPECT_NE(text.find("\n0 3 1 \n"), std::string::npos);
    EXPECT_NE(text.find("\n1 # number of tags\n"), std::string::npos);
    // An empty list writes both counts 0 and no object.
    Geom::saveBinaryFile({}, wide(path("empty.kvnbin")));
    const std::string empty = readAll(path("empty.kvnbin"));
    EXPECT_EQ(empty, std::string("\0\0\0\0\1\0\0\0\0\0\0\0\0\0\0\0", 16));
}

TEST_F(GeomFileTest, FailuresKeepThePreviousFile) {
    const std::string target = path("kept.kvntxt");
    writeAll(target, "previous");
    // A type code without a tag stops the writing after the version.
    const Geom::GeomList bad = {std::make_shared<DimGeom>(3, 3), std::make_shared<DimGeom>(3, 5)};
    EXPECT_EQ(keyOf([&] { Geom::saveTextFile(bad, wide(target)); }), "Internal_geometry_error@geomfile");
    EXPECT_EQ(keyOf([&] { Geom::saveBinaryFile(bad, wide(target)); }), "Internal_geometry_error@geomfile");
    EXPECT_EQ(readAll(target), "previous");
    // Nothing is left beside the target.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);

    // The path is reported in UTF-8.
    const std::string missing = path("n\xC3\xBC/x.kvnbin");
    try {
        Geom::saveBinaryFile(goldenGeometries(), wide(dir_.string()) + u"/n\u00fc/x.kvnbin");
        ADD_FAILURE() << "saved into a missing folder";
    } catch (const qnbase::Exception& e) {
        EXPECT_EQ(e.getMessage(0), "Cannot_create_native_file");
        EXPECT_EQ(e.getFile(0), "geomfile");
        EXPECT_EQ(e.getDetail(0), missing);
    }
    EXPECT_EQ(keyOf([&] { Geom::saveTextFile(goldenGeometries(), wide(dir_.string())); }),
              "Cannot_create_native_file@geomfile");
}

TEST_F(GeomFileTest, TimeAndNumbersAreTheSameInAnyLocale) {
    const char* german = std::setlocale(LC_ALL, "de_DE.UTF-8");
    if (!german) GTEST_SKIP() << "no German locale";
    Geom::saveTextFile(goldenGeometries(), wide(path("de.kvntxt")));
    std::setlocale(LC_ALL, "C");
    const std::string text = readAll(path("de.kvntxt"));
    EXPECT_TRUE(std::regex_search(text, std::regex("^# Created by Tavrel Korvane [A-Z][a-z]{2} [A-Z][a-z]{2} ")));
    EXPECT_EQ(withoutFirstLine(text), withoutFirstLine(goldenText()));
}

}  // namespace
