// Java methods of mesh NastranEntryJNI: the work space of one Nastran entry and its getters,
// one row each.
#include "com_tavrel_nativejni_mesh_NastranEntryJNI.h"

#include <memory>
#include <string>

#include "jniarrayutil.h"
#include "jniframe.h"
#include "meshjni.h"
#include "nastranentry.h"
#include "qnjstring.h"
#include "wsbox.h"

namespace {

// Gives Java access to one Nastran entry: its id, tags, selected entities and typed properties.
// Each row expands to an exported function that runs in the error frame, finds the entry through
// entryOf and converts the single result. No state is kept here, since the entry lives in the box.
constexpr const char* kOom = "Out_of_memory_mesh_processing";
constexpr const char* kInternal = "Internal_error_mesh_processing";

// The entry may be shared: getEntries of the reader puts its own entries into such boxes, so
// setModelTag or updateEntities called through one acts on the entry the reader holds.
qnmesh::NastranEntry& entryOf(JNIEnv* env, jobject ws) {
    return qnjni::getWs<qnmesh::NastranEntry>(env, ws);
}

}  // namespace

#define QN_ARGS(...) __VA_ARGS__
// The explicit result type R makes each body's return value convert to the Java type inside the
// lambda, before it passes through the frame.
#define QN_ENTRY(name, R, params, ...)                                                                     \
    extern "C" JNIEXPORT R JNICALL Java_com_tavrel_nativejni_mesh_NastranEntryJNI_##name(JNIEnv* env, jclass, \
                                                                                        QN_ARGS params) {  \
        return qnjni::frame(env, QN_HERE, kOom, kInternal, [&]() -> R { __VA_ARGS__ });                    \
    }

// setModelTag and getSelEntities bind this to a local first, so a bad box fails before the string
// is converted or the target array is examined.
#define E entryOf(env, ws)

// The box receives a default-constructed entry at once, so the getters find an object without a
// reader being involved.
QN_ENTRY(createNastranEntry, void, (jobject target),
         qnjni::createWs<qnmesh::NastranEntry>(env, target, std::make_shared<qnmesh::NastranEntry>());)
QN_ENTRY(cleanupNastranEntry, void, (jobject ws), qnjni::cleanupWs(env, ws);)
QN_ENTRY(getId, jint, (jobject ws), return E.getId();)
QN_ENTRY(getTag, jstring, (jobject ws), return ::toJavaNew(env, E.getTag());)
QN_ENTRY(getModelTag, jstring, (jobject ws), return ::toJavaNew(env, E.getModelTag());)
QN_ENTRY(setModelTag, void, (jobject ws, jstring tag),
         qnmesh::NastranEntry& e = E; e.setModelTag(qnbase::jStr2CppStr(env, tag));)
QN_ENTRY(getSelDim, jint, (jobject ws), return E.getDim();)
QN_ENTRY(getNumSelEntities, jint, (jobject ws), return E.getNumEntities();)
// A shorter target leaves the VM's index exception pending and copies nothing.
QN_ENTRY(getSelEntities, void, (jobject ws, jintArray target),
         const qnmesh::NastranEntry& e = E;
         if (!target) QN_THROW(kInternal, "getSelEntities: target array is null");
         toJavaExisting(env, e.getEntities(), target);)
QN_ENTRY(updateEntities, void, (jobject ws, jint n), E.updateEntities(n);)
QN_ENTRY(getNumProperties, jint, (jobject ws), return E.getNumProperties();)
QN_ENTRY(getPropertyTag, jstring, (jobject ws, jint i), return ::toJavaNew(env, E.getPropertyTag(i));)
QN_ENTRY(getIntPropertyVal, jint, (jobject ws, jint i), return E.getIntProperty(i);)
QN_ENTRY(getDblPropertyVal, jdouble, (jobject ws, jint i), return E.getDblProperty(i);)
QN_ENTRY(getStrPropertyVal, jstring, (jobject ws, jint i), return ::toJavaNew(env, E.getStrProperty(i));)
QN_ENTRY(getDblArrPropertyVal, jdoubleArray, (jobject ws, jint i), return toJavaNew(env, E.getDblArrProperty(i));)
