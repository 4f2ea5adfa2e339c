// Java methods of xmesh Solution: the solution work space, its set-up, and the members and
// operations of the solution, one row each.
//
// A row names the method, its Java result type and its Java arguments after (JNIEnv, jclass),
// then the body: the solution taken out of sol first (three setters convert their argument
// before), the conversions, the one operation or in-place member access, and the result.
#include "com_tavrel_nativejni_xmesh_Solution.h"

#include <limits>
#include <utility>

#include "jniarrayutil.h"
#include "jniframe.h"
#include "prop.h"
#include "qnjstring.h"
#include "romdata.h"
#include "romdatajni.h"
#include "solution.h"
#include "vmobj.h"
#include "wsbox.h"
#include "xmeshjni.h"

namespace {

template <class R, class F>
R run(JNIEnv* env, int line, F&& body) {
    return qnjni::frame(env, "Solution", line, "Out_of_memory_xmesh_processing", "Internal_error_xmesh_processing",
                        std::forward<F>(body));
}

Solution& solOf(JNIEnv* env, jobject sol) {
    return qnjni::getWs<qnbase::Serializable, Solution>(env, sol);
}

std::shared_ptr<Solution> solShared(JNIEnv* env, jobject sol) {
    return qnjni::getWsObject<qnbase::Serializable, Solution>(env, sol);
}

// The two string forms of the members: narrow (Latin-1, '_' beyond it) and the VM's modified
// UTF-8.
std::string narrow(JNIEnv* env, jstring s) {
    return qnbase::jStr2CppStr(env, s);
}

jstring fromNarrow(JNIEnv* env, const std::string& s) {
    jstring out = nullptr;
    qnbase::cppStr2jStr(env, s, out);
    return out;
}

std::string utf8(JNIEnv* env, jstring s) {
    return qnbase::jStr2CppUTF8Str(env, s);
}

jobjectArray narrowArray(JNIEnv* env, const Solution::StrVec& v) {
    jobjectArray out = nullptr;
    qnbase::cppVStr2jVStr(env, v, out);
    return out;
}

// A Java int that the library takes as a 64-bit unsigned index, widened with its sign.
std::uint64_t index64(jint i) {
    return static_cast<std::uint64_t>(static_cast<std::int64_t>(i));
}

// The real or imaginary parts of the whole T list, vector after vector, each written into the
// Java array as one region (a real vector's imaginary parts are zeros).
jdoubleArray tListPart(JNIEnv* env, const Solution& s, bool imag) {
    const Solution::TList& list = s.getTList();
    std::uint64_t total = 0;
    for (const Vector& v : list) total += static_cast<std::uint64_t>(v.getLength());
    const jsize n = qnjni::javaLength(total);
    jdoubleArray out = env->NewDoubleArray(n);
    if (!out || env->ExceptionCheck()) QN_THROW(qnbase::JNI_exception);
    qnutil::JObjectLocalRef keep = qnutil::adoptLocalRef(env, out);
    jsize offset = 0;
    for (const Vector& v : list) {
        const jsize len = qnjni::javaLength(static_cast<std::uint64_t>(v.getLength()));
        if (len == 0) continue;
        // A new Java array is zeros already: a real vector's imaginary parts need no write.
        if (imag && v.isReal()) {
            offset += len;
            continue;
        }
        const Array<double, 1>& part = imag ? v.getdArrImag() : v.getdArr();
        env->SetDoubleArrayRegion(out, offset, len, part.data());
        if (env->ExceptionCheck()) QN_THROW(qnbase::JNI_exception);
        offset += len;
    }
    return static_cast<jdoubleArray>(keep.release());
}

// The tree and counts of init, then the call: counts needs nine entries; slot k of the tree
// holds length entries of the fill value where counts[k] is positive.
void initSolution(JNIEnv* env, jobject sol, jint type, jstring name, jintArray counts, jint length, double value) {
    Solution& s = solOf(env, sol);
    const Solution::StrVec names{narrow(env, name)};
    Array<int, 1> all;
    toCpp(env, counts, all);
    (void)qnjni::checkLength(env, "Solution", __LINE__, "Internal_error_xmesh_processing", "counts", counts, 9);
    Solution::Tree tree;
    tree.children->resize(9);
    const int fill = type != 0 ? 2 : 1;
    for (std::uint64_t k = 0; k < 9; ++k) {
        if (all(k) <= 0) continue;
        auto slot = std::make_shared<Array<int, 1>>(static_cast<std::int64_t>(length));
        slot->fill(fill);
        (*tree.children)[k] = std::move(slot);
    }
    s.init(static_cast<SolutionType>(type), names, tree, all, 1, false, value);
}

// Sets entry i of both block lists, growing each as far as needed; both lists stay as they
// were when the growth cannot be had.
void setBlockEntry(Solution& s, jint i, jlong tag, std::string filename) {
    qnjni::checkIndex("Solution", __LINE__, "Internal_error_xmesh_processing", "i", i,
                      std::numeric_limits<jint>::max());
    const auto k = static_cast<std::size_t>(i);
    if (s.blockTags.size() <= k) s.blockTags.reserve(k + 1);
    if (s.blockFilenames.size() <= k) s.blockFilenames.reserve(k + 1);
    if (s.blockTags.size() <= k) s.blockTags.resize(k + 1, 0);
    if (s.blockFilenames.size() <= k) s.blockFilenames.resize(k + 1);
    s.blockTags[k] = tag;
    s.blockFilenames[k] = std::move(filename);
}

}  // namespace

