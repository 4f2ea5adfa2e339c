// Java methods of mesh Mesh: the mesh work space, its queries and blocks, adjacency, and the
// operations that change or check a mesh and make its render data, one row each.
//
// A row names the method (with its argument signature where Java overloads it), its call
// guard, its Java result type and its Java arguments after (JNIEnv, jclass), then the body:
// the conversions, the one library call and the result.
#include "com_tavrel_nativejni_mesh_Mesh.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "adjrows.h"
#include "array.h"
#include "bmtype.h"
#include "converted.h"
#include "dvec.h"
#include "geom.h"
#include "jarray.h"
#include "jniarrayutil.h"
#include "jniframe.h"
#include "jprimarray2drh.h"
#include "mesh.h"
#include "meshjni.h"
#include "prop.h"
#include "qnjarray.h"
#include "qnjcall.h"
#include "qnjstring.h"
#include "renderdrawgeom.h"
#include "rendermeshcollection.h"
#include "runinfo.h"
#include "selectionserializable.h"
#include "wsbox.h"

namespace {

// Passed together with __LINE__ to the frame, the QnJCall guard and the length checks, so that
// each of them is told which row it serves.
constexpr const char* kFile = "Mesh";
// Used with kInternal for the frame of every row, in this order. kInternal also serves on its own
// as the message of null checks and length checks below.
constexpr const char* kOom = "Out_of_memory_mesh_processing";
constexpr const char* kInternal = "Internal_error_mesh_processing";

// None gives a row the frame alone. Shared is used by copy, copyGeneral, improveParameterization,
// buildMeshOperation and buildMeshImportOperation.
enum class Guard { None, Shared };

// The frame of the class and, for Guard::Shared, a non-exclusive QnJCall guard opened before
// anything else and closed before Java sees a failure.
template <class R, class F>
R run(JNIEnv* env, int line, Guard guard, F&& body) {
    // The explicit result type lets one template serve void rows and value rows alike: for R =
    // void, "return body()" is still valid because the body returns void too.
    return qnjni::frame(env, kFile, line, kOom, kInternal, [&]() -> R {
        // Starts empty because only Shared rows build a guard. As a local of this lambda it is
        // destroyed when the body returns or throws, which is while the frame is still active;
        // moved outside the lambda, it would outlive the frame's handling.
        std::optional<qnbase::QnJCall> call;
        // The false is what asks for the non-exclusive form. This must stay ahead of body(), since
        // the body already opens boxes and converts arguments.
        if (guard == Guard::Shared) call.emplace(env, false, kFile, line);
        return body();
    });
}

Mesh& meshOf(JNIEnv* env, jobject ws) {
    // Gives a plain reference into the box and takes no share in the mesh. Rows that must hand the
    // library a shared pointer fetch it with getWsObject or SharedArg instead.
    return qnjni::getWs<Mesh>(env, ws);
}

qnbase::Prop& propOf(JNIEnv* env, jobject p) {
    return qnjni::getWs<qnbase::Prop>(env, p);
}

std::shared_ptr<Geom> geomOf(JNIEnv* env, jobject g) {
    // For geometries a row cannot do without: getHGradMax calls g->empty() on the result with no
    // null test. The returned shared pointer also keeps the geometry alive for the length of the
    // call, even if its box is reassigned meanwhile.
    return qnjni::getWsObject<Geom>(env, g);
}

// A null CPointer, a peer of 0 and an empty box all give no geometry.
std::shared_ptr<Geom> geomOrNull(JNIEnv* env, jobject g) {
    // For rows where the geometry is optional, such as smooth and buildMeshOperation, which pass
    // the null pointer on. checkValid instead uses it to choose between its two library calls,
    // with and without a geometry.
    return qnjni::getWsSharedOrNull<Geom>(env, g);
}

// The shared pointer of a CPointer's box, handed to the library by reference and written back
// to the box only after the call returned normally.
template <class Family>
class SharedArg {
public:
    // ptr_ is a pointer of its own beside the one in the box. If the library makes it point to
    // another object, the box still holds the old one until commit().
    SharedArg(JNIEnv* env, jobject obj) : env_(env), obj_(obj), ptr_(qnjni::getWsShared<Family>(env, obj)) {}
    // Refers to the member itself, so the library can replace the pointer in place. The SharedArg
    // therefore has to outlive the library call.
    std::shared_ptr<Family>& ptr() { return ptr_; }
    // Moves the pointer out, so it is called once, as the last use of the object. When the library
    // throws, this is skipped and the box keeps its former pointer; changes made inside the object
    // it points to are not undone.
    void commit() { qnjni::assignWs<Family>(env_, obj_, std::move(ptr_)); }

private:
    JNIEnv* env_;
    // A borrowed JNI local reference, valid only in the native call and thread that received it.
    // Objects of this class are therefore locals of a row and are not stored.
    jobject obj_;
    std::shared_ptr<Family> ptr_;
};

// The run information of a method marked R: the one in info bound to runnable, or a
// temporary bound to nothing.
class RunArg {
public:
    // Takes runnable before info, as the Java methods list them. Both are jobject, so a swap would
    // compile and look for the run information in the runnable.
    RunArg(JNIEnv* env, jobject runnable, jobject info) : bound_(qnjni::getWsOrNull<qnutil::RunInfo>(env, info)) {
        // The runnable is used only when info supplies run information. With none, the row still
        // runs, on a fresh RunInfo that never learns of the runnable.
        if (bound_)
            bound_->setjRunnable(env, runnable);
        else
            temporary_ = std::make_shared<qnutil::RunInfo>();
    }
    // The constructor leaves exactly one of the two pointers set, so one of these dereferences is
    // always valid. The reference ends with this object when temporary_ is in use, so the RunArg
    // must stay in scope during the library call.
    qnutil::RunInfo& get() { return bound_ ? *bound_ : *temporary_; }

private:
    // Borrowed from the box of info and not deleted here; temporary_ is the member that owns its
    // object.
    qnutil::RunInfo* bound_;
    std::shared_ptr<qnutil::RunInfo> temporary_;
};

std::string narrow(JNIEnv* env, jstring s) {
    // Returned by value, so the text is independent of the Java string. canonize relies on this
    // when it moves both of its strings into the library.
    std::string out;
    qnbase::jStr2CppStr(env, s, out);
    return out;
}

Mesh::IntVec ints(JNIEnv* env, jintArray a) {
    // Gives the row a list of its own, which it may change without writing to the Java array.
    // classifyLinearEntities and updateTriMeshCollEdg do so to turn numbers counted from 1 into
    // indices from 0: {1, 4} from Java reaches the library as {0, 3}.
    return qnjni::converted<Mesh::IntVec>(env, a);
}

// A 1-D view of a pinned array (copied back on release).
template <class T>
JArray<T> viewOf(const jPrimArrayRH<T>& pin, const char* name) {
    // Holds only the pointer and length of the pin, so the pin must be a named local that outlives
    // the view. Rows declare it before the library call for that reason; what the library writes
    // through the view reaches Java when the pin is released.
    return JArray<T>(pin.get(), pin.length(), name);
}

// The n x 2 dimension pairs of adj and adjSparse as two rows; a null array has none.
Mesh::IntRows pairRows(JNIEnv* env, jobjectArray pairs) {
    // The holders keep the Java rows pinned while rows has bare pointers into them. Both must live
    // until the values are copied into out.
    qnbase::IntRowHolders holders;
    qnbase::IntRows rows;
    int n = 0;
    // JNI_ABORT releases the rows without copying anything back, which fits input that is only
    // read. The 2 is the number of Java rows and n receives their common length, so {{0, 1}, {2,
    // 2}} gives n = 2 and stands for the pairs (0, 2) and (1, 2).
    jiM2viAH(env, pairs, 2, holders, JNI_ABORT, rows, n);
    // Sized before the null test, so a null array yields two empty rows rather than no rows. Code
    // that reads out[0] and out[1] then needs no special case.
    Mesh::IntRows out(2);
    if (pairs) {
        // Skipped for a null array, for which rows has no entries to rely on. The values are
        // copied because the pins end with this function.
        out[0].assign(rows[0], rows[0] + n);
        out[1].assign(rows[1], rows[1] + n);
    }
    return out;
}

// Exactly count rows of free lengths, read-only, as entity lists.
Mesh::IntRows listRows(JNIEnv* env, jobjectArray lists, int count) {
    Mesh::IntRows out;
    // An outer array of length 0 ends here with an empty result, before any pinning.
    // generateRenderDrawGeom can reach this, since it passes the length of the Java array as
    // count.
    if (count == 0) return out;
    qnbase::IntRowHolders holders;
    qnbase::IntRows rows;
    qnbase::IntVec lengths;
    // Unlike pairRows, this form reports a length for each row, so the lists may differ in size.
    // The render mesh collection rows pass getSdim() + 1 as count: a mesh with sdim 3 needs 4
    // lists, one with sdim 2 needs 3.
    jiM2viAH(env, lists, count, holders, JNI_ABORT, rows, lengths);
    out.resize(static_cast<std::size_t>(count));
    // Copies each list at its own length: with lengths {2, 0}, out[0] gets two values and out[1]
    // stays empty. The copies remain valid after the holders release the Java rows.
    for (int i = 0; i < count; ++i) out[i].assign(rows[i], rows[i] + lengths[i]);
    return out;
}

// Local references collected in a loop, deleted together.
class LocalRefs {
public:
    // The VM frees local references only when the native method returns, and a long loop could
    // pile up many. This class bounds their life to a C++ scope while keeping all of them usable
    // until then, which receivingRows and generateRenderDraw need.
    explicit LocalRefs(JNIEnv* env) : env_(env) {}
    // A copy would hold the same references, and the two destructors would delete each of them
    // twice.
    LocalRefs(const LocalRefs&) = delete;
    LocalRefs& operator=(const LocalRefs&) = delete;
    ~LocalRefs() {
        // Also runs while an exception unwinds, possibly with a Java exception pending.
        // DeleteLocalRef is one of the few JNI functions that may be called in that state.
        for (jobject r : refs_) env_->DeleteLocalRef(r);
    }
    // Element i of a (a pending VM exception: "JNI_exception"), kept until the destructor.
    jobject add(jobjectArray a, jsize i) {
        // Makes room before the reference exists. If memory runs out, it happens here with nothing
        // to release; after this, push_back cannot throw and lose the new reference.
        refs_.reserve(refs_.size() + 1);
        jobject e = env_->GetObjectArrayElement(a, i);
        // Tested before the push, so a failed fetch, such as an index outside the array, is not
        // recorded.
        if (env_->ExceptionCheck()) QN_THROW(qnbase::JNI_exception);
        // A null element is stored like any other, which keeps refs_[i] in step with the array.
        // Callers that cannot use null test the returned value.
        refs_.push_back(e);
        return e;
    }
    // Does not check the range. The index counts the add() calls, so it equals the Java index only
    // when the object was empty and filled from element 0 upwards.
    jobject operator[](std::size_t i) const { return refs_[i]; }
    std::size_t size() const { return refs_.size(); }

private:
    JNIEnv* env_;
    std::vector<jobject> refs_;
};

// Checks the row shape of a Java matrix that receives native rows (exactly rows rows of one
// length, no null row) and that its rows hold needed values; returns the rows' references.
template <class A>
void receivingRows(JNIEnv* env, int line, jobjectArray out, int rows, std::int64_t needed, LocalRefs& refs) {
    // A null matrix counts as having no rows, because GetArrayLength must not be given null. It is
    // then refused below unless rows is 0.
    const jsize n = out ? env->GetArrayLength(out) : 0;
    // The count has to match exactly; surplus rows are refused as well as missing ones. Nothing
    // has been written to Java at this point, and callers write only after this function returns.
    if (n != rows) QN_THROW("Illegal_number_of_rows");
    for (jsize i = 0; i < n; ++i) {
        // refs must arrive empty: the code below takes refs[0] for the first row, and the callers
        // then write to rows[i] by the same index.
        jobject row = refs.add(out, i);
        if (!row) QN_THROW(qnbase::JNI_exception, "Row", static_cast<int>(i));
        // Each row is compared with the first one, which at i = 0 is itself. Lengths 5, 5, 4
        // therefore fail at row 2. The null test has to come first, since GetArrayLength cannot
        // take a null row.
        if (env->GetArrayLength(static_cast<A>(row)) != env->GetArrayLength(static_cast<A>(refs[0])))
            QN_THROW("Irregular_number_of_columns", "Row", static_cast<int>(i));
    }
    // One check covers the whole matrix because all rows have just been found equally long. It is
    // skipped for n = 0, where refs[0] does not exist. The line passed on is that of the calling
    // row, not of this helper.
    if (n > 0) qnjni::checkLength(env, kFile, line, kInternal, "out row", static_cast<jarray>(refs[0]), needed);
}

// A new Java array of the values, pinned and filled, released with mode 0; null (with the VM's
// own error pending) when the array cannot be made or pinned.
template <class T, class V>
typename qnjni::JPrim<T>::ArrayType resultArray(JNIEnv* env, const V& values) {
    using A = typename qnjni::JPrim<T>::ArrayType;
    // Found before the Java array is made, so a size that is refused here leaves nothing to clean
    // up.
    const jsize n = qnjni::javaLength(values.size());
    A a = qnjni::JPrim<T>::newArray(env, n);
    if (!a) return nullptr;
    T* p = qnjni::JPrim<T>::getElements(env, a);
    if (!p) {
        // The array is not going to be returned, so its reference is dropped at once. No C++
        // exception is thrown, which leaves the VM's pending error as the one Java sees.
        env->DeleteLocalRef(a);
        return nullptr;
    }
    // Goes element by element, so V needs only size() and an index operator, and its values are
    // converted to T on assignment.
    for (jsize i = 0; i < n; ++i) p[i] = values[static_cast<std::size_t>(i)];
    // Mode 0 copies the buffer back and frees it. The VM may have handed out a copy rather than
    // the array's own storage, and then JNI_ABORT would lose every value.
    qnjni::JPrim<T>::releaseElements(env, a, p, 0);
    return a;
}

// The view of copyGeneral: a geometry box or a mesh box, seen as a GeomMesh; a null view, a
// peer of 0 or an empty box is none. A box of another family: "Internal_error_JNI" naming both.
std::shared_ptr<GeomMesh> viewOrNull(JNIEnv* env, jobject view) {
    // Read as an untyped box first, because either of two families is accepted and the tag must be
    // known before a typed getter is chosen. The cast relies on the pointer in the CPointer being
    // a WsBox.
    const auto* box = static_cast<qnjni::WsBox*>(qnbase::getWsPtrOrNull(env, view));
    // Covers a view without a box; an empty box gets past this test and yields its null pointer
    // from the getters below. In both cases copyGeneral then uses the source mesh itself as the
    // view.
    if (!box) return nullptr;
    // The result converts to a shared pointer to GeomMesh, which shares ownership with the box
    // instead of copying the geometry.
    if (box->tag() == qnjni::WsFamily<Geom>::tag) return qnjni::getWsSharedOrNull<Geom>(env, view);
    if (box->tag() == qnjni::WsFamily<Mesh>::tag) return qnjni::getWsSharedOrNull<Mesh>(env, view);
    // Does not return, so no value follows it. A third accepted family would need its own tag test
    // above and its name in this message.
    qnjni::WsBox::wrongClass(std::string(qnjni::WsFamily<Geom>::name) + " or " +
                             std::string(qnjni::WsFamily<Mesh>::name));
}

// The CPointers of a Java array, checked whole before any is read: null elements throw
// "Internal_error_mesh_processing".
void elementsOf(jobjectArray a, jsize n, const char* name, LocalRefs& out) {
    // Stops at the first null and names its place, for example "geoms element 2 is null". The
    // caller must already know that the array has at least n elements.
    for (jsize i = 0; i < n; ++i)
        if (!out.add(a, i)) QN_THROW(kInternal, std::string(name) + " element " + std::to_string(i) + " is null");
}

void generateRenderDraw(JNIEnv* env, int line, jobjectArray renderData, jobjectArray geoms, jbooleanArray flags,
                        jint n, jstring text, jobject runnable, jobject info) {
    // The null tests stand before the calls that take the lengths, since JNI does not accept a
    // null array there. The geometries come first because their number sets how many render-data
    // boxes are needed.
    if (!geoms) QN_THROW(kInternal, "generateRenderDraw: geometries array is null");
    const jsize count = env->GetArrayLength(geoms);
    if (!renderData) QN_THROW(kInternal, "generateRenderDraw: render-data array is null");
    // Measured against the number of geometries. Only the first count elements of renderData are
    // read afterwards.
    qnjni::checkLength(env, kFile, line, kInternal, "renderData", renderData, count);
    // One collection for each array, each filled from index 0, so that the same i finds a geometry
    // and its render data.
    LocalRefs dataRefs(env), geomRefs(env);
    // Both arrays are searched for nulls before a box is opened. A null near the end of geoms is
    // thus reported ahead of a wrong box near the start of renderData.
    elementsOf(renderData, count, "renderData", dataRefs);
    elementsOf(geoms, count, "geoms", geomRefs);
    // Both vectors get their full size here because the loop assigns by index.
    std::vector<std::shared_ptr<qndatacarrier::RenderDrawGeom>> data(static_cast<std::size_t>(count));
    std::vector<std::shared_ptr<Geom>> gs(static_cast<std::size_t>(count));
    for (jsize i = 0; i < count; ++i) {
        // Entry i of data belongs to entry i of gs. The shared pointers keep both objects alive
        // through the library call, whatever happens to their boxes.
        data[i] = qnjni::getWsObject<qndatacarrier::RenderDrawGeom>(env, dataRefs[i]);
        gs[i] = geomOf(env, geomRefs[i]);
    }
    qnvec::Vector<unsigned char> f;
    toCpp(env, flags, f);
    const std::string t = narrow(env, text);
    RunArg r(env, runnable, info);
    // The library takes the geometries first and the render data near the end, while Java passes
    // the render data first. r is a local of this function, so its run information lasts until the
    // call is over.
    Mesh::generateRenderDraw(gs, f, n, t, data, r.get());
}

}  // namespace

