// The render carriers of geometries, empty for now.
#include "renderdrawgeom.h"

#include "exception.h"

namespace qndatacarrier {

namespace {
[[noreturn]] void unsupported(const char* what) {
    QN_THROW("Unsupported_data_carrier_operation", what);
}
} // namespace

IDataCarrier::~IDataCarrier() = default;

RenderDrawGeom::RenderDrawGeom(int sdim, int typeCode) : type(typeCode), sdim_(sdim) {}
RenderDrawGeom::~RenderDrawGeom() = default;

void RenderDrawGeom::serializeRaw(OSerialStream&, qnbase::Prop&) const { unsupported("serializeRaw"); }
void RenderDrawGeom::deserializeRaw(ISerialStream&) { unsupported("deserializeRaw"); }
void RenderDrawGeom::checkIsRegular() const { unsupported("checkIsRegular"); }
void RenderDrawGeom::getBoundingBox(int, const qnvec::Vector<int>&, qnvec::Vector<double>&) const {
    unsupported("getBoundingBox");
}
void RenderDrawGeom::getBoundingBox(qnvec::Vector<float>&) const { unsupported("getBoundingBox"); }
std::uint64_t RenderDrawGeom::getSizeInMemory() const { unsupported("getSizeInMemory"); }

RenderDrawGeom3D::RenderDrawGeom3D(int typeCode) : RenderDrawGeom(3, typeCode) {}
RenderDrawGeom3D::~RenderDrawGeom3D() = default;

RenderDraw3D::RenderDraw3D() : RenderDrawGeom3D(TYPE3D_DEFAULT) {}
RenderDraw3D::RenderDraw3D(Type3D type, int flags) : RenderDrawGeom3D(type), flags_(flags) {}
RenderDraw3D::~RenderDraw3D() = default;

int RenderDraw3D::getDataCarrierType() const { return 3; }

std::shared_ptr<RenderDrawGeom> RenderDraw3D::clone() const { return std::make_shared<RenderDraw3D>(*this); }

} // namespace qndatacarrier
