// Java methods of geom GeomManagerJNI: the associativity-graph work space and the methods that
// forward to one operation of the graph, one row each.
//
// A row names the method, its Java result type and its Java arguments after (JNIEnv, jclass),
// then the body: the graph, the conversions in argument order, the one operation and the
// result. The graph's box is of the Serializable family, so that native files save and load it.
#include "com_tavrel_nativejni_geom_GeomManagerJNI.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "converted.h"
#include "geom.h"
#include "geommanager.h"
#include "geomvirtual.h"
#include "jniarrayutil.h"
#include "jniframe.h"
#include "qnjarray.h"
#include "qnjstring.h"
#include "serializable.h"
#include "wsbox.h"

namespace {

// Passed to qnjni::frame by run for every method here, so the name is the same throughout and only
// the line number tells one method from another.
constexpr const char* kFile = "GeomManagerJNI";
// This text and the next go to qnjni::frame side by side, out-of-memory first and internal error
// second. Both are plain character pointers, so swapping them in run would still compile.
constexpr const char* kOom = "Out_of_memory_geometry_processing";
constexpr const char* kInternal = "Internal_error_geometry_processing";

using ID = GeomManager::ID;
using IDList = GeomManager::IDList;
using GeomList = GeomManager::GeomList;

// Every native method goes through here, so its conversions, its graph operation and the building
// of its result all execute inside one qnjni::frame call. R is spelled out by the row, because a
// return type cannot be deduced from the call, while F is deduced from the lambda. The lambda
// captures the row's arguments by reference, so it must finish before the native method returns.
template <class R, class F>
R run(JNIEnv* env, int line, F&& body) {
    // For a void row this returns a void expression, which C++ allows, so one template serves
    // methods with and without a result.
    return qnjni::frame(env, kFile, line, kOom, kInternal, body);
}

// Opens the box under the same family, Serializable, that create, createCopy and the two proxy
// methods use when they fill or share it; these template arguments have to stay in step. The
// result is a plain reference that owns nothing, so rows use it within the call and do not store
// it.
GeomManager& managerOf(JNIEnv* env, jobject ws) {
    return qnjni::getWs<qnbase::Serializable, GeomManager>(env, ws);
}

// The geometry of a CPointer, which must hold one.
Geom& geomOf(JNIEnv* env, jobject g) {
    // Geometry boxes are read with Geom alone, without the Serializable family that managerOf
    // names. Rows needing a pointer that shares ownership, such as addLoftAssoc, fetch the object
    // with getWsObject instead of this reference.
    return qnjni::getWs<Geom>(env, g);
}

// ID is the integer list type of the graph, so this also converts Java int arrays that are not
// object ids, such as the signs of addRemoveRefs, the hints of mapIndividualObjects and the chain
// edges of a composite curve.
ID id(JNIEnv* env, jintArray a) {
    return qnjni::converted<ID>(env, a);
}

// Rows with several lists store each result in a named variable before the operation. Declarators
// are evaluated from left to right, whereas the arguments of a single call have no fixed order, so
// the named variables are what keep the conversions in sequence.
IDList ids(JNIEnv* env, jobjectArray a) {
    return qnjni::converted<IDList>(env, a);
}

// Returns shared pointers, so the list itself holds the geometries for as long as the row's local
// variable lives. FullMeshScope relies on that, since it keeps only raw pointers to them.
GeomList geoms(JNIEnv* env, jobjectArray a) {
    GeomList out;
    qnbase::toCppSharedPtrVector(env, a, out);
    return out;
}

// Converts in two steps: the helper fills the library's own string vector, then the range
// constructor builds one std::string from each element, keeping order and count. addCADLinkAssoc
// uses it for its new and previous keys.
std::vector<std::string> narrowList(JNIEnv* env, jobjectArray a) {
    qnbase::StringVec v;
    qnbase::jVStr2CppVStr(env, a, v);
    return std::vector<std::string>(v.begin(), v.end());
}

// Java booleans arrive as the bytes 0 and 1.
std::vector<unsigned char> flags(JNIEnv* env, jbooleanArray a) {
    // Elements are unsigned char and not bool because std::vector<bool> packs its values into
    // bits, while here each flag keeps a byte of its own. Single jboolean arguments do not come
    // through here; rows compare them with JNI_FALSE.
    return qnjni::converted<std::vector<unsigned char>>(env, a);
}

// Shows every virtual geometry of a call in its full mesh form while the scope lasts: each is
// switched on in list order and, on every exit, switched back in the same order, the one whose
// switch failed included. A geometry listed twice is switched and restored twice.
class FullMeshScope {
public:
    // The list must outlive the scope, because only raw pointers are kept. Rows ensure this by
    // declaring the list first, as locals are destroyed in reverse order. For a list of virtual A,
    // null, non-virtual B and A again, switched_ ends up as A, A.
    explicit FullMeshScope(const GeomList& list) {
        // A constructor that throws runs no destructor: what was switched is restored here.
        try {
            // Reserving for the whole list, an upper bound as some entries are skipped, means
            // push_back never has to allocate in the loop. If the reservation itself throws, no
            // geometry has been switched yet.
            switched_.reserve(list.size());
            for (const std::shared_ptr<Geom>& g : list) {
                // The null test has to come first, since calcEntityMaps may put empty pointers in
                // its list. Skipped entries are not recorded, so restore never touches them.
                if (!g || !g->isVirtual()) continue;
                GeomVirtual& v = geomvirtual_cast(*g);
                // Recorded before the switch, not after, so that a switch that throws halfway is
                // undone too. With three virtual geometries and a failure on the third, switched_
                // already holds all three and each is switched back.
                switched_.push_back(&v);
                v.useFullMeshGeometry(true);
            }
        } catch (...) {
            // Cannot replace the exception being handled, because restore is noexcept and swallows
            // failures of its own.
            restore();
            // Passes the original exception on to the frame around the row. Without it the
            // constructor would complete normally and the graph operation would run with the full
            // mesh view already dropped.
            throw;
        }
    }
    // A copy would hold the same pointers, and whichever object died first would end the full mesh
    // view while the other still needed it. Declaring the copy operations also keeps the compiler
    // from generating moves.
    FullMeshScope(const FullMeshScope&) = delete;
    FullMeshScope& operator=(const FullMeshScope&) = delete;
    // Also runs while an exception from the graph operation unwinds the row, so a failed operation
    // leaves no geometry in full mesh form on account of this scope.
    ~FullMeshScope() { restore(); }

private:
    // Shared by the destructor and the constructor's error path. It must not throw, since an
    // exception leaving a destructor during unwinding would terminate the process.
    void restore() noexcept {
        for (GeomVirtual* v : switched_) {
            // The try block sits inside the loop so that a failure ends only the current step and
            // the loop goes on to the next geometry.
            try {
                v->useFullMeshGeometry(false);
            } catch (...) {
                // Switching back only drops the full mesh view; the others are still restored.
            }
        }
        switched_.clear();
    }

