// Java methods of xmesh Xmesh: the extended-mesh work space and the methods that forward to
// one operation of the extended mesh, one row each.
//
// A row names the method, its call guard, its Java result type and its Java arguments after
// (JNIEnv, jclass), then the body: the conversions, the one operation (under underLock where
// the method takes the model lock) and the result. Shared pointers that an operation takes by
// reference are local copies (SharedArg) written back only after it returned normally.
#include "com_tavrel_nativejni_xmesh_Xmesh.h"

#include "runinfo.h"
#include "xmeshshim.h"

using namespace qnxmeshjni;

#define QN_ARGS(...) __VA_ARGS__
#define QN_XMESH(name, guard, R, params, ...)                                                          \
    extern "C" JNIEXPORT R JNICALL Java_com_tavrel_nativejni_xmesh_Xmesh_##name(JNIEnv* env, jclass, \
                                                                               QN_ARGS params) {     \
        return run<R>(env, __LINE__, Guard::guard, [&]() -> R { __VA_ARGS__ });                      \
    }
#define QN_XMESH_NOARGS(name, guard, R, ...)                                                                    \
    extern "C" JNIEXPORT R JNICALL Java_com_tavrel_nativejni_xmesh_Xmesh_##name(JNIEnv* env, jclass) {         \
        return run<R>(env, __LINE__, Guard::guard, [&]() -> R { __VA_ARGS__ });                                \
    }

#define X xmeshOf(env, ws)

// Work space.
QN_XMESH(createEmptyXmesh, None, void, (jobject ws),
         qnjni::createWs<qnbase::Serializable>(env, ws, std::make_shared<Xmesh>());)
QN_XMESH(init, None, jboolean, (jobject ws), return X.init();)
QN_XMESH(initProxy, None, void, (jobject ws, jobject proxy), qnjni::shareWs<qnbase::Serializable>(env, ws, proxy);)
QN_XMESH(updateFromProxy, None, void, (jobject ws, jobject proxy),
         qnjni::shareWs<qnbase::Serializable>(env, proxy, ws);)
QN_XMESH(cleanupWS, None, void, (jobject ws), qnjni::cleanupWs(env, ws);)

// Geometries and meshes.
QN_XMESH(addGeometry, Exclusive, void,
         (jobject ws, jint g, jobject geom, jdouble x, jobject mesh, jboolean f, jobjectArray lists,
          jobjectArray list, jstring geomTag, jlong geomId, jstring s, jstring meshTag, jlong meshId),
         Xmesh& xm = X;
         SharedArg<Geom> geomArg(env, geom); SharedArg<Mesh> meshArg(env, mesh);
         const auto l2 = narrowRows(env, lists); const auto l1 = narrowList(env, list);
         const auto gt = tagOf<Geom>(env, geomTag, geomId); const std::string str = narrow(env, s);
         const auto mt = tagOf<Mesh>(env, meshTag, meshId);
         xm.addGeometry(g, geomArg.ptr(), x, meshArg.ptr(), f, l2, l1, gt, str, mt);
         geomArg.commit(); meshArg.commit();)
QN_XMESH(addUndefGeomTag, Exclusive, void, (jobject ws, jint g, jstring tag, jlong id),
         Xmesh& xm = X; xm.addUndefGeomTag(g, tagOf<Geom>(env, tag, id));)
QN_XMESH(existGeom, Shared, jboolean, (jobject ws, jint g), return X.existGeom(g);)
QN_XMESH(getGeom, Shared, void, (jobject ws, jint g, jobject geom),
         const Xmesh& xm = X; SharedArg<Geom> out(env, geom); xm.getGeom(g, out.ptr()); out.commit();)
QN_XMESH(getGeomNum, Exclusive, jint, (jobject ws, jstring key),
         const Xmesh& xm = X; return xm.getGeomNum(narrow(env, key));)
