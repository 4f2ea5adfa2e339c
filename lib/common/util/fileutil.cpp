// Wide file names turned into UTF-8 for the system, and file kinds by extension.
#include "fileutil.h"

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <string_view>

#include "exception.h"
#include "prop.h"
#include "ustring.h"

namespace qn {

namespace {

bool isLead(char16_t u) { return (u & 0xFC00) == 0xD800; }
bool isTrail(char16_t u) { return (u & 0xFC00) == 0xDC00; }

// True when every surrogate of text belongs to a pair.
bool wellFormed(const std::u16string& text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (isLead(text[i]) && i + 1 < text.size() && isTrail(text[i + 1])) {
            ++i;
        } else if (isLead(text[i]) || isTrail(text[i])) {
            return false;
        }
    }
    return true;
}

// The UTF-8 form of well-formed UTF-16 text.
std::string utf8Of(const std::u16string& text) {
    qnbase::UString units;
    units.assign(text.data(), text.size());
    std::string out;
    units.getUtf8Str(out);
    out.pop_back();  // the NUL that getUtf8Str appends
    return out;
}

// The name the system opens for a wide name, or false when there is none: an unpaired
// surrogate has no UTF-8 form, and a zero unit would cut the name short.
bool systemName(const std::u16string& name, std::string& out) {
    if (name.find(u'\0') != std::u16string::npos || !wellFormed(name)) return false;
    out = utf8Of(name);
    return true;
}

template <class Stream>
void openOn(Stream& stream, const std::u16string& name, std::ios_base::openmode mode) {
    std::string path;
    if (systemName(name, path) && stream.rdbuf()->open(path, mode) != nullptr) {
        stream.clear();
    } else {
        stream.setstate(std::ios_base::failbit);
    }
}

struct TypeRow {
    FileUtil::Type type;
    std::u16string_view extension;
    bool prefix;
};

constexpr std::array<TypeRow, 34> typeTable{{
    {FileUtil::NATIVE_TEXT, u".qna", false},
    {FileUtil::NATIVE_TEXT, u".kvntxt", false},
    {FileUtil::NATIVE_BINARY, u".qnb", false},
    {FileUtil::NATIVE_BINARY, u".kvnbin", false},
    {FileUtil::ACIS, u".sat", false},
    {FileUtil::ACIS, u".sab", false},
    {FileUtil::ACIS_ASSEMBLY, u".xml", false},
    {FileUtil::ACIS_ASSEMBLY, u".asat", false},
    {FileUtil::ACIS_ASSEMBLY, u".asab", false},
    {FileUtil::PARASOLID_TEXT, u".x_t", false},
    {FileUtil::PARASOLID_TEXT, u".xmt_txt", false},
    {FileUtil::PARASOLID_BINARY, u".x_b", false},
    {FileUtil::PARASOLID_BINARY, u".xmt_bin", false},
    {FileUtil::IGES, u".igs", false},
    {FileUtil::IGES, u".iges", false},
    {FileUtil::STEP, u".stp", false},
    {FileUtil::STEP, u".step", false},
    {FileUtil::CATIA_V4, u".exp", false},
    {FileUtil::CATIA_V4, u".model", false},
    {FileUtil::CATIA_V4, u".session", false},
    {FileUtil::CATIA_V5, u".catpart", false},
    {FileUtil::CATIA_V5, u".catproduct", false},
    {FileUtil::CREO_PART, u".prt", true},
    {FileUtil::CREO_PART, u".xpr", true},
    {FileUtil::CREO_ASSEMBLY, u".asm", true},
    {FileUtil::CREO_ASSEMBLY, u".xas", true},
    {FileUtil::VDA, u".vda", false},
    {FileUtil::INVENTOR_PART, u".ipt", false},
    {FileUtil::INVENTOR_PART, u".inv", false},
    {FileUtil::INVENTOR_ASSEMBLY, u".iam", false},
    {FileUtil::SOLIDWORKS_PART, u".sldprt", false},
    {FileUtil::SOLIDWORKS_ASSEMBLY, u".sldasm", false},
    {FileUtil::AUTOCAD, u".dwg", false},
    {FileUtil::AUTOCAD, u".dxf", false},
}};

FileUtil::Type typeOf(std::u16string extension) {
    qnbase::tolower(extension);
    for (const TypeRow& row : typeTable) {
        if (row.prefix ? extension.starts_with(row.extension) : extension == row.extension) return row.type;
    }
    return FileUtil::UNKNOWN;
}

}  // namespace

