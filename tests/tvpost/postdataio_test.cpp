// Tests of PostDataIO::exportData: the file read back by meshio bit for bit, the UTF-16 name,
// the counts in the property list, and refusals that leave an existing file as it was.
#include "postdataio.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <sstream>

#include <unistd.h>

#include "exception.h"
#include "postfixtures.h"

namespace {

namespace fs = std::filesystem;

// Hexadecimal floating-point text keeps the bits of a finite double, which a rounded decimal may
// not. The quotes make it a JSON string, since JSON has no number form for hexadecimal, infinity
// or NaN.
std::string hex(double v) {
    char b[64];
    std::snprintf(b, sizeof b, "%a", v);
    return std::string("\"") + b + "\"";
}

// The expected content as vtkcheck.py reads it.
std::string expectation(const PostData::List& list) {
    std::ostringstream points, data;
    std::map<std::string, std::string> cells;
    // Number of points in the pieces already written. It turns a piece's own T indices into
    // indices of the merged file: after pieces of 16 and 27 points, the segment 0-1 becomes 43-44.
    std::size_t first = 0;
    std::size_t rows = 0;
    std::vector<std::string> values;
    // The row count comes from the last non-null piece, so the loops below rely on the pieces
    // having equally many D rows.
    for (const auto& pd : list)
        if (pd) rows = pd->getD().size();
    values.assign(rows, "");
    for (const auto& pd : list) {
        if (!pd) continue;
        const auto& p = pd->getP();
        const std::size_t n = p[0].size();
        for (std::size_t i = 0; i < n; ++i) {
            points << (points.tellp() > 0 ? ", " : "") << "[";
            // Coordinates the piece does not have are filled with 0, so a piece with one P row
            // lies on the x axis.
            for (std::size_t r = 0; r < 3; ++r) points << (r ? ", " : "") << hex(r < p.size() ? p[r][i] : 0.0);
            points << "]";
        }
        const auto& t = pd->getT();
        // The number of T rows is the number of nodes per element. Anything above three is
        // labelled tetra, so five-node pieces must not be passed here.
        const char* type = t.size() == 1 ? "vertex" : t.size() == 2 ? "line" : t.size() == 3 ? "triangle" : "tetra";
        for (std::size_t e = 0; !t.empty() && e < t[0].size(); ++e) {
            std::string& c = cells[type];
            c += c.empty() ? "[" : ", [";
            for (std::size_t r = 0; r < t.size(); ++r) c += (r ? ", " : "") + std::to_string(first + t[r][e]);
            c += "]";
        }
        // D is stored by row, then point. Appending to the same row string for each piece makes
        // one data set run over the points of the whole list, in the order of the points above.
        for (std::size_t r = 0; r < rows; ++r)
            for (std::size_t i = 0; i < n; ++i) values[r] += (values[r].empty() ? "" : ", ") + hex(pd->getD()[r][i]);
        first += n;
    }
    std::ostringstream out;
    out << "{\"points\": [" << points.str() << "], \"cells\": {";
    bool firstType = true;
    for (const auto& [type, c] : cells) {
        out << (firstType ? "" : ", ") << "\"" << type << "\": [" << c << "]";
        firstType = false;
    }
    out << "}, \"data\": {";
    for (std::size_t r = 0; r < rows; ++r) out << (r ? ", " : "") << "\"D" << r << "\": [" << values[r] << "]";
    out << "}}";
    return out.str();
}

// Returns the command's standard output without its trailing newlines, so a printed "OK" line
// compares equal to "OK". The exit status is dropped, and a failed popen gives an empty string.
std::string run(const std::string& command) {
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char b[512];
        while (std::fgets(b, sizeof b, p)) out += b;
        pclose(p);
    }
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

// A fresh directory for a test's files, removed with everything in it.
struct ExportDir {
    // The process id keeps test programs that run at the same time apart. Tests within one process
    // share the name, so each has to remove the directory before the next starts.
    ExportDir() : dir(fs::temp_directory_path() / ("postdataio_" + std::to_string(::getpid()))) {
        fs::create_directories(dir);
    }
    ~ExportDir() { fs::remove_all(dir); }

    // Widens byte by byte, which is right for ASCII only. A test that needs another character
    // appends it as a UTF-16 literal; an empty file name gives the directory with its trailing
    // separator.
    std::u16string name(const std::string& file) const {
        const std::string s = (dir / file).string();
        return std::u16string(s.begin(), s.end());
    }
    // Counts directory entries, so that a test notices a temporary file left beside the target.
    std::size_t files() const {
        return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
    }

    fs::path dir;
};

std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Two D rows each, with values that print long or special.
std::shared_ptr<PostData> trimmed(PostData pd) {
    // Both rows need at least four points, because columns up to 3 are written below. The shared
    // count of two rows lets pieces from different fixtures stand in one list.
    pd.getD().resize(2);
    pd.getD()[0][0] = 0.1 + 0.2;
    pd.getD()[1][1] = -0.0;
    pd.getD()[1][2] = std::numeric_limits<double>::denorm_min();
    pd.getD()[0][3] = std::numeric_limits<double>::quiet_NaN();
    pd.getD()[1][3] = -std::numeric_limits<double>::infinity();
    return std::make_shared<PostData>(std::move(pd));
}

}  // namespace

