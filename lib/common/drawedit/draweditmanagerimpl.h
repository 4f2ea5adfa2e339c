// DrawEditManagerImpl, the implementation behind the sketch facade: the part shared by every
// kind (here the list of parts that an edit changed).
#pragma once

#include "qnvecalloc.h"
#include "tvdrawedit_export.h"

class DESketchPart;

// The base of the free-drawing and the constraint-aware implementations. The changed-entity
// list holds parts that are not owned; it is cleared before the objects holding them go.
class TVDRAWEDIT_API DrawEditManagerImpl {
public:
    DrawEditManagerImpl();
    DrawEditManagerImpl(const DrawEditManagerImpl&) = delete;
    DrawEditManagerImpl& operator=(const DrawEditManagerImpl&) = delete;
    virtual ~DrawEditManagerImpl();

    int getNumExistingObjects() const { return numExistingObjects_; }
    // Appends without a duplicate test; a part reports itself only while it is not changed.
    void addChangedEntity(DESketchPart* part);
    // Clears the changed flag of every listed part, then empties the list.
    void clearChangedEntities();

protected:
    const qnvec::Vector<DESketchPart*>& getChangedEntities() const { return changedEntities_; }

private:
    int numExistingObjects_ = 0;
    qnvec::Vector<DESketchPart*> changedEntities_;
};
