// Java methods of data DrawEditManagerStateJNI: the work space of a sketch's client-side state,
// the exchange of update records with their revisions, the feature byte data and the visible
// object IDs, one row each.
//
// The records travel in work spaces of the update-record family; getEventData and
// getSelectionDiffEventData replace the record that such a work space holds, which therefore
// must exist.
#include "com_tavrel_nativejni_data_DrawEditManagerStateJNI.h"

#include <cstdint>
#include <memory>
#include <vector>

#include "converted.h"
#include "draweditmanagerstate.h"
#include "draweditmanagerupdatedata.h"
#include "jniarrayutil.h"
#include "jniframe.h"
#include "wsbox.h"

namespace {

using Record = qnutil::DrawEditManagerUpdateData;

constexpr const char* kOom = "Out_of_memory_geometry_processing";
constexpr const char* kInternal = "Internal_error_geometry_processing";

DrawEditManagerState& stateOf(JNIEnv* env, jobject ws) {
    return qnjni::getWs<DrawEditManagerState>(env, ws);
}

Record& recordOf(JNIEnv* env, jobject data) {
    return qnjni::getWs<Record>(env, data);
}

std::vector<int> ints(JNIEnv* env, jintArray a) {
    return qnjni::converted<std::vector<int>>(env, a);
}

// The bytes of a Java byte[] (none for null), in one region copy.
std::vector<unsigned char> bytesOf(JNIEnv* env, jbyteArray a) {
    const jsize n = a ? env->GetArrayLength(a) : 0;
    std::vector<unsigned char> bytes(static_cast<std::size_t>(n));
    if (n > 0) {
        env->GetByteArrayRegion(a, 0, n, reinterpret_cast<jbyte*>(bytes.data()));
        qnjni::checkRegion(env);
    }
    return bytes;
}

}  // namespace

#define QN_ARGS(...) __VA_ARGS__
#define QN_STATE(name, R, params, ...)                                                                      \
    extern "C" JNIEXPORT R JNICALL Java_com_tavrel_nativejni_data_DrawEditManagerStateJNI_##name(         \
        JNIEnv* env, jclass, QN_ARGS params) {                                                              \
        return qnjni::frame(env, QN_HERE, kOom, kInternal, [&]() -> R { __VA_ARGS__ });                     \
    }

#define S stateOf(env, ws)

// Work space.
QN_STATE(create, void, (jobject ws),
         qnjni::createWs<DrawEditManagerState>(env, ws, std::make_shared<DrawEditManagerState>());)
QN_STATE(cleanupWS, void, (jobject ws), qnjni::cleanupWs(env, ws);)

// Revisions and records.
QN_STATE(applyEventData, jboolean, (jobject ws, jobject data),
         DrawEditManagerState& s = S;
         return s.applyEventData(recordOf(env, data));)
// The state works on a share of the held record and may replace it; the work space takes what
// it leaves only when the state succeeds.
QN_STATE(getEventData, jint, (jobject ws, jobject data),
         DrawEditManagerState& s = S;
         qnjni::WsBox& box = qnjni::getWsBox<Record>(env, data);
         std::shared_ptr<Record> record = qnjni::getWsShared<Record>(env, data);
         const int code = s.getEventData(record);
         box.setObject(std::move(record));
         return code;)
QN_STATE(setRevision, void, (jobject ws, jobject data),
         DrawEditManagerState& s = S;
         s.setRevision(recordOf(env, data));)
// The target work space is checked before a revision is spent on the record.
QN_STATE(getSelectionDiffEventData, void,
         (jobject ws, jobject data, jint objectId, jint eDim, jint marking, jintArray selected,
          jintArray deselected, jboolean flag),
         DrawEditManagerState& s = S;
         qnjni::WsBox& box = qnjni::getWsBox<Record>(env, data);
         const std::vector<int> sel = ints(env, selected);
         const std::vector<int> desel = ints(env, deselected);
         std::shared_ptr<Record> record =
             s.getSelectionDiffEventData(objectId, eDim, marking, sel, desel, flag != JNI_FALSE);
         box.setObject(std::move(record));)

// Feature byte data.
QN_STATE(getFeatureByteData, jbyteArray, (jobject ws, jint featureId),
         const std::vector<unsigned char> bytes = S.getFeatureByteData(featureId);
         return qnjni::newArrayOf(env, reinterpret_cast<const std::int8_t*>(bytes.data()), bytes.size(), true);)
QN_STATE(setFeatureByteData, void, (jobject ws, jint featureId, jbyteArray data),
         DrawEditManagerState& s = S;
         s.setFeatureByteData(featureId, bytesOf(env, data));)
QN_STATE(clearFreeDrawEditState, void, (jobject ws), S.clearFreeDrawEditState();)
QN_STATE(clearCGHandlerState, void, (jobject ws), S.setCGClientState(nullptr);)
QN_STATE(featureDeleteUnused, void, (jobject ws, jintArray ids),
         DrawEditManagerState& s = S;
         s.featureDeleteUnused(ints(env, ids));)

// Visible objects.
QN_STATE(setVisibleObjectIDs, void, (jobject ws, jobjectArray rows, jintArray ids),
         DrawEditManagerState& s = S;
         const auto lists = qnjni::converted<std::vector<std::vector<int>>>(env, rows);
         s.setVisibleObjectIDs(lists, ints(env, ids));)
