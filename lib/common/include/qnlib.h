// qnbase::QnLib, a shared library loaded at run time and shared between handles, and the
// mapping from a library's base name to this platform's file name.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "tvutil_export.h"

namespace qnbase {

namespace detail {
struct QnLibImpl;
}

// This platform's file name of a library given by base name: "tvexcel" and "tvexcel.dll"
// become "libtvexcel.so"; a name that already ends in ".so" or ".so.N" (N digits and dots)
// is returned unchanged. A directory part is kept in front of the mapped file name.
// Every caller that loads one of the system's libraries by name maps it through this.
TVUTIL_API std::string libraryFileName(std::string_view baseName);
TVUTIL_API std::u16string libraryFileName(std::u16string_view baseName);

// A shared library loaded by file name. Copies share one loaded library, which is
// unloaded when the last copy goes; addresses from getSymbolAddress are valid while
// any copy lives. A name without a directory is looked up first in the directory of
// libtvutil.so, then on the loader's default path, never in the current directory;
// a name with a directory is loaded from that path.
// Construction throws qnbase::Exception (source "qnlib") and leaves nothing loaded:
//   "File_not_found" (parameter "File") when no such file exists,
//   "Failed_to_load_library" ("Library", "Error" = the loader's message) for a 64-bit
//     library that did not load,
//   "The_file_seems_to_be_a_32-bit_DLL_To_be_used_in_Tavrel_it_needs_to_be_rebuilt_with_a_64-bit_compiler"
//     ("File") for a 32-bit library,
//   "The_file_does_not_seem_to_be_an_X-bit_DLL#64" ("File") for anything else.
// The flag is stored with the library and read by nothing.
class TVUTIL_API QnLib {
public:
    // name: UTF-8 file name as the system sees it; getName returns it widened.
    QnLib(const std::string& name, bool flag);
    // name: UTF-16 file name, converted to UTF-8 for the system.
    QnLib(const std::u16string& name, bool flag);
    QnLib(const QnLib& other) = default;
    QnLib(QnLib&& other) noexcept = default;
    QnLib& operator=(const QnLib& other) = default;
    QnLib& operator=(QnLib&& other) noexcept = default;
    ~QnLib() = default;

    // The name exactly as given to the constructor.
    const std::u16string& getName() const;
    // The file name under which the system loaded the library; the given name when the
    // system cannot tell.
    std::u16string getPath() const;
    // The address of the exported symbol; throws "Symbol_not_found" (detail = symbol)
    // when there is none. Nothing is checked about the symbol's kind or signature.
    void* getSymbolAddress(const std::string& symbol) const;

private:
    std::shared_ptr<detail::QnLibImpl> impl_;
};

}  // namespace qnbase
