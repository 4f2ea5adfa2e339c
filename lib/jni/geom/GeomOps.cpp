// Java methods of geom Geom that operate on geometries: composition, grouping, splitting and
// parts, coercion, kernel chamfers and fillets, orientation, deletion, validity, linear and
// curvature classification, the affine transforms, and the association histories, virtual
// copies, mesh geometries and rendering-mesh caches that geometries carry.
#include "com_tavrel_nativejni_geom_Geom.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "array.h"
#include "assochistory.h"
#include "converted.h"
#include "geom.h"
#include "geom2.h"
#include "geom3.h"
#include "geom3real.h"
#include "geom3virtual.h"
#include "geommanager.h"
#include "jniarrayutil.h"
#include "jniframe.h"
#include "prop.h"
#include "qnjarray.h"
#include "qnjcall.h"
#include "qnjgeom.h"
#include "renderdrawgeom.h"
#include "runarg.h"
#include "runinfo.h"
#include "geomprim.h"
#include "tavrel2part.h"
#include "tavrel3part.h"
#include "tavrelcurve2.h"
#include "tavrelcurve3.h"
#include "tavrelsurf.h"
#include "wsbox.h"

#include "geomjni.h"

namespace {

using qngeomjni::propOf;

// The returned list is an owner of its geometries, so they stay alive through a long kernel call
// even if Java lets go of their boxes meanwhile. Returning by value lets callers keep the list
// const, as partitionDomains does. It is a native list: no caller writes it back to the Java
// array, and assembleRenderingMeshCache copies it again because a vector of shared_ptr<Geom> does
// not convert to one of shared_ptr<const Geom>.
std::vector<std::shared_ptr<Geom>> geomsOf(JNIEnv* env, jobjectArray a) {
    std::vector<std::shared_ptr<Geom>> out;
    qnbase::toCppSharedPtrVector(env, a, out);
    return out;
}

// Callers build the geometry completely before coming here, so an operation that throws never
// reaches this call and leaves out as it was. The pointer type is the base class:
// createNativeSurface hands in a Tavrel3Part pointer, which converts on the way and still shares
// the same ownership count.
void store(JNIEnv* env, jobject out, std::shared_ptr<Geom> g) {
    // g is already this function's own pointer, so it is moved on and the ownership count is not
    // raised a second time.
    qngeomjni::storeGeom(env, out, std::move(g));
}

// A Java 1-based entity number 0-based, in 64 bits: below 1 gives -1, which the geometry's
// own index check refuses with its key.
int zeroBased(jint n) {
    // Widening has to come before the subtraction. For the smallest jint, -2147483648, a 32-bit
    // subtraction would overflow, which is undefined for signed integers; in 64 bits it gives
    // -2147483649, which the next line can test as an ordinary negative number.
    const std::int64_t z = static_cast<std::int64_t>(n) - 1;
    // The cast back loses nothing, since the largest possible z is 2147483646. Examples: 1 becomes
    // 0, 7 becomes 6, and 0 and -5 both become -1. A bad number is mapped, not dropped, so in
    // classifyLinearEntities the converted vector keeps the length and order of the Java array and
    // position i still means the same entity.
    return z < 0 ? -1 : static_cast<int>(z);
}

// Element i of out takes a new box holding parts[i], for i below parts.size(), after the
// converters' check of every element (qnbase::checkEmptyElements, file "qnjarray"). Each local
// reference goes before the next.
void storeParts(JNIEnv* env, const std::vector<std::shared_ptr<Geom>>& parts, jobjectArray out) {
    // This runs ahead of the loop so that a bad element is found while nothing has been stored.
    // Checked one by one instead, an unusable third element would be noticed only after the first
    // two boxes had received their parts. The count passed is the number of parts, not the length
    // of out, which is why a longer array is accepted.
    qnbase::checkEmptyElements(env, out, parts.size());
    // With no parts the loop body never runs and out keeps its contents.
    for (std::size_t i = 0; i < parts.size(); ++i) {
        // The cast to jsize cannot cut i short: the check above has required at least parts.size()
        // elements, and the length of a Java array is itself a jsize. The holder is declared
        // inside the loop so that it is destroyed on each pass; JNI promises room for only a small
        // number of local references, while a geometry may have a great many parts.
        const qnutil::JObjectLocalRef e = qnjni::element(env, out, static_cast<jsize>(i));
        // parts is const, so the pointer is copied here and the vector stays a second owner until
        // the caller's list goes out of scope.
        store(env, e.get(), parts[i]);
    }
}

// Brings a flat Java double[] into the two-dimensional array type that move, rotate, scale and
// mirror take for their points, axes, factors and displacements. No length is compared with the
// space dimension here. Callers convert into named locals after fetching the geometry and before
// reading pin and pout, so a bad geometry box is reported ahead of a bad vector, and a bad vector
// ahead of bad options.
Array<double, 2> column(JNIEnv* env, jdoubleArray a) {
    Array<double, 2> out;
    jdA1cppdA2(env, a, out);
    return out;
}

// The counterpart of column for a Java double[][]. The two transform overloads use it: one
// converts a single matrix, the other converts from and then to, in separate statements so that
// the order of their failures is fixed.
Array<double, 2> matrix(JNIEnv* env, jobjectArray a) {
    // The target type is written out because it appears in neither argument and so cannot be
    // deduced.
    return qnjni::converted<Array<double, 2>>(env, a);
}

}  // namespace


