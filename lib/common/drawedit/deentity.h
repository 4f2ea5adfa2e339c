// The sketch entity base classes (DEEntity, DEObject, DEPart, DESketchPart), their type and
// marking bits, the entity reference RDEntity, the render-point sink and the client's
// screen-scale interface.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

#include "deboundingbox.h"
#include "dvec.h"
#include "tvdrawedit_export.h"

class OSerialStream;
class ISerialStream;
class DERenderObject;
class PlaneScreenMap;

// The kind of an entity; every value is one bit, so that sets of kinds are int masks.
enum DEEntityType : int {
    None = 1,
    PointObject = 2,
    CurveObject = 4,
    CgSymbolObject = 8,
    VertexPart = 16,
    EdgePart = 32,
    ArrowPart = 64,
    CircularArrowPart = 128,
    LeaderLinesPart = 256,
    TextLabelPart = 512,
    PositionPart = 1024,
    ConstraintPart = 2048
};

inline constexpr int DESymbolObjectTypes = CgSymbolObject;
inline constexpr int DESymbolPartTypes =
    ArrowPart | CircularArrowPart | LeaderLinesPart | TextLabelPart | PositionPart | ConstraintPart;
inline constexpr int DEPartTypes = VertexPart | EdgePart | DESymbolPartTypes;
inline constexpr int DEObjectTypes = PointObject | CurveObject | CgSymbolObject;
inline constexpr int DEVertexPartTypes = VertexPart;
inline constexpr int DEEdgePartTypes = EdgePart;
inline constexpr int DESketchPartTypes = VertexPart | EdgePart;
inline constexpr int DESketchObjectTypes = PointObject | CurveObject;
inline constexpr int DESketchGeometryTypes = DESketchObjectTypes | DESketchPartTypes;

// The marking of an entity built without an explicit one.
inline constexpr int DEDefaultMarking = 2;

// Marking bits; an entity's marking is an int mask of them.
enum DEEntityMarking : int {
    Unmarked = 1,
    Default = 2,
    Selected = 4,
    Suppressed = 8,
    Highlighted = 16,
    NotPickable = 32,
    NotDraggable = 64,
    Auxiliary = 128,
    Hovered = 256,
    Fixed = 512,
    CreationFlag5 = 1024,
    CreationFlag6 = 2048,
    AssocHovered = 4096,
    SiblingHovered = 8192,
    SelectedSiblingHovered = 16384,
    AssocSelected = 32768,
    HoverGroup = 65536,
    ClientMark = 131072
};

enum DERenderPolicy : int { Undetermined = 0, PointsAndEdges = 1, OtherEntities = 2 };

// The kind of an entity event (the event record belongs to the operations).
enum class DEEntityEventType : int {
    Hovered = 0,
    Selected = 1,
    Pressed = 2,
    Moved = 3,
    Released = 4,
    DoubleClicked = 5,
    RightClicked = 6,
    KeyPressed = 7,
    KeyModifierMask = 8
};

// The names of the entity types and event types, for the users of this header.
inline const std::map<DEEntityType, std::string> entityTypeNames = {
    {None, "None"},           {PointObject, "PointObject"},
    {CurveObject, "CurveObject"}, {CgSymbolObject, "CgSymbolObject"},
    {VertexPart, "VertexPart"},   {EdgePart, "EdgePart"},
    {ArrowPart, "ArrowPart"},     {CircularArrowPart, "CircularArrowPart"},
    {LeaderLinesPart, "LeaderLinesPart"}, {TextLabelPart, "TextLabelPart"},
    {PositionPart, "PositionPart"}, {ConstraintPart, "ConstraintPart"}};
inline const std::map<DEEntityEventType, std::string> entityEventTypeNames = {
    {DEEntityEventType::Hovered, "Hovered"},
    {DEEntityEventType::Selected, "Selected"},
    {DEEntityEventType::Pressed, "Pressed"},
    {DEEntityEventType::Moved, "Moved"},
    {DEEntityEventType::Released, "Released"},
    {DEEntityEventType::DoubleClicked, "DoubleClicked"},
    {DEEntityEventType::RightClicked, "RightClicked"},
    {DEEntityEventType::KeyPressed, "KeyPressed"},
    {DEEntityEventType::KeyModifierMask, "KeyModifierMask"}};

// Names an entity across the manager's boundaries: the object id (of the part's parent for a
// part), the part id (-1 for an object) and the type. Compared field by field.
struct TVDRAWEDIT_API RDEntity {
    int objectId = -1;
    int partId = -1;
    DEEntityType type = None;

    bool operator==(const RDEntity& other) const = default;
};

// Hash for containers keyed by RDEntity: FNV-1a of each field's four bytes (least significant
// first), combined in the order objectId, partId, type.
struct TVDRAWEDIT_API RDEntityHash {
    std::size_t operator()(const RDEntity& e) const noexcept;
};

// Sink for the render points of an entity; callers use push, kinds implement pushImpl.
class TVDRAWEDIT_API DERenderVerticesCollector {
public:
    DERenderVerticesCollector() = default;
    virtual ~DERenderVerticesCollector();
    void push(float x, float y) { pushImpl(x, y); }

private:
    virtual void pushImpl(float x, float y) = 0;
};

// The display client's screen scale: screen units per model unit at a model point.
class TVDRAWEDIT_API PlaneScreenMap {
public:
    virtual ~PlaneScreenMap();
    virtual float worldToScreenFactor(float x, float y) const = 0;
    float getWorldToScreenFactor(const qnvec::DVec2& p) const {
        return worldToScreenFactor(static_cast<float>(p.x), static_cast<float>(p.y));
    }
    float getScreenToWorldFactor(const qnvec::DVec2& p) const { return 1.0f / getWorldToScreenFactor(p); }
};

