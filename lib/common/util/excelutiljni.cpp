// Java methods of util ExcelUtil: each forwards to one entry of the spreadsheet-link library
// tvexcel, loaded on the first call into one holder for the process.
#include "com_tavrel_nativejni_util_ExcelUtil.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "exception.h"
#include "jniframe.h"
#include "qnjstring.h"
#include "qnlib.h"

namespace ExcelUtil {
namespace {

constexpr const char* oom = "Out_of_memory_when_transferring_data";
constexpr const char* internal = "Internal_error_exch_processing";

// The library and its entries, looked up in this order; every one is required.
struct ExcelLib {
    enum Entry {
        Close,
        GetLastError,
        GetNumCols,
        GetNumRows,
        GetRow,
        QueryFeatureType,
        OpenRead,
        OpenWrite,
        QueryFeatureVersion,
        SetCell,
        SetSheet,
        SetSize,
        WriteChar,
        WriteChars,
        WriteCharsArray,
        EntryCount
    };
    static constexpr const char* names[EntryCount] = {
        "close",  "getLastError", "getnumcols", "getnumrows", "getrow",    "queryFeatureType", "openread",
        "openwrite", "queryFeatureVersion", "setcell", "setsheet", "setsize", "writechar", "writechars",
        "writecharsarray"};

    std::shared_ptr<qnbase::QnLib> lib;
    void* entries[EntryCount] = {};

    template <class F>
    F* fn(Entry e) const {
        return reinterpret_cast<F*>(entries[e]);
    }
};

using Text = const char16_t*;

std::mutex holderLock;
std::shared_ptr<ExcelLib> holder;

// The holder, made on first use. A failure (no library, a missing entry) keeps nothing, so
// the next call tries again.
const ExcelLib& excel() {
    std::lock_guard<std::mutex> g(holderLock);
    if (!holder) {
        auto made = std::make_shared<ExcelLib>();
        made->lib = std::make_shared<qnbase::QnLib>(qnbase::libraryFileName("tvexcel.dll"), false);
        for (int i = 0; i < ExcelLib::EntryCount; ++i) made->entries[i] = made->lib->getSymbolAddress(ExcelLib::names[i]);
        holder = std::move(made);
    }
    return *holder;
}

std::u16string wide(JNIEnv* env, jstring s) {
    std::u16string out;
    ::toCpp(env, s, out);
    return out;
}

// A null answer reads as "".
jstring javaString(JNIEnv* env, Text s) { return toJavaNew(env, s ? std::u16string(s) : std::u16string()); }

// An entry without arguments and with an int result.
jint callInt(JNIEnv* env, const std::string& file, int line, ExcelLib::Entry e) {
    return qnjni::frame(env, file, line, oom, internal, [&] { return excel().fn<int()>(e)(); });
}

// An entry of one string argument and an int result.
jint callWithText(JNIEnv* env, const std::string& file, int line, ExcelLib::Entry e, jstring s) {
    return qnjni::frame(env, file, line, oom, internal, [&] {
        const ExcelLib& x = excel();
        const std::u16string text = wide(env, s);
        return x.fn<int(Text)>(e)(text.c_str());
    });
}

}  // namespace
}  // namespace ExcelUtil

using ExcelUtil::ExcelLib;
using ExcelUtil::Text;

#define QN_EXCEL(name) Java_com_tavrel_nativejni_util_ExcelUtil_##name