    // Non-owning, in list order with duplicates kept. An entry means that switching on was at
    // least attempted, not that it succeeded.
    std::vector<GeomVirtual*> switched_;
};

}  // namespace

// Strips the parentheses from a row's parameter list. The list is written in parentheses so that
// its commas do not split it into several macro arguments: QN_ARGS followed by (jobject ws, jint
// version) becomes jobject ws, jint version.
#define QN_ARGS(...) __VA_ARGS__
// Defines one exported native method per row. The body is the variadic part, so commas in
// declarations such as a = ..., b = ... are put back as written. The name is pasted into the JNI
// symbol, so it must equal the Java method's name, and __LINE__ gives the line of the row, not of
// this macro. The parameter list must not be empty, because a comma precedes it.
#define QN_MGR(name, R, params, ...)                                                                           \
    extern "C" JNIEXPORT R JNICALL Java_com_tavrel_nativejni_geom_GeomManagerJNI_##name(JNIEnv* env, jclass, \
                                                                                       QN_ARGS params) {      \
        return run<R>(env, __LINE__, [&]() -> R { __VA_ARGS__ });                                             \
    }

// Expects a parameter called ws and leaves the semicolon to the row. Rows place it first, so the
// graph is looked up before other arguments are converted. Being a one-letter macro, it replaces
// every later token M in this file, which is why it is defined after the includes and templates.
#define M GeomManager& m = managerOf(env, ws)

// Work space.
QN_MGR(create, void, (jobject ws), qnjni::createWs<qnbase::Serializable>(env, ws, std::make_shared<GeomManager>());)
QN_MGR(createCopy, void, (jobject ws, jobject source),
       const GeomManager& s = managerOf(env, source);
       qnjni::createWs<qnbase::Serializable>(env, ws, std::make_shared<GeomManager>(s));)