// Expands to a call that needs locals named env and geom, so it works only in methods whose Java
// parameter is called geom. Every use fetches the geometry again; methods that need it in several
// steps therefore keep it in a local g, which also holds a share of it until the method ends. The
// macro stays defined below this point, so G cannot serve as another name there.
#define G qngeomjni::geomShared(env, geom)
// Needs a parameter named pin; methods whose parameter is called options call propOf directly. The
// result binds to a non-const reference, so the geometry works on the property object itself.
#define PIN propOf(env, pin)
// When PIN and POUT stand in the same argument list, C++ does not fix which is evaluated first.
// Coerce, chamfer, fillet and automaticVirtualProcessing bind them to in and o in separate
// statements, so there a failure on pin always comes before one on pout.
#define POUT propOf(env, pout)

// Operations that make a new geometry.
QN_GEOM(comp, Geometry, Shared, void,
          (jobject out, jobjectArray geoms, jint sdim, jobject pin, jobject pout, jobject runnable, jobject info),
          auto list = geomsOf(env, geoms); qnjni::RunArg run(env, info, runnable);
          store(env, out, Geom::comp(list, sdim, PIN, POUT, run.get()));)
QN_GEOM(group, Geometry, Shared, void,
          (jobject out, jobjectArray geoms, jint sdim, jobject pin, jobject pout, jobject runnable, jobject info),
          auto list = geomsOf(env, geoms); qnjni::RunArg run(env, info, runnable);
          store(env, out, Geom::group(list, sdim, PIN, POUT, run.get()));)
QN_GEOM(convertUnion, Geometry, Shared, void,
          (jobject out, jint type, jobjectArray geoms, jint sdim, jobject pin, jobject pout, jobject runnable,
           jobject info),
          auto list = geomsOf(env, geoms); qnjni::RunArg run(env, info, runnable);
          store(env, out, Geom::convertUnion(type, list, sdim, PIN, POUT, run.get()));)
QN_GEOM(partitionDomains, Geometry, None, void,
          (jobject out, jobject geom, jintArray domains, jobjectArray tools, jobject pin, jobject pout,
           jobject runnable, jobject info),
          std::shared_ptr<Geom> g = G; std::vector<int> doms; toCpp(env, domains, doms);
          const auto list = geomsOf(env, tools); qnjni::RunArg run(env, info, runnable);
          store(env, out, Geom::partitionDomains(g, doms, list, PIN, POUT, run.get()));)
QN_GEOM(duplicate, Geometry, None, void, (jobject geom, jobject out), store(env, out, G->duplicate());)

// One new Java wrapper per piece, in list order; each element's local reference goes as soon as
// it is stored.
QN_GEOM(split, Geometry, Shared, jobjectArray, (jobject geom, jobject pin, jobject pout),
          std::vector<std::shared_ptr<Geom>> pieces; G->split(PIN, POUT, pieces);
          jobjectArray result = nullptr;
          newJavaObjectArray(env, 0, qnjni::javaLength(pieces.size()), result,
                             getClassSignature(static_cast<std::shared_ptr<Geom>*>(nullptr)));
          const qnutil::JObjectLocalRef held = qnutil::adoptLocalRef(env, result);
          for (std::size_t i = 0; i < pieces.size(); ++i) {
              // Without the holder, a split into 1000 pieces would keep 1000 local references
              // until the method returned. It also releases the wrapper if the store below fails.
              const qnutil::JObjectLocalRef e = qnutil::adoptLocalRef(env, toJavaNew(env, pieces[i]));
              // From here the array itself keeps the wrapper reachable, so dropping the local
              // reference at the end of the pass does not expose it to garbage collection.
              env->SetObjectArrayElement(result, static_cast<jsize>(i), e.get());
              // SetObjectArrayElement returns nothing and reports failure only as a pending Java
              // exception, with which most JNI calls must not be made. Testing on each pass stops
              // the loop before the next toJavaNew. The throw unwinds e and held, whose release is
              // among the few calls JNI permits in that state.
              if (env->ExceptionCheck()) QN_THROW(qnbase::JNI_exception);
          }
          return static_cast<jobjectArray>(env->NewLocalRef(result));)

