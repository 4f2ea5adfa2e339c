// ODB++ decompression and the STL reader from Java, in a Java VM created by this program:
// unixDecompress of 50 MB of text and of 50 MB of random bytes compressed by ncompress at -b 16,
// against ncompress's decoder and gzip -d writing the same file (rows NAME/peer and
// NAMEGzip/peer, each beside a row of ours); a binary STL of 10^5 facets through
// createStlReader, convertToGeoms and getGeoms from Java against the same reader driven from
// C++; a selection of 10^5 entities made through SelectionSerializable's initWS1 and read back
// with getEntities from Java, against a bare GetIntArrayRegion and NewIntArray copy of the same
// array. Times are wall-clock times: the decoders' work is done by processes of their own.
#include <jni.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "bench_ratio.h"
#include "benchvm.h"
#include "geom3.h"
#include "prop.h"
#include "runinfo.h"
#include "stlreader.h"
#include "tvtavrelgeom.h"

namespace {

namespace fs = std::filesystem;
using tvbench::bench;
using tvbench::check;
using tvbench::env;
using tvbench::method;

// That is 52,428,800 bytes. The decoders' output is compared with exactly this size.
constexpr std::size_t kBytes = 50u << 20;

// Made at the first call and the same for the rest of the process. An unset or empty TMPDIR falls
// back to /tmp, and the process id keeps simultaneous runs apart: TMPDIR=/scratch and process 4711
// give /scratch/odbppjni_bench.4711. main removes the folder at the end.
fs::path workDir() {
    static const fs::path dir = [] {
        const char* base = std::getenv("TMPDIR");
        fs::path d = fs::path(base && *base ? base : "/tmp") / ("odbppjni_bench." + std::to_string(::getpid()));
        fs::create_directories(d);
        return d;
    }();
    return dir;
}

void writeFile(const fs::path& p, const std::vector<unsigned char>& data) {
    std::ofstream out(p, std::ios::binary);
    out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
}

// Returns the wait status of system, not the exit code: an exit code of 2 arrives as 512 on Linux.
// Comparing with 0 is enough to see success; anything finer needs the WIFEXITED and WEXITSTATUS
// macros.
int shell(const std::string& command) { return std::system(command.c_str()); }

// The .Z file of kBytes of the kind (made once): words and line breaks, or random bytes.
fs::path compressed(bool text) {
    const fs::path z = workDir() / (text ? "text.Z" : "random.Z");
    if (fs::exists(z)) return z;
    std::vector<unsigned char> data;
    data.reserve(kBytes);
    // The fixed seed makes the data, and so the .Z file's content, the same in each run.
    std::mt19937 random(7);
    static const char* const words[] = {"P", "L", "OB", "OS", "OC", "OE", "pad", "r100", "s0.254", "0.0254",
                                        "1.27", "-3.81", ";", "$1", "$2", "N", "#@!", "feature", "symbol"};
    while (data.size() < kBytes) {
        if (text) {
            // The size is tested for each character, so the last word may be cut short and the
            // data ends at exactly kBytes.
            for (const char* c = words[random() % std::size(words)]; *c && data.size() < kBytes; ++c) data.push_back(*c);
            // About one separator in seven is a line break. The test is needed again because the
            // word may just have filled the buffer.
            if (data.size() < kBytes) data.push_back(random() % 7 == 0 ? '\n' : ' ');
        } else {
            // The cast keeps the low 8 bits of each draw.
            data.push_back(static_cast<unsigned char>(random()));
        }
    }
    const fs::path plain = workDir() / "plain";
    writeFile(plain, data);
    // compress exits 2 when the output is no smaller (random bytes): still its output.
    const int rc = shell("compress -c -b 16 < '" + plain.string() + "' > '" + z.string() + "'");
    if (!WIFEXITED(rc) || (WEXITSTATUS(rc) != 0 && WEXITSTATUS(rc) != 2)) std::abort();
    fs::remove(plain);
    return z;
}

void decompressOurs(benchmark::State& state, bool text) {
    // The input is made here, before the timed loop. Both sides read the same .Z file but write to
    // different targets, each iteration overwriting the last output.
    const fs::path z = compressed(text);
    const std::string target = (workDir() / "ours.out").string();
    jstring src = tvbench::global(env->NewStringUTF(z.string().c_str()));
    jstring dst = tvbench::global(env->NewStringUTF(target.c_str()));
    jmethodID m = method("decompress", "(Ljava/lang/String;Ljava/lang/String;)I");
    for (auto _ : state)
        if (env->CallStaticIntMethod(bench, m, src, dst) != 0) state.SkipWithError("unixDecompress failed");
    check();
    // Looks at the file left by the last iteration; the ones before it are judged by their return
    // codes alone.
    if (fs::file_size(target) != kBytes) state.SkipWithError("wrong output size");
    env->DeleteGlobalRef(src);
    env->DeleteGlobalRef(dst);
}

void decompressPeer(benchmark::State& state, bool text, const char* decoder) {
    const fs::path z = compressed(text);
    const fs::path target = workDir() / "peer.out";
    // For gzip this reads gzip -d -c < '.../text.Z' > '.../peer.out'. The quotes keep a path with
    // spaces in one piece. Starting the shell and the decoder is part of each timed iteration.
    const std::string command = std::string(decoder) + " -c < '" + z.string() + "' > '" + target.string() + "'";
    for (auto _ : state)
        if (shell(command) != 0) state.SkipWithError("decoder failed");
    if (fs::file_size(target) != kBytes) state.SkipWithError("wrong output size");
}

void DecompressText50M_ours(benchmark::State& state) { decompressOurs(state, true); }
void DecompressText50M_peer(benchmark::State& state) { decompressPeer(state, true, "uncompress.real"); }
void DecompressText50MGzip_peer(benchmark::State& state) { decompressPeer(state, true, "gzip -d"); }
void DecompressRandom50M_ours(benchmark::State& state) { decompressOurs(state, false); }
void DecompressRandom50M_peer(benchmark::State& state) { decompressPeer(state, false, "uncompress.real"); }
void DecompressRandom50MGzip_peer(benchmark::State& state) { decompressPeer(state, false, "gzip -d"); }
BENCHMARK(DecompressText50M_ours)->Name("DecompressText50M/ours")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(DecompressText50M_peer)->Name("DecompressText50M/peer")->Unit(benchmark::kMillisecond)->UseRealTime();
// The same function as two lines above, registered under a second name so that the gzip row has a
// row of ours beside it.
BENCHMARK(DecompressText50M_ours)->Name("DecompressText50MGzip/ours")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(DecompressText50MGzip_peer)->Name("DecompressText50MGzip/peer")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(DecompressRandom50M_ours)->Name("DecompressRandom50M/ours")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(DecompressRandom50M_peer)->Name("DecompressRandom50M/peer")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(DecompressRandom50M_ours)->Name("DecompressRandom50MGzip/ours")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(DecompressRandom50MGzip_peer)->Name("DecompressRandom50MGzip/peer")->Unit(benchmark::kMillisecond)->UseRealTime();

// A torus of 250 x 200 quadrilaterals, two facets each: 10^5 facets of a closed surface.
const fs::path& stlFile() {
    static const fs::path file = [] {
        constexpr int nu = 250, nv = 200;
        constexpr double R = 10, r = 3;
        auto point = [](int i, int j) {
            // The remainders make the closing row reuse the angles of the first. STL stores no
            // connectivity, only coordinates, so corners match only if their floats are equal; the
            // cosine and sine of a full turn could round differently from those of 0 and leave a
            // seam.
            const double u = 2 * std::numbers::pi * (i % nu) / nu, v = 2 * std::numbers::pi * (j % nv) / nv;
            return std::array<float, 3>{static_cast<float>((R + r * std::cos(v)) * std::cos(u)),
                                        static_cast<float>((R + r * std::cos(v)) * std::sin(u)),
                                        static_cast<float>(r * std::sin(v))};
        };
        // A binary STL opens with 80 header bytes, then the facet count in 4 bytes, then 50 bytes
        // per facet. With 100,000 facets the file is 5,000,084 bytes long.
        std::vector<unsigned char> out(80, 0);
        auto put = [&](const void* p, std::size_t n) {
            const auto* b = static_cast<const unsigned char*>(p);
            out.insert(out.end(), b, b + n);
        };
        const std::uint32_t count = 2u * nu * nv;
        put(&count, 4);
        // A zero normal leaves the facet's direction to the order of its corners.
        const float normal[3] = {0, 0, 0};
        const std::uint16_t attribute = 0;
        for (int i = 0; i < nu; ++i)
            for (int j = 0; j < nv; ++j) {
                const auto a = point(i, j), b = point(i + 1, j), c = point(i + 1, j + 1), d = point(i, j + 1);
                // Both facets share the diagonal from a to c and run the same way round, so
                // neighbouring facets pass their common edge in opposite directions.
                for (const std::array<const std::array<float, 3>*, 3>& t :
                     {std::array{&a, &b, &c}, std::array{&a, &c, &d}}) {
                    put(normal, sizeof normal);
                    for (const auto* p : t) put(p->data(), 12);
                    // Each field is appended on its own because a struct of 12 + 36 + 2 bytes
                    // would be padded to 52 and break the 50-byte records.
                    put(&attribute, 2);
                }
            }
        const fs::path f = workDir() / "torus.stl";
        writeFile(f, out);
        return f;
    }();
    return file;
}

void StlFromJava1e5_ours(benchmark::State& state) {
    jstring path = tvbench::global(env->NewStringUTF(stlFile().string().c_str()));
    jmethodID m = method("stlToGeom", "(Ljava/lang/String;)I");
    // Only this call is timed; the file is written and its path turned into a Java string
    // beforehand.
    for (auto _ : state) benchmark::DoNotOptimize(env->CallStaticIntMethod(bench, m, path));
    check();
    env->DeleteGlobalRef(path);
}
BENCHMARK(StlFromJava1e5_ours)->Name("StlFromJava1e5/ours")->Unit(benchmark::kMillisecond)->UseRealTime();

void StlFromJava1e5_peer(benchmark::State& state) {
    const std::u16string path = stlFile().u16string();
    for (auto _ : state) {
        // A new reader in each iteration, so that every pass starts again from the file's path.
        qngeom::StlReader reader(path);
        qnbase::Prop options;
        qnutil::RunInfo run;
        reader.convertToGeoms(options, run);
        // at throws if the conversion gave no geometry, so an empty result cannot pass for a fast
        // one.
        std::shared_ptr<Geom3> geom = reader.getGeoms().at(0);
        benchmark::DoNotOptimize(geom->getNumVtx());
    }
}
BENCHMARK(StlFromJava1e5_peer)->Name("StlFromJava1e5/peer")->Unit(benchmark::kMillisecond)->UseRealTime();

constexpr jsize kEntities = 100000;

// Copies the array into native memory and back out into a new Java array, the least a round trip
// can do. If the new array cannot be allocated, null goes back with the Java exception pending.
jintArray JNICALL bareCopy(JNIEnv* e, jclass, jintArray a) {
    const jsize n = e->GetArrayLength(a);
    std::vector<jint> v(static_cast<std::size_t>(n));
    e->GetIntArrayRegion(a, 0, n, v.data());
    jintArray out = e->NewIntArray(n);
    if (out) e->SetIntArrayRegion(out, 0, n, v.data());
    return out;
}

jintArray entities() {
    std::vector<int> v(kEntities);
    // Gives 1, 4, 7 and so on up to 299,998: distinct, ascending and with gaps.
    for (jsize i = 0; i < kEntities; ++i) v[static_cast<std::size_t>(i)] = 3 * i + 1;
    return tvbench::global(tvbench::newArray(env, v));
}

void Selection1e5_ours(benchmark::State& state) {
    jintArray ents = entities();
    jbyteArray label = tvbench::global(env->NewByteArray(4));
    // The label goes over as raw bytes, so its terminating zero is sent explicitly and counts in
    // the length of 4.
    const jbyte bytes[4] = {'s', 'e', 'l', 0};
    env->SetByteArrayRegion(label, 0, 4, bytes);
    jstring tag = tvbench::global(env->NewStringUTF("geom1"));
    jmethodID m = method("selection", "([BLjava/lang/String;[I)I");
    for (auto _ : state)
        if (env->CallStaticIntMethod(bench, m, label, tag, ents) != kEntities) state.SkipWithError("wrong count");
    check();
    env->DeleteGlobalRef(tag);
    env->DeleteGlobalRef(label);
    env->DeleteGlobalRef(ents);
}
BENCHMARK(Selection1e5_ours)->Name("Selection1e5/ours")->Unit(benchmark::kMicrosecond)->UseRealTime();

void Selection1e5_peer(benchmark::State& state) {
    // The same array as in the other row, also sent through a static Java method, so the gap
    // between the rows is what the selection costs beyond copying.
    jintArray ents = entities();
    jmethodID m = method("selectionBare", "([I)I");
    for (auto _ : state)
        if (env->CallStaticIntMethod(bench, m, ents) != kEntities) state.SkipWithError("wrong count");
    check();
    env->DeleteGlobalRef(ents);
}
BENCHMARK(Selection1e5_peer)->Name("Selection1e5/peer")->Unit(benchmark::kMicrosecond)->UseRealTime();

bool startVm() {
    initializeTavrelGeom();
    // The signature string has to agree with bareCopy: one int array in, one int array out.
    return tvbench::startBenchVm(TV_CLASS_PATH, TV_TVJNI, "com/tavrel/nativejni/bench/OdbppJniBench",
                                 {tvbench::native("bareCopy", "([I)[I", bareCopy)});
}

// The loader reads its path once, at the start: put the stand-in's folder on it and start over.
void putStandInOnLoaderPath(char** argv) {
    const char* path = std::getenv("LD_LIBRARY_PATH");
    const std::string current = path ? path : "";
    // This test ends the restart: the new process inherits the extended variable, finds the folder
    // in it and carries on to main's work.
    if (current.find(TV_ODBPP_DIR) != std::string::npos) return;
    // An empty variable gets no colon, because the loader reads an empty entry as the current
    // directory. If the restart fails, execv returns and the program goes on with the path it had.
    const std::string next = current.empty() ? std::string(TV_ODBPP_DIR) : current + ":" + TV_ODBPP_DIR;
    ::setenv("LD_LIBRARY_PATH", next.c_str(), 1);
    ::execv("/proc/self/exe", argv);
}

}  // namespace

// The path step comes first because a successful restart runs main again from the top, and
// anything done before it would be lost. The folder is removed after the last row has run; with
// the error code overload a failed removal neither throws nor changes the exit code.
int main(int argc, char** argv) {
    putStandInOnLoaderPath(argv);
    const int rc = tvbench::runInJavaVm(argc, argv, startVm);
    std::error_code ignored;
    fs::remove_all(workDir(), ignored);
    return rc;
}
