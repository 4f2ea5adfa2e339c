// Race checks of the mesh file readers: STL and VRML readers constructed and converted to
// mesh data in eight POSIX threads at once give the single-thread results.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "meshfiletestutil.h"
#include "meshimporttables.h"
#include "prop.h"
#include "runinfo.h"
#include "stlreader.h"
#include "vrmlreader.h"

namespace {

using meshfiles::wide;

// Checks that STL and VRML files read by eight threads at once give exactly what a single thread
// reads. The main thread first takes reference results, then onThreads starts the workers, holds
// them at a flag and releases them together so that their work overlaps. The workers share the
// files, the references, which they only read, and one result slot per thread; the expectations
// are evaluated after the join.
template <class F> void onThreads(int n, F f) {
    std::vector<std::thread> threads;
    std::atomic<bool> go{false};
    for (int i = 0; i < n; ++i)
        threads.emplace_back([&, i] {
            while (!go.load()) std::this_thread::yield();
            f(i);
        });
    go = true;
    // The lambdas hold f and go by reference, so the threads must end before this frame does.
    for (auto& t : threads) t.join();
}

struct Result {
    std::vector<double> points;
    std::vector<int> domains;
    bool operator==(const Result& o) const { return points == o.points && domains == o.domains; }
};

Result readStl(const std::string& path) {
    qngeom::StlReader r(wide(path));
    qnbase::Prop options;
    options.init("stltolabs", 0.0);
    qnbase::Prop result;
    qnutil::RunInfo info;
    Array<double, 2> pts;
    r.convertToMeshData(options, result, info, pts);
    Result out;
    out.points.assign(pts.data(), pts.data() + pts.size());
    out.domains.assign(r.getDomTri().begin(), r.getDomTri().end());
    return out;
}

Result readVrml(const std::string& path) {
    qngeom::VrmlReader r(wide(path));
    qnbase::Prop options;
    qnutil::RunInfo info;
    r.convertToMeshData(options, info);
    Result out;
    out.points.assign(r.getPtCoord().data(), r.getPtCoord().data() + r.getPtCoord().size());
    out.domains.assign(r.getDomTri().begin(), r.getDomTri().end());
    // The corner indices follow the domain numbers in the same vector, so one comparison covers
    // both.
    for (uint64_t i = 0; i < r.getTriangles().size(); ++i) out.domains.push_back(r.getTriangles().data()[i]);
    return out;
}

TEST(MeshReaderRace, EightThreadsReadAndWeldAsOne) {
    meshtables::initialize();
    meshfiles::ScratchDir dir;
    // A cracked cube in ASCII, a cube in binary, and a scene of two transformed parts.
    std::vector<meshfiles::Facet> cube = meshfiles::cube(10, -5);
    // Moves one corner of every second facet by a single float step in x, which keeps an exact
    // weld from closing the cube.
    for (size_t k = 1; k < cube.size(); k += 2) cube[k][0][0] = std::nextafter(cube[k][0][0], 100.0f);
    const std::string ascii = dir.write("a.stl", meshfiles::asciiStl(cube, "cracked"));
    const std::string binary = dir.write("b.stl", meshfiles::binaryStl(meshfiles::cube(3)));
    const std::string tri = "Coordinate3 { point [ 0 0 0, 1 0 0, 0 1 0, 1 1 1 ] }\n"
                            "IndexedFaceSet { coordIndex [ 0, 1, 2, -1, 1, 3, 2, -1 ] }\n";
    const std::string vrml = dir.write("s.wrl", "#VRML V1.0 ascii\nDEF P Separator { " + tri +
                                                    "} Translation { translation 0 0 2 } USE P Separator { Rotation { "
                                                    "rotation 1 0 0 0.5 } USE P }\n");
    const Result a = readStl(ascii);
    const Result b = readStl(binary);
    const Result v = readVrml(vrml);
    ASSERT_FALSE(a.points.empty());
    ASSERT_FALSE(v.points.empty());
    // Integers, not vector<bool>: packed bits share a word, and threads writing neighbouring ones
    // would race.
    std::vector<int> same(8, 0);
    onThreads(8, [&](int i) {
        bool ok = true;
        for (int round = 0; round < 4; ++round) {
            // After a first mismatch the remaining reads are skipped and ok stays false.
            ok = ok && readStl(ascii) == a;
            ok = ok && readStl(binary) == b;
            ok = ok && readVrml(vrml) == v;
        }
        same[static_cast<size_t>(i)] = ok;
    });
    for (int i = 0; i < 8; ++i) EXPECT_TRUE(same[static_cast<size_t>(i)]) << "thread " << i;
}

}  // namespace
