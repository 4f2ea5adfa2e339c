// Natives of the sketch-data tests: looks into update records and sketch states that the Java
// classes do not offer, a constraint-geometry record and a scripted constraint-geometry client
// state put into work spaces, and the process-wide revision.
#include "com_tavrel_nativejni_data_SketchFixtures.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "draweditmanagerstate.h"
#include "draweditmanagerupdatedata.h"
#include "exception.h"
#include "jniarrayutil.h"
#include "jniframe.h"
#include "wsbox.h"

namespace {

using Record = qnutil::DrawEditManagerUpdateData;

template <class F>
auto body(JNIEnv* env, F&& f) {
    return qnjni::frame(env, QN_HERE, "Out_of_memory_test", "Internal_error_test", std::forward<F>(f));
}

qnjni::WsBox& boxOf(JNIEnv* env, jobject ws) {
    return *static_cast<qnjni::WsBox*>(qnbase::getWsPtr(env, ws));
}

const FreeDEMUpdateData& freeOf(JNIEnv* env, jobject ws) {
    return qnjni::getWs<Record, FreeDEMUpdateData>(env, ws);
}

// A constraint-geometry record of count constraints, constraint i of type 100 + i.
class ConstraintRecord : public Record {
public:
    explicit ConstraintRecord(int count) : Record(-1, CGData), count_(count) {}
    std::string getClassID() const override { return "SketchFixtures::ConstraintRecord"; }
    bool fullUpdate() const override { return false; }
    std::shared_ptr<const Record> tryMerge(const std::shared_ptr<const Record>&) const override { return nullptr; }
    int getNumConstraintsToCreate() const override { return count_; }
    int getConstraintType(int index) const override { return 100 + index; }

private:
    int count_;
};

// Answers every getEventData with a share of its answer (possibly none) and its code, and
// counts the records it is given.
class ScriptedClient : public ICGClientState {
public:
    ScriptedClient(std::shared_ptr<Record> answer, int code) : answer_(std::move(answer)), code_(code) {}
    std::shared_ptr<Record> getEventData(int& code) override {
        code = code_;
        return answer_;
    }
    void applyEventData(const Record&, DrawEditManagerState&) override { ++applied; }
    int applied = 0;

private:
    std::shared_ptr<Record> answer_;
    int code_;
};

}  // namespace

#define QN_FIX(name) Java_com_tavrel_nativejni_data_SketchFixtures_##name

extern "C" {

JNIEXPORT jint JNICALL QN_FIX(currentRevision)(JNIEnv* env, jclass) {
    return body(env, [] { return DrawEditManagerState::currentRevision(); });
}

JNIEXPORT jint JNICALL QN_FIX(revision)(JNIEnv* env, jclass, jobject record) {
    return body(env, [&] { return qnjni::getWs<Record>(env, record).getRevision(); });
}

JNIEXPORT jboolean JNICALL QN_FIX(selectionFlag)(JNIEnv* env, jclass, jobject record) {
    return body(env, [&]() -> jboolean { return qnjni::getWs<Record, SelectionDEMUpdateData>(env, record).restart; });
}

JNIEXPORT jobjectArray JNICALL QN_FIX(visibleObjectIDs)(JNIEnv* env, jclass, jobject record) {
    return body(env, [&]() -> jobjectArray {
        std::vector<std::vector<int>> rows;
        for (const auto& [key, ids] : freeOf(env, record).getVisibleObjectIDs()) {
            rows.push_back({key});
            rows.back().insert(rows.back().end(), ids.begin(), ids.end());
        }
        return toJavaNew(env, rows);
    });
}

JNIEXPORT jintArray JNICALL QN_FIX(featureIDs)(JNIEnv* env, jclass, jobject record) {
    return body(env, [&]() -> jintArray {
        std::vector<int> ids;
        for (const auto& entry : freeOf(env, record).getFreeDrawEditFeatureByteData()) ids.push_back(entry.first);
        return toJavaNew(env, ids);
    });
}

JNIEXPORT jbyteArray JNICALL QN_FIX(featureBytes)(JNIEnv* env, jclass, jobject record, jint feature) {
    return body(env, [&]() -> jbyteArray {
        const auto& map = freeOf(env, record).getFreeDrawEditFeatureByteData();
        const auto it = map.find(feature);
        if (it == map.end()) return nullptr;
        return qnjni::newArrayOf(env, reinterpret_cast<const std::int8_t*>(it->second.data()), it->second.size());
    });
}

JNIEXPORT jint JNICALL QN_FIX(genericRepCount)(JNIEnv* env, jclass, jobject record, jint objectId) {
    return body(env, [&]() -> jint {
        const auto& map = freeOf(env, record).getGenericFeatureMap();
        const auto it = map.find(objectId);
        return it == map.end() ? -1 : static_cast<jint>(it->second.size());
    });
}

JNIEXPORT jintArray JNICALL QN_FIX(symbolIDs)(JNIEnv* env, jclass, jobject state) {
    return body(env, [&]() -> jintArray {
        return toJavaNew(env, qnjni::getWs<DrawEditManagerState>(env, state).getExistingSymbolIDs());
    });
}

JNIEXPORT jlong JNICALL QN_FIX(useCount)(JNIEnv* env, jclass, jobject ws) {
    return body(env, [&] { return static_cast<jlong>(boxOf(env, ws).object().use_count()); });
}

JNIEXPORT jboolean JNICALL QN_FIX(sameObject)(JNIEnv* env, jclass, jobject a, jobject b) {
    return body(env, [&]() -> jboolean { return boxOf(env, a).object() == boxOf(env, b).object(); });
}

JNIEXPORT void JNICALL QN_FIX(makeConstraintRecord)(JNIEnv* env, jclass, jobject ws, jint count) {
    body(env, [&] { qnjni::createWs<Record>(env, ws, std::make_shared<ConstraintRecord>(count)); });
}

JNIEXPORT void JNICALL QN_FIX(installClient)(JNIEnv* env, jclass, jobject state, jobject answer, jint code) {
    body(env, [&] {
        std::shared_ptr<Record> record = answer ? qnjni::getWsShared<Record>(env, answer) : nullptr;
        qnjni::getWs<DrawEditManagerState>(env, state)
            .setCGClientState(std::make_shared<ScriptedClient>(std::move(record), code));
    });
}

JNIEXPORT jint JNICALL QN_FIX(clientApplied)(JNIEnv* env, jclass, jobject state) {
    return body(env, [&]() -> jint {
        auto* client = dynamic_cast<ScriptedClient*>(qnjni::getWs<DrawEditManagerState>(env, state).getCGClientState());
        return client ? client->applied : -1;
    });
}

}  // extern "C"