QN_XMESH(getGeomNums, Shared, jintArray, (jobject ws), return toJavaNew(env, X.getGeomNums());)
QN_XMESH(getGeomMap, Exclusive, jintArray, (jobject ws), return toJavaNew(env, X.getGeomMap());)
QN_XMESH(setGeomMap, Exclusive, void, (jobject ws, jintArray map), Xmesh& xm = X; xm.setGeomMap(ints(env, map));)
QN_XMESH(getGeomTags, Exclusive, jobjectArray, (jobject ws), return tagNames(env, X.getGeomTags());)
QN_XMESH(getGeomTagPairs, Exclusive, jobjectArray, (jobject ws), return tagPairs(env, X.getGeomTagPairs());)
QN_XMESH(setMesh, Exclusive, void, (jobject ws, jint g, jobject mesh, jstring tag, jlong id, jintArray v),
         Xmesh& xm = X; auto m = qnjni::getWsShared<Mesh>(env, mesh); const auto t = tagOf<Mesh>(env, tag, id);
         xm.setMesh(g, std::move(m), t, ints(env, v));)
QN_XMESH(getMesh, Shared, void, (jobject ws, jint a, jint b, jobject mesh),
         const Xmesh& xm = X; (void)qnjni::getWsBox<Mesh>(env, mesh);
         Xmesh::MeshBasePtr p; xm.getMesh(a, b, p); qnjni::assignWs<Mesh>(env, mesh, meshCast(p));)
QN_XMESH(getMeshGeom, Shared, void, (jobject ws, jint g, jobject mesh),
         const Xmesh& xm = X; (void)qnjni::getWsBox<Mesh>(env, mesh);
         Xmesh::MeshBasePtr p; xm.getMeshGeom(g, p); qnjni::assignWs<Mesh>(env, mesh, meshCast(p));)
QN_XMESH(getUsedMeshes, Exclusive, jobjectArray, (jobject ws, jint g),
         const auto used = X.getUsedMeshes(g);
         if (!used) QN_THROW("Internal_error_xmesh_processing", "getUsedMeshes gave no list");
         return tagPairs(env, *used);)
QN_XMESH(getDeformedMesh, Shared, void, (jobject ws, jobject prop, jobject mesh),
         Xmesh& xm = X; PropArg p(env, prop); (void)qnjni::getWsBox<Mesh>(env, mesh);
         Xmesh::MeshBasePtr deformed;
         {
             qnutil::RunInfo info;
             deformed = xm.getDeformedMesh(info, p.ptr());
         }
         if (!deformed) QN_THROW("Internal_error_xmesh_processing", "getDeformedMesh gave no mesh");
         auto m = deformed->getMesh();
         p.commit(); qnjni::assignWs<Mesh>(env, mesh, std::move(m));)
QN_XMESH(checkSameGeometries, Shared, jboolean, (jobject ws, jobject other),
         const Xmesh& xm = X; return xm.checkSameGeometries(xmeshOf(env, other));)
QN_XMESH(checkSameGeometry, Shared, jboolean, (jobject ws, jint a, jobject other, jint b),
         const Xmesh& xm = X; return xm.checkSameGeometry(a, xmeshOf(env, other), b);)
QN_XMESH(getGeometryScale, Shared, jdouble, (jobject ws, jint g), return X.getGeometryScale(g);)
QN_XMESH(getSdim, Shared, jint, (jobject ws, jint g), return X.getSdim(g);)
QN_XMESH(isParticleGeometry, Shared, jboolean, (jobject ws, jint g), return X.isParticleGeometry(g);)
QN_XMESH(setExtraDimension, Exclusive, void, (jobject ws, jint g, jboolean f), X.setExtraDimension(g, f);)
QN_XMESH(setPointsToAttach, Exclusive, void, (jobject ws, jint g, jintArray points),
         Xmesh& xm = X; xm.setPointsToAttach(g, ints(env, points));)
QN_XMESH(addXDAttachment, Exclusive, void, (jobject ws, jint a, jint b, jintArray u, jintArray v),
         Xmesh& xm = X; const auto uu = ints(env, u); xm.addXDAttachment(a, b, uu, ints(env, v));)
QN_XMESH(setUseInteriorBnd, Exclusive, void, (jobject ws, jboolean f), const bool flag = f; X.setUseInteriorBnd(flag);)
QN_XMESH(setXmeshScopeDot, Exclusive, void, (jobject ws, jint g, jstring s),
         Xmesh& xm = X; xm.setXmeshScopeDot(g, narrow(env, s));)
