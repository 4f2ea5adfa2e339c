// The test-only factory of selection records, shared by the tests and the fuzz targets until
// the geometry serialization factory makes them; registered behind initializeGeom's factory.
#pragma once

#include <memory>
#include <string>

#include <boost/any.hpp>

#include "selectionserializable.h"
#include "serializable.h"

namespace assoctest {

class SelectionTestFactory : public qnbase::SerialFactory {
public:
    std::shared_ptr<qnbase::Serializable> create(std::string classId, boost::any&) override {
        if (classId == "Selection") return std::make_shared<SelectionSerializable>();
        return nullptr;
    }
};

}  // namespace assoctest