// Removes the parentheses around a row's parameter list. They are needed so that its commas do not
// split it into several macro arguments: QN_ARGS applied to (jobject ws, jint n) gives jobject ws,
// jint n.
#define QN_ARGS(...) __VA_ARGS__
// The body is the variadic part, so commas in it survive, and each row supplies its own
// semicolons. An overloaded Java method needs the JNI signature after a double underscore in its
// name, where _2 stands for a semicolon and _3 for an opening bracket: the getNumElem with an int
// array ends in I_3I. The name must match the Java declaration exactly, or the VM will not find
// the function. Capturing by reference is sound because run() calls the body before it returns.
#define QN_MESH(name, guard, R, params, ...)                                                                  \
    extern "C" JNIEXPORT R JNICALL Java_com_tavrel_nativejni_mesh_Mesh_##name(JNIEnv* env, jclass,          \
                                                                             QN_ARGS params) {              \
        return run<R>(env, __LINE__, Guard::guard, [&]() -> R { __VA_ARGS__ });                             \
    }

// Looks the box up anew at each use and needs env and ws in scope. Rows that use the mesh again
// bind it once as m, ahead of their other conversions, so a bad mesh box is reported first.
// Binding it as const Mesh& also makes the call choose const overloads. Any new row whose first
// parameter is not called ws, like copyGeneral, has to call a getter itself.
#define M meshOf(env, ws)

