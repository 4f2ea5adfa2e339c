// The serialization factory of the geometry library.
#include "geomserialfactory.h"

#include "geom0.h"
#include "geom1assembly.h"
#include "geom1part.h"
#include "geom2assembly.h"
#include "geom2virtual.h"
#include "geom3assembly.h"
#include "geom3virtual.h"
#include "geomattrib.h"
#include "geommanager.h"
#include "selectionserializable.h"
#include "utilserialfactory.h"

namespace qngeom {

// Builds a serializable object from a class identifier and an optional source object. The
// identifier picks the type and the argument picks the form: an empty boost::any gives a
// default-constructed object, a filled one gives an object built from what it holds. Identifiers
// that match none of the geometry classes are handed on to the utility factory, so this factory
// also answers for the types known there.
GeomSerialFactory::~GeomSerialFactory() = default;

// The argument travels by reference, so both entry points work on the same held object, while
// classId is this call's own copy and can be moved.
std::shared_ptr<qnbase::Serializable> GeomSerialFactory::create(std::string classId, boost::any& arg) {
    return createStatic(std::move(classId), arg);
}

std::shared_ptr<qnbase::Serializable> GeomSerialFactory::createStatic(std::string classId, boost::any& arg) {
    if (classId == "AssocAttrib") {
        if (arg.empty()) return std::make_shared<AssocAttrib>();
        // A reference any_cast needs the exact held type: an any holding a shared_ptr to a class
        // derived from GeomAssoc throws boost::bad_any_cast. The attribute is built from the
        // pointer itself.
        return std::make_shared<AssocAttrib>(boost::any_cast<std::shared_ptr<GeomAssoc>&>(arg));
    }
    if (classId == "ExtAssocAttrib") {
        if (arg.empty()) return std::make_shared<ExtAssocAttrib>();
        return std::make_shared<ExtAssocAttrib>(boost::any_cast<std::shared_ptr<GeomAssoc>&>(arg));
    }
    if (AssocHistoryAttrib::isStaticClassID(classId)) {
        if (arg.empty()) return std::make_shared<AssocHistoryAttrib>();
        return std::make_shared<AssocHistoryAttrib>(boost::any_cast<std::shared_ptr<AssocHistory>&>(arg));
    }
    if (Geom0::isStaticClassID(classId)) {
        if (arg.empty()) return std::make_shared<Geom0>();
        // Unlike the attributes, this object is copied from the dereferenced pointer, so a filled
        // any must hold a non-null shared_ptr of exactly this class. The geometry and selection
        // branches below follow the same rule.
        return std::make_shared<Geom0>(*boost::any_cast<std::shared_ptr<Geom0>&>(arg));
    }
    if (Geom1Part::isStaticClassID(classId)) {
        if (arg.empty()) return std::make_shared<Geom1Part>();
        return std::make_shared<Geom1Part>(*boost::any_cast<std::shared_ptr<Geom1Part>&>(arg));
    }
    if (Geom1Assembly::isStaticClassID(classId)) {
        if (arg.empty()) return std::make_shared<Geom1Assembly>();
        return std::make_shared<Geom1Assembly>(*boost::any_cast<std::shared_ptr<Geom1Assembly>&>(arg));
    }
    if (Geom2Assembly::isStaticClassID(classId)) {
        if (arg.empty()) return std::make_shared<Geom2Assembly>();
        return std::make_shared<Geom2Assembly>(*boost::any_cast<std::shared_ptr<Geom2Assembly>&>(arg));
    }
    if (Geom3Assembly::isStaticClassID(classId)) {
        if (arg.empty()) return std::make_shared<Geom3Assembly>();
        return std::make_shared<Geom3Assembly>(*boost::any_cast<std::shared_ptr<Geom3Assembly>&>(arg));
    }
    if (Geom2Virtual::isStaticClassID(classId)) {
        if (arg.empty()) return std::make_shared<Geom2Virtual>();
        return std::make_shared<Geom2Virtual>(*boost::any_cast<std::shared_ptr<Geom2Virtual>&>(arg));
    }
    if (Geom3Virtual::isStaticClassID(classId)) {
        if (arg.empty()) return std::make_shared<Geom3Virtual>();
        return std::make_shared<Geom3Virtual>(*boost::any_cast<std::shared_ptr<Geom3Virtual>&>(arg));
    }
    if (SelectionSerializable::isStaticClassID(classId)) {
        if (arg.empty()) return std::make_shared<SelectionSerializable>();
        return std::make_shared<SelectionSerializable>(*boost::any_cast<std::shared_ptr<SelectionSerializable>&>(arg));
    }
    // A manager is always made empty: whatever the source holds is not looked at.
    if (GeomManager::isStaticClassID(classId)) return std::make_shared<GeomManager>();
    // The move waits until the last comparison is done, because the tests above still read the
    // text of classId.
    return qnutil::UtilSerialFactory::createStatic(std::move(classId), arg);
}

}  // namespace qngeom
