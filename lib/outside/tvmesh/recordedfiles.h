// The recording of the mesh library's recorded file readers and writers.
#pragma once

#include <memory>
#include <vector>

#include "mesh.h"
#include "runinfo.h"
#include "standinrecorder.h"

namespace tvmesh {

inline ::standin::StandInRecorder& fileRecorder() {
    static ::standin::StandInRecorder& r = qnmesh::standin::recorder();
    return r;
}

template <class... A>
void recordFile(const char* op, const A&... args) {
    if (!fileRecorder().quiet()) fileRecorder().call(op, false, false, args...);
}

// Records a conversion with its run information: "<CANCEL>" when the run is cancelled at
// entry or while the call waits in its latch. Answers the scripted meshes, none by default.
inline std::vector<std::shared_ptr<Mesh>> recordConversion(const char* op, qnbase::Prop& options, qnbase::Prop& result,
                                                           qnutil::RunInfo& run) {
    if (run.isCancelled()) throw qnbase::CancelException(QN_SRC, __LINE__, "");
    if (!fileRecorder().quiet())
        fileRecorder().callCancellable(op, run.adrCancel(), false, run.hasjRunnable(), &options, &result, &run);
    return fileRecorder().result<std::vector<std::shared_ptr<Mesh>>>(op, {});
}

}  // namespace tvmesh