// Every check comes first: at least k elements ("JNI_exception"), the first k empty CPointers
// ("Internal_error_JNI"), both with the file "qnjarray"; elements after the k-th are not touched.
QN_GEOM(getParts, Geometry, Shared, void, (jobject geom, jobjectArray out, jobject pin, jobject pout),
          std::vector<std::shared_ptr<Geom>> parts; G->getParts(PIN, POUT, parts);
          storeParts(env, parts, out);)

QN_GEOM(splitToPrim, Geometry, Shared, void, (jobject geom, jobjectArray list, jobject pin, jobject pout),
          std::vector<std::shared_ptr<Geom>> pieces = geomsOf(env, list);
          tavrel2part_cast(G)->splitToPrim(PIN, POUT, pieces);)

// Operations in place or through pout.
QN_GEOM(coerce, Geometry, Shared, void, (jobject geom, jint type, jobject pin, jobject pout),
          std::shared_ptr<Geom> g = G; qnbase::Prop& in = PIN; qnbase::Prop& o = POUT;
          const bool compose = in.got("composeassoc") && in.getInt("composeassoc") != 0;
          const std::shared_ptr<AssocHistory> before = compose ? g->getAssocHistory() : nullptr;
          g->coerce(type, in, o);
          if (compose && before) {
              // The history is fetched again because coerce may have given the geometry a
              // different one; before is an owning pointer, so the earlier history survives such a
              // replacement. This block is reached only when composeassoc is present and nonzero
              // and a history existed beforehand: with the option at 0 or absent, before stays
              // null and the result of coerce is left alone.
              const std::shared_ptr<AssocHistory> after = g->getAssocHistory();
              // If the geometry has no history after the coercion there is nothing to compose
              // into, and the earlier one is not put back.
              if (after) after->preCompose(*before);
          })
QN_GEOM(selfUnion, Geometry, None, void, (jobject geom, jobject options), G->selfUnion(propOf(env, options));)
QN_GEOM(canonize, Geometry, None, void, (jobject geom, jobject options), G->canonize(propOf(env, options));)
QN_GEOM(chamfer, Geometry, None, void, (jobject geom, jobject pin, jobject pout),
          std::shared_ptr<Geom> g = G;
          if (g->isVirtual()) QN_THROW("Unsupported_operation_on_virtual_geometry");
          qnbase::Prop& in = PIN; qnbase::Prop& o = POUT; tavrel2part_cast(g)->chamfer(in, o);)
QN_GEOM(fillet, Geometry, None, void, (jobject geom, jobject pin, jobject pout),
          std::shared_ptr<Geom> g = G;
          if (g->isVirtual()) QN_THROW("Unsupported_operation_on_virtual_geometry");
          qnbase::Prop& in = PIN; qnbase::Prop& o = POUT; tavrel2part_cast(g)->fillet(in, o);)
QN_GEOM(orientBnd, Geometry, None, void, (jobject geom, jobject options),
          std::shared_ptr<Geom> g = G; qnbase::Prop& p = propOf(env, options);
          if (g->getSdim() == 2) geom2_cast(g)->orientBnd(p);
          else if (g->getSdim() == 3) geom3_cast(g)->orientBnd(p);)
QN_GEOM(swapBndOrient, Geometry, None, void, (jobject geom),
          std::shared_ptr<Geom> g = G;
          if (g->getSdim() == 2) geom2_cast(g)->swapBndOrient();
          else if (g->getSdim() == 3) geom3_cast(g)->swapBndOrient();)
