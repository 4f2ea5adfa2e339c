// Natives of the associativity-graph tests: the geometries they record (kernel blocks of any
// corners, a virtual box with a mesh-control edge, blocks with and without CAD data) in empty
// CPointers, and what the tests compare against (entity counts in either mesh mode,
// persistent IDs, the graph's unsigned checksum), and the CAD-kernel double with the
// import histories it is scripted to answer.
#include "com_tavrel_nativejni_geom_GeomManagerFixtures.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "array.h"
#include "assoc/caddoubles.h"
#include "assochistory.h"
#include "domadj.h"
#include "exception.h"
#include "geom.h"
#include "geom3.h"
#include "geom3virtual.h"
#include "geomassoc.h"
#include "geommanager.h"
#include "geomvirtual.h"
#include "jniarrayutil.h"
#include "jniframe.h"
#include "prop.h"
#include "qnjstring.h"
#include "real/planetables.h"
#include "serializable.h"
#include "tavrel3part.h"
#include "tvtavrelgeom.h"
#include "wsbox.h"

namespace {

// Builds native objects on request from the Java tests and reads results back as counts, text or
// ID lists. Most entry points run inside qnjni::frame and hand a geometry out by boxing a shared
// pointer into the Java object passed as out. Two pieces of state outlive a call: the switch log,
// which grows until a test takes it, and the CAD double, which has to be installed before an
// import is scripted or its recorded calls are read. Both are process-wide, so one test can see
// what an earlier one left behind.
constexpr const char* oom = "Out_of_memory_test";
constexpr const char* internal = "Internal_error_test";

using qnvec::DVec3;

std::shared_ptr<Geom> block(const DVec3& a, const DVec3& b) {
    return std::make_shared<qntavrel::Tavrel3Part>(qntavrel::makeBlock(a, b));
}

// The persistent IDs of a block's entities: variant 0 numbers vertices from 0, edges from 100
// and faces from 200; variant 1 is its rebuild, with vertex 2, edge 4 new, vertex 6 repeating
// vertex 1's ID and face 5 repeating face 2's; variant 2 shares no ID with either (all 7000
// higher than variant 0's).
std::vector<std::vector<int>> cadIdsOf(int variant) {
    // Variant 1 shares base 0 with variant 0, so every ID it does not overwrite below still
    // matches: vertex 3 is 3 in both, but 7003 in variant 2.
    const int base = variant == 2 ? 7000 : 0;
    std::vector<std::vector<int>> ids(3);
    for (int v = 0; v < 8; ++v) ids[0].push_back(base + v);
    for (int e = 0; e < 12; ++e) ids[1].push_back(base + 100 + e);
    for (int f = 0; f < 6; ++f) ids[2].push_back(base + 200 + f);
    if (variant == 1) {
        // The vertex list becomes 0, 1, 500, 3, 4, 5, 1, 7: IDs 2 and 6 are gone and ID 1 occurs
        // twice. Edge 4 goes from 104 to 600, and face 5 from 205 to 202.
        ids[0][2] = 500;
        ids[0][6] = 1;
        ids[1][4] = 600;
        ids[2][5] = 202;
    }
    return ids;
}

// A virtual box that logs every switch of its mesh view ("name+" on, "name-" off) and refuses
// to switch on when told to.
class LoggingBox : public Geom3Virtual {
public:
    LoggingBox(std::string name, bool refuse) : name_(std::move(name)), refuse_(refuse) {}
    void useFullMeshGeometry(bool full) override {
        // Logged before the refusal is checked, so a refused switch leaves its entry too. A box
        // named a that goes on and then off adds "a+ a- ", with a space after each entry.
        switchLog += name_ + (full ? "+" : "-") + " ";
        // Only switching on can be refused. The throw comes before the base class is called, so
        // its mesh view stays as it was.
        if (full && refuse_) QN_THROW("Internal_geometry_error", "refused switch");
        Geom3Virtual::useFullMeshGeometry(full);
    }
    // Static, so that the switches of several boxes land in one string in the order they happened.
    static std::string switchLog;

private:
    std::string name_;
    bool refuse_;
};
std::string LoggingBox::switchLog;

std::shared_ptr<cadtest::FakeCad> fakeCad;

// Turns a forgotten installFakeCad into a reported error instead of a null dereference; the
// reference stays good until uninstallFakeCad drops the double.
cadtest::FakeCad& installedCad() {
    if (!fakeCad) QN_THROW(internal, "no CAD double installed");
    return *fakeCad;
}

// Unpacks an array of boxed geometries in order; a null array gives an empty list. The shared
// pointers keep the geometries alive for the caller.
std::vector<std::shared_ptr<Geom>> geomList(JNIEnv* env, jobjectArray a) {
    std::vector<std::shared_ptr<Geom>> out;
    const jsize n = a ? env->GetArrayLength(a) : 0;
    for (jsize i = 0; i < n; ++i) {
        jobject p = env->GetObjectArrayElement(a, i);
        out.push_back(qnjni::getWsShared<Geom>(env, p));
        // Frees the element's local reference at once, so a long array does not pile up references
        // until the native call returns.
        env->DeleteLocalRef(p);
    }
    return out;
}

std::vector<int> countsOfGeom(const Geom& g) {
    std::vector<int> n;
    g.getNEnt(n);
    return n;
}

// Writes each ID vector in brackets with commas inside and nothing between vectors: {1, 2} and {3}
// give "[1,2][3]", and an empty vector gives "[]".
std::string idsText(const std::vector<qnvec::Vector<int>>& ids) {
    std::string out;
    for (const auto& id : ids) {
        out += "[";
        for (std::size_t k = 0; k < id.size(); ++k) out += (k ? "," : "") + std::to_string(id[k]);
        out += "]";
    }
    return out;
}

}  // namespace

