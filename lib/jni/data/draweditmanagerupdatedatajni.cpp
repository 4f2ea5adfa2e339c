// Java methods of data DrawEditManagerUpdateDataJNI: the work space of one sketch update record,
// the fields of selection records, the constraint queries and the sizing of a free-drawing
// record's generic representations, one row each.
//
// A work space holds a record of any kind, since the sketch state replaces it. The selection
// getters read it as a SelectionDEMUpdateData and setGenericRepVecSize as a FreeDEMUpdateData:
// another kind, an empty box or a box of another family is "Internal_error_JNI" naming the
// class expected.
#include "com_tavrel_nativejni_data_DrawEditManagerUpdateDataJNI.h"

#include <memory>

#include "draweditmanagerupdatedata.h"
#include "jniarrayutil.h"
#include "jniframe.h"
#include "wsbox.h"

namespace {

using Family = qnutil::DrawEditManagerUpdateData;

constexpr const char* kOom = "Out_of_memory_geometry_processing";
constexpr const char* kInternal = "Internal_error_geometry_processing";

template <class T = Family>
T& recordOf(JNIEnv* env, jobject ws) {
    return qnjni::getWs<Family, T>(env, ws);
}

const SelectionDEMUpdateData& selectionOf(JNIEnv* env, jobject ws) {
    return recordOf<SelectionDEMUpdateData>(env, ws);
}

}  // namespace

#define QN_ARGS(...) __VA_ARGS__
#define QN_RECORD(name, R, params, ...)                                                                     \
    extern "C" JNIEXPORT R JNICALL Java_com_tavrel_nativejni_data_DrawEditManagerUpdateDataJNI_##name(    \
        JNIEnv* env, jclass, QN_ARGS params) {                                                              \
        return qnjni::frame(env, QN_HERE, kOom, kInternal, [&]() -> R { __VA_ARGS__ });                     \
    }

// Work space.
QN_RECORD(create, void, (jobject ws), qnjni::createWs<Family>(env, ws, std::make_shared<FreeDEMUpdateData>(-1));)
QN_RECORD(cleanupWS, void, (jobject ws), qnjni::cleanupWs(env, ws);)
QN_RECORD(initProxy, void, (jobject ws, jobject proxy), qnjni::shareWs<Family>(env, ws, proxy);)
QN_RECORD(updateFromProxy, void, (jobject ws, jobject proxy), qnjni::shareWs<Family>(env, proxy, ws);)

// Any kind.
QN_RECORD(isSelectionDiff, jboolean, (jobject ws),
          return recordOf(env, ws).getDataType() == Family::SelectionData;)
QN_RECORD(getNumConstraintsToCreate, jint, (jobject ws), return recordOf(env, ws).getNumConstraintsToCreate();)
QN_RECORD(getConstraintType, jint, (jobject ws, jint index), return recordOf(env, ws).getConstraintType(index);)

// Selection records.
QN_RECORD(getObjectID, jint, (jobject ws), return selectionOf(env, ws).objectId;)
QN_RECORD(getEDim, jint, (jobject ws), return selectionOf(env, ws).partKind;)
QN_RECORD(getMarkingType, jint, (jobject ws), return selectionOf(env, ws).marking;)
QN_RECORD(getSelectEnt, jintArray, (jobject ws), return toJavaNew(env, selectionOf(env, ws).markedPartIds);)
QN_RECORD(getDeselectEnt, jintArray, (jobject ws), return toJavaNew(env, selectionOf(env, ws).unmarkedPartIds);)

// Free-drawing records.
QN_RECORD(setGenericRepVecSize, void, (jobject ws, jint objectId, jint count),
          recordOf<FreeDEMUpdateData>(env, ws).setGenericRepVecSize(objectId, count);)
