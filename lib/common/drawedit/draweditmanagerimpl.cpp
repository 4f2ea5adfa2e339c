// DrawEditManagerImpl, the base of the sketch implementations.
#include "draweditmanagerimpl.h"

#include "deentity.h"

DrawEditManagerImpl::DrawEditManagerImpl() = default;

DrawEditManagerImpl::~DrawEditManagerImpl() = default;

void DrawEditManagerImpl::addChangedEntity(DESketchPart* part) { changedEntities_.push_back(part); }

void DrawEditManagerImpl::clearChangedEntities() {
    for (DESketchPart* part : changedEntities_) part->clearChanged();
    changedEntities_.clear();
}