QN_MGR(cleanupWS, void, (jobject ws), qnjni::cleanupWs(env, ws);)
QN_MGR(initProxy, void, (jobject ws, jobject proxy), managerOf(env, ws); managerOf(env, proxy);
       qnjni::shareWs<qnbase::Serializable>(env, ws, proxy);)
QN_MGR(updateFromProxy, void, (jobject ws, jobject proxy), managerOf(env, ws); managerOf(env, proxy);
       qnjni::shareWs<qnbase::Serializable>(env, proxy, ws);)

// Objects of the operations.
QN_MGR(addArrayAssoc, void,
       (jobject ws, jobjectArray newIds, jobjectArray inputIds, jobjectArray prevNewIds, jobjectArray prevInputIds,
        jintArray copyEntries, jobjectArray geomArray),
       M; const IDList a = ids(env, newIds), b = ids(env, inputIds), c = ids(env, prevNewIds),
          d = ids(env, prevInputIds);
       const ID e = id(env, copyEntries); const GeomList g = geoms(env, geomArray);
       m.addArrayAssoc(a, b, c, d, e, g);)
QN_MGR(addAssoc, void, (jobject ws, jobjectArray geomArray, jobjectArray newIds, jobjectArray parentIds, jint keep),
       M; const GeomList g = geoms(env, geomArray); const IDList a = ids(env, newIds), b = ids(env, parentIds);
       const FullMeshScope full(g); m.addAssoc(g, a, b, keep);)
QN_MGR(addAssocRef, void, (jobject ws, jobjectArray idArray), M; m.addAssocRef(ids(env, idArray));)
QN_MGR(addCADImportAssoc, void,
       (jobject ws, jobjectArray geomArray, jobjectArray prevArray, jobjectArray newIds, jobjectArray parentIds),
       M; const GeomList g = geoms(env, geomArray), p = geoms(env, prevArray);
       const IDList a = ids(env, newIds), b = ids(env, parentIds); m.addCADImportAssoc(g, p, a, b);)
QN_MGR(addCADLinkAssoc, jintArray,
       (jobject ws, jobjectArray newArray, jobjectArray prevArray, jobjectArray newIds, jobjectArray prevIds,
        jobjectArray newKeys, jobjectArray prevKeys, jbooleanArray unchanged, jboolean flag),
       M; const GeomList g = geoms(env, newArray), p = geoms(env, prevArray);
       const IDList a = ids(env, newIds), b = ids(env, prevIds);
       const std::vector<std::string> k1 = narrowList(env, newKeys), k2 = narrowList(env, prevKeys);
       const std::vector<unsigned char> u = flags(env, unchanged); qnvec::Vector<int> out;
       m.addCADLinkAssoc(g, p, a, b, k1, k2, u, out, flag != JNI_FALSE); return toJavaNew(env, out);)
QN_MGR(addCrossSectionAssoc, void,
       (jobject ws, jobjectArray sections, jobjectArray newIds, jobjectArray inputIds, jobjectArray sectionIds,
        jobjectArray shiftedIds, jobjectArray parentGeoms, jobjectArray parentIds, jobjectArray parentSectionIds,
        jobjectArray parentShiftedIds),
       M; const GeomList s = geoms(env, sections);
       const IDList a = ids(env, newIds), b = ids(env, inputIds), c = ids(env, sectionIds), d = ids(env, shiftedIds);
       const GeomList p = geoms(env, parentGeoms);
       const IDList e = ids(env, parentIds), f = ids(env, parentSectionIds), h = ids(env, parentShiftedIds);
       m.addCrossSectionAssoc(s, a, b, c, d, p, e, f, h);)
QN_MGR(addEmbedAssoc, void,
       (jobject ws, jobjectArray newIds, jobjectArray inputIds, jobjectArray prevNewIds, jobjectArray prevInputIds,
        jobjectArray newGeoms, jobjectArray parentGeoms),
       M; const IDList a = ids(env, newIds), b = ids(env, inputIds), c = ids(env, prevNewIds),
          d = ids(env, prevInputIds);
       const GeomList g = geoms(env, newGeoms), p = geoms(env, parentGeoms); m.addEmbedAssoc(a, b, c, d, g, p);)
QN_MGR(addExplicitAssoc, void, (jobject ws, jobject geom, jobjectArray pairs, jintArray newId, jintArray parentId),
       M; const Geom& g = geomOf(env, geom); const IDList p = ids(env, pairs);
       const ID a = id(env, newId), b = id(env, parentId); m.addExplicitAssoc(g, p, a, b);)
