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

void GeomManager::getParentMaps(const ID& id, int dim, IDList& parentIds, std::vector<Sparse>& maps) const {
    getParentMaps(id, dim, dim, parentIds, maps);
}

void GeomManager::getParentMaps(const ID& id, int dim1, int dim2, IDList& parentIds,
                                std::vector<Sparse>& maps) const {
    parentIds.clear();
    const AssocObject* object = graph_.findLive(id);
    if (object == nullptr) return;
    parentIds = object->parents;
    if (dim1 < 0 || dim2 < 0) return;
    maps.clear();
    if (object->parents.empty()) return;
    GEOMMANAGER_ASSERT(object->history != nullptr &&
                       object->history->getNParents() == static_cast<int>(object->parents.size()));
    maps.reserve(object->parents.size());
    for (int i = 0; i < object->history->getNParents(); ++i) {
        const GeomAssoc* map = object->history->getParentMap(i).get();
        GEOMMANAGER_ASSERT(map != nullptr && dim1 <= map->getSdim() && dim2 <= map->getInputSdim());
        maps.push_back(map->getAssocMapRef(dim1, dim2));
    }
}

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