QN_GEOM(setUseSurfaceNormal, Geometry, None, void, (jobject geom, jboolean use), G->setUseSurfaceNormal(use);)
QN_GEOM(del, Geometry, Shared, void, (jobject geom, jobject pin, jobject pout),
          std::shared_ptr<Geom> g = G; g->del(PIN, POUT);)
QN_GEOM(checkValidity, Geometry, Shared, void, (jobject geom), G->checkValidity();)
QN_GEOM(classifyLinearEntities, Geometry, Shared, void, (jobject geom, jint dim, jintArray entities, jobject pout),
          std::shared_ptr<Geom> g = G; std::vector<int> ents; toCpp(env, entities, ents);
          qnvec::Vector<int> e(ents.size()); for (std::size_t i = 0; i < ents.size(); ++i) e[i] = zeroBased(ents[i]);
          g->classifyLinearEntities(dim, e, POUT);)

QN_GEOM(getCurvatureProperties, Mesh, Shared, void,
        (jobject geom, jint dim, jint entity, jboolean cylindrical, jobject pout), std::shared_ptr<Geom> g = G;
        g->getCurvatureProperties(dim, zeroBased(entity), cylindrical, POUT);)

QN_GEOM(findPartitionEdgeProjections, Xmesh, None, void,
        (jobjectArray geoms, jobjectArray first, jobjectArray second, jobject options),
        auto list = geomsOf(env, geoms); Array<int, 2> vertices, edges; toCpp(env, first, vertices);
        toCpp(env, second, edges); std::shared_ptr<qnbase::Prop> o = qnjni::getWsObject<qnbase::Prop>(env, options);
        Geom::findPartitionEdgeProjections(list, vertices, edges, o);)

// The transforms; null vectors pass empty arrays, which the geometry refuses.
QN_GEOM(move, Geometry, Shared, void, (jobject geom, jdoubleArray displacement, jobject pin, jobject pout),
          std::shared_ptr<Geom> g = G; const Array<double, 2> d = column(env, displacement); g->move(d, PIN, POUT);)
QN_GEOM(rotate, Geometry, Shared, void,
          (jobject geom, jdouble angle, jdoubleArray point, jdoubleArray axis, jobject pin, jobject pout),
          std::shared_ptr<Geom> g = G; const Array<double, 2> p = column(env, point);
          const Array<double, 2> a = column(env, axis); g->rotate(angle, p, a, PIN, POUT);)
QN_GEOM(scale, Geometry, Shared, void, (jobject geom, jdoubleArray factors, jdoubleArray centre, jobject pin, jobject pout),
          std::shared_ptr<Geom> g = G; const Array<double, 2> f = column(env, factors);
          const Array<double, 2> c = column(env, centre); g->scale(f, c, PIN, POUT);)
QN_GEOM(mirror, Geometry, Shared, void, (jobject geom, jdoubleArray point, jdoubleArray normal, jobject pin, jobject pout),
          std::shared_ptr<Geom> g = G; const Array<double, 2> p = column(env, point);
          const Array<double, 2> n = column(env, normal); g->mirror(p, n, PIN, POUT);)
QN_GEOM(transform__Lcom_tavrel_nativejni_CPointer_2_3_3DLcom_tavrel_nativejni_CPointer_2Lcom_tavrel_nativejni_CPointer_2, Geometry, Shared, void, (jobject geom, jobjectArray h, jobject pin, jobject pout),
          std::shared_ptr<Geom> g = G; const Array<double, 2> m = matrix(env, h); g->transform(m, PIN, POUT);)
QN_GEOM(transform__Lcom_tavrel_nativejni_CPointer_2_3_3D_3_3DLcom_tavrel_nativejni_CPointer_2Lcom_tavrel_nativejni_CPointer_2, Geometry, Shared, void, (jobject geom, jobjectArray from, jobjectArray to, jobject pin, jobject pout),
    std::shared_ptr<Geom> g = G; const Array<double, 2> a = matrix(env, from); const Array<double, 2> b = matrix(env, to);
    g->transform(a, b, PIN, POUT);)

// Association histories, virtual copies, mesh geometries and the rendering-mesh cache.
QN_GEOM(create35aAssocHistory, Geometry, None, void, (jobject geom, jobjectArray inputs),
          std::shared_ptr<Geom> g = G; const auto list = geomsOf(env, inputs);
          g->setAssocHistory(std::make_shared<AssocHistory>(list));)
