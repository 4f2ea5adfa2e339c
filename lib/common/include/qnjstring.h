// Conversion of Java strings and string arrays to and from the system's native text kinds:
// narrow strings as Latin-1, UTF-8 strings through the VM's modified UTF-8, wide strings
// and UString unit for unit.
#pragma once

#include <jni.h>

#include <string>
#include <string_view>
#include <vector>

#include "exception.h"
#include "qnvecalloc.h"
#include "tvutil_export.h"
#include "ustring.h"

namespace qnbase {

using StringVec = qnvec::Vector<std::string>;
using WStringVec = qnvec::Vector<std::u16string>;
using UStringVec = qnvec::Vector<UString>;
using StringVecVec = qnvec::Vector<StringVec>;
using WStringVecVec = qnvec::Vector<WStringVec>;

// bytes made valid modified UTF-8 for NewStringUTF, cut at the first zero byte: four-byte
// sequences become their surrogate pairs, malformed bytes U+FFFD; valid text is unchanged.
TVUTIL_API std::string toModifiedUtf8(std::string_view bytes);

// Java to native. A null Java string gives an empty result; failing to get the characters
// throws "JNI_exception" (the narrow and wide forms copy regions of the string, which cannot
// fail for a string). The out forms replace the target's content.
TVUTIL_API void jStr2CppStr(JNIEnv* env, jstring s, std::string& out);       // units > 0xFF become '_'
TVUTIL_API void jStr2CppWStr(JNIEnv* env, jstring s, std::u16string& out);
TVUTIL_API void jStr2CppUStr(JNIEnv* env, jstring s, UString& out);
TVUTIL_API void jStr2CppUTF8Str(JNIEnv* env, jstring s, std::string& out);
TVUTIL_API std::string jStr2CppUTF8Str(JNIEnv* env, jstring s);
// A Java string as standard UTF-8 (not the VM's modified form), for file names and other texts
// handed to the operating system: pairs become four-byte sequences. A null string gives "";
// an unpaired surrogate throws "Cannot_open_file" (detail "Unicode_path_not_supported").
TVUTIL_API std::string jStr2CppUTF8Path(JNIEnv* env, jstring s);

// Native to Java: a new local reference; "JNI_exception" when the string cannot be made,
// "Out_of_memory_array_processing" (before the VM is called) for 2^31 units or more.
TVUTIL_API void cppStr2jStr(JNIEnv* env, const std::string& s, jstring& out);  // byte i -> unit i
TVUTIL_API void cppWStr2jStr(JNIEnv* env, const std::u16string& s, jstring& out);
TVUTIL_API void cppUStr2jStr(JNIEnv* env, const UString& s, jstring& out);
TVUTIL_API void cppUTF8Str2jStr(JNIEnv* env, const std::string& s, jstring& out);  // up to the first zero

// Native arrays to new Java String[] (String[][] for the nested form); each element
// reference is deleted once stored. "JNI_exception" when the class, array or an element
// cannot be had, "Out_of_memory_array_processing" (before the VM is called) for 2^31
// elements or more; a failure leaves out as it was and no new local reference behind.
TVUTIL_API void cppVStr2jVStr(JNIEnv* env, const StringVec& v, jobjectArray& out);
TVUTIL_API void cppVWStr2jVStr(JNIEnv* env, const WStringVec& v, jobjectArray& out);
TVUTIL_API void cppVUTF8Str2jVStr(JNIEnv* env, const StringVec& v, jobjectArray& out);
TVUTIL_API jobjectArray cppVUTF8Str2jVStr(JNIEnv* env, const StringVec& v);
TVUTIL_API void cppVUStr2jVStr(JNIEnv* env, const UStringVec& v, jobjectArray& out);
TVUTIL_API void cppVStrStr2jVStrStr(JNIEnv* env, const StringVecVec& v, jobjectArray& out);

// Java String[] to native arrays: a null array empties the target; otherwise the elements
// are appended; a null element throws "JNI_exception" (elements appended before stay).
TVUTIL_API void jVStr2CppVStr(JNIEnv* env, jobjectArray a, StringVec& out);
// Value forms of jStr2CppStr and jVStr2CppVStr, with their failures.
inline std::string jStr2CppStr(JNIEnv* env, jstring s) {
    std::string out;
    jStr2CppStr(env, s, out);
    return out;
}
inline StringVec jVStr2CppVStr(JNIEnv* env, jobjectArray a) {
    StringVec out;
    jVStr2CppVStr(env, a, out);
    return out;
}
TVUTIL_API void jVStr2CppVWStr(JNIEnv* env, jobjectArray a, WStringVec& out);
TVUTIL_API void jVStr2CppVUTF8Str(JNIEnv* env, jobjectArray a, StringVec& out);
TVUTIL_API void jVStr2CppVUStr(JNIEnv* env, jobjectArray a, UStringVec& out);
// String[][]: a null row gives an empty row.
TVUTIL_API void jVStrStr2CppVStrStr(JNIEnv* env, jobjectArray a, StringVecVec& out);
// Alternating names and values into pairs; an odd count throws
// "Odd_number_of_property_value_strings", a null name or value "JNI_exception".
TVUTIL_API void jVStr2CppVPStr(JNIEnv* env, jobjectArray a, ParamList& out);

}  // namespace qnbase

// Overloads for generic code. toCpp replaces the target; null strings and elements give
// empty results. toJavaNew returns a new local reference.
TVUTIL_API void toCpp(JNIEnv* env, jstring s, std::string& out);
TVUTIL_API void toCpp(JNIEnv* env, jstring s, std::u16string& out);
TVUTIL_API void toCpp(JNIEnv* env, jobjectArray a, qnbase::StringVec& out);
TVUTIL_API void toCpp(JNIEnv* env, jobjectArray a, qnbase::WStringVec& out);
TVUTIL_API void toCpp(JNIEnv* env, jobjectArray a, qnbase::StringVecVec& out);
TVUTIL_API void toCpp(JNIEnv* env, jobjectArray a, qnbase::WStringVecVec& out);
TVUTIL_API jstring toJavaNew(JNIEnv* env, const std::string& s);
TVUTIL_API jstring toJavaNew(JNIEnv* env, const std::u16string& s);
TVUTIL_API jstring toJavaNew(JNIEnv* env, const qnbase::UString& s);
TVUTIL_API jstring toJavaNewUTF(JNIEnv* env, const std::string& s);
// The toJavaNew forms for string arrays are in jniarrayutil.h.
