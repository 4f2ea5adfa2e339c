// qnbase::WebmCoreLoader, the WebM encoder library tvwebm loaded by name on first use, and
// qnbase::getWebmCore, its one process-wide instance.
#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "qnlib.h"
#include "tvutil_export.h"
#include "webmrecord.h"

namespace qnbase {

// The entry points of tvwebm.
struct WebmCoreFunctions {
    WebmExportFunction exportWebmAnimation = nullptr;
    WebmSetFlagFunction setWebmFlag = nullptr;
};

// The encoder library, loaded on the first call of functions and kept until process exit.
// Thread-safe: the first load runs under the loader's mutex, so concurrent first calls load once.
class TVUTIL_API WebmCoreLoader {
public:
    // The library's file name: "tvwebm.dll" mapped to this platform ("libtvwebm.so").
    static const std::string& libraryName();

    explicit WebmCoreLoader(const std::string& fileName);
    WebmCoreLoader(const WebmCoreLoader&) = delete;
    WebmCoreLoader& operator=(const WebmCoreLoader&) = delete;

    // The entry points, loading the library first when it is not loaded. A failed load throws
    // the QnLib keys ("File_not_found", "Failed_to_load_library", "Symbol_not_found", file
    // "qnlib") and leaves the library unloaded, so a later call tries again.
    WebmCoreFunctions functions();
    bool isLoaded() const;

private:
    void load();

    std::shared_ptr<QnLib> lib_;
    WebmCoreFunctions functions_;
    std::string fileName_;
    bool loaded_ = false;
    mutable std::mutex mutex_;
};

// The process-wide loader, made (not loaded) on the first call; never throws.
TVUTIL_API std::shared_ptr<WebmCoreLoader> getWebmCore();

}  // namespace qnbase