QN_XMESH(decomposeEdgesToChainsN, None, jobjectArray, (jintArray a, jintArray b, jboolean f),
         const auto aa = ints(env, a); const auto bb = ints(env, b);
         Xmesh::IntPairVec pairs; Xmesh::IntVec list;
         Xmesh::decomposeEdgesToChains(pairs, list, aa, bb, f);
         qnvec::Vector<Xmesh::IntVec> rows(2);
         for (const auto& [first, second] : pairs) { rows[0].push_back(first); rows[1].push_back(second); }
         return toJavaNew(env, rows);)

// Elements, fields and model settings.
QN_XMESH(addElemInit, Exclusive, void, (jobject ws, jobjectArray specs, jintArray out),
         Xmesh& xm = X; auto s = narrowList(env, specs); intoOut(env, xm.addElemInit(s), out);)
QN_XMESH(addElemReinit, Exclusive, void, (jobject ws, jobjectArray specs, jintArray out, jintArray v, jint n),
         Xmesh& xm = X; const auto s = narrowList(env, specs); const auto vv = ints(env, v);
         intoOut(env, xm.addElemReinit(s, vv, n), out);)
QN_XMESH(addElems, None, void, (jobject ws, jobjectArray specs, jintArray out),
         Xmesh& xm = X; const auto s = narrowList(env, specs); intoOut(env, xm.addElems(s), out);)
QN_XMESH(replaceElemInit, Exclusive, void, (jobject ws, jobjectArray specs, jintArray v),
         Xmesh& xm = X; auto s = narrowList(env, specs); xm.replaceElemInit(s, ints(env, v));)
QN_XMESH(replaceElems, Exclusive, void, (jobject ws, jobjectArray specs, jintArray v),
         Xmesh& xm = X; const auto s = narrowList(env, specs); xm.replaceElems(s, ints(env, v));)
QN_XMESH(getElemInit, Exclusive, jobjectArray, (jobject ws), return stringArray(env, X.getElemInitSpecs());)
QN_XMESH(getElems, Exclusive, jobjectArray, (jobject ws), return stringArray(env, X.getElemSpecs());)
QN_XMESH(setFieldNames, None, void, (jobject ws, jobjectArray names),
         Xmesh& xm = X; xm.setFieldNames(narrowList(env, names));)
QN_XMESH(getFieldNames, Exclusive, jobjectArray, (jobject ws), return stringArray(env, X.getFieldNames());)
QN_XMESH(setFieldCompNames, None, void, (jobject ws, jobjectArray names),
         Xmesh& xm = X; xm.setFieldCompNames(narrowRows(env, names));)
QN_XMESH(getFieldCompNames, Exclusive, jobjectArray, (jobject ws), return toJavaNew(env, X.getFieldCompNames());)
QN_XMESH(setFieldCompNamesInternal, None, void, (jobject ws, jobjectArray names),
         Xmesh& xm = X; xm.setFieldCompNamesInternal(narrowRows(env, names));)
QN_XMESH(getFieldCompNamesInternal, Exclusive, jobjectArray, (jobject ws),
         return toJavaNew(env, X.getFieldCompNamesInternal());)
QN_XMESH(setTempExpr, None, void, (jobject ws, jint n, jstring a, jstring b),
         Xmesh& xm = X; const std::string sa = narrow(env, a); xm.xSetConst(sa, narrow(env, b), n);)
QN_XMESH(setGlobalPnamesAndValues, Exclusive, void, (jobject ws, jobject prop),
         Xmesh& xm = X; PropArg p(env, prop); xm.setGlobalPnamesAndValues(p.ptr()); p.commit();)
QN_XMESH(setTimeNames, Exclusive, void, (jobject ws, jstring s, jobjectArray names),
         Xmesh& xm = X; const std::string str = narrow(env, s); xm.setTimeNames(str, narrowList(env, names));)
QN_XMESH(setReconstructions, Exclusive, void, (jobject ws, jstring s),
         Xmesh& xm = X; xm.setReconstructions(narrow(env, s));)
QN_XMESH(setModelTag, Shared, void, (jobject ws, jstring tag), Xmesh& xm = X; xm.setModelTag(narrow(env, tag));)
QN_XMESH(setMCaseTags, Exclusive, void, (jobject ws, jobjectArray tags),
         Xmesh& xm = X; xm.setMCaseTags(narrowList(env, tags));)
