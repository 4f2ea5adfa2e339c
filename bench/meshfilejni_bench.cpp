// The mesh file classes of tvjni against their peers, in a Java VM created by this program with
// the loops on the Java side (MeshFileJniBench.java): STL of a 10^6-triangle mesh written by
// StlWriterJNI against admesh's stl_write_binary and stl_write_ascii of the same facets, the
// import of its binary STL through StlMeshReaderJNI and MeshImporterJNI against the
// StlReader constructor and convertToMeshData, and getRow over 10^5 rows of 16 values against a
// bare native doing one region copy per row. Recording is off.
#include <jni.h>
#include <admesh/stl.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "array.h"
#include "bench_ratio.h"
#include "benchvm.h"
#include "interpolationmatrix.h"
#include "jarray.h"
#include "mesh.h"
#include "meshjni.h"
#include "meshwriters.h"
#include "prop.h"
#include "qnjutil.h"
#include "runinfo.h"
#include "serializable.h"
#include "standinrecorder.h"
#include "stlreader.h"
#include "wsbox.h"

namespace {

using tvbench::bench;
using tvbench::check;
using tvbench::env;
using tvbench::global;
using tvbench::method;
using tvbench::newCPointer;
using tvbench::Ws;

// A grid of (kNx + 1) x (kNy + 1) points in a wavy sheet, two triangles per cell.
constexpr int kNx = 1000;
// 1000 x 500 cells with two triangles each make 1,000,000 triangles on 1001 x 501 = 501,501
// points.
constexpr int kNy = 500;
constexpr int kRows = 100000;
constexpr int kRowLength = 16;

// Builds the sheet in two steps: the coordinates go to the Mesh constructor as three rows, one per
// axis, then the triangles are set as element block 0 with an entity number for each.
std::shared_ptr<Mesh> sheet() {
    const int nx = kNx + 1, ny = kNy + 1;
    Mesh::DoubleRows rows(3, qnvec::Vector<double>(static_cast<std::size_t>(nx) * ny));
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i) {
            // Vertices are numbered with i running fastest: i = 2, j = 1 gives 1 * 1001 + 2 =
            // 1003. The triangle loop below uses the same formula, so the two must change
            // together.
            const std::size_t v = static_cast<std::size_t>(j) * nx + i;
            rows[0][v] = i * 0.001;
            rows[1][v] = j * 0.001;
            // The remainder runs from 0 to 10, so heights lie between 0 and 0.1; i = 2, j = 1
            // gives 17 % 11 = 6 and a height of 0.06.
            rows[2][v] = 0.01 * ((i * 7 + j * 3) % 11);
        }
    auto m = std::make_shared<Mesh>(3, rows, Mesh::IntRows());
    // Stored by corner, not by triangle: tri[k][t] is corner k of triangle t.
    std::vector<std::vector<int>> tri(3);
    for (int j = 0; j < kNy; ++j)
        for (int i = 0; i < kNx; ++i) {
            const int v = j * nx + i;
            // Both triangles share the diagonal from v to v + nx + 1 and run along it in opposite
            // directions, so their orientation agrees. Cell 0 gives {0, 1, 1002} and {0, 1002,
            // 1001}.
            const int t[2][3] = {{v, v + 1, v + nx + 1}, {v, v + nx + 1, v + nx}};
            for (const auto& c : t)
                for (int k = 0; k < 3; ++k) tri[k].push_back(c[k]);
        }
    // Takes pointers into the rows of tri, so this must come after the last push_back, which could
    // move their storage.
    std::vector<JArray<int>> views;
    for (auto& r : tri) views.emplace_back(r.data(), static_cast<std::int64_t>(r.size()));
    m->setElemBlk("tri", 0, JArray<JArray<int>>(views.data(), static_cast<std::int64_t>(views.size())));
    // One entity number per triangle, all 0; the length has to follow the triangle count.
    std::vector<int> ents(tri[0].size(), 0);
    m->setElemEntityBlk("tri", 0, JArray<int>(ents.data(), static_cast<std::int64_t>(ents.size())));
    return m;
}

// Built on the first call and then shared. The benchmarks ask for it before their loops, so
// building it is not timed.
std::shared_ptr<Mesh>& benchMesh() {
    static std::shared_ptr<Mesh> m = sheet();
    return m;
}

// The same name gives the same path on each call. main relies on this to delete the files, so a
// new name has to be added to its list too.
std::string scratch(const char* name) {
    return (std::filesystem::temp_directory_path() / (std::string("meshfilejni_") + name)).string();
}

