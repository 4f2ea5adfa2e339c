// The table of the result-data operation methods of the package post, one row per Java method:
// QN_POSTOP_<class>(method, Java result, (Java arguments after JNIEnv and jclass), body).
// Each class's source defines the row macro of its own class to make its methods
// (QN_POSTOP_METHOD) and includes this table; the rows of the other classes make nothing.
// Every body takes the objects of its CPointer arguments first, in Java order, then converts
// its arrays in Java order and calls the one operation of tvpost.
#include <memory>
#include <vector>

#include "jniframe.h"
#include "mesh.h"
#include "meshjni.h"
#include "postargs.h"
#include "postdataio.h"
#include "postdatamesh.h"
#include "postdatanum.h"
#include "postdataobject.h"
#include "postdataparticle.h"
#include "postdataplot.h"
#include "postdatatransformation.h"
#include "prop.h"
#include "qnjarray.h"
#include "qnjstring.h"
#include "runarg.h"

#define QN_POSTOP_ARGS(...) __VA_ARGS__
// One Java method of class cls under the frame of its source (file, the keys of the package).
#define QN_POSTOP_METHOD(cls, name, R, params, ...)                                                        \
    extern "C" JNIEXPORT R JNICALL Java_com_tavrel_nativejni_post_##cls##_##name(JNIEnv* env, jclass,     \
                                                                                QN_POSTOP_ARGS params) { \
        using namespace qnpostjni;                                                                         \
        return qnjni::frame(env, file, __LINE__, "Out_of_memory_xmesh_processing",                         \
                            "Internal_error_xmesh_processing", [&]() -> R { __VA_ARGS__ });                \
    }
#define QN_POSTOP_NONE(...)

#ifndef QN_POSTOP_PostDataIO
#define QN_POSTOP_PostDataIO QN_POSTOP_NONE
#endif
#ifndef QN_POSTOP_PostDataMesh
#define QN_POSTOP_PostDataMesh QN_POSTOP_NONE
#endif
#ifndef QN_POSTOP_PostDataNum
#define QN_POSTOP_PostDataNum QN_POSTOP_NONE
#endif
#ifndef QN_POSTOP_PostDataParticle
#define QN_POSTOP_PostDataParticle QN_POSTOP_NONE
#endif
#ifndef QN_POSTOP_PostDataPlot
#define QN_POSTOP_PostDataPlot QN_POSTOP_NONE
#endif
#ifndef QN_POSTOP_PostDataTransformation
#define QN_POSTOP_PostDataTransformation QN_POSTOP_NONE
#endif

namespace qnpostjni {

inline qnbase::Prop& propOf(JNIEnv* env, jobject prop) { return qnjni::getWs<qnbase::Prop>(env, prop); }

}  // namespace qnpostjni

// clang-format off
QN_POSTOP_PostDataIO(export, void, (jobjectArray list, jstring name, jobject prop),
    qnbase::Prop& p = propOf(env, prop);
    const PostData::List l = postList(env, list); std::u16string n; qnbase::jStr2CppWStr(env, name, n);
    PostDataIO::exportData(l, n, p);)

QN_POSTOP_PostDataMesh(copyToMesh, void, (jobject mesh, jobject data, jobjectArray list, jint n),
    std::shared_ptr<Mesh> m = qnjni::getWsObject<Mesh>(env, mesh); std::shared_ptr<PostData> d = postShare(env, data);
    const PostData::List l = postList(env, list);
    PostDataMesh::copyToMesh(m, d, l, n);)
QN_POSTOP_PostDataMesh(getGridInterpolationData, void, (jobject data, jobject mesh, jobject prop),
    const PostData& d = postData(env, data); const Mesh& m = qnjni::getWs<Mesh>(env, mesh);
    PostDataMesh::getGridInterpolationData(d, m, propOf(env, prop));)
QN_POSTOP_PostDataMesh(wireframe, void, (jobject ws, jobject a, jobject b, jint n, jboolean flag),
    PostData& w = postData(env, ws); const PostData& x = postData(env, a); const PostData& y = postData(env, b);
    PostDataMesh::wireframe(w, x, y, n, flag);)

QN_POSTOP_PostDataNum(accumulate, void,
    (jobject ws, jobjectArray list, jdoubleArray values, jbooleanArray flags, jboolean flag),
    PostData& w = postData(env, ws);
    const PostData::List l = postList(env, list); const PostData::DoubleVec v = doubles(env, values);
    const std::vector<bool> f = mask(env, flags);
    PostDataNum::accumulate(w, l, v, f, flag);)
