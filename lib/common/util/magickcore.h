// qnbase::MagickCoreLoader, which loads GraphicsMagick at run time, the table of its functions
// (IMagickCore) and LockedIMagickCore, the table handed out with the library's lock held.
// Including this header needs GraphicsMagick's headers (their folder, e.g.
// /usr/include/GraphicsMagick, on the include path): they give the record layouts only;
// nothing links against the library.
#pragma once

#include <memory>
#include <string>

#include <magick/api.h>

#include "imagelibrary.h"
#include "mutex.h"
#include "qnlib.h"
#include "tvutil_export.h"

// The GraphicsMagick functions that the system calls, looked up by name from the loaded
// library, in this order.
struct IMagickCore {
    decltype(&::InitializeMagick) InitializeMagick = nullptr;
    decltype(&::DestroyMagick) DestroyMagick = nullptr;
    decltype(&::GetExceptionInfo) GetExceptionInfo = nullptr;
    decltype(&::DestroyExceptionInfo) DestroyExceptionInfo = nullptr;
    decltype(&::CatchException) CatchException = nullptr;
    decltype(&::GetImageInfo) GetImageInfo = nullptr;
    decltype(&::CloneImageInfo) CloneImageInfo = nullptr;
    decltype(&::DestroyImageInfo) DestroyImageInfo = nullptr;
    decltype(&::ConstituteImage) ConstituteImage = nullptr;
    decltype(&::ReadImage) ReadImage = nullptr;
    decltype(&::DispatchImage) DispatchImage = nullptr;
    decltype(&::WriteImage) WriteImage = nullptr;
    decltype(&::DestroyImage) DestroyImage = nullptr;
    decltype(&::ResizeImage) ResizeImage = nullptr;
    decltype(&::NewImageList) NewImageList = nullptr;
    decltype(&::AppendImageToList) AppendImageToList = nullptr;
    decltype(&::DestroyImageList) DestroyImageList = nullptr;
    decltype(&::GetPageGeometry) GetPageGeometry = nullptr;
    decltype(&::SetImageAttribute) SetImageAttribute = nullptr;
    decltype(&::ImageToBlob) ImageToBlob = nullptr;
    decltype(&::BlobToImage) BlobToImage = nullptr;
    decltype(&::MagickFree) MagickFree = nullptr;
};

// A copy of the function table together with the loader's mutex, held from construction to
// destruction: every call into the library is made through one of these, so calls from all
// threads are serialised. The mutex is not recursive: a thread holding one must not ask for
// another ("Tried recursive lock of mutex", file "mutex"). It does not keep the loader alive
// (the loader lives until process exit).
class TVUTIL_API LockedIMagickCore : public IMagickCore {
public:
    explicit LockedIMagickCore(const IMagickCore& table, qnthread::Mutex& mutex);
    ~LockedIMagickCore();
    LockedIMagickCore(const LockedIMagickCore&) = delete;
    LockedIMagickCore& operator=(const LockedIMagickCore&) = delete;

private:
    qnthread::Mutex* mutex_;
    bool held_;
};

namespace qnbase {

// The process-wide GraphicsMagick: the loaded library, its function table and the one
// non-recursive mutex that serialises every use of it. Made once by loadGraphicsMagick and
// kept until process exit, when DestroyMagick runs.
class TVUTIL_API MagickCoreLoader {
public:
    // The library's file name, "libGraphicsMagick-Q16.so.3".
    static const std::string& libraryName();

    // Sets MAGICK_CONFIGURE_PATH, MAGICK_CODER_MODULE_PATH and MAGICK_FILTER_MODULE_PATH to
    // folder, loads folder + "/" + libraryName() (no separator added after '/' or '\'; the bare
    // name for an empty folder), falling back to the bare name (two lines on standard error),
    // looks up the functions and calls InitializeMagick(folder). Throws the QnLib keys
    // ("File_not_found", "Failed_to_load_library", "Symbol_not_found", file "qnlib").
    explicit MagickCoreLoader(const std::string& folder);
    ~MagickCoreLoader();
    MagickCoreLoader(const MagickCoreLoader&) = delete;
    MagickCoreLoader& operator=(const MagickCoreLoader&) = delete;

    // The table with the lock held; waits while another thread holds it.
    std::shared_ptr<LockedIMagickCore> lock();
    // Writes the library's path and the four environment variables (MAGICK_FILTER_MODULE_PATH,
    // MAGICK_CODER_MODULE_PATH, MAGICK_CONFIGURE_PATH, LANG) to standard error, one per line.
    void reportEnvironment() const;
    // The full path under which the library was loaded.
    std::string getLibraryPath() const;

    // The path tried first for a folder: folder + "/" + libraryName(), without a separator
    // after a trailing '/' or '\', the bare name for an empty folder.
    static std::string libraryPath(const std::string& folder);

private:
    std::shared_ptr<QnLib> lib_;
    IMagickCore table_;
    qnthread::Mutex mutex_;
};

// loadGraphicsMagick is declared in imagelibrary.h.

// The loaded library; throws "The image library has not been initialized." (file
// "magickcore") before loadGraphicsMagick succeeded.
TVUTIL_API std::shared_ptr<MagickCoreLoader> getMagickCore();

}  // namespace qnbase