QN_XMESH(getMCaseTags, Exclusive, jobjectArray, (jobject ws), return stringArray(env, X.getMCaseTags());)
QN_XMESH(setResidMCase, Exclusive, void, (jobject ws, jint a, jint b), X.setResidMCase(a, b);)
QN_XMESH(getResidMCase, Shared, jint, (jobject ws, jint a), return X.getResidMCase(a);)
QN_XMESH(getSolverMCase, Shared, jint, (jobject ws, jobject prop),
         const Xmesh& xm = X; return xm.getSolverMCase(propOf(env, prop));)
QN_XMESH(setSplitComplex, Exclusive, void, (jobject ws, jboolean f), X.setSplitComplex(f);)
QN_XMESH(setDofVersion, Exclusive, void, (jobject ws, jint v), X.setDofVersion(v);)
QN_XMESH(getDofVersion, Exclusive, jint, (jobject ws), return X.getDofVersion();)
QN_XMESH(addFileResource, Shared, void, (jobject ws, jstring name, jstring path),
         Xmesh& xm = X; const std::string n = narrow(env, name); xm.addFileResource(n, wide(env, path));)
QN_XMESH(setNativeModelEntityProvider, Shared, void, (jobject ws, jobject provider),
         Xmesh& xm = X; xm.setNativeModelEntityProvider(qnjni::getWsSharedOrNull<NativeModelEntityProvider>(env, provider));)

// Degrees of freedom, dimensions and variables.
QN_XMESH(getNDofs, Shared, jint, (jobject ws, jint a), return X.getNDofs(a, false);)
QN_XMESH(getNDofsAll, Shared, jintArray, (jobject ws), const Xmesh::IntVec n = X.getNGdof(); return toJavaNew(env, n);)
QN_XMESH(getNStateDofs, Exclusive, jint, (jobject ws, jint a), return X.getNStateDofs(a);)
QN_XMESH(getNExplEvents, Shared, jint, (jobject ws), return X.getNExplEvents();)
QN_XMESH(getNImplEvents, Shared, jint, (jobject ws), return X.getNImplEvents();)
QN_XMESH(getNParticles, Shared, jint, (jobject ws, jint a), return X.getNParticles(a);)
QN_XMESH(getParticlePosNames, Shared, jobjectArray, (jobject ws),
         return stringArray(env, X.xFindDofNames(static_cast<Xmesh::Dof_t>(4)));)
QN_XMESH(getHorder, Shared, jdoubleArray, (jobject ws), return toJavaNew(env, X.getHorder());)
QN_XMESH(getDimNames, Shared, jobjectArray, (jobject ws, jobject prop),
         Xmesh& xm = X; return toJavaNew(env, xm.getDimNames(propOf(env, prop)));)
QN_XMESH(getGeomSDimNames, Shared, jobjectArray, (jobject ws, jint a),
         return stringArray(env, X.getGeomSDimNames(a, std::string()));)
QN_XMESH(getGeomSDimNamesFrame, Shared, jobjectArray, (jobject ws, jint a, jstring frame),
         const Xmesh& xm = X; return stringArray(env, xm.getGeomSDimNames(a, narrow(env, frame)));)
QN_XMESH(getReferenceFrame, Shared, jstring, (jobject ws, jint a), return string(env, X.getReferenceFrame(a));)
QN_XMESH(getSpatialFrame, Shared, jstring, (jobject ws, jint a), return string(env, X.getSpatialFrame(a));)
QN_XMESH(isVar, Shared, jboolean, (jobject ws, jint a, jstring name),
         const Xmesh& xm = X; return xm.isVar(a, narrow(env, name));)
QN_XMESH(getUndefValuesCoordVecSize, Exclusive, void, (jobject ws, jobject prop),
         const Xmesh& xm = X; PropArg p(env, prop); xm.getUndefValuesCoordVecSize(p.ptr()); p.commit();)
QN_XMESH(getUndefValuesCoords, Shared, void, (jobject ws, jobject prop),
         const Xmesh& xm = X; PropArg p(env, prop); xm.getUndefValuesCoord(p.ptr()); p.commit();)
QN_XMESH(getUndefValuesMeshList, Shared, jobjectArray, (jobject ws),
         return stringArray(env, X.getUndefValuesMeshList());)
QN_XMESH(getUndefValuesNames, Exclusive, jobjectArray, (jobject ws), return stringRows(env, X.getUndefValuesNames());)

