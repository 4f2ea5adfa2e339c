// The recorder of the stand-in and the recorded call of the operations that take no lock and
// no run information (private to the stand-in's sources).
#pragma once

#include "standinrecorder.h"
#include "xmesh.h"

namespace xmesh::standin {

inline ::standin::StandInRecorder& rec() {
    return recorder();
}

// Records a call of op; with the recorder quiet the arguments are not even looked at.
template <class... A>
void record(const char* op, const A&... args) {
    if (!rec().quiet()) rec().call(op, false, false, args...);
}

}  // namespace xmesh::standin