void openstream(std::ifstream& stream, const std::u16string& name, int mode) {
    openOn(stream, name, static_cast<std::ios_base::openmode>(mode) | std::ios_base::in);
}

void openstream(std::ofstream& stream, const std::u16string& name, int mode) {
    openOn(stream, name, static_cast<std::ios_base::openmode>(mode) | std::ios_base::out);
}

AutoFilePtr::AutoFilePtr(const std::u16string& name, const char16_t* mode) {
    std::string path;
    if (name.empty() || mode == nullptr || !systemName(name, path)) return;
    std::string letters;
    for (const char16_t* m = mode; *m != u'\0'; ++m) {
        if (*m >= 0x80) return;
        letters += static_cast<char>(*m);
    }
    file_ = std::fopen(path.c_str(), letters.c_str());
}

AutoFilePtr::~AutoFilePtr() {
    if (file_ != nullptr) std::fclose(file_);
}

UTF8String::UTF8String(const std::u16string& text) {
    if (!wellFormed(text)) QN_THROW("Cannot_open_file", "Unicode_path_not_supported");
    text_ = utf8Of(text);
}

MultiByteString::MultiByteString(const std::string& text) {
    chars_.reserve(text.size() + 1);
    for (char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) QN_THROW("Cannot_open_file", "Unicode path not supported.");
        chars_.push_back(c);
    }
    chars_.push_back('\0');
}

MultiByteString::MultiByteString(const std::u16string& text) {
    if (!wellFormed(text)) QN_THROW("Cannot_open_file", "Unicode path not supported.");
    const std::string utf8 = utf8Of(text);
    chars_.assign(utf8.begin(), utf8.end());
    chars_.push_back('\0');
}

FileUtil::FileUtil() = default;

FileUtil::FileUtil(const std::u16string& path) : path_(path), directory_(path) {
    const std::int32_t sep = findLastDirSep(directory_);
    if (sep == -1) {
        directory_.assign(1, u'.');
    } else {
        directory_.resize(static_cast<std::size_t>(sep));
    }
    type_ = typeOf(getLastExtension());
    if (type_ == UNKNOWN) type_ = typeOf(getFullExtension());
}

std::u16string FileUtil::getLastExtension() const {
    const std::size_t dot = path_.rfind(u'.');
    return dot == std::u16string::npos ? std::u16string() : path_.substr(dot);
}

std::u16string FileUtil::getFullExtension() const {
    const std::size_t nameStart = static_cast<std::size_t>(findLastDirSep(path_) + 1);
    const std::size_t dot = path_.find(u'.', nameStart);
    return dot == std::u16string::npos ? std::u16string() : path_.substr(dot);
}

bool FileUtil::exist() const {
    if (path_.empty()) return false;
    AutoFilePtr file(path_, u"r");
    if (*file == nullptr) return false;
    struct stat info {};
    return fstat(fileno(*file), &info) == 0 && !S_ISDIR(info.st_mode);
}

bool FileUtil::remove() {
    std::string path;
    return systemName(path_, path) && unlink(path.c_str()) == 0;
}

std::int32_t FileUtil::findLastDirSep(const std::u16string& path) {
    const std::size_t sep = path.find_last_of(u"\\/");
    return sep == std::u16string::npos ? -1 : static_cast<std::int32_t>(sep);
}

}  // namespace qn
