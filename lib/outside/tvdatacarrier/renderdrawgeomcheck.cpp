// The consistency checks, entity boxes and memory sizes of the render carriers.
#include "renderdrawgeom.h"

#include <algorithm>
#include <cfloat>
#include <string>

#include "datacarrierstandin.h"
#include "exception.h"

#undef QN_SRC
#define QN_SRC (std::string("renderdrawgeom"))

namespace qndatacarrier {

namespace {

[[noreturn]] void notRegular(const std::string& detail) { QN_THROW("Render_data_not_regular", detail); }

std::string name(const char* kind, std::size_t i) { return std::string(kind) + " " + std::to_string(i); }

// Each entry of the adjacency indexes one of count targets, and no more sources than
// sources have lists.
void checkAdjacent(const Adjacent& adj, const char* what, int sources, int targets) {
    if (adj.getNumberOfEntities() > sources)
        notRegular(std::string(what) + " has " + std::to_string(adj.getNumberOfEntities()) + " lists for " +
                   std::to_string(sources) + " entities");
    for (int i = 0; i < adj.getNumberOfEntities(); ++i) {
        const int n = adj.getNumberOfAdjacents(i);
        const int* e = adj.getAdjacents(i);
        for (int k = 0; k < n; ++k)
            if (e[k] < 0 || e[k] >= targets)
                notRegular(std::string(what) + " of entity " + std::to_string(i) + " names " + std::to_string(e[k]) +
                           " of " + std::to_string(targets));
    }
}

template <class T>
void checkTriangles(const T& t, const std::string& what) {
    const int nv = t.getNumberOfVertices();
    const int* corners = t.getTriangleArray();
    const std::size_t n = 3 * static_cast<std::size_t>(t.getNumberOfTriangles());
    for (std::size_t k = 0; k < n; ++k)
        if (corners[k] < 0 || corners[k] >= nv)
            notRegular(what + " triangle " + std::to_string(k / 3) + " has corner " + std::to_string(corners[k]) +
                       " of " + std::to_string(nv) + " vertices");
}

void checkSide(int side, int count, const std::string& what) {
    if (side < -1 || side >= count)
        notRegular(what + " has side " + std::to_string(side) + " of " + std::to_string(count));
}

void checkNumbers(const std::vector<int>& numbers, const std::string& what) {
    for (const int v : numbers)
        if (v < 0) notRegular(what + " has vertex number " + std::to_string(v));
}

// A filled table has one list per entity; each valid entity's list one number per vertex.
template <class Entities>
void checkTable(const std::vector<std::vector<int>>& table, const Entities& entities, int count, const char* kind) {
    if (table.empty()) return;
    if (table.size() != static_cast<std::size_t>(count))
        notRegular(std::string(kind) + " vertex numbers have " + std::to_string(table.size()) + " lists for " +
                   std::to_string(count));
    for (int i = 0; i < count; ++i) {
        const auto& e = entities(i);
        const auto& list = table[static_cast<std::size_t>(i)];
        if (!e.isValid()) {
            checkNumbers(list, name(kind, static_cast<std::size_t>(i)));
            continue;
        }
        if (list.size() != static_cast<std::size_t>(e.getNumberOfVertices()))
            notRegular(name(kind, static_cast<std::size_t>(i)) + " has " + std::to_string(list.size()) +
                       " vertex numbers for " + std::to_string(e.getNumberOfVertices()) + " vertices");
        checkNumbers(list, name(kind, static_cast<std::size_t>(i)));
    }
}

// min and max per direction of the union of boxes and points, starting empty.
struct Extent {
    explicit Extent(int dims) : b(2 * static_cast<std::size_t>(dims)) {
        for (std::size_t d = 0; d < b.size(); d += 2) {
            b[d] = FLT_MAX;
            b[d + 1] = -FLT_MAX;
        }
    }
    void add(std::size_t d, double lo, double hi) {
        b[2 * d] = std::min(b[2 * d], lo);
        b[2 * d + 1] = std::max(b[2 * d + 1], hi);
    }
    void add(const BoundingBox1D& x) {
        if (x.getMinX() <= x.getMaxX()) add(0, x.getMinX(), x.getMaxX());
    }
    void add(const BoundingBox2D& x) {
        if (x.getMinX() > x.getMaxX() || x.getMinY() > x.getMaxY()) return;
        add(0, x.getMinX(), x.getMaxX());
        add(1, x.getMinY(), x.getMaxY());
    }
    void add(const BoundingBox3D& x) {
        if (x.getMinX() > x.getMaxX() || x.getMinY() > x.getMaxY() || x.getMinZ() > x.getMaxZ()) return;
        add(0, x.getMinX(), x.getMaxX());
        add(1, x.getMinY(), x.getMaxY());
        add(2, x.getMinZ(), x.getMaxZ());
    }
    void add(const Vertex1D& v) { add(0, v.x, v.x); }
    void add(const Vertex2D& v) {
        add(0, v.x, v.x);
        add(1, v.y, v.y);
    }
    template <class V>
    void addXYZ(const V& v) {
        add(0, v.x, v.x);
        add(1, v.y, v.y);
        add(2, v.z, v.z);
    }
    // The stored box of an entity and its vertices.
    template <class E>
    void addEntity(const E& e) {
        add(e.getBoundingBox());
        for (int i = 0; i < e.getNumberOfVertices(); ++i) addVertex(e.getVertex(i));
    }
    void addVertex(const Vertex1D& v) { add(v); }
    void addVertex(const Vertex2D& v) { add(v); }
    void addVertex(const Vertex3D& v) { addXYZ(v); }
    void addVertex(const VertexN3D& v) { addXYZ(v); }