#define QN_ARGS(...) __VA_ARGS__
#define QN_SOL(name, R, params, ...)                                                                         \
    extern "C" JNIEXPORT R JNICALL Java_com_tavrel_nativejni_xmesh_Solution_##name(JNIEnv* env, jclass,    \
                                                                                  QN_ARGS params) {        \
        return run<R>(env, __LINE__, [&]() -> R { __VA_ARGS__ });                                          \
    }
// In-place members: a narrow or UTF-8 string, read and written.
#define QN_SOL_NARROW(getter, setter, member)                                                     \
    QN_SOL(getter, jstring, (jobject sol), return fromNarrow(env, solOf(env, sol).member);)      \
    QN_SOL(setter, void, (jobject sol, jstring text), Solution& s = solOf(env, sol);              \
           s.member = narrow(env, text);)
#define QN_SOL_UTF8(getter, setter, member)                                                       \
    QN_SOL(getter, jstring, (jobject sol), return toJavaNewUTF(env, solOf(env, sol).member);) \
    QN_SOL(setter, void, (jobject sol, jstring text), Solution& s = solOf(env, sol);              \
           s.member = utf8(env, text);)

#define S solOf(env, sol)

// Work space and set-up.
QN_SOL(createSolution, void, (jobject sol, jobject jsolution),
       qnjni::createWs<qnbase::Serializable>(env, sol, std::make_shared<Solution>(jsolution));)
QN_SOL(cleanupWS, void, (jobject sol), qnjni::cleanupWs(env, sol);)
QN_SOL(initProxy, void, (jobject sol, jobject proxy), qnjni::shareWs<qnbase::Serializable>(env, sol, proxy);)
QN_SOL(updateFromProxy, void, (jobject sol, jobject proxy), qnjni::shareWs<qnbase::Serializable>(env, proxy, sol);)
QN_SOL(attachToCpp, void, (jobject sol, jobject jsolution),
       Solution& s = S; s.setJsolution(jsolution); s.migrateAcrossSolutionParts();)
QN_SOL(initVal, void, (jobject sol, jint type, jstring name, jintArray counts, jint length, jdouble value),
       initSolution(env, sol, type, name, counts, length, value);)
QN_SOL(initZero, void, (jobject sol, jint type, jstring name, jintArray counts, jint length),
       initSolution(env, sol, type, name, counts, length, 0.0);)
QN_SOL(isInitialized, jboolean, (jobject sol), return S.initialized();)
QN_SOL(copySolutionMetaTo, void, (jobject sol, jobject target),
       Solution& s = S; s.copySolutionMetaTo(solShared(env, target));)
QN_SOL(getSolutionMeta, void, (jobject sol, jobject target),
       const Solution& s = S; s.getSolutionMeta(solShared(env, target));)
QN_SOL(getClearedSolution, void, (jobject sol, jobject target),
       const Solution& s = S; s.getClearedSolution(solShared(env, target));)