// Work space.
QN_MESH(initWS, None, void, (jobject target), qnjni::createWs<Mesh>(env, target, std::make_shared<Mesh>());)
QN_MESH(initWS1, None, void, (jobject target, jint n),
        qnjni::createWs<Mesh>(env, target, static_cast<unsigned>(n) <= 3u ? std::make_shared<Mesh>(n)
                                                                        : std::make_shared<Mesh>());)
QN_MESH(cleanupWS, None, void, (jobject ws), qnjni::cleanupWs(env, ws);)
QN_MESH(initProxy, None, void, (jobject a, jobject b), qnjni::shareWs<Mesh>(env, a, b);)
QN_MESH(updateFromProxy, None, void, (jobject a, jobject b), qnjni::shareWs<Mesh>(env, b, a);)

// Counts, types and simple queries.
QN_MESH(getSdim, None, jint, (jobject ws), return M.getSdim();)
QN_MESH(getNumTypes, None, jint, (jobject ws), return M.getNumTypes();)
QN_MESH(getTypes, None, jobjectArray, (jobject ws),
        qnbase::StringVec types; M.getTypes(types);
        jobjectArray out = nullptr; qnbase::cppVStr2jVStr(env, types, out); return out;)
QN_MESH(getNumEntity, None, jint, (jobject ws, jint dim), return M.getNumEnt(dim);)
QN_MESH(getNumEntityType, None, jint, (jobject ws, jint n), return M.getNumDom(n);)
QN_MESH(getNumVertices, None, jint, (jobject ws, jint type), return M.getNumVertices(type);)
QN_MESH(getNumNodes, None, jint, (jobject ws, jint type), return M.getNumNodes(type);)
QN_MESH(getEDim, None, jint, (jobject ws, jint type), return M.getEDim(type);)
QN_MESH(getElemOrder, None, jint, (jobject ws, jint type), return M.getElemOrder(type);)
QN_MESH(isSimplexElem, None, jboolean, (jobject ws, jint type), return M.isSimplexElem(type);)
QN_MESH(isBlockElem, None, jboolean, (jobject ws, jint type), return M.isBlockElem(type);)
QN_MESH(isPrismElem, None, jboolean, (jobject ws, jint type), return M.isPrismElem(type);)
QN_MESH(getNumElem__Lcom_tavrel_nativejni_CPointer_2I, None, jint, (jobject ws, jint type),
        const Mesh& m = M; return m.getNumElem(type) - m.getNumIncompleteElem(type);)
