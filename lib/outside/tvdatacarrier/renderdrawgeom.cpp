// The render carriers of geometries and their 3-D contents.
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

void RenderDrawGeom3D::allocate(int solids, int sheets, int curves, int points) {
    const auto count = [](int n) { return n > 0 ? static_cast<std::size_t>(n) : std::size_t{0}; };
    solidBoxes_.assign(count(solids), BoundingBox3D());
    sheets_.assign(count(sheets), Sheet3D());
    curves_.assign(count(curves), Curve3D());
    points_.assign(count(points), Point3D());
    for (auto& row : adjacent_)
        for (auto& a : row) a = Adjacent();
    pointVertexNumbers.clear();
    curveVertexNumbers.clear();
    sheetVertexNumbers.clear();
}

void RenderDrawGeom3D::setBoundingBoxSolid(int solid, const BoundingBox3D& box) {
    if (solid >= 0 && solid < getNumberOfSolids()) solidBoxes_[static_cast<std::size_t>(solid)] = box;
}

BoundingBox3D RenderDrawGeom3D::getBoundingBoxSolid(int solid) const {
    if (solid < 0 || solid >= getNumberOfSolids()) return BoundingBox3D();
    return solidBoxes_[static_cast<std::size_t>(solid)];
}

RenderDraw3D::RenderDraw3D() : RenderDrawGeom3D(TYPE3D_DEFAULT) {}
RenderDraw3D::RenderDraw3D(Type3D type, int flags) : RenderDrawGeom3D(type), flags_(flags) {}
RenderDraw3D::~RenderDraw3D() = default;

int RenderDraw3D::getDataCarrierType() const { return 3; }

std::shared_ptr<RenderDrawGeom> RenderDraw3D::clone() const { return std::make_shared<RenderDraw3D>(*this); }

RenderGeom3D::RenderGeom3D() : RenderDrawGeom3D(TYPE3D_DEFAULT) {}
RenderGeom3D::~RenderGeom3D() = default;

int RenderGeom3D::getDataCarrierType() const { return 4; }

std::shared_ptr<RenderDrawGeom> RenderGeom3D::clone() const { return std::make_shared<RenderGeom3D>(*this); }

namespace {
std::vector<int>& sized(std::vector<int>& map, int n) {
    map.assign(n > 0 ? static_cast<std::size_t>(n) : 0, 0);
    return map;
}
}  // namespace

std::vector<int>& RenderGeom3D::initPointMap(int n) { return sized(pointMap_, n); }
std::vector<int>& RenderGeom3D::initEdgeMap(int n) { return sized(edgeMap_, n); }
std::vector<int>& RenderGeom3D::initFaceMap(int n) { return sized(faceMap_, n); }
std::vector<int>& RenderGeom3D::initDomainMap(int n) { return sized(domainMap_, n); }

} // namespace qndatacarrier