// Widens each char to one UTF-16 unit without decoding, which is correct for ASCII text only.
std::u16string wide(const std::string& s) {
    return std::u16string(s.begin(), s.end());
}

// The binary STL of the benchmark mesh, written once by our writer.
const std::string& binaryFile() {
    // Runs once per process, on first use. Both import benchmarks and the admesh writer read this
    // one file, so they start from the same bytes.
    static const std::string path = [] {
        const std::string p = scratch("sheet.stl");
        qnbase::Prop options;
        options.set("stlformat", std::string("binary"));
        qnmesh::StlWriter::write(wide(p), std::vector<std::shared_ptr<Mesh>>{benchMesh()},
                                 qnvec::Vector<std::u16string>(), options);
        return p;
    }();
    return path;
}

// The result is a global reference; the caller releases it with DeleteGlobalRef.
jstring javaPath(const std::string& p) {
    return global(env->NewStringUTF(p.c_str()));
}

// Shared body of the two writer benchmarks, which differ only in the value stored under
// "stlformat". Mesh, options and path are prepared before the loop, and each iteration writes to
// the same path again.
void stlWrite(benchmark::State& state, const char* format) {
    Ws<Mesh> mesh(benchMesh());
    auto options = std::make_shared<qnbase::Prop>();
    options->set("stlformat", std::string(format));
    Ws<qnbase::Prop> list(options);
    jstring path = javaPath(scratch("out.stl"));
    jmethodID m = method("writeStl", "(Ljava/lang/String;Lcom/tavrel/nativejni/CPointer;Lcom/tavrel/nativejni/CPointer;)V");
    for (auto _ : state) env->CallStaticVoidMethod(bench, m, path, mesh.p, list.p);
    // Checked once after the loop, so that the check is not part of the timed work.
    check();
    env->DeleteGlobalRef(path);
}

// Loads the facets from the binary file before the loop, so that only admesh's writing is timed.
// The string in is a non-const local because stl_open is given a mutable char pointer.
void stlWritePeer(benchmark::State& state, bool ascii) {
    stl_file stl{};
    std::string in = binaryFile();
    stl_open(&stl, in.data());
    // Without facets there is nothing to time, so the benchmark is marked as failed and left
    // before its loop.
    if (stl.error) {
        state.SkipWithError("admesh cannot open the file");
        return;
    }
    const std::string out = scratch("peer.stl");
    for (auto _ : state) {
        if (ascii)
            stl_write_ascii(&stl, out.c_str(), "sheet");
        else
            stl_write_binary(&stl, out.c_str(), "sheet");
    }
    // Frees the facets, which all iterations share, so it has to stay after the loop.
    stl_close(&stl);
}

void StlWriteBinary_ours(benchmark::State& state) { stlWrite(state, "binary"); }
BENCHMARK(StlWriteBinary_ours)->Name("StlWriteBinary/ours")->Unit(benchmark::kMillisecond);
void StlWriteBinary_peer(benchmark::State& state) { stlWritePeer(state, false); }
BENCHMARK(StlWriteBinary_peer)->Name("StlWriteBinary/peer")->Unit(benchmark::kMillisecond);
void StlWriteAscii_ours(benchmark::State& state) { stlWrite(state, "ascii"); }
BENCHMARK(StlWriteAscii_ours)->Name("StlWriteAscii/ours")->Unit(benchmark::kMillisecond);
void StlWriteAscii_peer(benchmark::State& state) { stlWritePeer(state, true); }
BENCHMARK(StlWriteAscii_peer)->Name("StlWriteAscii/peer")->Unit(benchmark::kMillisecond);

void StlImport_ours(benchmark::State& state) {
    jstring path = javaPath(binaryFile());
    // The tolerances, 0 absolute and 1e-8 relative, must match those in StlImport_peer, or the two
    // sides would do different work.
    auto tolerances = std::make_shared<qnbase::Prop>();
    tolerances->set("stltolabs", 0.0);
    tolerances->set("stltolrel", 1e-8);
    Ws<qnbase::Prop> options(tolerances);
    // A single result list serves all iterations.
    Ws<qnbase::Prop> result(std::make_shared<qnbase::Prop>());
    jmethodID m = method("importStl", "(Ljava/lang/String;Lcom/tavrel/nativejni/CPointer;Lcom/tavrel/nativejni/CPointer;)I");
    for (auto _ : state) benchmark::DoNotOptimize(env->CallStaticIntMethod(bench, m, path, options.p, result.p));
    check();
    env->DeleteGlobalRef(path);
}
BENCHMARK(StlImport_ours)->Name("StlImport/ours")->Unit(benchmark::kMillisecond);

