// The sketch operations of 2-D parts: tangents, vertex editing and removal, and the sketch
// carrier.
#include <memory>

#include "exception.h"
#include "prop.h"
#include "tavrel2part.h"

namespace qntavrel {

void Tavrel2Part::calcTangent(const std::shared_ptr<Tavrel2Part>&, const Array<double, 1>&, qnbase::Prop&,
                              qnbase::Prop&) const {
    QN_THROW("Internal_geometry_error", "calcTangent");
}

void Tavrel2Part::editObject(qnbase::Prop&, qnbase::Prop&) { QN_THROW("Internal_geometry_error", "editObject"); }

void Tavrel2Part::removeVertices(double) { QN_THROW("Internal_geometry_error", "removeVertices"); }

void Tavrel2Part::createRenderDrawEdit(qndatacarrier::RenderDrawEdit2D&) const {
    QN_THROW("Internal_geometry_error", "createRenderDrawEdit");
}

}  // namespace qntavrel