// Kind, sizes and content.
QN_SOL(getType, jint, (jobject sol), return static_cast<jint>(S.getType());)
QN_SOL(isComplex, jboolean, (jobject sol), return S.isComplex();)
QN_SOL(getMCase, jint, (jobject sol), return S.getMCase();)
QN_SOL(setMCase, void, (jobject sol, jint mcase), S.setMCase(mcase);)
QN_SOL(getNGdofFull, jint, (jobject sol), return S.getNGdofFull();)
QN_SOL(getNU, jint, (jobject sol, jint i), return S.getNU(index64(i));)
QN_SOL(sizeTList, jint, (jobject sol), return S.sizeTList();)
QN_SOL(areStaticDofsUpdated, jboolean, (jobject sol), return S.areStaticDofsUpdated();)
QN_SOL(getUsedUtypes, jboolean, (jobject sol, jint utype),
       const auto& used = S.usedUtypes;
       return utype >= 0 && static_cast<std::size_t>(utype) < used.size() && used[static_cast<std::size_t>(utype)];)
QN_SOL(getSize, void, (jobject sol, jobject prop),
       const Solution& s = S; auto p = qnjni::getWsShared<qnbase::Prop>(env, prop); s.getSize(p);
       qnjni::assignWs<qnbase::Prop>(env, prop, std::move(p));)
QN_SOL(getExch, void, (jobject sol, jobject prop),
       const Solution& s = S; auto p = qnjni::getWsShared<qnbase::Prop>(env, prop); s.getExch(p);
       qnjni::assignWs<qnbase::Prop>(env, prop, std::move(p));)
QN_SOL(setExch, void, (jobject sol, jobject prop),
       Solution& s = S; auto p = qnjni::getWsShared<qnbase::Prop>(env, prop); s.setExch(p);
       qnjni::assignWs<qnbase::Prop>(env, prop, std::move(p));)
QN_SOL(getU__Lcom_tavrel_nativejni_CPointer_2Lcom_tavrel_nativejni_CPointer_2, void, (jobject sol, jobject full),
       const Solution& s = S; (void)s.getU(qnjni::getWs<FullSol>(env, full));)
QN_SOL(getU__Lcom_tavrel_nativejni_CPointer_2Lcom_tavrel_nativejni_CPointer_2I, void,
       (jobject sol, jobject full, jint k), const Solution& s = S; s.getU(qnjni::getWs<FullSol>(env, full), k, false);)

// getSolSize answers -1 after a failure, with the Java exception pending.
extern "C" JNIEXPORT jint JNICALL Java_com_tavrel_nativejni_xmesh_Solution_getSolSize(JNIEnv* env, jclass,
                                                                                     jobject sol) {
    const jint size = run<jint>(env, __LINE__, [&]() -> jint { return S.getSolSize(); });
    return env->ExceptionCheck() ? -1 : size;
}

// Parameters, T list and tags.
QN_SOL(getPName, jobjectArray, (jobject sol), return narrowArray(env, S.getPName());)
QN_SOL(getPUnit, jobjectArray, (jobject sol), return narrowArray(env, S.getPUnit());)
QN_SOL(setPName, void, (jobject sol, jobjectArray names),
       const auto v = qnbase::jVStr2CppVStr(env, names); S.setPNameDangerous(v);)
QN_SOL(setPUnit, void, (jobject sol, jobjectArray units),
       const auto v = qnbase::jVStr2CppVStr(env, units); S.setPUnitDangerous(v);)
QN_SOL(getTListRe, jdoubleArray, (jobject sol), return tListPart(env, S, false);)
QN_SOL(getTListIm, jdoubleArray, (jobject sol), return tListPart(env, S, true);)
QN_SOL(getTagListRe, jdoubleArray, (jobject sol, jint i, jint j),
       const Solution::ComplexVec tag = S.getTag(i, index64(j));
       qnvec::Vector<double> re; re.reserve(tag.size());
       for (const auto& c : tag) re.push_back(c.real());
       return toJavaNew(env, re);)
QN_SOL(setTagListRe, void, (jobject sol, jint i, jint j, jdouble value), S.setTagRe(i, index64(j), value);)

// Texts and lists.
QN_SOL_UTF8(getTDescr, setTDescr, tDescr)
QN_SOL_UTF8(getEigDescr, setEigDescr, eigDescr)
QN_SOL_UTF8(getTransVar, setTransVar, transVar)
QN_SOL_NARROW(getHasMpfParams, setHasMpfParams, hasMpfParams)
QN_SOL(getLoadCases, jobjectArray, (jobject sol), return qnbase::cppVUTF8Str2jVStr(env, S.loadCases);)
QN_SOL(setLoadCases, void, (jobject sol, jobjectArray cases),
       Solution& s = S;
       if (!cases) { s.loadCases.clear(); return; }
       Solution::StrVec add; qnbase::jVStr2CppVUTF8Str(env, cases, add);
       s.loadCases.reserve(s.loadCases.size() + add.size());
       for (auto& c : add) s.loadCases.push_back(std::move(c));)