// Refinement, size fields and least-squares data; the run information reports to nobody.
QN_XMESH(getMeshRefinementVectorFromErrorSol, Shared, void, (jobject ws, jobject p, jobject out, jobject mesh),
         Xmesh& xm = X; qnbase::Prop& pp = propOf(env, p); PropArg o(env, out); const Mesh& m = meshOf(env, mesh);
         qnutil::RunInfo info; xm.getMeshRefinementVectorFromErrorSol(info, pp, o.ptr(), m); o.commit();)
QN_XMESH(getMeshRefinementVectorFromSizeSol, Shared, jboolean, (jobject ws, jobject mesh, jobject p, jobject q),
         Xmesh& xm = X; const Mesh& m = meshOf(env, mesh); PropArg pp(env, p); PropArg qq(env, q);
         qnutil::RunInfo info; const bool r = xm.getMeshRefinementVectorFromSizeSol(info, m, pp.ptr(), qq.ptr());
         pp.commit(); qq.commit(); return r;)
QN_XMESH(getMeshSizeField, Shared, void, (jobject ws, jobject out, jobject p),
         Xmesh& xm = X; PropArg o(env, out); qnbase::Prop& pp = propOf(env, p);
         qnutil::RunInfo info; xm.getMeshSizeField(info, o.ptr(), pp); o.commit();)
QN_XMESH(getMeshSizeFieldFromErrorSol, Shared, void, (jobject ws, jobject p, jobject q, jobject out),
         Xmesh& xm = X; qnbase::Prop& pp = propOf(env, p); qnbase::Prop& qq = propOf(env, q); PropArg o(env, out);
         qnutil::RunInfo info; xm.getMeshSizeFieldFromErrorSol(info, pp, qq, o.ptr()); o.commit();)
QN_XMESH(createSplineApproximation, Exclusive, void, (jobject ws, jobject p, jobject q),
         Xmesh& xm = X; qnbase::Prop& pp = propOf(env, p); qnbase::Prop& qq = propOf(env, q);
         underLock(xm, [&] { xm.createSplineApproximation(pp, qq); });)
QN_XMESH(getLSQtListsAndParams, Exclusive, void, (jobject ws, jobject p, jobject q),
         Xmesh& xm = X; PropArg pp(env, p); PropArg qq(env, q);
         xm.getLSQtListsAndParams(pp.ptr(), qq.ptr()); pp.commit(); qq.commit();)
QN_XMESH(parseLSQFile, Exclusive, void, (jobject ws, jobject p, jobject q, jobjectArray names),
         Xmesh& xm = X; PropArg pp(env, p); PropArg qq(env, q); auto n = narrowList(env, names);
         xm.parseLSQFile(pp.ptr(), qq.ptr(), n); pp.commit(); qq.commit();)

// Temporary databases, state and diagnostics.
QN_XMESH(createTempDatabase, None, jint, (jobject ws), return X.createTempDatabase();)
QN_XMESH(disposeTempDatabase, None, void, (jobject ws, jint db), X.disposeTempDatabase(db);)
QN_XMESH(restoreState, Shared, void, (jobject ws, jobject prop),
         Xmesh& xm = X; xm.restoreState(propOf(env, prop));)
QN_XMESH(clearWarnings, Shared, void, (jobject ws), X.clearWarnings(false);)
QN_XMESH(getWarnings, Shared, jobjectArray, (jobject ws), return toJavaNew(env, X.getWarnings(false));)
QN_XMESH(getVarErrors, Exclusive, jobjectArray, (jobject ws), return stringArray(env, X.getVarErrors());)
QN_XMESH(printReport, None, void, (jobject ws, jstring s), const Xmesh& xm = X; xm.printReport(narrow(env, s));)
QN_XMESH(xmeshInfo, Exclusive, void, (jobject ws, jobject p, jobject q),
         const Xmesh& xm = X; qnbase::Prop& pp = propOf(env, p); xm.xmeshInfoProps(pp, propOf(env, q));)
QN_XMESH(getSizeInMemory, Shared, jlong, (jobject ws), return static_cast<jlong>(X.getSizeInMemory());)
QN_XMESH(isLocked, Shared, jboolean, (jobject ws), return X.isLocked();)
QN_XMESH(getNativeInstanceId, Shared, jlong, (jobject ws), return X.getInstanceId();)
QN_XMESH_NOARGS(clearMATLABFunctions2, None, void, Xmesh::clearMATLABFunctions();)