QN_MESH(getNumElem__Lcom_tavrel_nativejni_CPointer_2I_3I, None, jint, (jobject ws, jint type, jintArray list),
        const Mesh& m = M; return m.getNumElem(type, ints(env, list));)
QN_MESH(getNumMeshVtx, None, jint, (jobject ws), return M.getNumMeshVtx();)
QN_MESH(getNumMeshVtxSel, None, jint, (jobject ws, jint n, jintArray list),
        const Mesh& m = M; return m.getNumMeshVtxSel(n, ints(env, list));)
QN_MESH(getNumConComp, None, jint, (jobject ws), return M.getNumConComp();)
QN_MESH(getGScale, None, jdouble, (jobject ws), return M.getGScale(GeomMesh::BoxType(0));)
QN_MESH(getSizeInMemory, None, jlong, (jobject ws), return static_cast<jlong>(M.getSizeInMemory());)
QN_MESH(calculateCheckSum, None, jlong, (jobject ws), return static_cast<jlong>(M.calculateCheckSum());)
QN_MESH(needResave, None, jboolean, (jobject ws), return M.hasUpdatedHighOrderData();)
QN_MESH(storedHighOrderDataOrders, None, jintArray, (jobject ws), return toJavaNew(env, M.storedHighOrderDataOrders());)
QN_MESH(hasIncompleteDomains, None, jboolean, (jobject ws), return M.hasIncompleteDomains();)
QN_MESH(getIncompleteDomains, None, jintArray, (jobject ws), return toJavaNew(env, M.getIncompleteDomains());)
QN_MESH(getEntityRank, None, jintArray, (jobject ws, jint n),
        Mesh::IntVec out; M.getEntityRank(n, out); return toJavaNew(env, out);)
