// The Java wrappers that the geometry library makes for geometries and render data.
#pragma once

#include <memory>

#include "jnifwd.h"
#include "tvgeom_export.h"

class Geom;
class Geom2;
class Geom3;
namespace qndatacarrier {
class RenderDraw3D;
}  // namespace qndatacarrier

// The slash-form name of the Java class of a native type; the argument only picks the
// overload and is not read (null is fine).
TVGEOM_API const char* getClassSignature(std::shared_ptr<Geom>*);
TVGEOM_API const char* getClassSignature(std::shared_ptr<Geom2>*);
TVGEOM_API const char* getClassSignature(std::shared_ptr<const Geom2>*);
TVGEOM_API const char* getClassSignature(std::shared_ptr<Geom3>*);
TVGEOM_API const char* getClassSignature(std::shared_ptr<const Geom3>*);
TVGEOM_API const char* getClassSignature(std::shared_ptr<qndatacarrier::RenderDraw3D>*);

// A new local reference to a com/tavrel/nativejni/geom/Geom made by its getBaseInstance for the
// geometry's space dimension, whose CPointer takes a new box of the Geom family sharing the
// geometry with the caller. Failures throw qnbase::JNI_exception (a failed class lookup from
// "qnjutil", the others from "qnjgeom"; a Java exception may be pending) and hand nothing over.
TVGEOM_API jobject toJavaNew(JNIEnv* env, const std::shared_ptr<Geom>& geom);
// The same for a 2-D or 3-D geometry, through the Geom form (the Java class follows the space
// dimension); a const geometry is shared as it is.
TVGEOM_API jobject toJavaNew(JNIEnv* env, const std::shared_ptr<Geom2>& geom);
TVGEOM_API jobject toJavaNew(JNIEnv* env, const std::shared_ptr<const Geom2>& geom);
TVGEOM_API jobject toJavaNew(JNIEnv* env, const std::shared_ptr<Geom3>& geom);
TVGEOM_API jobject toJavaNew(JNIEnv* env, const std::shared_ptr<const Geom3>& geom);
// A new local reference to a com/tavrel/nativejni/data/RenderDraw3DJNI made by its getInstance,
// whose box (of the render-data family, made by getInstance) takes the render data and
// releases what it held. Failures as above; a wrapper without a box throws
// "Internal_error_JNI".
TVGEOM_API jobject toJavaNew(JNIEnv* env, const std::shared_ptr<qndatacarrier::RenderDraw3D>& render);
