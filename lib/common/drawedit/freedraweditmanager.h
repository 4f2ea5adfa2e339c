// FreeDrawEditManager, the implementation for sketches drawn without constraints, and the
// move state that its features fill.
#pragma once

#include <map>
#include <set>

#include "draweditmanagerimpl.h"
#include "dvec.h"
#include "qnvecalloc.h"
#include "tvdrawedit_export.h"

class DrawEditManager;
class FreeDrawEditFeature;

// The entries of a running move, per feature (ordered by address).
class TVDRAWEDIT_API MoveState {
public:
    struct Entry {
        // Object indices of the feature to translate whole.
        qnvec::Vector<int> objectIndices;
        // Ids of the vertices of object 0 to drag one by one.
        std::set<int> vertexIds;
        // The positions of those vertices when the move started, by ascending id.
        qnvec::Vector<qnvec::DVec2> startPositions;
    };

    // The feature's entry, inserted empty when missing.
    Entry& getEntry(const FreeDrawEditFeature* feature) { return entries_[feature]; }
    const std::map<const FreeDrawEditFeature*, Entry>& getEntries() const { return entries_; }

private:
    std::map<const FreeDrawEditFeature*, Entry> entries_;
};

// The free-drawing implementation; it starts empty, without features or objects.
class TVDRAWEDIT_API FreeDrawEditManager : public DrawEditManagerImpl {
public:
    explicit FreeDrawEditManager(DrawEditManager& manager);
    ~FreeDrawEditManager() override;

    DrawEditManager& getManager() const { return manager_; }

private:
    DrawEditManager& manager_;
};
