// The held CAD kernel and its accessor.
#include "icadgeomutil.h"

#include <utility>

#include "exception.h"

// Holds one shared kernel instance for the program: install replaces it, clear drops this
// reference, and cadGeomUtil hands out a plain reference or throws while none is held.
std::shared_ptr<ICadGeomUtil> ICadGeomUtil::theCadGeomUtil;

ICadGeomUtil::~ICadGeomUtil() = default;

void ICadGeomUtil::install(std::shared_ptr<ICadGeomUtil> instance) { theCadGeomUtil = std::move(instance); }

void ICadGeomUtil::clear() { theCadGeomUtil.reset(); }

ICadGeomUtil& cadGeomUtil() {
    if (!ICadGeomUtil::theCadGeomUtil)
        QN_THROW("Internal_geometry_error", "CadGeomUtil not available");
    return *ICadGeomUtil::theCadGeomUtil;
}
