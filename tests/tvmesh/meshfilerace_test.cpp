// Race check of the mesh file readers and writers: eight POSIX threads each read a PLY, an STL
// and a VRML file and write STL and PLY files of their own; every result equals the serial one.
#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <string>
#include <vector>

#include "meshfiletest.h"
#include "meshwriters.h"
#include "plyreader.h"
#include "prop.h"
#include "runinfo.h"
#include "stlmeshreader.h"
#include "vrmlmeshreader.h"

namespace {

struct Result {
    std::vector<meshfiletest::Cell> ply, stl, vrml;
    std::string writtenStl, writtenPly;
    bool operator==(const Result& o) const {
        return ply == o.ply && stl == o.stl && vrml == o.vrml && writtenStl == o.writtenStl && writtenPly == o.writtenPly;
    }
};

// One instance is handed to all the threads. The test fills dir, mesh and serial before the first
// pthread_create and nothing writes them afterwards, so they need no lock; the two counters change
// while threads run and are therefore atomic.
struct Shared {
    const meshfiles::ScratchDir* dir;
    std::shared_ptr<Mesh> mesh;
    pthread_barrier_t barrier;
    std::atomic<int> mismatches{0};
    std::atomic<int> failures{0};
    Result serial;
};

// Each call builds its own reader, options and run info. at(0) throws when the reader yields no
// mesh, which run() counts as a failure.
template <class Reader>
std::vector<meshfiletest::Cell> cellsOf(const std::string& path) {
    Reader r(meshfiles::wide(path));
    qnbase::Prop options, result;
    qnutil::RunInfo run;
    r.convertToMeshes(options, result, run);
    return meshfiletest::surfaceCells(*r.getMeshes().at(0));
}

// Input names are fixed and output names start with tag, so callers running at once must pass
// different tags, or they would overwrite each other's files before reading them back.
Result work(const Shared& s, const std::string& tag) {
    Result r;
    r.ply = cellsOf<qnmesh::PlyReader>(s.dir->path("in.ply"));
    r.stl = cellsOf<StlMeshReader>(s.dir->path("in.stl"));
    r.vrml = cellsOf<VrmlMeshReader>(s.dir->path("in.wrl"));
    qnbase::Prop stlOptions;
    stlOptions.setString("stlformat", "ascii");
    qnmesh::StlWriter::write(meshfiles::wide(s.dir->path(tag + ".stl")), {s.mesh}, {u"part"}, stlOptions);
    qnbase::Prop plyOptions;
    plyOptions.setWString("filename", meshfiles::wide(s.dir->path(tag + ".ply")));
    qnmesh::PlyWriter(plyOptions, *s.mesh).write();
    r.writtenStl = meshfiles::readAll(s.dir->path(tag + ".stl"));
    r.writtenPly = meshfiles::readAll(s.dir->path(tag + ".ply"));
    return r;
}

void* run(void* arg) {
    auto& s = *static_cast<Shared*>(arg);
    // Thread ids are distinct among living threads, and no thread passes the barrier until all
    // have built their tags, so no two tags are equal.
    const std::string tag = "thread" + std::to_string(static_cast<unsigned long>(pthread_self()));
    pthread_barrier_wait(&s.barrier);
    for (int round = 0; round < 3; ++round) {
        try {
            // An exception leaving a thread's start routine would end the whole process, so it is
            // counted here and the next round still runs.
            if (!(work(s, tag) == s.serial)) ++s.mismatches;
        } catch (...) {
            ++s.failures;
        }
    }
    return nullptr;
}

}  // namespace

TEST(MeshFileRace, EightThreadsReadAndWriteAsOne) {
    meshfiletest::init();
    meshfiles::ScratchDir dir;
    Shared s;
    s.dir = &dir;
    s.mesh = meshfiletest::twoSolidSoup();
    {
        qnbase::Prop p;
        p.setWString("filename", meshfiles::wide(dir.path("in.ply")));
        qnmesh::PlyWriter(p, *meshfixtures::unitCube()).write();
        qnbase::Prop q;
        qnmesh::StlWriter::write(meshfiles::wide(dir.path("in.stl")), {s.mesh}, {u"soup"}, q);
    }
    dir.write("in.wrl", "#VRML V1.0 ascii\nSeparator {\n Coordinate3 { point [0 0 0, 1 0 0, 0 1 0, 1 1 0.5] }\n"
                        " IndexedFaceSet { coordIndex [0, 1, 3, -1, 0, 3, 2, -1] }\n}\n");
    s.serial = work(s, "serial");
    // The cube has 6 * 2 = 12 triangles, the soup 4 + 12 = 16, and the VRML index list closes two
    // faces with -1. Fixed counts keep the comparison from passing on empty results.
    ASSERT_EQ(s.serial.ply.size(), 12u);
    ASSERT_EQ(s.serial.stl.size(), 16u);
    ASSERT_EQ(s.serial.vrml.size(), 2u);
    constexpr int kThreads = 8;
    pthread_barrier_init(&s.barrier, nullptr, kThreads);
    std::vector<pthread_t> threads(kThreads);
    for (auto& t : threads) ASSERT_EQ(pthread_create(&t, nullptr, run, &s), 0);
    for (auto& t : threads) pthread_join(t, nullptr);
    pthread_barrier_destroy(&s.barrier);
    EXPECT_EQ(s.failures.load(), 0);
    EXPECT_EQ(s.mismatches.load(), 0);
}
