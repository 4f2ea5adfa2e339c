// qngeom::initializeGeom, the initialisation of the geometry library, and the validator of the
// vocabulary's lists of int vectors.
#pragma once

#include <string>

#include "prop.h"
#include "tvgeom_export.h"

namespace qngeom {

// Initialises the array library, registers the geometry option vocabulary with the
// process-wide property checks and appends a GeomSerialFactory to the serialization factories.
// Runs once per process: calls made while the first one runs wait for it, and later calls
// return at once. A failure of the first call (memory exhausted) passes out of it and leaves
// the registrations made so far; later calls do nothing.
TVGEOM_API void initializeGeom();

// The validator of a list of int vectors (assoc IDs): accepts exactly a qnbase::Vec2Int;
// no default.
class TVGEOM_API ChkVector2Int : public qnbase::Check {
public:
    bool parse(boost::any& value) const override;
    bool getDefault(boost::any& value) const override;
    void typeDescr(std::string& text) const override;
    ~ChkVector2Int() override;
};

}  // namespace qngeom
