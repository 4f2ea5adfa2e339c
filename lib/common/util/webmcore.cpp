// qnbase::WebmCoreLoader and the process-wide loader of the WebM encoder library.
#include "webmcore.h"

namespace qnbase {

const std::string& WebmCoreLoader::libraryName() {
    static const std::string name = libraryFileName("tvwebm.dll");
    return name;
}

WebmCoreLoader::WebmCoreLoader(const std::string& fileName) : fileName_(fileName) {}

void WebmCoreLoader::load() {
    auto lib = std::make_shared<QnLib>(fileName_, true);
    WebmCoreFunctions f;
    f.exportWebmAnimation = reinterpret_cast<WebmExportFunction>(lib->getSymbolAddress("export_webm_animation"));
    f.setWebmFlag = reinterpret_cast<WebmSetFlagFunction>(lib->getSymbolAddress("set_webm_flag"));
    lib_ = std::move(lib);
    functions_ = f;
    loaded_ = true;
}

WebmCoreFunctions WebmCoreLoader::functions() {
    std::lock_guard<std::mutex> hold(mutex_);
    if (!loaded_) load();
    return functions_;
}

bool WebmCoreLoader::isLoaded() const {
    std::lock_guard<std::mutex> hold(mutex_);
    return loaded_;
}

std::shared_ptr<WebmCoreLoader> getWebmCore() {
    static const std::shared_ptr<WebmCoreLoader> loader = std::make_shared<WebmCoreLoader>(WebmCoreLoader::libraryName());
    return loader;
}

}  // namespace qnbase
