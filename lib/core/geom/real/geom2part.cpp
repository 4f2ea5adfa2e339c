// Geom2Part: the part's edge partitioning, the defaults of the cross-section fill and of the
// DXF import's clean-up and split, and geom2part_cast.
#include "geom2part.h"

#include "exception.h"

namespace {

// Common failure of both casts below; noreturn spares them a return value on that path.
[[noreturn]] void partExpected() { QN_THROW("Internal_geometry_error", "Geom2Part object expected"); }

}  // namespace

Geom2Part::Geom2Part() = default;
Geom2Part::Geom2Part(int type) : Geom2Real(type) {}
Geom2Part::Geom2Part(int type, double gtol) : Geom2Real(type, gtol) {}
Geom2Part::Geom2Part(const Geom2Part& other) = default;
Geom2Part& Geom2Part::operator=(const Geom2Part& other) = default;
Geom2Part::~Geom2Part() = default;

void Geom2Part::partitionEdges(const std::vector<int>& edges, qnbase::Prop& prop) { partitionEdgesPart(edges, prop); }

// This default only throws, so a part type has to bring its own version to support the operation.
void Geom2Part::cleanDxfImport() { QN_THROW("Unsupported_operation_on_this_type_of_object"); }

void Geom2Part::splitDxfImport(std::shared_ptr<Geom2>&, std::shared_ptr<Geom2>&, std::shared_ptr<Geom2>&) const {
    QN_THROW("Unsupported_operation_on_this_type_of_object");
}

void Geom2Part::fillCrossSection(const Geom3Part&, qnbase::Prop&) {
    QN_THROW("Unsupported_operation_on_this_type_of_object");
}

int Geom2Part::getNumDxfExtraEnt() const { QN_THROW("Unsupported_operation_on_this_type_of_object"); }

std::shared_ptr<Geom2Part> geom2part_cast(const std::shared_ptr<Geom>& g) {
    // Gives null for a null pointer as well as for another class, so the one test below refuses
    // both. The result shares ownership with g.
    auto out = std::dynamic_pointer_cast<Geom2Part>(g);
    if (!out) partExpected();
    return out;
}

Geom2Part& geom2part_cast(Geom& g) {
    // The dimension, virtual and assembly tests refuse an object by its own answers before the
    // dynamic cast settles whether it is a Geom2Part.
    if (g.getSdim() != 2 || g.isVirtual() || g.isAssembly()) partExpected();
    auto* out = dynamic_cast<Geom2Part*>(&g);
    if (!out) partExpected();
    return *out;
}