QN_MGR(addExtrudeBaseAssoc, void,
       (jobject ws, jobjectArray newIds, jobjectArray inputIds, jobjectArray prevNewIds, jobjectArray prevInputIds,
        jboolean byInstance),
       M; const IDList a = ids(env, newIds), b = ids(env, inputIds), c = ids(env, prevNewIds),
          d = ids(env, prevInputIds);
       m.addExtrudeBaseAssoc(a, b, c, d, byInstance != JNI_FALSE);)
QN_MGR(addImportAssoc, void, (jobject ws, jobjectArray geomArray, jobjectArray newIds, jobjectArray prevIds),
       M; const GeomList g = geoms(env, geomArray); const IDList a = ids(env, newIds), b = ids(env, prevIds);
       const FullMeshScope full(g); m.addImportAssoc(g, a, b);)
QN_MGR(addIntervalAssoc, void, (jobject ws, jobject geom, jobject prevGeom, jintArray newId, jintArray parentId),
       M; const Geom& g = geomOf(env, geom); const Geom& p = geomOf(env, prevGeom);
       const ID a = id(env, newId), b = id(env, parentId); m.addIntervalAssoc(g, p, a, b);)
QN_MGR(addLoftAssoc, void,
       (jobject ws, jobject loft, jintArray newId, jobjectArray inputIds, jobjectArray sections, jobjectArray auxIds,
        jobjectArray prevAuxIds),
       M; const std::shared_ptr<Geom> l = qnjni::getWsObject<Geom>(env, loft); const ID a = id(env, newId);
       IDList in = ids(env, inputIds); const GeomList s = geoms(env, sections);
       const IDList x = ids(env, auxIds), y = ids(env, prevAuxIds); m.addLoftAssoc(l, a, in, s, x, y);)
QN_MGR(addRemoveRefs, void, (jobject ws, jobjectArray idArray, jintArray signs), M;
       const IDList a = ids(env, idArray); const ID s = id(env, signs); m.addRemoveRefs(a, s);)

// Sketch objects.
QN_MGR(addSketchAuxEntAssoc, void, (jobject ws, jintArray newId, jintArray parentId, jint vertices, jint edges), M;
       const ID a = id(env, newId), b = id(env, parentId); m.addSketchAuxEntAssoc(a, b, vertices, edges);)
QN_MGR(addSketchAuxPointAssoc, void, (jobject ws, jintArray newId, jintArray parentId, jobjectArray pointIds), M;
       const ID a = id(env, newId), b = id(env, parentId); const IDList p = ids(env, pointIds);
       m.addSketchAuxPointAssoc(a, b, p);)
QN_MGR(addSketchCircleSectorAssoc, void, (jobject ws, jintArray newId, jintArray parentId, jintArray secondId), M;
       const ID a = id(env, newId), b = id(env, parentId), c = id(env, secondId);
       m.addSketchCircleSectorAssoc(a, b, c);)
QN_MGR(addSketchCompositeCurveAssoc, void,
       (jobject ws, jintArray newId, jobjectArray components, jintArray chainEdges, jintArray extraVertices,
        jintArray extraEdges, jboolean closed),
       M; const ID a = id(env, newId); const IDList c = ids(env, components);
       const ID e = id(env, chainEdges), v = id(env, extraVertices), x = id(env, extraEdges);
       m.addSketchCompositeCurveAssoc(a, c, e, v, x, closed != JNI_FALSE);)
QN_MGR(addSketchIpolCurveAssoc, void,
       (jobject ws, jintArray newId, jintArray parentId, jobjectArray pointIds, jint inputEdges, jint leading),
       M; const ID a = id(env, newId), b = id(env, parentId); const IDList p = ids(env, pointIds);
       m.addSketchIpolCurveAssoc(a, b, p, inputEdges, leading);)
QN_MGR(addSketchPolygonAssoc, void, (jobject ws, jintArray newId, jobjectArray pointIds, jint vertices), M;
       const ID a = id(env, newId); const IDList p = ids(env, pointIds); m.addSketchPolygonAssoc(a, p, vertices);)

