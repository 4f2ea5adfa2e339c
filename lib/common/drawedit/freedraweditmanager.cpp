// FreeDrawEditManager, the implementation for sketches without constraints.
#include "freedraweditmanager.h"

FreeDrawEditManager::FreeDrawEditManager(DrawEditManager& manager) : manager_(manager) {}

FreeDrawEditManager::~FreeDrawEditManager() = default;
