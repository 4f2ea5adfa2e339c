// qnbase::MagickCoreLoader, the process-wide GraphicsMagick loaded at run time, and
// LockedIMagickCore.
#include "magickcore.h"

#include <cstdlib>
#include <iostream>
#include <mutex>

#include "exception.h"
#include "ustring.h"

namespace {

// Loads GraphicsMagick once per process, fills a table of function pointers from it and hands that
// table out under a lock. loadGraphicsMagick has to succeed before getMagickCore, which throws
// until then. Callers take the loader from getMagickCore and call lock() on it for a table they
// can use. Two mutexes are at work: g_loadMutex guards only the g_loader pointer and its creation,
// while the loader's own mutex is held as long as a locked table exists.
std::mutex g_loadMutex;
std::shared_ptr<qnbase::MagickCoreLoader> g_loader;

// One trailing zero byte is removed if the conversion left it counted in the string, so that it
// does not end up in printed paths.
std::string utf8(const std::u16string& text) {
    std::string out;
    qnbase::UString(text.c_str()).getUtf8Str(out);
    if (!out.empty() && out.back() == '\0') out.pop_back();
    return out;
}

// An unset variable becomes an empty string, because streaming a null char pointer is undefined.
const char* envValue(const char* name) {
    const char* v = std::getenv(name);
    return v != nullptr ? v : "";
}

// The pointer type comes from the slot and the cast checks nothing, so name has to be the function
// that the slot was declared from.
template <class F>
void lookUp(const qnbase::QnLib& lib, F& slot, const char* name) {
    slot = reinterpret_cast<F>(lib.getSymbolAddress(name));
}

}  // namespace

LockedIMagickCore::LockedIMagickCore(const IMagickCore& table, qnthread::Mutex& mutex)
    : IMagickCore(table), mutex_(&mutex), held_(false) {
    mutex_->lock();
    // Set only once the lock is taken, so the destructor unlocks just what was locked.
    held_ = true;
}

LockedIMagickCore::~LockedIMagickCore() {
    if (held_) mutex_->unlock();
}

namespace qnbase {

const std::string& MagickCoreLoader::libraryName() {
    static const std::string name = "libGraphicsMagick-Q16.so.3";
    return name;
}

std::string MagickCoreLoader::libraryPath(const std::string& folder) {
    if (folder.empty()) return libraryName();
    const char last = folder.back();
    if (last == '/' || last == '\\') return folder + libraryName();
    return folder + "/" + libraryName();
}

MagickCoreLoader::MagickCoreLoader(const std::string& folder) : mutex_(false) {
    // The variables are set before the library is loaded and initialised, so that it can find
    // them; the 1 overwrites values already present.
    setenv("MAGICK_CONFIGURE_PATH", folder.c_str(), 1);
    setenv("MAGICK_CODER_MODULE_PATH", folder.c_str(), 1);
    setenv("MAGICK_FILTER_MODULE_PATH", folder.c_str(), 1);
    const std::string path = libraryPath(folder);
    try {
        // A failure here is only reported, and the bare name is tried next, which leaves the
        // search to the system's loader. A failure of that second attempt leaves the constructor
        // as an exception.
        lib_ = std::make_shared<QnLib>(path, true);
    } catch (...) {
        std::cerr << "Failed to load the image library with absolute path:" << path << "\n"
                  << "Trying to load the image library with relative path\n";
        lib_ = std::make_shared<QnLib>(libraryName(), true);
    }
    IMagickCore t;
    lookUp(*lib_, t.InitializeMagick, "InitializeMagick");
    lookUp(*lib_, t.DestroyMagick, "DestroyMagick");
    lookUp(*lib_, t.GetExceptionInfo, "GetExceptionInfo");
    lookUp(*lib_, t.DestroyExceptionInfo, "DestroyExceptionInfo");
    lookUp(*lib_, t.CatchException, "CatchException");
    lookUp(*lib_, t.GetImageInfo, "GetImageInfo");
    lookUp(*lib_, t.CloneImageInfo, "CloneImageInfo");
    lookUp(*lib_, t.DestroyImageInfo, "DestroyImageInfo");
    lookUp(*lib_, t.ConstituteImage, "ConstituteImage");
    lookUp(*lib_, t.ReadImage, "ReadImage");
    lookUp(*lib_, t.DispatchImage, "DispatchImage");
    lookUp(*lib_, t.WriteImage, "WriteImage");
    lookUp(*lib_, t.DestroyImage, "DestroyImage");
    lookUp(*lib_, t.ResizeImage, "ResizeImage");
    lookUp(*lib_, t.NewImageList, "NewImageList");
    lookUp(*lib_, t.AppendImageToList, "AppendImageToList");
    lookUp(*lib_, t.DestroyImageList, "DestroyImageList");
    lookUp(*lib_, t.GetPageGeometry, "GetPageGeometry");
    lookUp(*lib_, t.SetImageAttribute, "SetImageAttribute");
    lookUp(*lib_, t.ImageToBlob, "ImageToBlob");
    lookUp(*lib_, t.BlobToImage, "BlobToImage");
    lookUp(*lib_, t.MagickFree, "MagickFree");
    // Runs after the lookups, since it is itself called through the table.
    t.InitializeMagick(folder.c_str());
    table_ = t;
}

MagickCoreLoader::~MagickCoreLoader() {
    // The body runs before the members are destroyed, so lib_ still holds the library while
    // DestroyMagick executes.
    if (table_.DestroyMagick != nullptr) table_.DestroyMagick();
}

// The mutex is released when the last copy of the returned pointer goes, so a stored copy keeps
// other threads waiting.
std::shared_ptr<LockedIMagickCore> MagickCoreLoader::lock() {
    return std::make_shared<LockedIMagickCore>(table_, mutex_);
}

std::string MagickCoreLoader::getLibraryPath() const {
    return lib_ ? utf8(lib_->getPath()) : std::string();
}

void MagickCoreLoader::reportEnvironment() const {
    std::cerr << "GraphicMagick dynamic library Path : " << getLibraryPath() << "\n"
              << "MAGICK_FILTER_MODULE_PATH : " << envValue("MAGICK_FILTER_MODULE_PATH") << "\n"
              << "MAGICK_CODER_MODULE_PATH : " << envValue("MAGICK_CODER_MODULE_PATH") << "\n"
              << "MAGICK_CONFIGURE_PATH : " << envValue("MAGICK_CONFIGURE_PATH") << "\n"
              << "LANG : " << envValue("LANG") << "\n";
}

// Returns true or throws. The mutex is held during the whole load, so two threads cannot both
// create a loader. Once one exists, folder is ignored; after a failure g_loader stays empty and a
// later call tries again.
bool loadGraphicsMagick(const std::string& folder) {
    std::lock_guard<std::mutex> guard(g_loadMutex);
    if (g_loader) return true;
    try {
        g_loader = std::make_shared<MagickCoreLoader>(folder);
    } catch (const Exception& e) {
        throw e.copy();
    }
    return true;
}

std::shared_ptr<MagickCoreLoader> getMagickCore() {
    std::shared_ptr<MagickCoreLoader> loader;
    {
        // The lock covers just the pointer copy; the shared pointer then keeps the loader alive
        // for the caller.
        std::lock_guard<std::mutex> guard(g_loadMutex);
        loader = g_loader;
    }
    if (!loader) QN_THROW("The image library has not been initialized.");
    return loader;
}

}  // namespace qnbase
