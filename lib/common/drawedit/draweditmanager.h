// DrawEditManager, the one object through which the display client works with a sketch.
#pragma once

#include <memory>

#include "tvdrawedit_export.h"

class DrawEditManagerImpl;

// Owns the current implementation; a new manager starts with an empty free-drawing one. Not
// copyable.
class TVDRAWEDIT_API DrawEditManager {
public:
    DrawEditManager();
    DrawEditManager(const DrawEditManager&) = delete;
    DrawEditManager& operator=(const DrawEditManager&) = delete;
    ~DrawEditManager();

    // The implementation's count of existing objects.
    int getNumExistingObjects() const;

private:
    std::unique_ptr<DrawEditManagerImpl> impl_;
};
