// Geom0: the point geometry, its record and geom0_cast.
#include "geom0.h"

#include "box.h"
#include "exception.h"
#include "prop.h"

namespace {
// Shared by the queries that have no answer for a point. Because it never returns, a function such
// as getEdgePolygon, which must yield a reference, can consist of this call alone.
[[noreturn]] void unsupported() {
    QN_THROW("Unsupported_operation_on_this_type_of_object");
}
} // namespace

Geom0::Geom0() = default;

Geom0::Geom0(int type) : Geom(type, 1e-10) {}

// Any nonzero flag is stored as 1, so 5 becomes 1. The counting methods return hasVertex_
// directly, and deserializeRaw accepts nothing but 0 or 1.
Geom0::Geom0(int type, int hasVertex, double gtol) : Geom(type, gtol), hasVertex_(hasVertex != 0 ? 1 : 0) {}

Geom0::Geom0(const Geom0& other) = default;

Geom0& Geom0::operator=(const Geom0& other) = default;

Geom0::~Geom0() = default;

void Geom0::serializeRaw(OSerialStream& os, qnbase::Prop&) const {
    // The order of these fields is the record format. deserializeRaw reads them back in the same
    // order, so the two must change together.
    os << static_cast<unsigned>(VERSION) << getType() << getGTol() << hasVertex_;
    writeAttributes(os, getAttribList().size(), false);
}

void Geom0::deserializeRaw(ISerialStream& is) {
    int version = 0;
    is >> version;
    // The version is read as a signed number so that a negative one can be refused, along with
    // those above VERSION.
    if (version < 0 || version > static_cast<int>(VERSION))
        QN_THROW("Incompatible_native_file_version", "Version", version);
    // Read into a fresh object, so that a record that fails half way leaves this one as it was.
    Geom0 read;
    int type = -1, hasVertex = 0;
    double gtol = 0.0;
    is >> type >> gtol >> hasVertex;
    if (hasVertex != 0 && hasVertex != 1) QN_THROW("Internal_geometry_error", "Vertex flag", hasVertex, "Vertex flag not 0 or 1");
    // The record holds no resolution tolerance, so the new object takes over that of this one.
    read.init(type, gtol, getResTol());
    read.hasVertex_ = hasVertex;
    // A version 0 record ends after the vertex flag. Looking for attributes there would consume
    // whatever follows in the stream.
    if (version >= 1) read.deserializeAttributes(is);
    read.setVoidsLabeled(true);
    *this = read;
}

bool Geom0::isEntityLinear(int, int) const { return true; }

void Geom0::getLinearEntityData(int, int, LinearEntityData&) const { unsupported(); }

const std::shared_ptr<EdgePolygon>& Geom0::getEdgePolygon(int, bool) const { unsupported(); }

void Geom0::computeEdgePolygons() const { unsupported(); }

// A point has no coordinates but is still counted, so the array is 0 by 1 with a vertex and 0 by 0
// without one.
void Geom0::getVtxCoord(Array<double, 2>& coords) const { coords.resize(0, hasVertex_); }

int Geom0::getNumEnt(int dim) const { return dim == 0 ? hasVertex_ : 0; }

std::shared_ptr<qngeom::DomAdj> Geom0::getDomAdj() const { unsupported(); }

std::shared_ptr<Geom> Geom0::duplicate() const {
    auto copy = std::make_shared<Geom0>();
    // The vertex flag is a member of Geom0 itself, so it is copied here, apart from what
    // duplicateGeom does.
    copy->hasVertex_ = hasVertex_;
    duplicateGeom(*copy);
    return copy;
}

bool Geom0::isVirtual(int, int) const { return false; }

bool Geom0::isVirtual() const { return false; }

bool Geom0::isAssembly() const { return false; }

int Geom0::getNumParts() const { return 1; }

bool Geom0::isSolid() const { return true; }

int Geom0::getNumVtx() const { return hasVertex_; }

int Geom0::getNumEdg() const { return 0; }

// In dimension 0 the vertex is also the domain, so both counts follow the same flag, as does the
// number of connected components.
int Geom0::getNumDom() const { return hasVertex_; }

int Geom0::getNumFiniteVoids() const { return 0; }

int Geom0::getNumConComp() const { return hasVertex_; }

void Geom0::getVtxIsolDomExt(std::vector<std::pair<bool, int>>&) const {}

void Geom0::getEdgVtx(Array<int, 2>&) const {}

void Geom0::getUpDownExt(Array<int, 2>& upDown) const { upDown.resize(2, 0); }

std::shared_ptr<qngeom::DomAdj> Geom0::getDomAdjPartial(const DimPairs&) const { unsupported(); }

int Geom0::getEdgCrvSense(int) const { return 1; }

int Geom0::getBndMfdSense(int) const { return 1; }

void Geom0::getSubMinMaxCoord(int, Array<double, 2>&, Array<double, 2>&, BoxType) const {}

void Geom0::getEdgParam(Array<double, 2>&) const {}

void Geom0::computeEdgePolygon(int) const { unsupported(); }

void Geom0::transform(const qngeom::Transform&, qnbase::Prop&, qnbase::Prop&) {}

void Geom0::checkValidityImpl(double) const {}

void Geom0::adj(const DimPairs&, AdjGraphs&, bool) const {}

std::shared_ptr<qngeom::Box> Geom0::makeBox(BoxType) const { return std::make_shared<qngeom::Box>(); }

// Only -1 and 0 pass.
void Geom0::checkType(int type) const {
    if (type != -1 && type != 0) QN_THROW("Internal_geometry_error", "Invalid geometry object type:", type);
}

std::shared_ptr<Geom0> geom0_cast(const std::shared_ptr<Geom>& g) {
    // The static cast below checks nothing at run time, so the space dimension is tested first. A
    // null pointer throws as well.
    if (!g || g->getSdim() != 0) QN_THROW("Internal_geometry_error", "Geom0 object expected");
    return std::static_pointer_cast<Geom0>(g);
}

Geom0& geom0_cast(Geom& g) {
    if (g.getSdim() != 0) QN_THROW("Internal_geometry_error", "Geom0 object expected");
    return static_cast<Geom0&>(g);
}
