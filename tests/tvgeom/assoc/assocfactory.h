// The test-only factory of the association attributes and selections, shared by the tests and
// the fuzz targets until the geometry serialization factory makes them.
#pragma once

#include <memory>
#include <string>

#include <boost/any.hpp>

#include "geomattrib.h"
#include "selectionserializable.h"
#include "serializable.h"

namespace assoctest {

class AssocTestFactory : public qnbase::SerialFactory {
public:
    std::shared_ptr<qnbase::Serializable> create(std::string classId, boost::any&) override {
        if (classId == "AssocAttrib") return std::make_shared<qngeom::AssocAttrib>();
        if (classId == "ExtAssocAttrib") return std::make_shared<qngeom::ExtAssocAttrib>();
        if (classId == "AssocHistoryAttrib") return std::make_shared<qngeom::AssocHistoryAttrib>();
        if (classId == "Selection") return std::make_shared<SelectionSerializable>();
        return nullptr;
    }
};

}  // namespace assoctest
