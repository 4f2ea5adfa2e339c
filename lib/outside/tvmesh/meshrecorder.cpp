// The recorder and the initialiser of the stand-in mesh library.
#include "mesh.h"

#include "standinrecorder.h"

::standin::StandInRecorder& qnmesh::standin::recorder() {
    static ::standin::StandInRecorder rec;
    return rec;
}

void qnmesh::initializeMesh() {}
