// Shared body of the native file fuzz targets: the input becomes a file that FileHandler
// loads; whatever loads is saved and loaded again and must give the same objects.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "exception.h"
#include "filehandler.h"
#include "prop.h"
#include "runinfo.h"
#include "utilserialfactory.h"
#include "vectorint.h"

namespace nativefilefuzz {

inline std::u16string wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// A path of this process in the temporary folder: stem, the process number, extension. With
// TV_FUZZ_FIXED_TEMP set (the seeded runs, one at a time) the process number is left out: the
// path's characters reach the comparisons that steer the mutations, so a path that changes
// from run to run would change the inputs a seed runs.
inline std::string tempPath(const std::string& stem, const char* extension) {
    const std::string dir = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp";
    if (std::getenv("TV_FUZZ_FIXED_TEMP")) return dir + "/" + stem + extension;
    return dir + "/" + stem + "-" + std::to_string(::getpid()) + extension;
}

// Writes the input to path and loads it into handler; false when loading fails.
inline bool loadInput(const std::uint8_t* data, std::size_t size, const std::string& path,
                      qnbase::FileHandler& handler) {
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    qnutil::RunInfo info;
    jobject none = nullptr;
    try {
        handler.load(info, nullptr, none);
    } catch (const qnbase::Exception&) {
        return false;
    }
    return true;
}

inline void loadFile(const std::uint8_t* data, std::size_t size, const char* extension) {
    qnutil::initializeUtil();
    const std::string path = tempPath("nativefile-fuzz", extension);
    const std::string again = tempPath("nativefile-fuzz-again", extension);
    qnbase::FileHandler handler(wide(path));
    if (!loadInput(data, size, path, handler)) return;
    qnutil::RunInfo info;
    jobject none = nullptr;
    qnbase::Prop prop;
    qnbase::FileHandler second(wide(again));
    second.save(info, handler.getObjs(), handler.getTags(), prop);
    second.load(info, nullptr, none);
    if (second.getObjs().size() != handler.getObjs().size() || second.getTags() != handler.getTags()) std::abort();
    for (std::size_t i = 0; i < handler.getObjs().size(); ++i) {
        auto a = std::dynamic_pointer_cast<qnutil::VectorInt>(handler.getObjs()[i]);
        auto b = std::dynamic_pointer_cast<qnutil::VectorInt>(second.getObjs()[i]);
        if (!a || !b || !a->values || !b->values || *a->values != *b->values) std::abort();
    }
    std::remove(again.c_str());
}

}  // namespace nativefilefuzz