// Everything the sketch manager shows, picks, hovers, selects or drags. Holds its type, id,
// marking bits and render policy; copies copy them.
class TVDRAWEDIT_API DEEntity {
public:
    DEEntity(int id, DEEntityType type) : entityType_(type), entityId_(id), marking_(DEDefaultMarking) {}
    DEEntity(int id, DEEntityType type, int marking) : entityType_(type), entityId_(id), marking_(marking) {}
    DEEntity(const DEEntity&) = default;
    DEEntity& operator=(const DEEntity&) = default;
    virtual ~DEEntity();

    virtual RDEntity getRDEntity() const = 0;
    // True while the NotDraggable bit is clear.
    virtual bool isDraggable() const { return (marking_ & NotDraggable) == 0; }
    // Four ints: id, type, marking, render policy.
    virtual void serializeRaw(OSerialStream& os) const;
    // Reads the four ints of serializeRaw; a short stream fails in the stream.
    virtual void deserializeRaw(ISerialStream& is);

    int getEntityId() const { return entityId_; }
    DEEntityType getEntityType() const { return entityType_; }
    int getMarking() const { return marking_; }
    int getMarkingMask() const { return marking_; }
    void copyMarking(const DEEntity& other) { marking_ = other.marking_; }

    void markSelected(bool on) { setBits(Selected, on); }
    void markSuppressed(bool on) { setBits(Suppressed, on); }
    void markHighlighted(bool on) { setBits(Highlighted, on); }
    void markHovered(bool on) { setBits(Hovered, on); }
    void markPickable(bool on) { setBits(NotPickable, !on); }
    void markDraggable(bool on) { setBits(NotDraggable, !on); }
    // Sets (on) or clears all the given bits.
    void markStyle(int bits, bool on) { setBits(bits, on); }

    bool isSelected() const { return hasMarkingItem(Selected); }
    bool isSuppressed() const { return hasMarkingItem(Suppressed); }
    bool isHighlighted() const { return hasMarkingItem(Highlighted); }
    bool isHovered() const { return hasMarkingItem(Hovered); }
    bool isAuxiliary() const { return hasMarkingItem(Auxiliary); }
    bool isPickable() const { return !hasMarkingItem(NotPickable); }

    // The stored policy; the first call induces it (induceRenderPolicyImpl) and keeps it.
    DERenderPolicy getRenderPolicy();

protected:
    void updateEntityId(int id) { entityId_ = id; }
    // Stores the fields of serializeRaw, for readers that check them first.
    void restoreRaw(int id, DEEntityType type, int marking, DERenderPolicy policy) {
        entityId_ = id;
        entityType_ = type;
        marking_ = marking;
        renderPolicy_ = policy;
    }

private:
    // PointsAndEdges for point objects, vertices and edges, OtherEntities for the rest.
    virtual DERenderPolicy induceRenderPolicyImpl() const;

    void setBits(int bits, bool on) { marking_ = on ? (marking_ | bits) : (marking_ & ~bits); }
    void addMarkingItem(int bits) { marking_ |= bits; }
    void removeMarkingItem(int bits) { marking_ &= ~bits; }
    bool hasMarkingItem(int bits) const { return (marking_ & bits) != 0; }

    DEEntityType entityType_;
    int entityId_;
    int marking_;
    DERenderPolicy renderPolicy_ = Undetermined;
};

// A whole drawable thing with its own id.
class TVDRAWEDIT_API DEObject : public DEEntity {
public:
    using DEEntity::DEEntity;
    // (id, -1, type).
    RDEntity getRDEntity() const override;
    virtual DEBoundingBox getBoundingBox() const = 0;
};

// A pickable piece of an object, addressed by its parent's id and its own.
class TVDRAWEDIT_API DEPart : public DEEntity {
public:
    using DEEntity::DEEntity;
    // (parent id, own id, type).
    RDEntity getRDEntity() const override;
    virtual const DEObject& getParent() const = 0;
    virtual DEBoundingBox calcBoundingBox(const PlaneScreenMap& map) const = 0;
};

// A draw vertex or draw edge of a render object, with its changed flag: a part reports itself
// to its object's manager at most once until clearChanged.
class TVDRAWEDIT_API DESketchPart : public DEPart {
public:
    static const double REL_TOL_CHANGED;

    using DEPart::DEPart;
    using DEEntity::getMarkingMask;

    // The NotDraggable bit is clear and the object is editable.
    bool isDraggable() const override;
    const DEObject& getParent() const override;
    // The part's own box; the screen map is not used.
    DEBoundingBox calcBoundingBox(const PlaneScreenMap& map) const override;
    virtual int getNumberOfRenderVertices() const = 0;
    virtual void fillRenderVertices(DERenderVerticesCollector& collector) const = 0;
    virtual const DERenderObject& getObject() const = 0;
    virtual DEBoundingBox getBoundingBox() const = 0;

    bool isChanged() const { return changed_; }
    void clearChanged() { changed_ = false; }
    // Reports the part to its object (addChangedEntityToDEM) unless it is already changed.
    void setChanged();

protected:
    // The marking of a part built from its six creation flags.
    static int getMarkingMask(bool auxiliary, bool draggable, bool pickable, bool fixed, bool flag5, bool flag6);
private:
    bool changed_ = false;
};
