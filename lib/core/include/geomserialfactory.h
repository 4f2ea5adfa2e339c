// qngeom::GeomSerialFactory, the serialization factory of the geometry library's records.
#pragma once

#include <memory>
#include <string>

#include <boost/any.hpp>

#include "serializable.h"
#include "tvgeom_export.h"

namespace qngeom {

// Makes the geometry library's records and hands every other class identifier to
// qnutil::UtilSerialFactory::createStatic. Registered by initializeGeom.
class TVGEOM_API GeomSerialFactory : public qnbase::SerialFactory {
public:
    std::shared_ptr<qnbase::Serializable> create(std::string classId, boost::any& arg) override;
    ~GeomSerialFactory() override;

    // An empty arg gives a default object. Otherwise "AssocAttrib" and "ExtAssocAttrib" take a
    // std::shared_ptr<GeomAssoc> (the attribute holds a copy of the association),
    // "AssocHistoryAttrib" a std::shared_ptr<AssocHistory> (a copy of the history), "Geom0" a
    // std::shared_ptr<Geom0> (a copy of the geometry, made by its copy constructor), and each
    // further geometry kind and "Selection" a shared pointer to its own class (a copy); an arg
    // of another type throws boost::bad_any_cast. "GeomManager" always gives a new empty
    // manager, whatever arg holds. Identifiers the utilities' factory does not know either
    // give null.
    static std::shared_ptr<qnbase::Serializable> createStatic(std::string classId, boost::any& arg);
};

}  // namespace qngeom
