// DrawEditManager, the sketch facade.
#include "draweditmanager.h"

#include "freedraweditmanager.h"

DrawEditManager::DrawEditManager() : impl_(std::make_unique<FreeDrawEditManager>(*this)) {}

DrawEditManager::~DrawEditManager() = default;

int DrawEditManager::getNumExistingObjects() const { return impl_->getNumExistingObjects(); }
