// Run-time loading of shared libraries through the dynamic loader, and the check of a
// file that the loader refused.
#include "qnlib.h"

#include <dlfcn.h>
#include <link.h>
#include <sys/stat.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <vector>

#include "exception.h"
#include "stringutil.h"
#include "ustring.h"

namespace qnbase {

namespace detail {

struct QnLibImpl {
    QnLibImpl(std::u16string n, bool f) : name(std::move(n)), flag(f) {}
    QnLibImpl(const QnLibImpl&) = delete;
    QnLibImpl& operator=(const QnLibImpl&) = delete;
    ~QnLibImpl() {
        if (module) dlclose(module);
    }

    std::u16string name;
    bool flag;
    void* module = nullptr;
};

}  // namespace detail

namespace {

// UTF-8 for the system; a name with a NUL character has no such form (empty result).
std::string toUtf8(const std::u16string& in) {
    if (in.find(u'\0') != std::u16string::npos) return {};
    std::string out;
    UString(in.c_str()).getUtf8Str(out);
    if (!out.empty() && out.back() == '\0') out.pop_back();
    return out;
}

std::u16string fromUtf8(const std::string& in) {
    UString text;
    text.initUtf8(in);
    return text.utf16Str();
}

// This library's own file name as the loader knows it; empty when unknown.
std::string ownPath() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&ownPath), &info) == 0 || info.dli_fname == nullptr) return {};
    return info.dli_fname;
}

bool isRegularFile(const std::string& path) {
    struct stat st{};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The directories that the loader searches for a bare name that this library asks for,
// in the loader's order (run paths, LD_LIBRARY_PATH, system directories).
std::vector<std::string> searchDirectories(const std::string& self) {
    std::vector<std::string> dirs;
    void* handle = self.empty() ? nullptr : dlopen(self.c_str(), RTLD_LAZY | RTLD_NOLOAD);
    if (handle == nullptr) return dirs;
    Dl_serinfo size{};
    if (dlinfo(handle, RTLD_DI_SERINFOSIZE, &size) == 0 && size.dls_size >= sizeof(Dl_serinfo)) {
        std::vector<std::max_align_t> buffer(size.dls_size / sizeof(std::max_align_t) + 1);
        auto* info = reinterpret_cast<Dl_serinfo*>(buffer.data());
        *info = size;
        if (dlinfo(handle, RTLD_DI_SERINFO, info) == 0)
            for (unsigned i = 0; i < info->dls_cnt; ++i)
                dirs.emplace_back(info->dls_serpath[i].dls_name != nullptr ? info->dls_serpath[i].dls_name : "");
    }
    dlclose(handle);
    return dirs;
}

// What the loader should open for a bare name: the file beside this library, else the
// first file of that name in an absolute search directory. Empty when a search entry
// that is relative to the current directory (an empty entry included) holds such a
// file, since the loader would take that one; the name itself when only the loader's
// cache can still find it.
std::string resolveBareName(const std::string& name) {
    std::string self = ownPath();
    auto slash = self.rfind('/');
    if (slash != std::string::npos) {
        std::string beside = self.substr(0, slash + 1) + name;
        if (isRegularFile(beside)) return beside;
    }
    for (const auto& dir : searchDirectories(self)) {
        std::string candidate = dir.empty() ? name : dir + "/" + name;
        if (!isRegularFile(candidate)) continue;
        if (dir.empty() || dir.front() != '/') return {};
        return candidate;
    }
    return name;
}

bool endsWithSoVersion(std::string_view base) {
    auto pos = base.rfind(".so");
    while (pos != std::string_view::npos) {
        std::string_view tail = base.substr(pos + 3);
        bool ok = tail.empty() || (tail.size() >= 2 && tail[0] == '.' && tail.find_first_not_of("0123456789.") ==
                                                                            std::string_view::npos);
        if (ok && pos > 0) return true;
        if (pos == 0) break;
        pos = base.rfind(".so", pos - 1);
    }
    return false;
}

enum class WordSize { Bits64, Bits32, Unknown };

template <class T>
T readLittleOrBig(const unsigned char* p, bool little) {
    T v = 0;
    for (std::size_t k = 0; k < sizeof(T); ++k) {
        std::size_t at = little ? sizeof(T) - 1 - k : k;
        v = static_cast<T>((v << 8) | p[at]);
    }
    return v;
}

// Reads the ELF identification, class and machine of a file that is open for reading,
// and checks that its program header table lies within the file.
WordSize wordSizeOf(std::ifstream& in) {
    std::array<unsigned char, 64> head{};
    if (!in.read(reinterpret_cast<char*>(head.data()), head.size())) return WordSize::Unknown;
    if (std::memcmp(head.data(), ELFMAG, SELFMAG) != 0) return WordSize::Unknown;
    unsigned char cls = head[EI_CLASS];
    unsigned char data = head[EI_DATA];
    if (data != ELFDATA2LSB && data != ELFDATA2MSB) return WordSize::Unknown;
    bool little = data == ELFDATA2LSB;
    auto machine = readLittleOrBig<std::uint16_t>(head.data() + 18, little);
    std::uint64_t phoff = 0;
    WordSize size = WordSize::Unknown;
    if (cls == ELFCLASS64 && (machine == EM_X86_64 || machine == EM_IA_64)) {
        size = WordSize::Bits64;
        phoff = readLittleOrBig<std::uint64_t>(head.data() + 32, little);
    } else if (cls == ELFCLASS32 && machine == EM_386) {
        size = WordSize::Bits32;
        phoff = readLittleOrBig<std::uint32_t>(head.data() + 28, little);
    }
    if (size == WordSize::Unknown) return size;
    if (phoff > static_cast<std::uint64_t>(INT64_MAX) - 4) return WordSize::Unknown;
    in.seekg(static_cast<std::streamoff>(phoff));
    char probe[4];
    if (!in || !in.read(probe, sizeof probe)) return WordSize::Unknown;
    return size;
}

}  // namespace