QN_MESH(getEdgParam, None, jobjectArray, (jobject ws),
        Mesh::DoubleRows out; M.getEdgParam(out); return toJavaNew(env, out);)
QN_MESH(getMeanElemSize, None, jdouble, (jobject ws, jobjectArray lists),
        const Mesh& m = M; Mesh::IntRows l; toCpp(env, lists, l); return m.getMeanElemSize(l);)

// Quality and statistics.
QN_MESH(calcQual, None, void, (jobject ws, jdoubleArray out, jint n, jobject prop),
        const Mesh& m = M; qnbase::Prop& p = propOf(env, prop);
        jPrimArrayRH<double> pin(env, out); m.calcQual(viewOf(pin, "out"), n, p);)
QN_MESH(getVolume, None, void, (jobject ws, jdoubleArray out, jint n),
        const Mesh& m = M; jPrimArrayRH<double> pin(env, out); m.getVolume(viewOf(pin, "out"), n);)
QN_MESH(getQualDistribution, None, jintArray, (jobject ws, jint a, jintArray list, jint b, jobject prop),
        const Mesh& m = M; qnbase::Prop& p = propOf(env, prop);
        Mesh::IntVec out; m.getQualityDistribution(a, ints(env, list), b, out, p);
        return resultArray<std::int32_t>(env, out);)
QN_MESH(getStatistics, None, jdoubleArray, (jobject ws, jint a, jintArray list, jobject prop),
        const Mesh& m = M; qnbase::Prop& p = propOf(env, prop);
        qnvec::Vector<double> out; m.getStatistics(a, ints(env, list), out, p);
        return resultArray<double>(env, out);)
QN_MESH(getHGradMax, None, jdoubleArray, (jobject ws, jobject geom, jint n, jintArray list),
        const Mesh& m = M; std::shared_ptr<Geom> g = geomOf(env, geom); if (g->empty()) g.reset();
        qnvec::Vector<double> out; m.getHGradMax(g, n, ints(env, list), out); return toJavaNew(env, out);)
QN_MESH(edgeMaxFaceAngle, None, jdoubleArray, (jobject ws, jintArray a, jintArray b, jintArray c, jboolean flag),
        const Mesh& m = M; const auto aa = ints(env, a); const auto bb = ints(env, b); const auto cc = ints(env, c);
        qnvec::Vector<double> out; m.edgeMaxFaceAngle(aa, bb, cc, out, flag); return toJavaNew(env, out);)

// Coordinates, bounds and entity data.
QN_MESH(getBounds, None, void, (jobject ws, jdoubleArray out),
        const Mesh& m = M; qnjni::checkLength(env, kFile, __LINE__, kInternal, "out", out, 2 * std::int64_t{m.getSdim()});
        jPrimArrayRH<double> pin(env, out); m.getBounds(pin.get(), false);)
QN_MESH(getVtxCoord, None, void, (jobject ws, jobjectArray out),
        // getVtxCoord's rows, checked as it checks them, reach Java by one region copy each.
        const Mesh& m = M; const int sdim = m.getSdim(); (void)m.getNumMeshVtx();
        const Mesh::DoubleRows& coords = m.getMeshVtx();
        std::int64_t needed = 0; for (const auto& r : coords) needed = std::max<std::int64_t>(needed, r.size());
        LocalRefs rows(env); receivingRows<jdoubleArray>(env, __LINE__, out, sdim, needed, rows);
        for (std::size_t i = 0; i < rows.size() && i < coords.size(); ++i)
            qnjni::writeArrayFrom(env, coords[i].data(), coords[i].size(), static_cast<jdoubleArray>(rows[i]));)
