// The narrow point-pair search of one face on its render polylines.
#include "narrowpairfinder.h"

#include "exception.h"
#include "geom3virtual.h"
#include "renderdrawgeom.h"
#include "tavrelassert.h"

#undef QN_SRC
#define QN_SRC (std::string("narrowfaceregionsdetector"))

namespace qngeom {

namespace {
[[noreturn]] void unsupported(const char* what) { QN_THROW("Unsupported_operation_on_this_type_of_object", what); }
} // namespace

struct NarrowPointPairFinder::Search {};

NarrowPointPairFinder::NarrowPointPairFinder(const Geom3Virtual& geom, const qndatacarrier::RenderDrawGeom3D& render,
                                             const std::vector<qnvec::DVec3>& points, int face, double width,
                                             const std::vector<std::vector<double>>& arcLengths)
    : geom_(&geom), face_(face), points_(&points), width_(width), params_(2), normals_(2) {
    search(render, arcLengths);
}

NarrowPointPairFinder::~NarrowPointPairFinder() = default;

void NarrowPointPairFinder::search(const qndatacarrier::RenderDrawGeom3D&, const std::vector<std::vector<double>>&) {
    unsupported("NarrowPointPairFinder");
}

std::shared_ptr<NarrowPointPair> NarrowPointPairFinder::popFront() {
    if (front_ >= pairs_.size()) return {};
    return std::make_shared<NarrowPointPair>(pairs_[front_++]);
}

bool NarrowPointPairFinder::testPointToSegment(const Search&, int, int) { unsupported("testPointToSegment"); }

bool NarrowPointPairFinder::testVertexToVertex(const Search&, int, int, int, int, double) {
    unsupported("testVertexToVertex");
}

bool NarrowPointPairFinder::isAcross(const qnvec::DVec3&, const qnvec::DVec3&, const qnvec::DVec3&,
                                     const qnvec::DVec3&, int) const {
    unsupported("isAcross");
}

void NarrowPointPairFinder::evalNormals(const qnvec::DVec3&, const qnvec::DVec3&) { unsupported("evalNormals"); }

} // namespace qngeom