void StlImport_peer(benchmark::State& state) {
    const std::u16string path = wide(binaryFile());
    // Reader, property lists, run info and point array are constructed inside the loop, so their
    // construction and destruction count towards the time.
    for (auto _ : state) {
        qngeom::StlReader reader(path);
        qnbase::Prop options, result;
        options.set("stltolabs", 0.0);
        options.set("stltolrel", 1e-8);
        qnutil::RunInfo run;
        Array<double, 2> points;
        reader.convertToMeshData(options, result, run, points);
        // Keeps the compiler from treating the points as unused.
        benchmark::DoNotOptimize(points.data());
    }
}
BENCHMARK(StlImport_peer)->Name("StlImport/peer")->Unit(benchmark::kMillisecond);

// Built once and read by both row benchmarks. Row i holds i + 0.5 * k, so row 2 runs from 2.0 to
// 9.5 over its 16 values.
std::shared_ptr<qnmesh::InterpolationMatrix>& benchMatrix() {
    static std::shared_ptr<qnmesh::InterpolationMatrix> m = [] {
        auto im = std::make_shared<qnmesh::InterpolationMatrix>();
        im->rows.resize(kRows);
        for (int i = 0; i < kRows; ++i)
            for (int k = 0; k < kRowLength; ++k) im->rows[i].push_back(i + 0.5 * k);
        return im;
    }();
    return m;
}

// Copies straight from the row's storage with no bounds check on that side: row must be below
// kRows and count at most kRowLength. If out is shorter than count, JNI raises an
// ArrayIndexOutOfBoundsException.
void JNICALL bareRow(JNIEnv* e, jclass, jint row, jint count, jdoubleArray out) {
    e->SetDoubleArrayRegion(out, 0, count, benchMatrix()->rows[static_cast<std::size_t>(row)].data());
}

void InterpolationRow_ours(benchmark::State& state) {
    // Boxed under the base type Serializable; the shared_ptr to InterpolationMatrix converts to it
    // implicitly.
    Ws<qnbase::Serializable> matrix(benchMatrix());
    // One Java array receives every row, so the loop allocates no array per row on this side.
    jdoubleArray out = global(env->NewDoubleArray(kRowLength));
    jmethodID m = method("rows", "(Lcom/tavrel/nativejni/CPointer;I[D)D");
    for (auto _ : state) benchmark::DoNotOptimize(env->CallStaticDoubleMethod(bench, m, matrix.p, kRows, out));
    check();
    env->DeleteGlobalRef(out);
}
BENCHMARK(InterpolationRow_ours)->Name("InterpolationRow/ours")->Unit(benchmark::kMillisecond);

void InterpolationRow_peer(benchmark::State& state) {
    // Called for its side effect: the matrix is built here, so that the first bareRow call inside
    // the timed loop does not pay for it.
    benchMatrix();
    jdoubleArray out = global(env->NewDoubleArray(kRowLength));
    jmethodID m = method("rowsBare", "(I[D)D");
    for (auto _ : state) benchmark::DoNotOptimize(env->CallStaticDoubleMethod(bench, m, kRows, out));
    check();
    env->DeleteGlobalRef(out);
}
BENCHMARK(InterpolationRow_peer)->Name("InterpolationRow/peer")->Unit(benchmark::kMillisecond);

bool startVm() {
    // Each signature string must match the C++ parameters after the environment and class: (II[D)V
    // stands for two jint, a jdoubleArray and no result.
    const std::vector<JNINativeMethod> natives = {
        tvbench::native("bareRow", "(II[D)V", bareRow),
    };
    // If the VM does not start, return before env is used below.
    if (!tvbench::startBenchVm(TV_CLASS_PATH, TV_TVJNI, "com/tavrel/nativejni/bench/MeshFileJniBench", natives))
        return false;
    qnmesh::standin::recorder().setLogging(false);
    // A Java exception still pending at this point also counts as a failed start.
    return !env->ExceptionCheck();
}

}  // namespace

int main(int argc, char** argv) {
    // The exit code is kept so that the scratch files can be deleted before it is returned.
    const int rc = tvbench::runInJavaVm(argc, argv, startVm);
    std::error_code ignored;
    // The error_code overload does not throw on a file system error. A file that was never
    // written, for instance because a filter left its benchmark out, is no error at all.
    for (const char* name : {"sheet.stl", "out.stl", "peer.stl"}) std::filesystem::remove(scratch(name), ignored);
    return rc;
}
