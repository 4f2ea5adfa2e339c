// Files opened on wide (UTF-16) names, the 8-bit forms of such names, and file kinds by extension.
#pragma once

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>

#include "qnvecalloc.h"
#include "tvutil_export.h"

namespace qn {

// Opens the stream's file on name with mode | in (mode: std::ios open-mode bits). Clears the
// stream's state on success; sets its fail bit when the file cannot be opened, when the stream
// already has a file open, or when name has no UTF-8 form or holds a zero unit. Throws
// nothing of its own. Other processes may open the file meanwhile.
TVUTIL_API void openstream(std::ifstream& stream, const std::u16string& name, int mode);
// The same for output: the file opens with mode | out.
TVUTIL_API void openstream(std::ofstream& stream, const std::u16string& name, int mode);

// A C file handle opened on a wide name and closed when the object goes; not copied.
class TVUTIL_API AutoFilePtr {
public:
    // Opens name with fopen's mode letters (mode is ASCII). An empty name, a name without
    // UTF-8 form, one holding a zero unit, or a failed open leaves the handle null.
    AutoFilePtr(const std::u16string& name, const char16_t* mode);
    ~AutoFilePtr();
    AutoFilePtr(const AutoFilePtr&) = delete;
    AutoFilePtr& operator=(const AutoFilePtr&) = delete;

    // The handle, owned by this object; null when nothing is open.
    FILE* operator*() const { return file_; }

private:
    FILE* file_ = nullptr;
};

// The UTF-8 form of a UTF-16 text (surrogate pairs become four-byte sequences, no BOM).
class TVUTIL_API UTF8String {
public:
    // Throws "Cannot_open_file" (detail "Unicode_path_not_supported") when text holds an
    // unpaired surrogate.
    explicit UTF8String(const std::u16string& text);

    // The UTF-8 text, zero-terminated (a zero unit of the text ends it early). Valid while
    // this object lives.
    const char* operator*() const { return text_.c_str(); }

private:
    std::string text_;
};

// The 8-bit form in which this platform names files: UTF-8, whatever the locale.
class TVUTIL_API MultiByteString {
public:
    // A copy of text; throws "Cannot_open_file" (detail "Unicode path not supported.") at
    // the first byte from 0x80, whose encoding is unknown.
    explicit MultiByteString(const std::string& text);
    // The UTF-8 form of text; throws "Cannot_open_file" (detail "Unicode path not
    // supported.") when text holds an unpaired surrogate.
    explicit MultiByteString(const std::u16string& text);

    // The text, zero-terminated; "" when nothing is held. Valid while this object lives.
    const char* operator*() const { return chars_.empty() ? "" : chars_.data(); }

private:
    qnvec::Vector<char> chars_;
};

// A wide file name taken apart: the name as given, its directory and the kind of file
// that its extension names. Never throws except for memory.
class TVUTIL_API FileUtil {
public:
    // Kinds of file by extension, compared after lower-casing A to Z.
    enum Type {
        UNKNOWN = 0,
        NATIVE_TEXT = 1,          // .qna .kvntxt
        NATIVE_BINARY = 2,        // .qnb .kvnbin
        ACIS = 3,                 // .sat .sab
        ACIS_ASSEMBLY = 4,        // .xml .asat .asab
        PARASOLID_TEXT = 5,       // .x_t .xmt_txt
        PARASOLID_BINARY = 6,     // .x_b .xmt_bin
        IGES = 7,                 // .igs .iges
        STEP = 8,                 // .stp .step
        CATIA_V4 = 9,             // .exp .model .session
        CATIA_V5 = 10,            // .catpart .catproduct
        CREO_PART = 11,           // any extension beginning with .prt or .xpr
        CREO_ASSEMBLY = 12,       // any extension beginning with .asm or .xas
        VDA = 13,                 // .vda
        INVENTOR_PART = 14,       // .ipt .inv
        INVENTOR_ASSEMBLY = 15,   // .iam
        SOLIDWORKS_PART = 16,     // .sldprt
        SOLIDWORKS_ASSEMBLY = 17, // .sldasm
        AUTOCAD = 19              // .dwg .dxf
    };

    // Empty path, empty directory, UNKNOWN.
    FileUtil();
    // The directory is path up to its last separator ('\\' or '/'), "." when there is none;
    // the type is found from the last extension, then from the full one.
    explicit FileUtil(const std::u16string& path);

    // The path as given.
    const std::u16string& getFileName() const { return path_; }
    // The directory, without the separator that followed it.
    std::u16string getPath() const { return directory_; }
    // From the last '.' of the whole path to its end, the point included; "" without one.
    std::u16string getLastExtension() const;
    // From the first '.' of the name after the last separator to the end; "" without one.
    std::u16string getFullExtension() const;
    Type getType() const { return type_; }

    // True when the path names a file that opens for reading; false for a directory, a
    // missing or unreadable file and the empty path.
    bool exist() const;
    // Deletes the file named by the path (never a directory); true on success.
    bool remove();

    // Index of the last '\\' or '/' of path; -1 when there is none.
    static std::int32_t findLastDirSep(const std::u16string& path);

private:
    std::u16string path_;
    std::u16string directory_;
    Type type_ = UNKNOWN;
};

}  // namespace qn