QN_MGR(addSubsequenceAssoc, void,
       (jobject ws, jobjectArray newGeoms, jobjectArray parentGeoms, jobjectArray newIds, jobjectArray parentIds,
        jobject subGraph, jobjectArray subOutputIds, jobjectArray subInputIds),
       M; const GeomList g = geoms(env, newGeoms), p = geoms(env, parentGeoms);
       const IDList a = ids(env, newIds), b = ids(env, parentIds); GeomManager& sub = managerOf(env, subGraph);
       const IDList x = ids(env, subOutputIds), y = ids(env, subInputIds);
       m.addSubsequenceAssoc(g, p, a, b, sub, x, y);)

// Entity maps and object maps.
QN_MGR(calcEntityMaps, jobjectArray,
       (jobject ws, jintArray sourceId, jintArray targetId, jobject sourceGeom, jobject targetGeom),
       M; const ID a = id(env, sourceId), b = id(env, targetId);
       const GeomList g{qnjni::getWsSharedOrNull<Geom>(env, sourceGeom), qnjni::getWsSharedOrNull<Geom>(env, targetGeom)};
       IDList out;
       {
           // The inner block ends the scope before the result is converted, so both geometries are
           // back in their normal form when toJavaNew runs; out is declared outside to survive it.
           // If source and target are the same virtual geometry, it is switched on twice and back
           // twice.
           const FullMeshScope full(g);
           // Index 0 is the source and 1 the target, following the initializer of g. The scope
           // merely skips an empty pointer, so the operation still receives it in its place.
           m.calcEntityMaps(a, b, g[0], g[1], out);
       }
       return toJavaNew(env, out);)
QN_MGR(mapEntities, jobjectArray,
       (jobject ws, jobjectArray sourceIds, jobjectArray sourceEntities, jint dim, jobjectArray blockedIds,
        jobjectArray targetIds),
       M; const IDList s = ids(env, sourceIds), e = ids(env, sourceEntities), b = ids(env, blockedIds),
          t = ids(env, targetIds);
       IDList out; m.mapEntities(s, e, dim, b, t, out); return toJavaNew(env, out);)
QN_MGR(mapIndividualObjects, jintArray, (jobject ws, jobjectArray firstIds, jobjectArray secondIds, jintArray hints),
       M; const IDList a = ids(env, firstIds), b = ids(env, secondIds); const ID h = id(env, hints);
       qnvec::Vector<int> out; m.mapIndividualObjects(a, b, h, out); return toJavaNew(env, out);)
QN_MGR(mapObjects, jintArray,
       (jobject ws, jobjectArray sourceIds, jobjectArray blockedIds, jobjectArray targetIds, jboolean strict),
       M; const IDList s = ids(env, sourceIds), b = ids(env, blockedIds), t = ids(env, targetIds);
       qnvec::Vector<int> out; m.mapObjects(s, b, t, out, strict != JNI_FALSE); return toJavaNew(env, out);)
QN_MGR(mapObjectsToEntities, jobjectArray,
       (jobject ws, jobjectArray sourceIds, jint maxDim, jobjectArray blockedIds, jobjectArray targetIds),
       M; const IDList s = ids(env, sourceIds), b = ids(env, blockedIds), t = ids(env, targetIds);
       qnvec::Vector<IDList> out; m.mapObjectsToEntities(s, maxDim, b, t, out); return toJavaNew(env, out);)

// The graph as a whole.
QN_MGR(calculateChecksum, jlong, (jobject ws), M; return static_cast<jlong>(m.calculateCheckSum());)
QN_MGR(cleanupGraph, void, (jobject ws), M; m.cleanupGraph();)
QN_MGR(createNewVersion, void, (jobject ws, jint version), M; m.createNewVersion(version);)
QN_MGR(setVersion, void, (jobject ws, jint version), M; m.setVersion(version);)
QN_MGR(releaseVersion, void, (jobject ws, jint version), M; m.releaseVersion(version);)
QN_MGR(getNAssocObjects, jint, (jobject ws), M; return m.getNAssocObjects();)
QN_MGR(getNEntities, jintArray, (jobject ws, jintArray objectId), M; const ID a = id(env, objectId);
       return toJavaNew(env, m.getNEntities(a));)
QN_MGR(printAssocGraph, void, (jobject ws), M; m.printAssocGraph();)
QN_MGR(removeAssoc, void, (jobject ws, jintArray objectId), M; m.removeAssoc(id(env, objectId));)
QN_MGR(setAdjInfo, void, (jobject ws, jintArray objectId, jobject geom), M; const ID a = id(env, objectId);
       Geom& g = geomOf(env, geom); m.setAdjInfo(a, g);)
