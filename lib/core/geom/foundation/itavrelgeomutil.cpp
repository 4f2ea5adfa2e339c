// The held native geometry kernel and its accessor.
#include "itavrelgeomutil.h"

#include <string>
#include <utility>

#include "exception.h"

// Keeps the native kernel in a static shared pointer, so the accessor throws, with a hint, until
// install has supplied one and again after clear.
std::shared_ptr<ITavrelGeomUtil> ITavrelGeomUtil::theTavrelGeomUtil;

ITavrelGeomUtil::~ITavrelGeomUtil() = default;

void ITavrelGeomUtil::install(std::shared_ptr<ITavrelGeomUtil> instance) { theTavrelGeomUtil = std::move(instance); }

void ITavrelGeomUtil::clear() { theTavrelGeomUtil.reset(); }

ITavrelGeomUtil& tavrelGeomUtil() {
    if (!ITavrelGeomUtil::theTavrelGeomUtil)
        QN_THROW("Internal_geometry_error", "hint",
                 std::string("No geometry kernel is installed; call initializeTavrelGeom() first."),
                 "TavrelGeomUtil not available");
    // The caller gains no ownership, so the reference is valid only while some shared pointer
    // still holds the kernel.
    return *ITavrelGeomUtil::theTavrelGeomUtil;
}