QN_GEOM(setIdentityAssocHistory, Geometry, None, void, (jobject geom), G->setIdentityAssocHistory(false);)
QN_GEOM(getAssocHistorySerialization, Geometry, None, jintArray, (jobject geom),
          const std::shared_ptr<AssocHistory> h = G->getAssocHistory(); if (!h) return nullptr;
          h->appendExtraDomainAssocHistory(); AssocHistory::IntVector data; h->getSerialization(0, data);
          return qnjni::newArrayOf<std::int32_t>(env, data.data(), data.size(), true);)
QN_GEOM(getNInputObjects, Geometry, None, jint, (jobject geom),
          const std::shared_ptr<AssocHistory> h = G->getAssocHistory(); return h ? h->getNParents() : 0;)
QN_GEOM(automaticVirtualProcessing, Geometry, None, jboolean,
          (jobject geom, jobject pin, jobject pout, jobject runnable, jobject info),
          std::shared_ptr<Geom> g = G; qnbase::Prop& in = PIN; qnbase::Prop& o = POUT;
          qnjni::RunArg run(env, info, runnable);
          return g->automaticVirtualProcessing(in, o, run.get()) ? JNI_TRUE : JNI_FALSE;)
QN_GEOM(duplicateVirtual, Geometry, None, void, (jobject geom, jobject out), store(env, out, G->duplicateVirt());)
QN_GEOM(getMeshGeom, Geometry, None, void, (jobject out, jobject geom, jobjectArray selection),
          std::shared_ptr<Geom> g = G; std::vector<std::vector<int>> sel; toCpp(env, selection, sel);
          std::shared_ptr<Geom> mesh; g->getMeshGeometry(sel, mesh); store(env, out, std::move(mesh));)
QN_GEOM(assembleRenderingMeshCache, Geometry, None, void, (jobject geom, jobjectArray sources, jobject manager, jobject options),
          std::shared_ptr<Geom> g = G;
          const GeomManager& m = qnjni::getWs<qnbase::Serializable, GeomManager>(env, manager);
          qnbase::Prop& p = propOf(env, options);
          if (g->getSdim() != 3 || g->isVirtual()) return;
          const auto list = geomsOf(env, sources);
          std::vector<std::shared_ptr<const Geom>> inputs(list.begin(), list.end());
          geom3real_const_ptr_cast(g)->assembleRenderingMeshCache(inputs, m, p);)
QN_GEOM(getRenderDrawGeomFromRenderingMeshCache, Geometry, None, void, (jobject geom, jobject renderData, jint level),
          std::shared_ptr<Geom> g = G;
          qndatacarrier::RenderDrawGeom& rd = qnjni::getWs<qndatacarrier::RenderDrawGeom>(env, renderData);
          if (g->getSdim() != 3) return;
          const int n = level != 0 ? level : 1; const bool asIs = level == 0;
          if (g->isVirtual()) (void)geom3virtual_const_ptr_cast(g)->getRenderDrawGeomFromRenderingMeshCache(&rd, n, asIs);
          else geom3real_const_ptr_cast(g)->getRenderDrawGeomFromRenderingMeshCache(&rd, n, asIs);)

// Kernel parts of one curve or one surface, sharing it. A curve box of another class than the
// part's dimension needs: "Internal_error_JNI" naming the class expected.
QN_GEOM(createNativeCurve, Geometry, None, void, (jobject out, jint sdim, jobject curve),
        std::shared_ptr<Geom> part = qngeom::GeomPrim::createTavrelPart(sdim, 1);
        if (sdim == 2) tavrel2part_cast(part)->createNativeCurve(qnjni::getWsObject<GeomMfd, TavrelCurve2>(env, curve), 1e-10);
        else tavrel3part_cast(part)->createNativeCurve(qnjni::getWsObject<GeomMfd, TavrelCurve3>(env, curve), 1e-10);
        store(env, out, std::move(part));)
// A tolerance below 1e-10 is raised to it; one that is not finite is the kernel's to refuse.
QN_GEOM(createNativeSurface, Geometry, None, void, (jobject out, jobject surface, jdouble tol),
        std::shared_ptr<TavrelSurf> s = qnjni::getWsObject<GeomMfd, TavrelSurf>(env, surface);
        std::shared_ptr<qntavrel::Tavrel3Part> part = tavrel3part_cast(qngeom::GeomPrim::createTavrelPart(3, 2));
        part->createNativeSurf(s, tol < 1e-10 ? 1e-10 : tol); store(env, out, std::move(part));)