QN_MESH(getBndUpDown, None, void, (jobject ws, jobjectArray out),
        const Mesh& m = M; Array<int, 2> a; m.getBndUpDown(a);
        LocalRefs rows(env); receivingRows<jintArray>(env, __LINE__, out, 2, static_cast<std::int64_t>(a.extent(1)), rows);
        const std::size_t cols = a.extent(1); std::vector<int> buf(cols);
        for (std::size_t r = 0; r < 2 && r < a.extent(0); ++r) {
            // Gathers one row of the array into contiguous memory, which the region copy below
            // needs; going through a(r, i) makes no assumption about how the array lays out its
            // rows. The buffer is reused for the second row.
            for (std::size_t i = 0; i < cols; ++i) buf[i] = a(r, i);
            // rows[r] exists because receivingRows insisted on exactly two rows and r stays below
            // 2. Their length was checked against the same column count before anything was
            // written.
            qnjni::writeArrayFrom(env, buf.data(), cols, static_cast<jintArray>(rows[r]));
        })
QN_MESH(getGeomEntities, None, void, (jobject ws, jintArray out, jint type),
        const Mesh::IntVec& ents = M.getGeomDom(type);
        qnjni::checkLength(env, kFile, __LINE__, kInternal, "out", out, static_cast<std::int64_t>(ents.size()));
        qnjni::writeArrayFrom(env, ents.data(), ents.size(), out);)
QN_MESH(meshedEntities, None, void, (jobject ws, jint dim, jint n, jintArray flags),
        const Mesh& m = M; jPrimArrayRH<std::int32_t> pin(env, flags); const JArray<int> view = viewOf(pin, "flags");
        m.meshedDomains(dim, n, view);
        if (dim == m.getSdim())
            for (int d : m.getIncompleteDomains())
                if (d >= 1 && d <= n) view[d - 1] = 0;)
QN_MESH(getEdgTangentAtVtx, None, jobjectArray, (jobject ws, jintArray a, jintArray b, jint n),
        const Mesh& m = M; const auto aa = ints(env, a); const auto bb = ints(env, b);
        qnvec::Vector<qnvec::DVec3> t; m.getEdgTangentAtVtx(aa, bb, n, t);
        const bool three = m.getSdim() == 3; Mesh::DoubleRows rows(t.size());
        for (std::size_t i = 0; i < t.size(); ++i) {
            // Each tangent becomes one Java row as long as the space dimension: (1, 0, 0) gives
            // {1, 0} for sdim 2.
            rows[i] = {t[i].x, t[i].y};
            // Only sdim 3 adds the third value, so the same tangent gives {1, 0, 0} there. Java
            // can take the row length as the dimension.
            if (three) rows[i].push_back(t[i].z);
        }
        return toJavaNew(env, rows);)
QN_MESH(getCurvatureProperties, None, void, (jobject ws, jint dim, jint entity, jboolean flag, jobject prop),
        const Mesh& m = M; m.getCurvatureProperties(dim, entity - 1, flag, propOf(env, prop));)
QN_MESH(classifyLinearEntities, None, void, (jobject ws, jint dim, jintArray entities, jobject prop),
        const Mesh& m = M; Mesh::IntVec e = ints(env, entities); for (int& x : e) --x;
        m.classifyLinearEntities(dim, e, propOf(env, prop));)

// Blocks, read and written by the library in the pinned Java rows.
QN_MESH(getElemBlk, None, void, (jobject ws, jstring type, jobjectArray block, jint n),
        const Mesh& m = M; const std::string t = narrow(env, type); (void)BMType::make(t).getNumNodes();
        jPrimArray2DRH<std::int32_t> rows(env, block); m.getElemBlk(t, n, rows.rows());)
QN_MESH(setElemBlk, None, void, (jobject ws, jstring type, jobjectArray block, jint n),
        Mesh& m = M; const std::string t = narrow(env, type);
        jPrimArray2DRH<std::int32_t> rows(env, block); m.setElemBlk(t, n, rows.rows());)
QN_MESH(getElemEntityBlk, None, void, (jobject ws, jstring type, jintArray block, jint n),
        const Mesh& m = M; const std::string t = narrow(env, type);
        jPrimArrayRH<std::int32_t> pin(env, block); m.getElemEntityBlk(t, n, viewOf(pin, "block"));)
QN_MESH(setElemEntityBlk, None, void, (jobject ws, jstring type, jintArray block, jint n),
        Mesh& m = M; const std::string t = narrow(env, type);
        jPrimArrayRH<std::int32_t> pin(env, block); m.setElemEntityBlk(t, n, viewOf(pin, "block"));)
QN_MESH(getMeshVertexBlk, None, void, (jobject ws, jobjectArray block, jint n),
        const Mesh& m = M; jPrimArray2DRH<double> rows(env, block); m.getMeshVertexBlk(n, rows.rows());)
QN_MESH(setMeshVertexBlk, None, void, (jobject ws, jobjectArray block, jint n),
        Mesh& m = M; jPrimArray2DRH<double> rows(env, block); m.setMeshVertexBlk(n, rows.rows());)

// Adjacency.
QN_MESH(adj, None, jobjectArray, (jobject ws, jobjectArray pairs),
        const Mesh& m = M; const Mesh::IntRows p = pairRows(env, pairs);
        Mesh::AdjGraphs graphs; m.adj(p, graphs);
        return qnjni::adjRows(env, p, graphs, kFile, __LINE__, kInternal);)
QN_MESH(adjSparse, None, void, (jobject ws, jobjectArray pairs, jobject prop),
        Mesh& m = M; const Mesh::IntRows p = pairRows(env, pairs); SharedArg<qnbase::Prop> box(env, prop);
        m.adjSparse(p, box.ptr()); box.commit();)

// Operations.
QN_MESH(copy, Shared, void, (jobject ws, jobject geom, jobject first, jobject second, jobject runnable, jobject info),
        Mesh& m = M; const auto g = geomOf(env, geom); qnbase::Prop& a = propOf(env, first);
        qnbase::Prop& b = propOf(env, second); RunArg r(env, runnable, info); m.copy(g, a, b, r.get());)
