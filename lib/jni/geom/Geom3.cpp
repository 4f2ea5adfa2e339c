// Java methods of geom Geom3: 3-D parts and assemblies from the Java model's tables, primitives
// and sweeps, partitioning objects and work planes, queries, virtual geometry, derivatives and
// projections.
#include "com_tavrel_nativejni_geom_Geom3.h"

#include <memory>
#include <vector>

#include "array.h"
#include "geom3.h"

#define QN_GEOM_FILE "Geom3"
#include "geomjni.h"  // last: the file name of this unit's failures

// ===================================================================================
// Parts and assemblies from tables, primitives and sweeps
// ===================================================================================

// (end of section)


// ===================================================================================
// Partitioning objects, work planes, queries and virtual geometry
// ===================================================================================

// (end of section)


// ===================================================================================
// Derivatives and projections
// ===================================================================================

QN_GEOM_METHOD(Geom3, edgeDeriv, Geometry, None, void, (jobject g, jintArray edges, jobjectArray params, jint order, jobjectArray out),
               QN_THROW("Internal_error_geometry_processing", "edgeDeriv");)

QN_GEOM_METHOD(Geom3, faceDeriv, Geometry, None, void, (jobject g, jintArray faces, jobjectArray params, jint order, jobjectArray out),
               QN_THROW("Internal_error_geometry_processing", "faceDeriv");)

QN_GEOM_METHOD(Geom3, edgeProject, Geometry, None, jobjectArray, (jobject g, jint edge, jobjectArray points),
               QN_THROW("Internal_error_geometry_processing", "edgeProject");)

// (end of section)
