// The simple constraint symbols: records, print forms and the one-glyph layout.
#include "desymboldatasimpleconstraint.h"

#include <ostream>

#include "serializable.h"

DESymbolDataSimpleConstraint::DESymbolDataSimpleConstraint(DESymbolDataUtil::DESymbolType type, int id,
                                                           DESymbolPartConstraint::ConstraintType glyph, int fields)
    : DESymbolData(type, id), glyph_(glyph), fields_(fields) {}

DESymbolDataSimpleConstraint::~DESymbolDataSimpleConstraint() = default;

void DESymbolDataSimpleConstraint::serializeRaw(OSerialStream& os) const {
    DESymbolData::serializeRaw(os);
    os << basePos_.x << basePos_.y << displ_.x << displ_.y;
    if (fields_ & Entity) os << symbolEntity_;
    if (fields_ & Edge) os << symbolEdg_;
    if (fields_ & Vertex) os << symbolVtx_;
    if (fields_ & EdgePar) os << symbolEdgPar_;
    if (fields_ & EdgeDispl) os << symbolEdgDispl_;
    if (fields_ & VertexDispl) os << symbolVtxDispl_.x << symbolVtxDispl_.y;
}

void DESymbolDataSimpleConstraint::deserializeRaw(ISerialStream& is) {
    DESymbolData::deserializeRaw(is);
    is >> basePos_.x >> basePos_.y >> displ_.x >> displ_.y;
    if (fields_ & Entity) is >> symbolEntity_;
    if (fields_ & Edge) is >> symbolEdg_;
    if (fields_ & Vertex) is >> symbolVtx_;
    if (fields_ & EdgePar) is >> symbolEdgPar_;
    if (fields_ & EdgeDispl) is >> symbolEdgDispl_;
    if (fields_ & VertexDispl) is >> symbolVtxDispl_.x >> symbolVtxDispl_.y;
}

void DESymbolDataSimpleConstraint::print(std::ostream& os) const {
    DESymbolData::print(os);
    os << " basePos:" << basePos_ << " displ:" << displ_;
    if (fields_ & Entity) os << " ent:" << symbolEntity_;
    if (fields_ & Edge) os << " edg:" << symbolEdg_;
    if (fields_ & Vertex) os << " vtx:" << symbolVtx_;
    if (fields_ & EdgePar) os << " ePar:" << symbolEdgPar_;
    if (fields_ & EdgeDispl) os << " eDispl:" << symbolEdgDispl_;
    if (fields_ & VertexDispl) os << " vDispl:" << symbolVtxDispl_;
}

void DESymbolDataSimpleConstraint::createParts(const DrawEditManager&) {
    resizeParts(1);
    std::shared_ptr<DESymbolPart>& entry = partEntry(0);
    if (entry != nullptr)
        static_cast<DESymbolPartConstraint&>(*entry).updatePart(basePos_, displ_);
    else
        entry = std::make_shared<DESymbolPartConstraint>(0, glyph_, basePos_, displ_, *this);
    syncPickable();
}

namespace {
using DC = DESymbolPartConstraint;
using DS = DESymbolDataSimpleConstraint;
}  // namespace

DESymbolDataCoincident::DESymbolDataCoincident(int id)
    : DS(DESymbolDataUtil::Coincident, id, DC::Coincident, Entity | EdgePar | EdgeDispl | VertexDispl) {}

DESymbolDataConcentric::DESymbolDataConcentric(int id)
    : DS(DESymbolDataUtil::Concentric, id, DC::Concentric, Edge | Vertex | EdgePar | EdgeDispl | VertexDispl) {}

DESymbolDataParallel::DESymbolDataParallel(int id)
    : DS(DESymbolDataUtil::Parallel, id, DC::Parallel, Edge | EdgePar | EdgeDispl) {}

DESymbolDataPerpendicular::DESymbolDataPerpendicular(int id)
    : DS(DESymbolDataUtil::Perpendicular, id, DC::Perpendicular, Entity | EdgePar | EdgeDispl) {
    symbolEdgPar_ = 0;
}

DESymbolDataPosition::DESymbolDataPosition(int id) : DS(DESymbolDataUtil::Position, id, DC::Position, VertexDispl) {}

const DESymbolPartConstraint& DESymbolDataPosition::getPosition() const {
    return static_cast<const DESymbolPartConstraint&>(getPart(0));
}

DESymbolDataTangent::DESymbolDataTangent(int id)
    : DS(DESymbolDataUtil::Tangent, id, DC::Tangent, Entity | EdgePar | EdgeDispl) {
    symbolEdgPar_ = 0;
}