QN_MESH(copyGeneral, Shared, void,
        (jobject view, jobject source, jobject target, jobject geom, jobject first, jobject second, jobject runnable,
         jobject info),
        std::shared_ptr<GeomMesh> v = viewOrNull(env, view);
        const auto src = qnjni::getWsObject<Mesh>(env, source); Mesh& tgt = meshOf(env, target);
        const auto g = geomOrNull(env, geom); qnbase::Prop& a = propOf(env, first);
        qnbase::Prop& b = propOf(env, second); RunArg r(env, runnable, info);
        if (!v) v = src;
        tgt.copy(v, src, g, a, b, r.get());)
QN_MESH(merge, None, void, (jobject ws, jobject other), Mesh& m = M; m.merge(meshOf(env, other));)
QN_MESH(duplicate, None, void, (jobject ws, jobject target), const Mesh& m = M; m.duplicate(meshOf(env, target));)
QN_MESH(scale, None, void, (jobject ws, jdouble sx, jdouble sy, jdouble sz),
        const qnvec::DVec3 zero(0, 0, 0); M.transform(zero, zero, 0.0, qnvec::DVec3(sx, sy, sz), zero);)
QN_MESH(convertTo3D, None, void, (jobject ws), M.convertTo3D();)
QN_MESH(makeLinear, None, void, (jobject ws), M.makeLinear();)
QN_MESH(renumberElem, None, void, (jobject ws, jboolean flag), M.renumberElem(flag);)
QN_MESH(setRenumberElemVersion, None, void, (jint version), Mesh::renumberElemVersion.store(version);)
QN_MESH(smooth, None, void, (jobject ws, jobject first, jobject second, jobject geom),
        Mesh& m = M; qnbase::Prop& a = propOf(env, first); qnbase::Prop& b = propOf(env, second);
        m.smooth(a, b, geomOrNull(env, geom));)
QN_MESH(enrich, None, void, (jobject ws, jobject first, jobject second, jobject runnable, jobject info),
        Mesh& m = M; qnbase::Prop& a = propOf(env, first); qnbase::Prop& b = propOf(env, second);
        RunArg r(env, runnable, info); m.enrich(a, b, r.get());)
QN_MESH(improveParameterization, Shared, void, (jobject ws, jobject other, jobject prop, jobject runnable, jobject info),
        Mesh& m = M; const bool boxed = qnbase::getWsPtrOrNull(env, other) != nullptr;
        std::optional<SharedArg<Mesh>> box; std::shared_ptr<Mesh> local;
        if (boxed) box.emplace(env, other);
        qnbase::Prop& p = propOf(env, prop); RunArg r(env, runnable, info);
        m.improveParameterization(boxed ? box->ptr() : local, p, r.get());
        if (boxed) box->commit();)
QN_MESH(partitionClosedEdges, None, jintArray, (jobject ws, jint n),
        return resultArray<std::int32_t>(env, M.partitionClosedEdges(n));)
QN_MESH(removeUnusedMeshVtx, None, void, (jobject ws), M.removeUnusedMeshVtx();)
QN_MESH(initOriginIndices, None, void, (jobject ws), M.initOriginIndices();)
QN_MESH(del, None, void, (jobject ws, jobject first, jobject second),
        Mesh& m = M; qnbase::Prop& a = propOf(env, first); m.del(a, propOf(env, second));)
QN_MESH(canonize, None, jobjectArray, (jobject ws, jstring a, jstring b, jobject other),
        Mesh& m = M; std::string sa = narrow(env, a); std::string sb = narrow(env, b);
        const auto o = qnjni::getWsSharedOrNull<Mesh>(env, other);
        Mesh::IntRows out; m.canonize(std::move(sa), std::move(sb), o, out); return toJavaNew(env, out);)
QN_MESH(updateTriMeshCollEdg, None, void, (jobject ws, jint n, jintArray list),
        Mesh& m = M; Mesh::IntVec l = ints(env, list); for (int& x : l) --x; m.updateTriMeshCollEdg(n - 1, l);)

// Checks.
QN_MESH(checkValidMesh, None, void, (jobject ws), M.checkValidMesh();)
QN_MESH(checkValid, None, void, (jobject ws, jobject geom),
        Mesh& m = M; const auto g = geomOrNull(env, geom); if (g) m.checkValid(g); else m.checkValid();)
QN_MESH(checkAgainstGeom, None, void, (jobject ws, jobject geom, jboolean flag),
        Mesh& m = M; m.checkAgainstGeom(geomOf(env, geom), flag);)
QN_MESH(checkInvertedElem, None, void, (jobject ws, jobject first, jobject second),
        Mesh& m = M; qnbase::Prop& a = propOf(env, first); m.checkInvertedElem(a, propOf(env, second));)
QN_MESH(checkSelections, None, jintArray, (jobject ws, jobjectArray selections, jboolean flag),
        Mesh& m = M; const jsize n = selections ? env->GetArrayLength(selections) : 0;
        std::vector<std::shared_ptr<SelectionSerializable>> sel;
        for (jsize i = 0; i < n; ++i) {
            // Declared inside the loop, so it ends with each turn. The list keeps shared pointers
            // to the selections and no Java references, so e is not needed afterwards.
            const qnutil::JObjectLocalRef e = qnjni::element(env, selections, i);
            // Serializable is the family of the box and SelectionSerializable the class wanted
            // from it. The order of the Java array is kept, so sel[i] is selections[i]; a null
            // array was counted as length 0 and gives an empty list.
            sel.push_back(qnjni::getWsObject<qnbase::Serializable, SelectionSerializable>(env, e.get()));
        }
        Mesh::IntVec out; m.checkSelections(sel, out, flag); return toJavaNew(env, out);)