#define QN_MGR_FIXTURE(name) Java_com_tavrel_nativejni_geom_GeomManagerFixtures_##name

extern "C" {

JNIEXPORT void JNICALL QN_MGR_FIXTURE(block)(JNIEnv* env, jclass, jdoubleArray lo, jdoubleArray hi, jobject out) {
    qnjni::frame(env, QN_HERE, oom, internal, [&] {
        initializeTavrelGeom();
        const auto corner = [&](jdoubleArray a) {
            // The length has to be checked first: c holds exactly three values, and a region
            // beyond the end of a shorter array would raise a Java exception instead of filling
            // it.
            if (!a || env->GetArrayLength(a) != 3) QN_THROW(internal, "three coordinates expected");
            double c[3];
            env->GetDoubleArrayRegion(a, 0, 3, c);
            return DVec3(c[0], c[1], c[2]);
        };
        const DVec3 a = corner(lo), b = corner(hi);
        qnjni::createWs<Geom>(env, out, block(a, b));
    });
}

JNIEXPORT void JNICALL QN_MGR_FIXTURE(meshControlBox)(JNIEnv* env, jclass, jobject out) {
    qnjni::frame(env, QN_HERE, oom, internal, [&] {
        initializeTavrelGeom();
        // The unit box whose top is split by an edge kept for meshing only.
        auto real = planetables::boxWithSplitTop();
        // The splitting edge is the last one of the real box, so its index is taken from the edge
        // count.
        const int mid = real->getNumEdg() - 1;
        auto g = std::make_shared<Geom3Virtual>();
        g->initVirtual(real);
        qnbase::Prop ops, res;
        ops.init("ignoedg", qnbase::VecInt{mid});
        ops.initInt("keepformesh", 1);
        geomvirtual_cast(*g).virtualizeVirtual(ops, res);
        qnjni::createWs<Geom>(env, out, std::shared_ptr<Geom>(g));
    });
}

JNIEXPORT void JNICALL QN_MGR_FIXTURE(loggingBox)(JNIEnv* env, jclass, jobject out, jstring name, jboolean refuse) {
    qnjni::frame(env, QN_HERE, oom, internal, [&] {
        initializeTavrelGeom();
        // jboolean is an integer type, so it is compared with JNI_FALSE to get a real bool.
        auto g = std::make_shared<LoggingBox>(qnbase::jStr2CppStr(env, name), refuse != JNI_FALSE);
        g->initVirtual(std::make_shared<qntavrel::Tavrel3Part>(qntavrel::makeBlock(DVec3(0, 0, 0), DVec3(1, 1, 1))));
        qnjni::createWs<Geom>(env, out, std::shared_ptr<Geom>(g));
    });
}

JNIEXPORT jstring JNICALL QN_MGR_FIXTURE(takeSwitchLog)(JNIEnv* env, jclass) {
    std::string log;
    // The swap with an empty string returns the log and clears it in one step, so the next call
    // reports only switches made since this one.
    log.swap(LoggingBox::switchLog);
    return env->NewStringUTF(log.c_str());
}

JNIEXPORT jintArray JNICALL QN_MGR_FIXTURE(countsOf)(JNIEnv* env, jclass, jobject ws, jboolean full) {
    return qnjni::frame(env, QN_HERE, oom, internal, [&]() -> jintArray {
        Geom& g = qnjni::getWs<Geom>(env, ws);
        // The adjacency is fetched while the full view is on and the view is switched back before
        // counting, so the counts come from adj and not from the geometry's current view. With
        // full false, the geometry need not be virtual.
        if (full) geomvirtual_cast(g).useFullMeshGeometry(true);
        const auto adj = g.getDomAdj();
        if (full) geomvirtual_cast(g).useFullMeshGeometry(false);
        std::vector<int> counts;
        // One count per dimension from vertices up to the space dimension, inclusive: four numbers
        // for a 3-D geometry.
        for (int d = 0; d <= g.getSdim(); ++d) counts.push_back(adj->getNumEnt(d));
        return toJavaNew(env, counts);
    });
}

JNIEXPORT void JNICALL QN_MGR_FIXTURE(cadBlock)(JNIEnv* env, jclass, jobject out, jstring body, jint variant,
                                                 jboolean withCad) {
    qnjni::frame(env, QN_HERE, oom, internal, [&] {
        initializeTavrelGeom();
        // Variant 1 is also twice as long in x, so the rebuilt block differs in shape as well as
        // in IDs.
        auto p = std::make_shared<qntavrel::Tavrel3Part>(
            qntavrel::makeBlock(DVec3(0, 0, 0), DVec3(variant == 1 ? 2.0 : 1.0, 1, 1)));
        // Without CAD data the body name is not read and variant affects only the size.
        if (withCad) {
            std::u16string b;
            qnbase::jStr2CppWStr(env, body, b);
            p->setCadData(b, cadIdsOf(variant));
        }
        qnjni::createWs<Geom>(env, out, std::shared_ptr<Geom>(p));
    });
}

JNIEXPORT jobjectArray JNICALL QN_MGR_FIXTURE(cadIds)(JNIEnv* env, jclass, jint variant) {
    return qnjni::frame(env, QN_HERE, oom, internal, [&]() -> jobjectArray { return toJavaNew(env, cadIdsOf(variant)); });
}

JNIEXPORT jstring JNICALL QN_MGR_FIXTURE(checksumOf)(JNIEnv* env, jclass, jobject ws) {
    return qnjni::frame(env, QN_HERE, oom, internal, [&]() -> jstring {
        const GeomManager& m = qnjni::getWs<qnbase::Serializable, GeomManager>(env, ws);
        // Passed to Java as text, because Java's int and long are signed and would show a large
        // unsigned value as negative.
        return env->NewStringUTF(std::to_string(m.calculateCheckSum()).c_str());
    });
}

JNIEXPORT jboolean JNICALL QN_MGR_FIXTURE(sameObject)(JNIEnv* env, jclass, jobject a, jobject b) {
    return qnjni::frame(env, QN_HERE, oom, internal, [&]() -> jboolean {
        // Compares the addresses held by the two boxes, not the contents, so equal but separate
        // objects give false.
        return qnjni::getWsShared<qnbase::Serializable>(env, a) == qnjni::getWsShared<qnbase::Serializable>(env, b);
    });
}

JNIEXPORT void JNICALL QN_MGR_FIXTURE(installFakeCad)(JNIEnv* env, jclass) {
    qnjni::frame(env, QN_HERE, oom, internal, [&] { fakeCad = cadtest::FakeCad::install(); });
}

JNIEXPORT void JNICALL QN_MGR_FIXTURE(uninstallFakeCad)(JNIEnv*, jclass) {
    cadtest::FakeCad::clear();
    fakeCad.reset();
}

// Queues the answer to one import: for each geometry in geoms, a history whose entries name its
// parents by index into prev. Parents {0, 1} for the first geometry give it two entries, and an
// empty list gives a history without entries.
JNIEXPORT void JNICALL QN_MGR_FIXTURE(scriptCadImport)(JNIEnv* env, jclass, jobjectArray geoms, jobjectArray prev,
                                                        jobjectArray parents) {
    qnjni::frame(env, QN_HERE, oom, internal, [&] {
        cadtest::FakeCad& cad = installedCad();
        const auto out = geomList(env, geoms), in = geomList(env, prev);
        std::vector<std::vector<int>> from;
        toCpp(env, parents, from);
        // Checked before the loop, which indexes from with the positions of out.
        if (from.size() != out.size()) QN_THROW(internal, "one parent list per geometry expected");
        std::vector<std::shared_ptr<AssocHistory>> histories;
        for (std::size_t i = 0; i < out.size(); ++i) {
            std::vector<AssocHistory::Entry> entries;
            for (const int p : from[i]) {
                if (p < 0 || static_cast<std::size_t>(p) >= in.size()) QN_THROW(internal, "no previous geometry " + std::to_string(p));
                // The identity map is sized by the entity counts of both sides, parent first and
                // then the new geometry, as the two may differ in number.
                entries.emplace_back(p, qngeom::GeomAssoc::createGenIdentity(countsOfGeom(*in[static_cast<std::size_t>(p)]),
                                                                              countsOfGeom(*out[i])));
            }
            histories.push_back(std::make_shared<AssocHistory>(entries));
        }
        // Appended only after all parents have passed the checks, so a bad index leaves the script
        // unchanged.
        cad.script.push_back(std::move(histories));
    });
}

JNIEXPORT jobjectArray JNICALL QN_MGR_FIXTURE(cadImportCalls)(JNIEnv* env, jclass) {
    return qnjni::frame(env, QN_HERE, oom, internal, [&]() -> jobjectArray {
        std::vector<std::string> calls;
        // One line per recorded call: the number of inputs, the number of outputs, then the two ID
        // lists. Two inputs and one output with the lists {1, 2} and {3} read "2 1 [1,2] [3]".
        for (const auto& c : installedCad().calls)
            calls.push_back(std::to_string(c.inputs.size()) + " " + std::to_string(c.outputs.size()) + " " +
                            idsText(c.first) + " " + idsText(c.second));
        return toJavaNew(env, calls);
    });
}

JNIEXPORT void JNICALL QN_MGR_FIXTURE(release)(JNIEnv* env, jclass, jobject ws) {
    qnjni::frame(env, QN_HERE, oom, internal, [&] { qnjni::cleanupWs(env, ws); });
}

}  // extern "C"
