// IDrawEditManagerFactory, through which the constraint-geometry library supplies its
// constraint-aware manager implementation.
#pragma once

#include <memory>

#include "tvdrawedit_export.h"

class DrawEditManager;
class DrawEditManagerImpl;

// Registered with DrawEditManager::registerCGFactory, which keeps only a weak pointer: the
// registrant holds the factory for as long as managers may need it.
class TVDRAWEDIT_API IDrawEditManagerFactory {
public:
    IDrawEditManagerFactory() = default;
    IDrawEditManagerFactory(const IDrawEditManagerFactory&) = default;
    IDrawEditManagerFactory& operator=(const IDrawEditManagerFactory&) = default;
    virtual ~IDrawEditManagerFactory();

    // A new implementation that works for manager (and accepts constraint-geometry records).
    virtual std::unique_ptr<DrawEditManagerImpl> create(DrawEditManager& manager) = 0;
};
