// GeomPart: the part mixin and its casts.
#include "geompart.h"

#include "exception.h"
#include "geom.h"

GeomPart::~GeomPart() = default;

void GeomPart::partitionEdgesPart(const std::vector<int>&, qnbase::Prop&) {
    QN_THROW("Unsupported_operation_on_this_type_of_object");
}

namespace {

[[noreturn]] void partExpected(int sdim) {
    QN_THROW("Internal_geometry_error", sdim == 2 ? "Geom2Part object expected" : "Geom3Part object expected");
}

} // namespace

std::shared_ptr<GeomPart> geompart_cast(std::shared_ptr<Geom>& g) {
    if (!g) return nullptr;
    auto part = std::dynamic_pointer_cast<GeomPart>(g);
    if (!part) partExpected(g->getSdim());
    return part;
}

std::shared_ptr<Geom> geom_cast(std::shared_ptr<GeomPart>& part) {
    if (!part) return nullptr;
    auto g = std::dynamic_pointer_cast<Geom>(part);
    if (!g) partExpected(part->geomPart().getSdim());
    return g;
}
