// Eight threads each read and convert their own copy of a drawing; every result equals the
// serial one (run under the thread sanitizer in CI).
#include "dxfreader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "dxffixtures.h"
#include "exception.h"
#include "geom.h"
#include "initializegeom.h"
#include "meshfiletestutil.h"
#include "prop.h"
#include "runinfo.h"
#include "tavrel2part.h"
#include "tvtavrelgeom.h"
#include "utilserialfactory.h"

namespace {

// Writes one drawing text to nine files, converts the first before the threads start and the other
// eight at once, and compares the outcomes as text. convertCopy() carries the whole path from file
// to string for both runs. The initialize calls come first, on the main thread. The INSERT asks
// for 3 columns by 2 rows, so six scaled and rotated copies of the block.
const std::string drawing = dxffix::blocksAndEntities(
    "0\nBLOCK\n8\n0\n2\nB\n10\n1\n20\n0\n0\nLINE\n8\n0\n10\n1\n20\n0\n11\n2\n21\n1\n0\nCIRCLE\n8\nc\n10\n1\n20\n"
    "0\n40\n0.5\n0\nENDBLK\n",
    "0\nLINE\n8\n0\n10\n0\n20\n0\n11\n3\n21\n4\n"
    "0\nARC\n8\na\n10\n1\n20\n1\n40\n2\n50\n30\n51\n300\n"
    "0\nCIRCLE\n8\nc\n10\n5\n20\n5\n40\n1\n"
    "0\nPOINT\n8\np\n10\n7\n20\n8\n"
    "0\nINSERT\n8\n0\n2\nB\n10\n10\n20\n0\n41\n2\n42\n2\n50\n45\n70\n3\n71\n2\n44\n5\n45\n5\n");

// The vertices of the converted objects, in order, as text.
std::string convertCopy(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "w");
    if (!f) return "no file";
    std::fwrite(drawing.data(), 1, drawing.size(), f);
    std::fclose(f);
    try {
        qngeom::DxfReader r(meshfiles::wide(path));
        qnbase::Prop o;
        o.setString("coercion", "off");
        qnutil::RunInfo info;
        r.convertToGeoms(o, info);
        std::string out;
        char buf[64];
        for (const auto& g : r.getGeoms()) {
            out += "|" + std::to_string(g->getType());
            for (const auto& v : dynamic_cast<const qntavrel::Tavrel2Part&>(*g).table().vertices) {
                // Seventeen significant digits tell two different doubles apart, so equal text
                // means equal coordinates to the last bit.
                std::snprintf(buf, sizeof buf, " %.17g,%.17g", v.point.x, v.point.y);
                out += buf;
            }
        }
        return out;
    } catch (const qnbase::Exception& e) {
        // The error becomes the result text, because an exception that leaves a thread's function
        // ends the program.
        return e.toString();
    }
}

TEST(DxfReaderRace, ThreadsConvertTheirOwnCopies) {
    qnutil::initializeUtil();
    qngeom::initializeGeom();
    initializeTavrelGeom();
    meshfiles::ScratchDir dir;
    const std::string serial = convertCopy(dir.path("serial.dxf"));
    // Without this check the test would pass when the serial run and the threads all gave the same
    // error text.
    ASSERT_EQ(serial.substr(0, 2), "|1");
    constexpr int n = 8;
    std::vector<std::string> results(n);
    std::vector<std::thread> threads;
    // The vector already has its full size, so the threads write to separate elements and nothing
    // reallocates; i is captured by value because the loop goes on changing it.
    for (int i = 0; i < n; ++i)
        threads.emplace_back([&, i] { results[i] = convertCopy(dir.path("t" + std::to_string(i) + ".dxf")); });
    for (auto& t : threads) t.join();
    for (int i = 0; i < n; ++i) EXPECT_EQ(results[i], serial) << "thread " << i;
}

}  // namespace
