// The entity maps of the geometry manager between any two objects of its graph: the raw entity
// map through common ancestors and the mapping operations of entities and objects built on it.
#include "geommanager.h"

#include <memory>
#include <string>
#include <vector>

#include "geommanagerfail.h"

using qngeom::GeomAssoc;

namespace {

[[noreturn]] void unsupported(int line) {
    qngeom::geommanager::fail(line, "Unsupported_operation_on_this_type_of_object");
}

}  // namespace

void GeomManager::getParentMaps(const ID&, int, IDList&, std::vector<Sparse>&) const { unsupported(__LINE__); }

void GeomManager::getParentMaps(const ID&, int, int, IDList&, std::vector<Sparse>&) const { unsupported(__LINE__); }

void GeomManager::calcEntityMaps(const ID&, const ID&, const std::shared_ptr<Geom>&, const std::shared_ptr<Geom>&,
                                 IDList&) {
    unsupported(__LINE__);
}

void GeomManager::calcEntityMapsNoDomain(const ID&, const ID&, IDList&) { unsupported(__LINE__); }

void GeomManager::mapEntities(const IDList&, const IDList&, int, const IDList&, const IDList&, IDList&) {
    unsupported(__LINE__);
}

void GeomManager::mapIndividualObjects(const IDList&, const IDList&, const qnvec::Vector<int>&, qnvec::Vector<int>&) {
    unsupported(__LINE__);
}

void GeomManager::mapObjects(const IDList&, const IDList&, const IDList&, qnvec::Vector<int>&, bool) {
    unsupported(__LINE__);
}

void GeomManager::mapObjectsToEntities(const IDList&, int, const IDList&, const IDList&, qnvec::Vector<IDList>&) {
    unsupported(__LINE__);
}

void GeomManager::getRawEntityMap(const IDList&, const IDList&, const IDList&, RawEntityMap&, bool, bool) {
    unsupported(__LINE__);
}

void GeomManager::getRawEntityMap2(const IDList&, const IDList&, RawEntityMap&, bool) { unsupported(__LINE__); }