// Mesh operations and geometry.
QN_MESH(buildMeshOperation, Shared, void,
        (jobject ws, jobject geom, jobject first, jobject second, jobject runnable, jobject info),
        Mesh& m = M; const auto g = geomOrNull(env, geom); qnbase::Prop& a = propOf(env, first);
        qnbase::Prop& b = propOf(env, second); RunArg r(env, runnable, info); m.buildMeshOperation(g, a, b, r.get());)
QN_MESH(buildMeshImportOperation, Shared, void, (jobject ws, jobject first, jobject second, jobject runnable, jobject info),
        Mesh& m = M; qnbase::Prop& a = propOf(env, first); qnbase::Prop& b = propOf(env, second);
        RunArg r(env, runnable, info); m.buildMeshImportOperation(a, b, r.get());)
QN_MESH(getOperationDefaults, None, void, (jobject ws, jobject geom, jobject first, jobject second),
        Mesh& m = M; const auto g = geomOrNull(env, geom); qnbase::Prop& a = propOf(env, first);
        m.getOperationDefaults(g, a, propOf(env, second));)
QN_MESH(getControlEntitiesToKeep, None, jobjectArray, (jobject ws, jobject geom),
        Mesh& m = M; Mesh::IntRows out; m.getControlEntitiesToKeep(geomOf(env, geom), out); return toJavaNew(env, out);)
QN_MESH(getCopyMapping, None, void, (jobject ws, jobject first, jobject second),
        Mesh& m = M; qnbase::Prop& a = propOf(env, first); m.getCopyMapping(a, propOf(env, second));)
QN_MESH(toGeom, None, void, (jobject ws, jobject target, jobject prop, jobject runnable, jobject info),
        Mesh& m = M; (void)qnjni::getWsBox<Geom>(env, target); qnbase::Prop& p = propOf(env, prop);
        RunArg r(env, runnable, info); std::shared_ptr<Geom> g = m.toGeom(p, r.get());
        if (!g) QN_THROW(kInternal, "toGeom gave no geometry");
        qnjni::assignWs<Geom>(env, target, std::move(g));)

// Render data.
QN_MESH(createFromRenderDrawGeom, None, void, (jobject ws, jobject renderData),
        Mesh& m = M; m.createFromRenderDrawGeom(qnjni::getWs<qndatacarrier::RenderDrawGeom>(env, renderData));)
QN_MESH(generateRenderDraw, None, void,
        (jobjectArray renderData, jobjectArray geoms, jbooleanArray flags, jint n, jstring text, jobject runnable,
         jobject info),
        generateRenderDraw(env, __LINE__, renderData, geoms, flags, n, text, runnable, info);)
QN_MESH(generateRenderDrawGeom__Lcom_tavrel_nativejni_CPointer_2Lcom_tavrel_nativejni_CPointer_2, None, void,
        (jobject ws, jobject renderData),
        const Mesh& m = M; SharedArg<qndatacarrier::RenderDrawGeom> box(env, renderData); qnutil::RunInfo run;
        m.generateRenderDrawGeom(nullptr, Mesh::IntRows(), -1, -1, -1, "Creating_visualization_mesh", box.ptr(), run);
        box.commit();)
QN_MESH(generateRenderDrawGeom__Lcom_tavrel_nativejni_CPointer_2Lcom_tavrel_nativejni_CPointer_2IIILcom_tavrel_nativejni_CPointer_2_3_3ILjava_lang_String_2Lcom_tavrel_nativejni_server_QnRunnable_2Lcom_tavrel_nativejni_CPointer_2,
        None, void,
        (jobject ws, jobject geom, jint a, jint b, jint c, jobject renderData, jobjectArray lists, jstring text,
         jobject runnable, jobject info),
        const Mesh& m = M; const auto g = geomOf(env, geom); SharedArg<qndatacarrier::RenderDrawGeom> box(env, renderData);
        if (!lists) QN_THROW("Illegal_number_of_rows");
        const Mesh::IntRows l = listRows(env, lists, env->GetArrayLength(lists));
        const std::string t = narrow(env, text); RunArg r(env, runnable, info);
        m.generateRenderDrawGeom(g, l, a, b, c, t, box.ptr(), r.get()); box.commit();)
QN_MESH(getRenderMeshCollection__Lcom_tavrel_nativejni_CPointer_2Lcom_tavrel_nativejni_CPointer_2_3_3ILcom_tavrel_nativejni_CPointer_2,
        None, void, (jobject ws, jobject geom, jobjectArray lists, jobject collection),
        const Mesh& m = M; const auto g = geomOf(env, geom);
        auto& coll = qnjni::getWs<qnbase::Serializable, qndatacarrier::RenderMeshCollection>(env, collection);
        if (!lists) QN_THROW("Illegal_number_of_rows");
        m.generateMeshCollection(g, listRows(env, lists, m.getSdim() + 1), coll);)
QN_MESH(getRenderMeshCollection__Lcom_tavrel_nativejni_CPointer_2_3_3ILcom_tavrel_nativejni_CPointer_2, None, void,
        (jobject ws, jobjectArray lists, jobject collection),
        const Mesh& m = M;
        auto& coll = qnjni::getWs<qnbase::Serializable, qndatacarrier::RenderMeshCollection>(env, collection);
        if (!lists) QN_THROW("Illegal_number_of_rows");
        m.generateMeshCollection(nullptr, listRows(env, lists, m.getSdim() + 1), coll);)