QN_POSTOP_PostDataNum(getNormalToPointCloud, jdoubleArray, (jobject data, jintArray indices),
    const PostData& d = postData(env, data); const PostData::IntVec i = ints(env, indices);
    PostData::DoubleVec out; PostDataNum::getNormalToPointCloud(d, i, out);
    return toJavaNew(env, out);)
QN_POSTOP_PostDataNum(integrate, jdoubleArray, (jobject data, jintArray indices, jboolean flag),
    const PostData& d = postData(env, data); const PostData::IntVec i = ints(env, indices);
    PostData::DoubleVec out; PostDataNum::integrate(d, i, flag, out);
    return toJavaNew(env, out);)
QN_POSTOP_PostDataNum(integrateSecondMoments, jdoubleArray, (jobject data, jintArray indices),
    const PostData& d = postData(env, data); const PostData::IntVec i = ints(env, indices);
    PostData::DoubleVec out; PostDataNum::integrateSecondMoments(d, i, out);
    return toJavaNew(env, out);)
QN_POSTOP_PostDataNum(postGaussIntegrate, jdoubleArray, (jobject data, jobject other, jintArray indices, jint n),
    const PostData& d = postData(env, data); const PostData& o = postData(env, other);
    const PostData::IntVec i = ints(env, indices);
    PostData::DoubleVec out; PostDataNum::postGaussIntegrate(d, o, i, n, out);
    return toJavaNew(env, out);)
QN_POSTOP_PostDataNum(preGaussIntegrate, void, (jobject ws, jobject source, jint n),
    PostData& w = postData(env, ws); const PostData& s = postData(env, source);
    PostDataNum::preGaussIntegrate(w, s, n);)
QN_POSTOP_PostDataNum(spectrum, void, (jobject ws, jobject source, jint n),
    PostData& w = postData(env, ws); const PostData& s = postData(env, source);
    PostDataNum::spectrum(w, s, n);)

QN_POSTOP_PostDataParticle(concatParticles, void, (jobject ws, jobject source, jint a, jint b, jboolean flag),
    PostData& w = postData(env, ws); const PostData& s = postData(env, source);
    PostDataParticle::concatParticles(w, s, a, b, flag);)
QN_POSTOP_PostDataParticle(sphereLineIntersections, void,
    (jobject ws, jobject source, jdoubleArray centre, jdouble radius, jintArray indices, jboolean flag),
    PostData& w = postData(env, ws); const PostData& s = postData(env, source);
    const Array<double, 1> c = vec(env, centre); const PostData::IntVec i = ints(env, indices);
    PostDataParticle::sphereLineIntersections(w, s, c, radius, i, flag);)

QN_POSTOP_PostDataPlot(generateCarrier, void, (jobject data, jobject render, jdouble x),
    const PostData& d = postData(env, data);
    std::shared_ptr<qndatacarrier::PostDataObject> r =
        qnjni::getWsObject<qnbase::Serializable, qndatacarrier::PostDataObject>(env, render);
    PostDataPlot::generateRenderData(d, std::move(r), x);)

QN_POSTOP_PostDataTransformation(boundaryGrid, void, (jobject ws, jobject source, jint a, jint b, jboolean flag),
    PostData& w = postData(env, ws); const PostData& s = postData(env, source);
    PostDataTransformation::boundaryGrid(w, s, a, b, flag);)
QN_POSTOP_PostDataTransformation(extrude, void, (jobject ws, jobjectArray list, jdoubleArray v, jint n, jboolean flag),
    PostData& w = postData(env, ws);
    const PostData::List l = postList(env, list); const Array<double, 1> a = vec(env, v);
    PostDataTransformation::extrude(w, l, a, n, flag);)
QN_POSTOP_PostDataTransformation(grid, void,
    (jobject ws, jdoubleArray a, jdoubleArray b, jint n, jintArray ia, jobjectArray rs),
    PostData& w = postData(env, ws);
    const Array<double, 1> x = vec(env, a); const Array<double, 1> y = vec(env, b);
    Array<int, 1> i = intList(env, ia); PostData::Rows r = rows(env, rs);
    PostDataTransformation::grid(w, x, y, n, i, r);)
QN_POSTOP_PostDataTransformation(histogram, void, (jobject ws, jobject source, jint n, jdoubleArray v, jboolean flag),
    PostData& w = postData(env, ws); const PostData& s = postData(env, source);
    const PostData::DoubleVec d = doubles(env, v);
    PostDataTransformation::histogram(w, s, n, d, flag);)
