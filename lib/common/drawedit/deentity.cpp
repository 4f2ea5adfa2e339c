// The sketch entity base classes, the entity reference hash and the render-point sink.
#include "deentity.h"

#include "derenderobject.h"
#include "serializable.h"
#include "serialstream.h"

namespace {

// Implements the shared behaviour of sketch entities: the hash of an entity reference, the raw
// stream form, the render policy and the marking bits. An object and a part describe themselves by
// the same RDEntity triple that the hash consumes.
std::uint64_t fnv1a32(std::int32_t value) {
    auto bits = static_cast<std::uint32_t>(value);
    std::uint64_t h = 0xcbf29ce484222325ULL;
    for (int i = 0; i < 4; ++i) {
        // Bytes are taken by shifting, low byte first, so the host's byte order does not affect
        // the hash.
        h ^= (bits >> (8 * i)) & 0xFFu;
        h *= 0x100000001b3ULL;
    }
    return h;
}

void hashCombine(std::uint64_t& seed, std::int32_t value) {
    // Mixing in the shifted seed makes the order count, so swapped object and part ids generally
    // hash differently.
    seed ^= fnv1a32(value) + 0x9e3779b9ULL + (seed << 6) + (seed >> 2);
}

}  // namespace

std::size_t RDEntityHash::operator()(const RDEntity& e) const noexcept {
    std::uint64_t seed = 0;
    hashCombine(seed, e.objectId);
    hashCombine(seed, e.partId);
    hashCombine(seed, static_cast<std::int32_t>(e.type));
    return static_cast<std::size_t>(seed);
}

DERenderVerticesCollector::~DERenderVerticesCollector() = default;

PlaneScreenMap::~PlaneScreenMap() = default;

DEEntity::~DEEntity() = default;

void DEEntity::serializeRaw(OSerialStream& os) const {
    // deserializeRaw reads these four integers in the same order; change both together.
    os << entityId_ << static_cast<int>(entityType_) << marking_ << static_cast<int>(renderPolicy_);
}

void DEEntity::deserializeRaw(ISerialStream& is) {
    // Reading into locals first leaves the entity untouched if the stream throws midway.
    int id = 0;
    int type = 0;
    int marking = 0;
    int policy = 0;
    is >> id >> type >> marking >> policy;
    entityId_ = id;
    entityType_ = static_cast<DEEntityType>(type);
    marking_ = marking;
    renderPolicy_ = static_cast<DERenderPolicy>(policy);
}

DERenderPolicy DEEntity::getRenderPolicy() {
    // The policy is worked out on first request and then kept.
    if (renderPolicy_ == Undetermined) renderPolicy_ = induceRenderPolicyImpl();
    return renderPolicy_;
}

DERenderPolicy DEEntity::induceRenderPolicyImpl() const {
    // The type is tested as a bit mask, so one test covers all three kinds.
    return (entityType_ & (PointObject | VertexPart | EdgePart)) != 0 ? PointsAndEdges : OtherEntities;
}

// The part id -1 stands for the object itself.
RDEntity DEObject::getRDEntity() const { return {getEntityId(), -1, getEntityType()}; }

RDEntity DEPart::getRDEntity() const { return {getParent().getEntityId(), getEntityId(), getEntityType()}; }

const double DESketchPart::REL_TOL_CHANGED = 1e-10;

bool DESketchPart::isDraggable() const { return DEEntity::isDraggable() && getObject().isEditable(); }

const DEObject& DESketchPart::getParent() const { return getObject(); }

DEBoundingBox DESketchPart::calcBoundingBox(const PlaneScreenMap&) const { return getBoundingBox(); }

void DESketchPart::setChanged() {
    if (changed_) return;
    // Registering before setting the flag means that a throw here leaves the part unflagged, and
    // the next call tries again.
    getObject().addChangedEntityToDEM(this);
    changed_ = true;
}

int DESketchPart::getMarkingMask(bool auxiliary, bool draggable, bool pickable, bool fixed, bool flag5,
                                 bool flag6) {
    // Draggable and pickable are stored inverted: with only these two true, the mask is plain
    // Unmarked.
    return (auxiliary ? Auxiliary : Unmarked) | (draggable ? Unmarked : NotDraggable) |
           (pickable ? Unmarked : NotPickable) | (fixed ? Fixed : Unmarked) | (flag5 ? CreationFlag5 : Unmarked) |
           (flag6 ? CreationFlag6 : Unmarked);
}