std::string libraryFileName(std::string_view baseName) {
    auto slash = baseName.rfind('/');
    std::string_view dir = slash == std::string_view::npos ? std::string_view() : baseName.substr(0, slash + 1);
    std::string_view base = baseName.substr(dir.size());
    if (base.empty() || endsWithSoVersion(base)) return std::string(baseName);
    if (base.size() > 4) {
        std::string_view ext = base.substr(base.size() - 4);
        bool dll = ext[0] == '.' && (ext[1] | 0x20) == 'd' && (ext[2] | 0x20) == 'l' && (ext[3] | 0x20) == 'l';
        if (dll) base.remove_suffix(4);
    }
    std::string out(dir);
    if (base.substr(0, 3) != "lib") out += "lib";
    out += base;
    out += ".so";
    return out;
}

std::u16string libraryFileName(std::u16string_view baseName) {
    return fromUtf8(libraryFileName(toUtf8(std::u16string(baseName))));
}

namespace {

// Loads osName (UTF-8) into impl, or throws the key that tells why the file did not load.
void loadInto(detail::QnLibImpl& impl, const std::string& osName) {
    const std::u16string& name = impl.name;
    if (osName.empty() || osName.find('\0') != std::string::npos) QN_THROW("File_not_found", "File", name);

    // A bare name is looked for beside this library first, then along the loader's
    // search path, never in the current directory.
    std::string target = osName;
    if (osName.find('/') == std::string::npos) {
        target = resolveBareName(osName);
        if (target.empty()) QN_THROW("File_not_found", "File", name);
    }
    dlerror();
    impl.module = dlopen(target.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (impl.module != nullptr) return;
    const char* reason = dlerror();
    std::string error = reason != nullptr ? reason : "";

    if (target.find('/') == std::string::npos) QN_THROW("File_not_found", "File", name);
    std::ifstream in(target, std::ios::binary);
    if (!in) QN_THROW("File_not_found", "File", name);
    WordSize size = wordSizeOf(in);
    in.close();
    if (size == WordSize::Bits64) {
        StringParams params{{"Library", qnutil::toString(name)}, {"Error", error}};
        QN_THROW("Failed_to_load_library", params);
    }
    if (size == WordSize::Bits32)
        QN_THROW(
            "The_file_seems_to_be_a_32-bit_DLL_To_be_used_in_Tavrel_it_needs_to_be_rebuilt_with_a_64-bit_compiler",
            "File", name);
    QN_THROW("The_file_does_not_seem_to_be_an_X-bit_DLL#64", "File", name);
}

}  // namespace

QnLib::QnLib(const std::string& name, bool flag) {
    auto impl = std::make_shared<detail::QnLibImpl>(fromUtf8(name), flag);
    loadInto(*impl, name);
    impl_ = std::move(impl);
}

QnLib::QnLib(const std::u16string& name, bool flag) {
    auto impl = std::make_shared<detail::QnLibImpl>(name, flag);
    loadInto(*impl, toUtf8(name));
    impl_ = std::move(impl);
}

const std::u16string& QnLib::getName() const {
    return impl_->name;
}

std::u16string QnLib::getPath() const {
    link_map* map = nullptr;
    if (dlinfo(impl_->module, RTLD_DI_LINKMAP, &map) != 0 || map == nullptr || map->l_name == nullptr ||
        map->l_name[0] == '\0')
        return impl_->name;
    return fromUtf8(map->l_name);
}

void* QnLib::getSymbolAddress(const std::string& symbol) const {
    dlerror();
    void* address = dlsym(impl_->module, symbol.c_str());
    if (address == nullptr) QN_THROW("Symbol_not_found", symbol);
    return address;
}

}  // namespace qnbase