QN_POSTOP_PostDataTransformation(histogram2D, void,
    (jobject ws, jobject source, jint n, jobjectArray rs, jboolean flag),
    PostData& w = postData(env, ws); const PostData& s = postData(env, source);
    const PostData::Rows r = rows(env, rs);
    PostDataTransformation::histogram2D(w, s, n, r, flag);)
QN_POSTOP_PostDataTransformation(interpolate, void, (jobject ws, jobject source, jobject runnable, jobject runInfo),
    PostData& w = postData(env, ws); const PostData& s = postData(env, source);
    qnjni::RunArg run(env, runInfo, runnable);
    PostDataTransformation::interpolate(w, s, run.get());)
QN_POSTOP_PostDataTransformation(mirror, void,
    (jobject ws, jobject a, jobject b, jdoubleArray p, jdoubleArray q, jintArray i, jintArray j, jboolean f1,
     jboolean f2),
    PostData& w = postData(env, ws); const PostData& x = postData(env, a); const PostData& y = postData(env, b);
    const Array<double, 1> pp = vec(env, p); const Array<double, 1> qq = vec(env, q);
    const Array<int, 1> ii = intList(env, i); const Array<int, 1> jj = intList(env, j);
    PostDataTransformation::mirror(w, x, y, pp, qq, ii, jj, f1, f2);)
QN_POSTOP_PostDataTransformation(mirrorField, void,
    (jobject ws, jdoubleArray p, jint n, jintArray i, jintArray j, jboolean flag),
    PostData& w = postData(env, ws);
    const Array<double, 1> pp = vec(env, p); const Array<int, 1> ii = intList(env, i);
    const Array<int, 1> jj = intList(env, j);
    PostDataTransformation::mirrorField(w, pp, n, ii, jj, flag);)
QN_POSTOP_PostDataTransformation(mirrorProjection, void, (jobject ws, jdoubleArray p, jdoubleArray q),
    PostData& w = postData(env, ws);
    const Array<double, 1> pp = vec(env, p); const Array<double, 1> qq = vec(env, q);
    PostDataTransformation::mirrorProjection(w, pp, qq);)
QN_POSTOP_PostDataTransformation(revolve, void,
    (jobject ws, jobjectArray list, jdouble x, jdouble y, jdoubleArray p, jdoubleArray q, jobjectArray m,
     jboolean flag),
    PostData& w = postData(env, ws);
    const PostData::List l = postList(env, list); const Array<double, 1> pp = vec(env, p);
    const Array<double, 1> qq = vec(env, q); const Array<double, 2> mm = matrix(env, m);
    PostDataTransformation::revolve(w, l, x, y, pp, qq, mm, flag);)
QN_POSTOP_PostDataTransformation(revolveCaps, void,
    (jobject ws, jobject a, jobject b, jdouble x, jdouble y, jdoubleArray p, jdoubleArray q, jobjectArray m),
    PostData& w = postData(env, ws); const PostData& s = postData(env, a); const PostData& t = postData(env, b);
    const Array<double, 1> pp = vec(env, p); const Array<double, 1> qq = vec(env, q);
    const Array<double, 2> mm = matrix(env, m);
    PostDataTransformation::revolveCaps(w, s, t, x, y, pp, qq, mm);)
QN_POSTOP_PostDataTransformation(sector, void,
    (jobject ws, jobjectArray list, jint a, jint b, jboolean flag, jdoubleArray p, jobjectArray m, jintArray i,
     jintArray j),
    PostData& w = postData(env, ws);
    const PostData::List l = postList(env, list); const Array<double, 1> pp = vec(env, p);
    const Array<double, 2> mm = matrix(env, m); const Array<int, 1> ii = intList(env, i);
    const Array<int, 1> jj = intList(env, j);
    PostDataTransformation::sector(w, l, a, b, flag, pp, mm, ii, jj);)
QN_POSTOP_PostDataTransformation(sectorField, void,
    (jobject ws, jint a, jboolean flag, jdoubleArray p, jobjectArray m, jint b, jintArray i, jintArray j),
    PostData& w = postData(env, ws);
    const Array<double, 1> pp = vec(env, p); const Array<double, 2> mm = matrix(env, m);
    const Array<int, 1> ii = intList(env, i); const Array<int, 1> jj = intList(env, j);
    PostDataTransformation::sectorField(w, a, flag, pp, mm, b, ii, jj);)
// clang-format on