QN_SOL(getTransform, jobjectArray, (jobject sol), return qnbase::cppVUTF8Str2jVStr(env, S.transformList);)
QN_SOL(setTransform, void, (jobject sol, jobjectArray transform),
       Solution& s = S; s.setTransform(qnbase::jVStr2CppVStr(env, transform));)
QN_SOL(getLibLoop, jintArray, (jobject sol), return toJavaNew(env, S.libLoop);)
QN_SOL(setLibLoop, void, (jobject sol, jintArray loop),
       Solution& s = S; Solution::IntVec v; toCpp(env, loop, v); s.libLoop = std::move(v);)
QN_SOL(getClusterStorage, jstring, (jobject sol), return fromNarrow(env, S.getClusterStorage());)
QN_SOL(setClusterStorage, void, (jobject sol, jstring storage),
       std::string v = narrow(env, storage); S.setClusterStorage(std::move(v));)

// Blocks, storage and the static part.
QN_SOL(getNumBlocks, jint, (jobject sol), return S.getNumBlocks();)
QN_SOL(addSolBlockTagsAndFilenames, void, (jobject sol, jlongArray tags, jobjectArray filenames),
       Solution& s = S;
       Solution::StrVec names; qnbase::jVStr2CppVStr(env, filenames, names);
       Solution::LongVec t; toCpp(env, tags, t);
       s.blockFilenames = std::move(names); s.blockTags = std::move(t);)
QN_SOL(getSolBlockTags, jlongArray, (jobject sol), return toJavaNew(env, S.blockTags);)
QN_SOL(getAllSolBlockFilenames, jobjectArray, (jobject sol), return narrowArray(env, S.blockFilenames);)
QN_SOL(getSolBlockFilename, jstring, (jobject sol, jint i),
       const auto& names = S.blockFilenames;
       if (i < 0 || static_cast<std::size_t>(i) >= names.size()) return nullptr;
       return fromNarrow(env, names[static_cast<std::size_t>(i)]);)
QN_SOL(setSolBlockTagAndFilename, void, (jobject sol, jint i, jlong tag, jstring filename),
       Solution& s = S; setBlockEntry(s, i, tag, narrow(env, filename));)
QN_SOL(setTagForSolBlockInRAM, void, (jobject sol, jint i, jlong tag),
       Solution& s = S; setBlockEntry(s, i, tag, "bmResource"); s.defineBlockStored(index64(i));)
QN_SOL(writeLastSolBlockToDisk, void, (jobject sol), const Solution& s = S; s.flush(true);)
QN_SOL_NARROW(getSolFilename, setSolFilename, solFilename)
QN_SOL_NARROW(getSolStaticFilename, setSolStaticFilename, solStaticFilename)
QN_SOL(getSolutionTag, jlong, (jobject sol), return S.solTag;)
QN_SOL(setSolutionTag, void, (jobject sol, jlong tag),
       Solution& s = S; s.solTag = tag; if (s.solStaticTag == 0) s.solStaticTag = tag;)
QN_SOL(getSolutionStaticTag, jlong, (jobject sol), return S.solStaticTag;)
QN_SOL(setSolutionStaticTag, void, (jobject sol, jlong tag), S.solStaticTag = tag;)
QN_SOL(setFinished, void, (jobject sol, jboolean finished), S.finished = finished != 0;)
QN_SOL(hasUntrackedTmpFiles, jboolean, (jobject sol), return S.tmpFilesUntracked;)
QN_SOL(untrackedTmpFiles, void, (jobject sol, jboolean untracked), S.tmpFilesUntracked = untracked != 0;)
QN_SOL(setSolutionStatic, void, (jobject sol, jobject part),
       Solution& s = S; auto p = qnjni::getWsObject<qnbase::Serializable, SolutionStatic>(env, part);
       s.connectSolData(std::move(p)); s.migrateAcrossSolutionParts();)

// Reduced-order model.
QN_SOL(getROMConfig, jstring, (jobject sol), return fromNarrow(env, S.getROMConfig());)
QN_SOL(setROMConfig, void, (jobject sol, jstring config),
       Solution& s = S; s.setROMConfig(narrow(env, config));)
QN_SOL(getROMData, void, (jobject sol, jobject rom),
       const Solution& s = S; qnjni::createWs<ROMData>(env, rom, s.getROMData());)
