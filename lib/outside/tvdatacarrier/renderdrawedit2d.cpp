// The sketch render carrier of the stand-in render-data library.
#include "renderdrawedit2d.h"

#include "datacarrierstandin.h"
#include "exception.h"
#include "recordio.h"

namespace qndatacarrier {

namespace {
// Holds the vertices and edges of a sketch and moves them to and from a record. The add methods
// return the index under which getVertex and getEdge find the element again, and this check guards
// those lookups. In the record the base class's parts come first, then the flags, the counted
// vertices and the counted edges, each edge with its own counted control points. serializeRaw and
// deserializeRaw must keep the same field order.
void checkIndex(int i, std::size_t n, const char* what) {
    if (i < 0 || static_cast<std::size_t>(i) >= n)
        QN_THROW("Invalid_data_carrier_index", qnbase::IntParams{{what, i}, {"count", static_cast<int>(n)}});
}
}  // namespace

RenderDrawEdit2D::Edge::Edge(std::vector<CtrlPoint> points, int degree, bool modified, bool deleted)
    : points_(std::move(points)), degree_(degree), modified_(modified), deleted_(deleted) {}

const RenderDrawEdit2D::CtrlPoint& RenderDrawEdit2D::Edge::at(int i) const {
    checkIndex(i, points_.size(), "control point");
    return points_[static_cast<std::size_t>(i)];
}

RenderDrawEdit2D::RenderDrawEdit2D() : RenderDrawGeom2D(TYPE2D_SHADED) {}
RenderDrawEdit2D::RenderDrawEdit2D(int flags) : RenderDrawGeom2D(TYPE2D_SHADED), flags_(flags) {}
RenderDrawEdit2D::~RenderDrawEdit2D() = default;

int RenderDrawEdit2D::getDataCarrierType() const { return 12; }

std::shared_ptr<RenderDrawGeom> RenderDrawEdit2D::clone() const { return std::make_shared<RenderDrawEdit2D>(*this); }

std::uint64_t RenderDrawEdit2D::getSizeInMemory() const {
    std::uint64_t n = sizeof(*this) + arrayBytes() + vertices_.size() * sizeof(Vertex) + edges_.size() * sizeof(Edge);
    // sizeof(Edge) doesn't include the control points, which the edge's vector keeps on the heap,
    // so they are added per edge.
    for (const Edge& e : edges_) n += e.getCtrlPoints().size() * sizeof(CtrlPoint);
    return n;
}

const RenderDrawEdit2D::Vertex& RenderDrawEdit2D::getVertex(int i) const {
    standin::failIfArmed();
    checkIndex(i, vertices_.size(), "vertex");
    return vertices_[static_cast<std::size_t>(i)];
}

const RenderDrawEdit2D::Edge& RenderDrawEdit2D::getEdge(int i) const {
    standin::failIfArmed();
    checkIndex(i, edges_.size(), "edge");
    return edges_[static_cast<std::size_t>(i)];
}

int RenderDrawEdit2D::addVertex(const Vertex& v) {
    vertices_.push_back(v);
    return getNumVtx() - 1;
}

int RenderDrawEdit2D::addEdge(const Edge& e) {
    edges_.push_back(e);
    return getNumEdg() - 1;
}

// Empties only the vertices and edges; flags_ and the base class's data stay.
void RenderDrawEdit2D::clear() {
    vertices_.clear();
    edges_.clear();
}

void RenderDrawEdit2D::serializeRaw(OSerialStream& os, qnbase::Prop&) const {
    writeBase(os);
    writeContents(os);
    os << flags_ << getNumVtx();
    for (const Vertex& v : vertices_) os << v.modified << v.x << v.y;
    os << getNumEdg();
    for (const Edge& e : edges_) {
        os << e.getDegree() << e.isModified() << e.isDeleted() << e.getNumCtrlPoints();
        for (const CtrlPoint& c : e.getCtrlPoints()) os << c.x << c.y << c.weight;
    }
}

void RenderDrawEdit2D::deserializeRaw(ISerialStream& is) {
    // Reading fills a separate object, so a failure at any point leaves this one unchanged.
    RenderDrawEdit2D fresh;
    fresh.readBase(is);
    fresh.readContents(is);
    record::Reader in(is, "renderdrawedit2d");
    fresh.flags_ = in.integer();
    in.elements(fresh.vertices_, in.count(17, "vertices"), [&](Vertex& v) { is >> v.modified >> v.x >> v.y; });
    // The figure passed to count() is the least an element takes in the stream: an edge without
    // control points has a 4-byte degree, two 1-byte flags and a 4-byte count, 10 in all.
    in.elements(fresh.edges_, in.count(10, "edges"), [&](Edge& e) {
        // Separate statements fix the order of the reads; as arguments of one Edge constructor
        // call their order would be unspecified.
        const int degree = in.integer();
        const bool modified = in.flag();
        const bool deleted = in.flag();
        std::vector<CtrlPoint> points;
        in.elements(points, in.count(24, "control points"), [&](CtrlPoint& c) { is >> c.x >> c.y >> c.weight; });
        if (degree < 0) in.fail("edge of degree " + std::to_string(degree));
        e = Edge(std::move(points), degree, modified, deleted);
    });
    // The type comes from the record's base part and can differ from the one the constructor set,
    // so it is checked before the move.
    if (fresh.type != TYPE2D_SHADED) in.fail("sketch carrier with type " + std::to_string(fresh.type));
    *this = std::move(fresh);
}

}  // namespace qndatacarrier
