// The render carriers of geometries and their 1-D, 2-D and 3-D contents.
#include "renderdrawgeom.h"

#include <algorithm>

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

RenderDraw3D::RenderDraw3D() : RenderDrawGeom3D(TYPE3D_SHADED) {}
RenderDraw3D::RenderDraw3D(Type3D type, int flags) : RenderDrawGeom3D(type), flags_(flags) {}
RenderDraw3D::~RenderDraw3D() = default;

int RenderDraw3D::getDataCarrierType() const { return 3; }

std::shared_ptr<RenderDrawGeom> RenderDraw3D::clone() const { return std::make_shared<RenderDraw3D>(*this); }

RenderGeom3D::RenderGeom3D() : RenderDrawGeom3D(0) {}
RenderGeom3D::RenderGeom3D(int number) : RenderDrawGeom3D(0) { id = number; }
RenderGeom3D::~RenderGeom3D() = default;

int RenderGeom3D::getDataCarrierType() const { return 4; }

std::shared_ptr<RenderDrawGeom> RenderGeom3D::clone() const { return std::make_shared<RenderGeom3D>(*this); }

namespace {

// Every number in the tables, negative ones refused.
int largestVertexNumber(const std::vector<int>& numbers, int largest) {
    for (const int n : numbers) {
        if (n < 0) QN_THROW("Invalid_vertex_number", "number", n);
        largest = std::max(largest, n);
    }
    return largest;
}

} // namespace

std::vector<qnvec::DVec3> RenderDrawGeom3D::getAllVertices() const {
    int largest = largestVertexNumber(pointVertexNumbers, -1);
    for (const auto& list : curveVertexNumbers) largest = largestVertexNumber(list, largest);
    for (const auto& list : sheetVertexNumbers) largest = largestVertexNumber(list, largest);
    const std::size_t count = static_cast<std::size_t>(largest) + 1;
    std::vector<qnvec::DVec3> out(count);
    std::vector<char> taken(count, 0);
    const auto put = [&](int n, double x, double y, double z) {
        const std::size_t k = static_cast<std::size_t>(n);
        if (taken[k]) return;
        taken[k] = 1;
        out[k] = qnvec::DVec3(x, y, z);
    };
    const std::size_t points = std::min(pointVertexNumbers.size(), points_.size());
    for (std::size_t i = 0; i < points; ++i) put(pointVertexNumbers[i], points_[i].x, points_[i].y, points_[i].z);
    const std::size_t curves = std::min(curveVertexNumbers.size(), curves_.size());
    for (std::size_t c = 0; c < curves; ++c) {
        const auto& numbers = curveVertexNumbers[c];
        const Curve3D& curve = curves_[c];
        const std::size_t n = std::min(numbers.size(), static_cast<std::size_t>(curve.getNumberOfVertices()));
        for (std::size_t i = 0; i < n; ++i) {
            const Vertex3D& v = curve.getVertex(static_cast<int>(i));
            put(numbers[i], v.x, v.y, v.z);
        }
    }
    const std::size_t sheets = std::min(sheetVertexNumbers.size(), sheets_.size());
    for (std::size_t s = 0; s < sheets; ++s) {
        const auto& numbers = sheetVertexNumbers[s];
        const Sheet3D& sheet = sheets_[s];
        const std::size_t n = std::min(numbers.size(), static_cast<std::size_t>(sheet.getNumberOfVertices()));
        for (std::size_t i = 0; i < n; ++i) {
            const VertexN3D& v = sheet.getVertex(static_cast<int>(i));
            put(numbers[i], v.x, v.y, v.z);
        }
    }
    return out;
}

void RenderDrawGeom3D::getWireframe(RenderDrawGeom3D& target) const {
    std::vector<Point3D> points = points_;
    std::vector<Curve3D> curves = curves_;
    Adjacent curveToPoint = adjacent_[CurveKind][PointKind];
    std::vector<int> pointNumbers = pointVertexNumbers;
    std::vector<std::vector<int>> curveNumbers = curveVertexNumbers;
    const BoundingBox3D box = box_;
    target.points_ = std::move(points);
    target.curves_ = std::move(curves);
    target.sheets_.clear();
    target.solidBoxes_.clear();
    for (auto& row : target.adjacent_)
        for (auto& a : row) a = Adjacent();
    target.adjacent_[CurveKind][PointKind] = std::move(curveToPoint);
    target.pointVertexNumbers = std::move(pointNumbers);
    target.curveVertexNumbers = std::move(curveNumbers);
    target.sheetVertexNumbers.clear();
    target.box_ = box;
}

void RenderDrawGeom3D::getUnmeshedEdges(qnvec::Vector<int>& out) const {
    out.clear();
    for (std::size_t c = 0; c < curves_.size(); ++c)
        if (!curves_[c].isValid()) out.push_back(static_cast<int>(c));
}

void RenderDrawGeom3D::getUnmeshedFaces(qnvec::Vector<int>& out) const {
    out.clear();
    for (std::size_t s = 0; s < sheets_.size(); ++s)
        if (!sheets_[s].isValid()) out.push_back(static_cast<int>(s));
}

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

namespace {
std::size_t entityCount(int n) { return n > 0 ? static_cast<std::size_t>(n) : std::size_t{0}; }
} // namespace

RenderDrawGeom1D::RenderDrawGeom1D(int typeCode) : RenderDrawGeom(1, typeCode) {}
RenderDrawGeom1D::~RenderDrawGeom1D() = default;

