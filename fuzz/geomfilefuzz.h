// Shared body of the native geometry file fuzz targets: the input becomes a file that
// FileHandler loads after the geometry library's initialisation; geometries that load are
// written again as a native geometry file of the same kind, which must load to as many
// objects with the same tags.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "exception.h"
#include "filehandler.h"
#include "geom.h"
#include "initializegeom.h"
#include "nativefilefuzz.h"
#include "runinfo.h"
#include "utilserialfactory.h"

namespace geomfilefuzz {

inline void loadFile(const std::uint8_t* data, std::size_t size, bool text) {
    static const bool initialized = [] {
        qnutil::initializeUtil();
        qngeom::initializeGeom();
        return true;
    }();
    (void)initialized;
    const char* extension = text ? ".kvntxt" : ".kvnbin";
    const std::string path = nativefilefuzz::tempPath("geomfile-fuzz", extension);
    const std::string again = nativefilefuzz::tempPath("geomfile-fuzz-again", extension);
    qnbase::FileHandler handler(nativefilefuzz::wide(path));
    if (!nativefilefuzz::loadInput(data, size, path, handler)) return;
    Geom::GeomList geoms;
    for (const auto& object : handler.getObjs()) {
        auto geom = std::dynamic_pointer_cast<Geom>(object);
        if (!geom) return;
        geoms.push_back(geom);
    }
    try {
        if (text) {
            Geom::saveTextFile(geoms, nativefilefuzz::wide(again));
        } else {
            Geom::saveBinaryFile(geoms, nativefilefuzz::wide(again));
        }
    } catch (const qnbase::Exception&) {
        // A type code without a tag is refused on writing.
        return;
    }
    qnbase::FileHandler second(nativefilefuzz::wide(again));
    qnutil::RunInfo info;
    jobject none = nullptr;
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