extern "C" {

JNIEXPORT jint JNICALL QN_EXCEL(close2)(JNIEnv* env, jclass) {
    return ExcelUtil::callInt(env, QN_HERE, ExcelLib::Close);
}

JNIEXPORT jstring JNICALL QN_EXCEL(getLastError2)(JNIEnv* env, jclass) {
    return qnjni::frame(env, QN_HERE, ExcelUtil::oom, ExcelUtil::internal, [&] {
        return ExcelUtil::javaString(env, ExcelUtil::excel().fn<Text()>(ExcelLib::GetLastError)());
    });
}

JNIEXPORT jint JNICALL QN_EXCEL(getNumCols2)(JNIEnv* env, jclass) {
    return ExcelUtil::callInt(env, QN_HERE, ExcelLib::GetNumCols);
}

JNIEXPORT jint JNICALL QN_EXCEL(getNumRows2)(JNIEnv* env, jclass) {
    return ExcelUtil::callInt(env, QN_HERE, ExcelLib::GetNumRows);
}

JNIEXPORT jstring JNICALL QN_EXCEL(getRow2)(JNIEnv* env, jclass, jint row) {
    return qnjni::frame(env, QN_HERE, ExcelUtil::oom, ExcelUtil::internal, [&] {
        return ExcelUtil::javaString(env, ExcelUtil::excel().fn<Text(int)>(ExcelLib::GetRow)(row));
    });
}

JNIEXPORT jint JNICALL QN_EXCEL(openRead2)(JNIEnv* env, jclass, jstring path) {
    return ExcelUtil::callWithText(env, QN_HERE, ExcelLib::OpenRead, path);
}

JNIEXPORT jint JNICALL QN_EXCEL(openWrite2)(JNIEnv* env, jclass, jstring path, jboolean flag) {
    return qnjni::frame(env, QN_HERE, ExcelUtil::oom, ExcelUtil::internal, [&] {
        const ExcelLib& x = ExcelUtil::excel();
        const std::u16string file = ExcelUtil::wide(env, path);
        return x.fn<int(Text, bool)>(ExcelLib::OpenWrite)(file.c_str(), flag != JNI_FALSE);
    });
}

JNIEXPORT jstring JNICALL QN_EXCEL(queryFeatureType2)(JNIEnv* env, jclass, jstring feature) {
    return qnjni::frame(env, QN_HERE, ExcelUtil::oom, ExcelUtil::internal, [&] {
        const ExcelLib& x = ExcelUtil::excel();
        const std::u16string name = ExcelUtil::wide(env, feature);
        return ExcelUtil::javaString(env, x.fn<Text(Text)>(ExcelLib::QueryFeatureType)(name.c_str()));
    });
}

JNIEXPORT jint JNICALL QN_EXCEL(queryFeatureVersion2)(JNIEnv* env, jclass, jstring feature) {
    return ExcelUtil::callWithText(env, QN_HERE, ExcelLib::QueryFeatureVersion, feature);
}

JNIEXPORT jint JNICALL QN_EXCEL(setCell2)(JNIEnv* env, jclass, jstring cell) {
    return ExcelUtil::callWithText(env, QN_HERE, ExcelLib::SetCell, cell);
}

JNIEXPORT jint JNICALL QN_EXCEL(setSheet2)(JNIEnv* env, jclass, jstring sheet) {
    return ExcelUtil::callWithText(env, QN_HERE, ExcelLib::SetSheet, sheet);
}

JNIEXPORT jint JNICALL QN_EXCEL(setSize2)(JNIEnv* env, jclass, jint rows, jint columns) {
    return qnjni::frame(env, QN_HERE, ExcelUtil::oom, ExcelUtil::internal,
                        [&] { return ExcelUtil::excel().fn<int(int, int)>(ExcelLib::SetSize)(rows, columns); });
}

JNIEXPORT jint JNICALL QN_EXCEL(writeChar2)(JNIEnv* env, jclass, jstring text) {
    return ExcelUtil::callWithText(env, QN_HERE, ExcelLib::WriteChar, text);
}

JNIEXPORT jint JNICALL QN_EXCEL(writeChars2)(JNIEnv* env, jclass, jstring text) {
    return ExcelUtil::callWithText(env, QN_HERE, ExcelLib::WriteChars, text);
}

// The texts go as the count and an array of pointers to them in order; none as 0 and null.
JNIEXPORT jint JNICALL QN_EXCEL(writeChars3)(JNIEnv* env, jclass, jobjectArray texts) {
    return qnjni::frame(env, QN_HERE, ExcelUtil::oom, ExcelUtil::internal, [&] {
        const ExcelLib& x = ExcelUtil::excel();
        qnbase::WStringVec list;
        ::toCpp(env, texts, list);
        std::vector<Text> pointers;
        pointers.reserve(list.size());
        for (const std::u16string& s : list) pointers.push_back(s.c_str());
        return x.fn<int(int, const Text*)>(ExcelLib::WriteCharsArray)(static_cast<int>(pointers.size()),
                                                                      pointers.empty() ? nullptr : pointers.data());
    });
}

}  // extern "C"