TEST(PostDataIO, MeshioReadsBackPointsCellsAndDataBitForBit) {
    ExportDir x;
    PostData segments;
    segments.getP() = {{0.5, 1.5, 2.5}};
    segments.getT() = {{0, 1}, {1, 2}};
    segments.getD() = {{1, 2, 3}, {4, 5, 6}};
    PostData vertices;
    vertices.getP() = {{7}, {8}};
    vertices.getT() = {{0}};
    vertices.getD() = {{1e300}, {-1e-300}};
    const PostData::List list{trimmed(postfixtures::square(3)), nullptr, trimmed(postfixtures::cube(2)),
                              std::make_shared<PostData>(segments), std::make_shared<PostData>(vertices)};
    qnbase::Prop prop;
    PostDataIO::exportData(list, x.name("out.vtk"), prop);
    // The terms follow the list order and the null entry adds nothing: 47 points and 69 elements
    // in all.
    EXPECT_EQ(prop.getInt("exportedpoints"), 16 + 27 + 3 + 1);
    EXPECT_EQ(prop.getInt("exportedelements"), 18 + 48 + 2 + 1);
    {
        // The unnamed stream is destroyed at the end of the statement, which flushes and closes
        // the file before the script opens it.
        std::ofstream(x.dir / "expected.json") << expectation(list);
    }
    EXPECT_EQ(run("/usr/bin/python3 " TV_TVPOST_TEST_DIR "/vtkcheck.py " + (x.dir / "out.vtk").string() + " " +
                  (x.dir / "expected.json").string() + " 2>&1"),
              "OK");
}

TEST(PostDataIO, WideNameBecomesUtf8AndReplacesTheTarget) {
    ExportDir x;
    // C4 80 is the UTF-8 form of U+0100. The escape ends before the x because x is not a
    // hexadecimal digit.
    std::ofstream(x.dir / "\xC4\x80x.vtk") << "old";
    qnbase::Prop prop;
    PostDataIO::exportData({trimmed(postfixtures::square(2))}, x.name("") + u"\u0100x.vtk", prop);
    EXPECT_EQ(slurp(x.dir / "\xC4\x80x.vtk").rfind("# vtk DataFile Version", 0), 0u);
    // One entry means that the old file itself was replaced, with no second file under a
    // differently encoded name.
    EXPECT_EQ(x.files(), 1u);
}

TEST(PostDataIO, RefusalsLeaveAnExistingFileUnchanged) {
    ExportDir x;
    struct Case {
        const char* name;
        PostData::List list;
        const char* key;
    };
    PostData pentagons;
    pentagons.getP() = {{0, 1, 2, 3, 4}};
    // Five rows of one column describe a single element with five nodes.
    pentagons.getT() = {{0}, {1}, {2}, {3}, {4}};
    PostData badIndex = postfixtures::square(2);
    // Overwrites the third corner of the second element. This piece keeps its untrimmed D rows,
    // which the case before it shows to be refused as well, so the expected key also fixes that
    // the index is reported first.
    badIndex.getT()[2][1] = 9;
    const Case cases[] = {
        {"five nodes", {std::make_shared<PostData>(pentagons)}, "Unsupported_post_export"},
        {"unequal D rows", {trimmed(postfixtures::square(2)), std::make_shared<PostData>(postfixtures::square(2))},
         "Unsupported_post_export"},
        {"T index past the points", {trimmed(postfixtures::square(2)), std::make_shared<PostData>(badIndex)},
         "Invalid_post_data"},
    };
    std::ofstream(x.dir / "keep.vtk") << "precious";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        qnbase::Prop prop;
        try {
            PostDataIO::exportData(c.list, x.name("keep.vtk"), prop);
            // A non-fatal failure, so the file checks below and the remaining cases still run.
            ADD_FAILURE() << "accepted";
        } catch (const qnbase::Exception& e) {
            EXPECT_EQ(e.getMessage(0), c.key);
            EXPECT_EQ(e.getFile(0), "postdataio");
        }
        EXPECT_EQ(slurp(x.dir / "keep.vtk"), "precious");
        EXPECT_EQ(x.files(), 1u);
        // The counts are set only by an export that succeeds.
        EXPECT_FALSE(prop.got("exportedpoints"));
    }
}

TEST(PostDataIO, UnwritablePlaceFails) {
    ExportDir x;
    qnbase::Prop prop;
    try {
        // The subdirectory does not exist, so the target cannot be created there. The key tells
        // this failure apart from a refusal of the list's content.
        PostDataIO::exportData({}, x.name("missing/out.vtk"), prop);
        ADD_FAILURE() << "accepted";
    } catch (const qnbase::Exception& e) {
        EXPECT_EQ(e.getMessage(0), "Failed_to_write_file");
    }
}