    qnvec::Vector<double> b;
};

// Checks the dimension and every number before anything is read.
void checkList(int n, int sdim, const qnvec::Vector<int>& list, const int* counts) {
    if (n < 0 || n > sdim) QN_THROW("Invalid entity dimension", "dimension", n);
    for (const int e : list)
        if (e < 0 || e >= counts[n]) QN_THROW("Invalid_data_carrier_index", "entity", e);
}

std::uint64_t adjacentBytes(const Adjacent& adj) {
    const int n = adj.getNumberOfEntities();
    std::uint64_t entries = 0;
    for (int i = 0; i < n; ++i) entries += static_cast<std::uint64_t>(adj.getNumberOfAdjacents(i));
    return (n > 0 ? static_cast<std::uint64_t>(n + 1) * sizeof(int) : 0) + 2 * entries * sizeof(int);
}

template <class V>
std::uint64_t vectorBytes(const std::vector<V>& v) {
    return v.size() * sizeof(V);
}
std::uint64_t tableBytes(const std::vector<std::vector<int>>& t) {
    std::uint64_t n = vectorBytes(t);
    for (const auto& l : t) n += vectorBytes(l);
    return n;
}
std::uint64_t rowsBytes(const std::vector<std::vector<double>>& t) {
    std::uint64_t n = vectorBytes(t);
    for (const auto& l : t) n += vectorBytes(l);
    return n;
}
template <class E>
std::uint64_t polylineBytes(const E& e) {
    return static_cast<std::uint64_t>(e.getNumberOfVertices()) * sizeof(e.getVertex(0));
}
template <class E>
std::uint64_t triangulationBytes(const E& e) {
    return polylineBytes(e) + 3 * static_cast<std::uint64_t>(e.getNumberOfTriangles()) * sizeof(int);
}

}  // namespace

void RenderDrawGeom::checkIsRegular() const { standin::failIfArmed(); }

void RenderDrawGeom3D::checkIsRegular() const {
    standin::failIfArmed();
    const int np = getNumberOfPoints(), nc = getNumberOfCurves(), ns = getNumberOfSheets(), nd = getNumberOfSolids();
    for (std::size_t s = 0; s < sheets_.size(); ++s) {
        checkTriangles(sheets_[s], name("sheet", s));
        checkSide(sheets_[s].getUpSolid(), nd, name("sheet", s) + " up");
        checkSide(sheets_[s].getDownSolid(), nd, name("sheet", s) + " down");
    }
    const int counts[4] = {np, nc, ns, nd};
    static const char* const kinds[4] = {"point", "curve", "sheet", "solid"};
    for (int a = 0; a < 4; ++a)
        for (int b = 0; b < 4; ++b) {
            if (a == b) continue;
            const std::string what = std::string(kinds[a]) + "-to-" + kinds[b] + " adjacency";
            checkAdjacent(adjacent_[a][b], what.c_str(), counts[a], counts[b]);
        }
    if (!pointVertexNumbers.empty()) {
        if (pointVertexNumbers.size() != static_cast<std::size_t>(np))
            notRegular("point vertex numbers have " + std::to_string(pointVertexNumbers.size()) + " entries for " +
                       std::to_string(np) + " points");
        checkNumbers(pointVertexNumbers, "point table");
    }
    checkTable(curveVertexNumbers, [this](int i) -> const Curve3D& { return getCurve(i); }, nc, "curve");
    checkTable(sheetVertexNumbers, [this](int i) -> const Sheet3D& { return getSheet(i); }, ns, "sheet");
}

void RenderDrawGeom2D::checkIsRegular() const {
    standin::failIfArmed();
    const int np = getNumberOfPoints(), nc = getNumberOfCurves(), nf = getNumberOfFaces();
    for (std::size_t f = 0; f < faces_.size(); ++f) checkTriangles(faces_[f], name("face", f));
    for (std::size_t c = 0; c < curves_.size(); ++c) {
        checkSide(curves_[c].getUpFace(), nf, name("curve", c) + " up");
        checkSide(curves_[c].getDownFace(), nf, name("curve", c) + " down");
    }
    checkAdjacent(curveToPoint_, "curve-to-point adjacency", nc, np);
    checkAdjacent(faceToPoint_, "face-to-point adjacency", nf, np);
    checkAdjacent(faceToCurve_, "face-to-curve adjacency", nf, nc);
}

void RenderDrawGeom1D::checkIsRegular() const {
    standin::failIfArmed();
    checkAdjacent(curveToPoint_, "curve-to-point adjacency", getNumberOfCurves(), getNumberOfPoints());
}

void RenderDrawGeom3D::getBoundingBox(qnvec::Vector<float>& out) const {
    out = {box_.getMinX(), box_.getMaxX(), box_.getMinY(), box_.getMaxY(), box_.getMinZ(), box_.getMaxZ()};
}

void RenderDrawGeom2D::getBoundingBox(qnvec::Vector<float>& out) const {
    out = {box_.getMinX(), box_.getMaxX(), box_.getMinY(), box_.getMaxY()};
}

void RenderDrawGeom1D::getBoundingBox(qnvec::Vector<float>& out) const { out = {box_.getMinX(), box_.getMaxX()}; }

void RenderDrawGeom3D::getBoundingBox(int n, const qnvec::Vector<int>& list, qnvec::Vector<double>& out) const {
    const int counts[4] = {getNumberOfPoints(), getNumberOfCurves(), getNumberOfSheets(), getNumberOfSolids()};
    checkList(n, 3, list, counts);
    Extent x(3);
    if (list.empty()) x.add(box_);
    for (const int e : list) {
        const auto i = static_cast<std::size_t>(e);
        if (n == 0) x.addXYZ(points_[i]);
        if (n == 1) x.addEntity(curves_[i]);
        if (n == 2) x.addEntity(sheets_[i]);
        if (n == 3) x.add(solidBoxes_[i]);
    }
    out = std::move(x.b);
}

void RenderDrawGeom2D::getBoundingBox(int n, const qnvec::Vector<int>& list, qnvec::Vector<double>& out) const {
    const int counts[3] = {getNumberOfPoints(), getNumberOfCurves(), getNumberOfFaces()};
    checkList(n, 2, list, counts);
    Extent x(2);
    if (list.empty()) x.add(box_);
    for (const int e : list) {
        const auto i = static_cast<std::size_t>(e);
        if (n == 0) x.add(points_[i]);
        if (n == 1) x.addEntity(curves_[i]);
        if (n == 2) x.addEntity(faces_[i]);
    }
    out = std::move(x.b);
}

void RenderDrawGeom1D::getBoundingBox(int n, const qnvec::Vector<int>& list, qnvec::Vector<double>& out) const {
    const int counts[2] = {getNumberOfPoints(), getNumberOfCurves()};
    checkList(n, 1, list, counts);
    Extent x(1);
    if (list.empty()) x.add(box_);
    for (const int e : list) {
        const auto i = static_cast<std::size_t>(e);
        if (n == 0) x.add(points_[i]);
        if (n == 1) x.addEntity(curves_[i]);
    }
    out = std::move(x.b);
}

std::uint64_t RenderDrawGeom3D::arrayBytes() const {
    std::uint64_t n = baseArrayBytes() + vectorBytes(points_) + vectorBytes(curves_) + vectorBytes(sheets_) +
                      vectorBytes(solidBoxes_);
    for (const auto& c : curves_) n += polylineBytes(c);
    for (const auto& s : sheets_) n += triangulationBytes(s);
    for (const auto& row : adjacent_)
        for (const auto& a : row) n += adjacentBytes(a);
    return n + vectorBytes(pointVertexNumbers) + tableBytes(curveVertexNumbers) + tableBytes(sheetVertexNumbers);
}

std::uint64_t RenderDrawGeom2D::arrayBytes() const {
    std::uint64_t n = baseArrayBytes() + vectorBytes(points_) + vectorBytes(curves_) + vectorBytes(faces_);
    for (const auto& c : curves_) n += polylineBytes(c);
    for (const auto& f : faces_) n += triangulationBytes(f);
    return n + adjacentBytes(curveToPoint_) + adjacentBytes(faceToPoint_) + adjacentBytes(faceToCurve_);
}

std::uint64_t RenderDrawGeom1D::arrayBytes() const {
    std::uint64_t n = baseArrayBytes() + vectorBytes(points_) + vectorBytes(curves_);
    for (const auto& c : curves_) n += polylineBytes(c);
    return n + adjacentBytes(curveToPoint_);
}

std::uint64_t RenderDraw3D::getSizeInMemory() const { return sizeof(*this) + arrayBytes(); }
std::uint64_t RenderGeom3D::getSizeInMemory() const {
    return sizeof(*this) + arrayBytes() + vectorBytes(pointMap_) + vectorBytes(edgeMap_) + vectorBytes(faceMap_) +
           vectorBytes(domainMap_);
}
std::uint64_t RenderDraw1D::getSizeInMemory() const { return sizeof(*this) + arrayBytes() + vectorBytes(snapCoord_); }
std::uint64_t RenderGeom1D::getSizeInMemory() const { return sizeof(*this) + arrayBytes(); }
std::uint64_t RenderDraw2D::getSizeInMemory() const {
    std::uint64_t n = sizeof(*this) + arrayBytes() + rowsBytes(snapCoord_) + vectorBytes(features_);
    for (const auto& f : features_) n += vectorBytes(f.ints) + vectorBytes(f.values);
    return n;
}
std::uint64_t RenderGeom2D::getSizeInMemory() const { return sizeof(*this) + arrayBytes(); }
std::uint64_t RenderDrawProj2D::getSizeInMemory() const {
    return sizeof(*this) + arrayBytes() + vectorBytes(pointTypes_) + vectorBytes(curveTypes_) + rowsBytes(snapCoord_);
}

}  // namespace qndatacarrier
