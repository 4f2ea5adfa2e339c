// Shared body of the native geometry file fuzz targets: the input becomes a file that
// FileHandler loads after the geometry library's initialisation; geometries that load are
// written again as a native geometry file of the same kind, which must load to as many
// objects with the same tags.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "exception.h"
#include "filehandler.h"
#include "geom.h"
#include "initializegeom.h"
#include "runinfo.h"
#include "utilserialfactory.h"

namespace geomfilefuzz {

inline std::u16string wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

inline void loadFile(const std::uint8_t* data, std::size_t size, bool text) {
    static const bool initialized = [] {
        qnutil::initializeUtil();
        qngeom::initializeGeom();
        return true;
    }();
    (void)initialized;
    const char* extension = text ? ".kvntxt" : ".kvnbin";
    const std::string dir = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp";
    const std::string path = dir + "/geomfile-fuzz-" + std::to_string(::getpid()) + extension;
    const std::string again = dir + "/geomfile-fuzz-again-" + std::to_string(::getpid()) + extension;
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    qnutil::RunInfo info;
    jobject none = nullptr;
    qnbase::FileHandler handler(wide(path));
    try {
        handler.load(info, nullptr, none);
    } catch (const qnbase::Exception&) {
        return;
    }
    Geom::GeomList geoms;
    for (const auto& object : handler.getObjs()) {
        auto geom = std::dynamic_pointer_cast<Geom>(object);
        if (!geom) return;
        geoms.push_back(geom);
    }
    try {
        if (text) {
            Geom::saveTextFile(geoms, wide(again));
        } else {
            Geom::saveBinaryFile(geoms, wide(again));
        }
    } catch (const qnbase::Exception&) {
        // A type code without a tag is refused on writing.
        return;
    }
    qnbase::FileHandler second(wide(again));
    second.load(info, nullptr, none);
    if (second.getObjs().size() != geoms.size()) std::abort();
    for (std::size_t i = 0; i < geoms.size(); ++i) {
        auto back = std::dynamic_pointer_cast<Geom>(second.getObjs()[i]);
        if (!back || back->getClassID() != geoms[i]->getClassID() || back->getType() != geoms[i]->getType() ||
            back->getAttribList().size() != geoms[i]->getAttribList().size())
            std::abort();
    }
    std::remove(again.c_str());
}

}  // namespace geomfilefuzz
