// IDrawEditChangeListener, the display client's receiver of sketch change notifications, with
// the change kinds and the record that goes with a marking change.
#pragma once

#include "tvdrawedit_export.h"

class DEEntity;

// The kind of a change notification; each value goes to one listener operation.
enum DEEntityChangeType : int {
    EntityChangeType0 = 0,
    EntityChangeType1 = 1,
    EntityModified = 2,
    EntityMarkingChanged = 3,
    AllEntitiesChanged = 4
};

// The marking bits of a marking change (change type 3); other changes pass none.
struct TVDRAWEDIT_API DEEntityChangeData {
    int marking = 0;
};

// Implemented by the display client and held by shared pointer. The slot order is fixed:
// implementations live in other programs. Notifications come synchronously on the thread that
// called the manager; whatever a listener throws reaches that caller.
class TVDRAWEDIT_API IDrawEditChangeListener {
public:
    IDrawEditChangeListener() = default;
    IDrawEditChangeListener(const IDrawEditChangeListener&) = default;
    IDrawEditChangeListener& operator=(const IDrawEditChangeListener&) = default;
    virtual ~IDrawEditChangeListener();

    // Asked once per notification that names an entity: the listener receives it only when the
    // entity's type bit is in the mask.
    virtual int getEntityTypeMask() = 0;
    // Change types 0 and 1 are raised only by implementations of other libraries.
    virtual void entityChangeType0(const DEEntity* entity, const DEEntityChangeData* data) = 0;
    virtual void entityChangeType1(const DEEntity* entity, const DEEntityChangeData* data) = 0;
    // A render object changed its geometry; data null.
    virtual void entityModified(const DEEntity* entity, const DEEntityChangeData* data) = 0;
    // The entity's marking changed (data holds the bits); the entity is null when the marked
    // reference names no existing entity.
    virtual void entityMarkingChanged(const DEEntity* entity, const DEEntityChangeData* data) = 0;
    // The whole content was replaced; data null.
    virtual void allEntitiesChanged(const DEEntityChangeData* data) = 0;
};