void RenderDrawGeom1D::allocate(int curves, int points) {
    curves_.assign(entityCount(curves), Curve1D());
    points_.assign(entityCount(points), Vertex1D{});
    curveToPoint_ = Adjacent();
}

RenderDrawGeom2D::RenderDrawGeom2D(int typeCode) : RenderDrawGeom(2, typeCode) {}
RenderDrawGeom2D::~RenderDrawGeom2D() = default;

void RenderDrawGeom2D::allocate(int faces, int curves, int points) { allocateEntities(faces, curves, points); }

void RenderDrawGeom2D::allocateEntities(int faces, int curves, int points) {
    faces_.assign(entityCount(faces), Face2D());
    curves_.assign(entityCount(curves), Curve2D());
    points_.assign(entityCount(points), Vertex2D{});
    curveToPoint_ = Adjacent();
    faceToPoint_ = Adjacent();
    faceToCurve_ = Adjacent();
}

RenderDraw1D::RenderDraw1D() : RenderDrawGeom1D(TYPE1D_LINE) {}
RenderDraw1D::RenderDraw1D(Type1D t, int flags) : RenderDrawGeom1D(t), flags_(flags) {}
RenderDraw1D::~RenderDraw1D() = default;
int RenderDraw1D::getDataCarrierType() const { return 6; }
std::shared_ptr<RenderDrawGeom> RenderDraw1D::clone() const { return std::make_shared<RenderDraw1D>(*this); }

RenderGeom1D::RenderGeom1D() : RenderDrawGeom1D(2) {}
RenderGeom1D::RenderGeom1D(int number) : RenderDrawGeom1D(2) { id = number; }
RenderGeom1D::~RenderGeom1D() = default;
int RenderGeom1D::getDataCarrierType() const { return 7; }
std::shared_ptr<RenderDrawGeom> RenderGeom1D::clone() const { return std::make_shared<RenderGeom1D>(*this); }

RenderDraw2D::RenderDraw2D() : RenderDrawGeom2D(TYPE2D_SHADED) {}
RenderDraw2D::RenderDraw2D(Type2D t, int flags) : RenderDrawGeom2D(t), flags_(flags) {}
RenderDraw2D::~RenderDraw2D() = default;
int RenderDraw2D::getDataCarrierType() const { return 8; }
std::shared_ptr<RenderDrawGeom> RenderDraw2D::clone() const { return std::make_shared<RenderDraw2D>(*this); }

const RenderDraw2D::Feature& RenderDraw2D::feature(qngraphics3d::FeatureDataType type) const {
    const int t = static_cast<int>(type);
    if (t < 0 || t >= qngraphics3d::kNumberOfFeatureDataTypes)
        QN_THROW("Invalid_data_carrier_index", "feature data type", t);
    return features_[static_cast<std::size_t>(t)];
}

void RenderDraw2D::setFeatureData(qngraphics3d::FeatureDataType type, const std::vector<int>& ints,
                                  const std::vector<double>& values) {
    Feature entry{true, ints, values};
    const_cast<Feature&>(feature(type)) = std::move(entry);
}

bool RenderDraw2D::hasFeatureData(qngraphics3d::FeatureDataType type) const { return feature(type).set; }
const std::vector<int>& RenderDraw2D::getFeatureInts(qngraphics3d::FeatureDataType type) const {
    return feature(type).ints;
}
const std::vector<double>& RenderDraw2D::getFeatureDoubles(qngraphics3d::FeatureDataType type) const {
    return feature(type).values;
}

RenderGeom2D::RenderGeom2D() : RenderDrawGeom2D(1) {}
RenderGeom2D::RenderGeom2D(int number) : RenderDrawGeom2D(1) { id = number; }
RenderGeom2D::~RenderGeom2D() = default;
int RenderGeom2D::getDataCarrierType() const { return 9; }
std::shared_ptr<RenderDrawGeom> RenderGeom2D::clone() const { return std::make_shared<RenderGeom2D>(*this); }

RenderDrawProj2D::RenderDrawProj2D() : RenderDrawGeom2D(TYPE2D_SHADED) {}
RenderDrawProj2D::RenderDrawProj2D(int flags) : RenderDrawGeom2D(TYPE2D_SHADED), flags_(flags) {}
RenderDrawProj2D::~RenderDrawProj2D() = default;
int RenderDrawProj2D::getDataCarrierType() const { return 10; }
std::shared_ptr<RenderDrawGeom> RenderDrawProj2D::clone() const { return std::make_shared<RenderDrawProj2D>(*this); }

void RenderDrawProj2D::allocate(int curves, int points) {
    allocateEntities(0, curves, points);
    curveTypes_.assign(entityCount(curves), 0);
    pointTypes_.assign(entityCount(points), 0);
}

void RenderDrawProj2D::allocate(int, int curves, int points) { allocate(curves, points); }

void RenderDrawProj2D::setPointType(int point, int type) {
    if (point >= 0 && point < getNumberOfPoints()) pointTypes_[static_cast<std::size_t>(point)] = type;
}

int RenderDrawProj2D::getPointType(int point) const {
    return point >= 0 && point < getNumberOfPoints() ? pointTypes_[static_cast<std::size_t>(point)] : 0;
}

void RenderDrawProj2D::setCurveType(int curve, int type) {
    if (curve >= 0 && curve < getNumberOfCurves()) curveTypes_[static_cast<std::size_t>(curve)] = type;
}

int RenderDrawProj2D::getCurveType(int curve) const {
    return curve >= 0 && curve < getNumberOfCurves() ? curveTypes_[static_cast<std::size_t>(curve)] : 0;
}

} // namespace qndatacarrier
