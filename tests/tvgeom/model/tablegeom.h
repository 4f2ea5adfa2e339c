// Table geometries of space dimension 1, 2 and 3 for the tests of the geometry base: a Geom
// answering every pure slot from plain tables, a variant that counts and fails on demand, a
// raw record with its test factory, and a few standard shapes.
#pragma once

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "assoc/adjfixture.h"
#include "box.h"
#include "domadj.h"
#include "dvec.h"
#include "edgepolygon.h"
#include "exception.h"
#include "geom.h"
#include "geom3vtx.h"
#include "initializegeom.h"
#include "prop.h"
#include "serializable.h"
#include "serialstream.h"
#include "tavrelmanifolds.h"
#include "transform.h"
#include "utilserialfactory.h"

namespace modeltest {

using qnvec::DVec3;

enum class CurveKind : int { Line = 0, Arc = 1 };
enum class SurfKind : int { Plane = 0, Cylinder = 1, Sphere = 2 };

// An edge from vertex start to vertex end: a straight segment, or an arc of the unit circle
// about center (radius 1 unless set) that leaves the start vertex counter-clockwise about
// normal and runs span radians (its parameter range). The end vertex of an arc is expected where the arc ends.
struct TableEdge {
    int start = 0;
    int end = 0;
    CurveKind kind = CurveKind::Line;
    DVec3 center;
    DVec3 normal{0, 0, 1};
    double span = 0.0;
    double radius = 1.0;  // of an arc, whose parameter stays the angle; not part of the record
};

// A face of a 3-D table: its surface kind, its edges with the sense of use (1, -1, or 2 for
// both), and for a plane one of its vertices and its normal.
struct TableFace {
    SurfKind kind = SurfKind::Plane;
    std::vector<std::pair<int, int>> edges;
    int vertex = 0;
    DVec3 normal{0, 0, 1};
};

// Everything a table geometry answers from. Boundary entities are the vertices in 1-D, the
// edges in 2-D and the faces in 3-D; upDown holds their (up, down) labels.
struct GeomTable {
    int sdim = 2;
    int type = -1;
    double gtol = 1e-10;
    std::vector<DVec3> vtx;  // the first sdim components count
    std::vector<TableEdge> edges;
    std::vector<TableFace> faces;
    std::vector<std::array<int, 2>> upDown;
    int nDom = 1;
    int nVoids = 0;
    std::vector<std::pair<int, int>> isolVtxDom;  // (vertex, domain label)
    std::vector<int> freeIsol;                    // per dimension 0..sdim; empty: not answered
    std::vector<int> bndParts;                    // per boundary entity; empty: all part 0
    double box1Margin = 0.0;                      // BOX1 is the vertex box widened by this
    bool cadRep = false;                          // hasCadRep; not part of the record
};

inline bool same(const DVec3& a, const DVec3& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }
inline bool same(const std::vector<DVec3>& a, const std::vector<DVec3>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const DVec3& x, const DVec3& y) { return same(x, y); });
}
inline bool operator==(const TableEdge& a, const TableEdge& b) {
    return a.start == b.start && a.end == b.end && a.kind == b.kind && same(a.center, b.center) &&
           same(a.normal, b.normal) && a.span == b.span;
}
inline bool operator==(const TableFace& a, const TableFace& b) {
    return a.kind == b.kind && a.edges == b.edges && a.vertex == b.vertex && same(a.normal, b.normal);
}
inline bool operator==(const GeomTable& a, const GeomTable& b) {
    return a.sdim == b.sdim && a.type == b.type && a.gtol == b.gtol && same(a.vtx, b.vtx) && a.edges == b.edges &&
           a.faces == b.faces && a.upDown == b.upDown && a.nDom == b.nDom && a.nVoids == b.nVoids &&
           a.isolVtxDom == b.isolVtxDom && a.freeIsol == b.freeIsol && a.bndParts == b.bndParts &&
           a.box1Margin == b.box1Margin;
}

// A geometry answering from a GeomTable. Polygons are cached per edge, each edge writing only
// its own slot; the adjacency is built on first use.
class TableGeom : public Geom {
public:
    TableGeom() : TableGeom(GeomTable{}) {}
    explicit TableGeom(GeomTable t)
        : Geom(t.type, t.gtol), t_(std::move(t)), polys_(t_.edges.size()), adjLock_(std::make_shared<std::mutex>()) {}
    TableGeom(const TableGeom& other) : Geom(other), t_(other.t_), polys_(other.polys_), adjLock_(other.adjLock_) {
        std::lock_guard<std::mutex> lock(*adjLock_);
        adj_ = other.adj_;
    }

    const GeomTable& table() const { return t_; }

    static std::string getStaticClassID() { return "TableGeom"; }
    std::string getClassID() const override { return getStaticClassID(); }

    // version 0, sdim, type, gtol, the tables in field order, then the attribute block.
    void serializeRaw(OSerialStream& os, qnbase::Prop& prop) const override {
        os << 0u << t_.sdim << getType() << getGTol();
        os << static_cast<int>(t_.vtx.size());
        for (const DVec3& v : t_.vtx) os << v;
        os << static_cast<int>(t_.edges.size());
        for (const TableEdge& e : t_.edges)
            os << e.start << e.end << static_cast<int>(e.kind) << e.center << e.normal << e.span;
        os << static_cast<int>(t_.faces.size());
        for (const TableFace& f : t_.faces) {
            os << static_cast<int>(f.kind) << f.vertex << f.normal << static_cast<int>(f.edges.size());
            for (const auto& [e, sense] : f.edges) os << e << sense;
        }
        os << static_cast<int>(t_.upDown.size());
        for (const auto& ud : t_.upDown) os << ud[0] << ud[1];
        os << t_.nDom << t_.nVoids << static_cast<int>(t_.isolVtxDom.size());
        for (const auto& [v, d] : t_.isolVtxDom) os << v << d;
        writeInts(os, t_.freeIsol);
        writeInts(os, t_.bndParts);
        os << t_.box1Margin;
        serializeAttributes(os, prop);
    }

    void deserializeRaw(ISerialStream& is) override {
        unsigned version = 0;
        is >> version;
        if (version != 0) QN_THROW("Incompatible_native_file_version", "Version", static_cast<int>(version));
        GeomTable t;
        is >> t.sdim >> t.type >> t.gtol;
        if (t.sdim < 1 || t.sdim > 3) QN_THROW("Internal_geometry_error", "Sdim", t.sdim);
        t.vtx.resize(readCount(is, 24));
        for (DVec3& v : t.vtx) is >> v;
        t.edges.resize(readCount(is, 36));
        for (TableEdge& e : t.edges) {
            int kind = 0;
            is >> e.start >> e.end >> kind >> e.center >> e.normal >> e.span;
            e.kind = static_cast<CurveKind>(kind);
        }
        t.faces.resize(readCount(is, 16));
        for (TableFace& f : t.faces) {
            int kind = 0;
            is >> kind >> f.vertex >> f.normal;
            f.kind = static_cast<SurfKind>(kind);
            f.edges.resize(readCount(is, 8));
            for (auto& [e, sense] : f.edges) is >> e >> sense;
        }
        t.upDown.resize(readCount(is, 8));
        for (auto& ud : t.upDown) is >> ud[0] >> ud[1];
        is >> t.nDom >> t.nVoids;
        t.isolVtxDom.resize(readCount(is, 8));
        for (auto& [v, d] : t.isolVtxDom) is >> v >> d;
        readInts(is, t.freeIsol);
        readInts(is, t.bndParts);
        is >> t.box1Margin;
        TableGeom read(t);
        read.init(t.type, t.gtol, getResTol());
        read.deserializeAttributes(is);
        read.checkValidityImpl(1.0);
        *this = read;
    }
    TableGeom& operator=(const TableGeom& other) {
        Geom::operator=(other);
        t_ = other.t_;
        polys_ = other.polys_;
        adjLock_ = other.adjLock_;
        adj_ = other.adj_;
        return *this;
    }

    int getSdim() const override { return t_.sdim; }

    bool isEntityLinear(int dim, int ent) const override {
        if (dim == 0) return true;
        if (dim == 1 && t_.sdim > 1) return edge(ent).kind == CurveKind::Line;
        if (dim == 2 && t_.sdim == 3) return face(ent).kind == SurfKind::Plane;
        return false;
    }
    void getLinearEntityData(int dim, int ent, LinearEntityData& data) const override {
        if (dim == 1 && t_.sdim > 1) {
            edge(ent);
            getLinearEntityDataForEdge(ent, data);
            return;
        }
        if (dim == 2 && t_.sdim == 3 && face(ent).kind == SurfKind::Plane) {
            data.point = t_.vtx[static_cast<std::size_t>(face(ent).vertex)];
            data.direction = face(ent).normal * (1.0 / face(ent).normal.norm());
            return;
        }
        QN_THROW("Internal_geometry_error", "Entity", ent, "Not a linear entity");
    }
    const std::shared_ptr<EdgePolygon>& getEdgePolygon(int e, bool) const override {
        edge(e);
        if (!polys_[static_cast<std::size_t>(e)]) computeEdgePolygon(e);
        return polys_[static_cast<std::size_t>(e)];
    }
    void getVtxCoord(Array<double, 2>& coords) const override {
        coords.resize(t_.sdim, static_cast<std::int64_t>(t_.vtx.size()));
        for (std::size_t i = 0; i < t_.vtx.size(); ++i)
            for (int j = 0; j < t_.sdim; ++j) coords(j, i) = component(t_.vtx[i], j);
    }
    int getNumEnt(int dim) const override {
        if (dim == t_.sdim) return t_.nDom;
        if (dim == 0) return static_cast<int>(t_.vtx.size());
        if (dim == 1 && t_.sdim > 1) return static_cast<int>(t_.edges.size());
        if (dim == 2 && t_.sdim > 2) return static_cast<int>(t_.faces.size());
        return 0;
    }
    std::shared_ptr<qngeom::DomAdj> getDomAdj() const override {
        std::lock_guard<std::mutex> lock(*adjLock_);
        if (!adj_) adj_ = adjtest::makeAdj(topo());
        return adj_;
    }

    std::shared_ptr<Geom> duplicate() const override {
        auto copy = std::make_shared<TableGeom>(t_);
        duplicateGeom(*copy);
        return copy;
    }
    bool isVirtual(int, int) const override { return false; }
    bool isVirtual() const override { return false; }
    bool isAssembly() const override { return false; }
    int getNumParts() const override { return 1; }
    void getEntityPartID(int dim, std::vector<int>& v) const override {
        if (dim == t_.sdim - 1 && !t_.bndParts.empty()) {
            v = t_.bndParts;
            return;
        }
        Geom::getEntityPartID(dim, v);
    }
    bool isSolid() const override { return getType() == t_.sdim; }
    bool hasCadRep() const override { return t_.cadRep; }
    // The edge curves in edge order, in 3-D followed by a plane through each planar face's
    // vertex (other faces have no manifold here).
    std::vector<std::shared_ptr<GeomMfd>> getManifolds() const override {
        std::vector<std::shared_ptr<GeomMfd>> out;
        if (t_.sdim < 2) return out;
        for (const TableEdge& e : t_.edges) {
            if (t_.sdim == 2)
                out.push_back(curve2(e));
            else
                out.push_back(curve3(e));
        }
        for (const TableFace& f : t_.faces) {
            if (t_.sdim != 3 || f.kind != SurfKind::Plane) continue;
            const DVec3 n = f.normal * (1.0 / f.normal.norm());
            DVec3 du = std::abs(n.x) < 0.9 ? cross(n, DVec3(1, 0, 0)) : cross(n, DVec3(0, 1, 0));
            du *= 1.0 / du.norm();
            out.push_back(std::make_shared<qntavrel::TavrelPlane>(t_.vtx[static_cast<std::size_t>(f.vertex)], du,
                                                                  cross(n, du), 0.0, 1.0, 0.0, 1.0));
        }
        return out;
    }
    int getNumFreeIsolEnt(int dim) const override {
        if (t_.freeIsol.empty()) return Geom::getNumFreeIsolEnt(dim);
        return t_.freeIsol.at(static_cast<std::size_t>(dim));
    }
    int getNumVtx() const override { return getNumEnt(0); }
    int getNumEdg() const override { return t_.sdim > 1 ? static_cast<int>(t_.edges.size()) : 0; }
    int getNumDom() const override { return t_.nDom; }
    int getNumFiniteVoids() const override { return t_.nVoids; }
    void getVtxIsolDomExt(std::vector<std::pair<bool, int>>& v) const override {
        v.assign(t_.vtx.size(), {false, 0});
        for (const auto& [vertex, dom] : t_.isolVtxDom) v.at(static_cast<std::size_t>(vertex)) = {true, dom};
    }
    void getEdgVtx(Array<int, 2>& edgVtx) const override {
        edgVtx.resize(2, getNumEdg());
        for (int e = 0; e < getNumEdg(); ++e) {
            edgVtx(0, e) = t_.edges[static_cast<std::size_t>(e)].start;
            edgVtx(1, e) = t_.edges[static_cast<std::size_t>(e)].end;
        }
    }
    void getUpDownExt(Array<int, 2>& upDown) const override {
        upDown.resize(2, static_cast<std::int64_t>(t_.upDown.size()));
        for (std::size_t k = 0; k < t_.upDown.size(); ++k) {
            upDown(0, k) = t_.upDown[k][0];
            upDown(1, k) = t_.upDown[k][1];
        }
    }
    std::shared_ptr<qngeom::DomAdj> getDomAdjPartial(const DimPairs&) const override { return getDomAdj(); }
    int getEdgCrvSense(int) const override { return 1; }
    int getBndMfdSense(int) const override { return 1; }
    // The box of the vertices of the boundary entities that bound the domain label.
    void getSubMinMaxCoord(int dom, Array<double, 2>& min, Array<double, 2>& max, BoxType) const override {
        std::vector<int> verts;
        for (std::size_t k = 0; k < t_.upDown.size(); ++k) {
            if (t_.upDown[k][0] != dom && t_.upDown[k][1] != dom) continue;
            for (int v : boundaryVertices(static_cast<int>(k))) verts.push_back(v);
        }
        min.resize(t_.sdim, 1);
        max.resize(t_.sdim, 1);
        for (int j = 0; j < t_.sdim; ++j) {
            min(j, 0) = std::numeric_limits<double>::infinity();
            max(j, 0) = -std::numeric_limits<double>::infinity();
            for (int v : verts) {
                min(j, 0) = std::min(min(j, 0), component(t_.vtx[static_cast<std::size_t>(v)], j));
                max(j, 0) = std::max(max(j, 0), component(t_.vtx[static_cast<std::size_t>(v)], j));
            }
        }
    }
    void getEdgParam(Array<double, 2>& params) const override {
        params.resize(2, getNumEdg());
        for (int e = 0; e < getNumEdg(); ++e) {
            params(0, e) = 0.0;
            params(1, e) = length(t_.edges[static_cast<std::size_t>(e)]);
        }
    }
    void computeEdgePolygon(int e) const override {
        if (t_.sdim < 2) QN_THROW("Unsupported_operation_on_this_type_of_object");
        const TableEdge& te = edge(e);
        polys_[static_cast<std::size_t>(e)] = t_.sdim == 2 ? std::make_shared<EdgePolygon>(curve2(te), 1e-9, 1e-9)
                                                          : std::make_shared<EdgePolygon>(curve3(te), 1e-9, 1e-9);
    }
    // Maps the vertices and arc centres as points, the arc and face normals as the normals of
    // the mapped planes (kept unit) and the arc radii by the length scale, as the curves and
    // surfaces of a real geometry follow its transform; drops the cached polygons and boxes.
    // Arcs cannot become ellipses here: a transform that is not isotropic on a table with arcs
    // throws "Unsupported_operation_on_this_type_of_object" before anything changes.
    void transform(const qngeom::Transform& t, qnbase::Prop&, qnbase::Prop&) override {
        if (t.getSdim() != t_.sdim) QN_THROW("Internal_geometry_error", "Transform of another space dimension");
        const bool arcs = std::any_of(t_.edges.begin(), t_.edges.end(),
                                      [](const TableEdge& e) { return e.kind == CurveKind::Arc; });
        if (arcs && !t.isIsotropic()) QN_THROW("Unsupported_operation_on_this_type_of_object");
        if (t_.sdim >= 2) {
            qngeom::Transform t3(t);
            if (t_.sdim == 2) t3.embed();
            // The normal n = a x b of unit a and b maps to (A a) x (A b), the cofactor of A.
            const auto normal = [&t3](const DVec3& n) {
                const DVec3 u = n * (1.0 / n.norm());
                DVec3 a = std::abs(u.x) < 0.9 ? cross(u, DVec3(1, 0, 0)) : cross(u, DVec3(0, 1, 0));
                a *= 1.0 / a.norm();
                DVec3 b = cross(u, a);
                t3.transformVector(a);
                t3.transformVector(b);
                const DVec3 m = cross(a, b);
                return m * (1.0 / m.norm());
            };
            for (TableEdge& e : t_.edges) {
                if (e.kind != CurveKind::Arc) continue;
                DVec3 e1 = t_.vtx[static_cast<std::size_t>(e.start)] - e.center;
                e1 *= 1.0 / e1.norm();
                t3.transformVector(e1);
                e.radius *= e1.norm();
                e.normal = normal(e.normal);
                t.transformPoint(e.center);
            }
            for (TableFace& f : t_.faces) f.normal = normal(f.normal);
        }
        for (DVec3& v : t_.vtx) t.transformPoint(v);
        polys_.assign(polys_.size(), nullptr);
        resetBoxes();
    }
    // Every index of the tables lies in range; records the scale it was given.
    void checkValidityImpl(double scale) const override {
        lastScale_ = scale;
        const int nV = static_cast<int>(t_.vtx.size());
        for (const TableEdge& e : t_.edges)
            if (e.start < 0 || e.start >= nV || e.end < 0 || e.end >= nV)
                QN_THROW("Internal_geometry_error", "Edge vertex outside the vertices");
        for (const TableFace& f : t_.faces)
            for (const auto& [e, sense] : f.edges)
                if (e < 0 || e >= static_cast<int>(t_.edges.size()) || f.vertex < 0 || f.vertex >= nV)
                    QN_THROW("Internal_geometry_error", "Face entry outside the tables");
        const std::size_t nBnd = t_.sdim == 1 ? t_.vtx.size() : t_.sdim == 2 ? t_.edges.size() : t_.faces.size();
        if (t_.upDown.size() != nBnd) QN_THROW("Internal_geometry_error", "One label pair per boundary entity expected");
        for (const auto& ud : t_.upDown)
            for (int label : ud)
                if (label < -t_.nVoids || label > t_.nDom) QN_THROW("Internal_geometry_error", "Label outside the domains");
        for (const auto& [v, d] : t_.isolVtxDom)
            if (v < 0 || v >= nV) QN_THROW("Internal_geometry_error", "Isolated vertex outside the vertices");
    }
    double lastValidityScale() const { return lastScale_; }

    using Geom::getLinearEntityDataForEdge;
    using Geom::resetBoxes;
    using Geom::sampleBoundaryEntity;
    using Geom::vertexDeriv;

protected:
    // The graphs of getDomAdj; without keepVoids void labels become the outside 0, the first
    // record of a position kept.
    void adj(const DimPairs& pairs, AdjGraphs& graphs, bool keepVoids) const override {
        getDomAdj()->getAdjGraphs(pairs, graphs);
        if (keepVoids) return;
        for (std::size_t i = 0; i < graphs.size(); ++i) {
            const bool rowDom = pairs[0][i] == t_.sdim, colDom = pairs[1][i] == t_.sdim;
            if (!rowDom && !colDom) continue;
            auto g = std::make_shared<AdjacencyGraph<int>>();
            std::set<std::pair<int, int>> seen;
            for (const auto& r : graphs[i]->records) {
                const int a = rowDom ? std::max(r.first, 0) : r.first, b = colDom ? std::max(r.second, 0) : r.second;
                if (seen.insert({a, b}).second) g->records.push_back({a, b, r.value});
            }
            graphs[i] = g;
        }
    }
    std::shared_ptr<qngeom::Box> makeBox(BoxType type) const override {
        if (t_.vtx.empty()) return std::make_shared<qngeom::Box>();
        Array<double, 2> coords;
        getVtxCoord(coords);
        auto box = std::make_shared<qngeom::Box>(coords);
        if (type == BOX1 && t_.box1Margin != 0) box->extend(t_.box1Margin);
        return box;
    }

private:
    void checkType(int type) const override {
        if (type < -1 || type > t_.sdim) QN_THROW("Internal_geometry_error", "Invalid geometry object type:", type);
    }

    static double component(const DVec3& v, int j) { return j == 0 ? v.x : j == 1 ? v.y : v.z; }
    static double length(const TableEdge& e, const std::vector<DVec3>& vtx) {
        return e.kind == CurveKind::Arc ? e.span : (vtx[static_cast<std::size_t>(e.end)] - vtx[static_cast<std::size_t>(e.start)]).norm();
    }
    double length(const TableEdge& e) const { return length(e, t_.vtx); }
    const TableEdge& edge(int e) const {
        if (e < 0 || e >= static_cast<int>(t_.edges.size()) || t_.sdim < 2) QN_THROW("Edge_index_not_valid", "Edge", e);
        return t_.edges[static_cast<std::size_t>(e)];
    }
    const TableFace& face(int f) const {
        if (f < 0 || f >= static_cast<int>(t_.faces.size())) QN_THROW("Face_index_not_valid", "Face", f);
        return t_.faces[static_cast<std::size_t>(f)];
    }
    std::vector<int> boundaryVertices(int k) const {
        if (t_.sdim == 1) return {k};
        if (t_.sdim == 2) return {t_.edges[static_cast<std::size_t>(k)].start, t_.edges[static_cast<std::size_t>(k)].end};
        std::vector<int> out;
        for (const auto& [e, sense] : t_.faces[static_cast<std::size_t>(k)].edges) {
            out.push_back(t_.edges[static_cast<std::size_t>(e)].start);
            out.push_back(t_.edges[static_cast<std::size_t>(e)].end);
        }
        return out;
    }
    // The arc's start direction and the direction a quarter turn on, about its normal.
    void arcFrame(const TableEdge& e, DVec3& e1, DVec3& e2) const {
        e1 = t_.vtx[static_cast<std::size_t>(e.start)] - e.center;
        e1 *= 1.0 / e1.norm();
        const DVec3 n = e.normal * (1.0 / e.normal.norm());
        e2 = cross(n, e1);
    }
    std::shared_ptr<GeomCurve2> curve2(const TableEdge& e) const {
        const DVec3& p = t_.vtx[static_cast<std::size_t>(e.start)];
        if (e.kind == CurveKind::Line) {
            DVec3 d = t_.vtx[static_cast<std::size_t>(e.end)] - p;
            const double len = d.norm();
            d *= 1.0 / len;
            return std::make_shared<qntavrel::TavrelLine2>(qnvec::DVec2(p.x, p.y), qnvec::DVec2(d.x, d.y), 0.0, len);
        }
        DVec3 e1, e2;
        arcFrame(e, e1, e2);
        return std::make_shared<qntavrel::TavrelCircle2>(qnvec::DVec2(e.center.x, e.center.y), qnvec::DVec2(e1.x, e1.y),
                                                         qnvec::DVec2(e2.x, e2.y), e.radius, 0.0, e.span);
    }
    std::shared_ptr<GeomCurve3> curve3(const TableEdge& e) const {
        const DVec3& p = t_.vtx[static_cast<std::size_t>(e.start)];
        if (e.kind == CurveKind::Line) {
            DVec3 d = t_.vtx[static_cast<std::size_t>(e.end)] - p;
            const double len = d.norm();
            d *= 1.0 / len;
            return std::make_shared<qntavrel::TavrelLine3>(p, d, 0.0, len);
        }
        DVec3 e1, e2;
        arcFrame(e, e1, e2);
        return std::make_shared<qntavrel::TavrelCircle3>(e.center, e1, e2, e.radius, 0.0, e.span);
    }
    adjtest::Topo topo() const {
        adjtest::Topo t;
        t.sdim = t_.sdim;
        t.nVtx = static_cast<int>(t_.vtx.size());
        t.nDom = t_.nDom;
        t.nVoids = t_.nVoids;
        for (const TableEdge& e : t_.edges) t.edgVtx.push_back({e.start, e.end});
        t.upDown = t_.upDown;
        t.isolVtxDom = t_.isolVtxDom;
        if (t_.sdim == 3) {
            t.edgFac.resize(t_.edges.size());
            for (std::size_t f = 0; f < t_.faces.size(); ++f)
                for (const auto& [e, sense] : t_.faces[f].edges)
                    t.edgFac[static_cast<std::size_t>(e)].emplace_back(static_cast<int>(f), sense);
        }
        return t;
    }
    static void writeInts(OSerialStream& os, const std::vector<int>& v) {
        os << static_cast<int>(v.size());
        for (int x : v) os << x;
    }
    static std::size_t readCount(ISerialStream& is, std::uint64_t bytesPerElement) {
        const qnserial::CountRead c = qnserial::readCheckedCount(is, bytesPerElement);
        if (c.status == qnserial::CountStatus::negative) QN_THROW("Error_reading_file", "Count", c.count);
        if (c.status == qnserial::CountStatus::tooLarge) QN_THROW("End_of_file_reached", "File_block_size", c.bytes);
        if (!c.bounded && c.count > (1 << 20)) QN_THROW("Error_reading_file", "Count", c.count);
        return static_cast<std::size_t>(c.count);
    }
    static void readInts(ISerialStream& is, std::vector<int>& v) {
        v.resize(readCount(is, 4));
        for (int& x : v) is >> x;
    }

    GeomTable t_;
    mutable std::vector<std::shared_ptr<EdgePolygon>> polys_;
    std::shared_ptr<std::mutex> adjLock_;
    mutable std::shared_ptr<qngeom::DomAdj> adj_;
    mutable double lastScale_ = 0.0;
};

// A table geometry whose faces are sampled by the test: sampler(face, n, points, normals)
// fills sdim x n arrays and returns the number of samples; edges sample as the base does.
class SampledTableGeom : public TableGeom {
public:
    using Sampler = std::function<int(int, int, Array<double, 2>&, Array<double, 2>&)>;
    SampledTableGeom(GeomTable t, Sampler sampler) : TableGeom(std::move(t)), sampler_(std::move(sampler)) {}

protected:
    int sampleBoundaryEntity(int dim, int ent, int n, Array<double, 2>& coords, Array<double, 2>& derivs) const override {
        if (dim == 2 && getSdim() == 3) return sampler_(ent, n, coords, derivs);
        return TableGeom::sampleBoundaryEntity(dim, ent, n, coords, derivs);
    }

private:
    Sampler sampler_;
};

// Makes TableGeom objects for the serialization factories.
class TableGeomFactory : public qnbase::SerialFactory {
public:
    std::shared_ptr<qnbase::Serializable> create(std::string classId, boost::any&) override {
        if (classId == TableGeom::getStaticClassID()) return std::make_shared<TableGeom>();
        return nullptr;
    }
};

// Makes the serialization factories know what the geometry tests read, once per process: the
// utilities' factory, the geometry library's and TableGeom.
inline void registerTestFactories() {
    static const bool once = [] {
        qnutil::initializeUtil();
        qngeom::initializeGeom();
        qnbase::Serializable::addFactory(std::make_shared<TableGeomFactory>());
        return true;
    }();
    (void)once;
}

// How a CountingTableGeom fails on a chosen edge.
enum class FailKind { Key, BadAlloc, StdError, EmptyWhat, Other };

// A table geometry that counts makeBox and computeEdgePolygon, records which thread made each
// polygon in which order, keeps chosen edges out of the parallel loop (isParallelEdgeEvalBuggy)
// and fails on chosen edges or in makeBox.
class CountingTableGeom : public TableGeom {
public:
    struct Call {
        int edge;
        std::thread::id thread;
    };

    explicit CountingTableGeom(GeomTable t) : TableGeom(std::move(t)) {}

    std::set<int> failEdges;
    FailKind failKind = FailKind::Key;
    std::set<int> buggyEdges;
    bool failMakeBox = false;
    std::chrono::microseconds makeBoxDelay{0};

    int makeBoxCalls() const { return makeBoxCalls_.load(); }
    int polygonCalls() const { return polygonCalls_.load(); }
    std::vector<Call> calls() const {
        std::lock_guard<std::mutex> lock(callsLock_);
        return calls_;
    }

    bool isParallelEdgeEvalBuggy(int e) const override { return buggyEdges.count(e) != 0; }
    void computeEdgePolygon(int e) const override {
        polygonCalls_.fetch_add(1);
        {
            std::lock_guard<std::mutex> lock(callsLock_);
            calls_.push_back({e, std::this_thread::get_id()});
        }
        if (failEdges.count(e)) fail(e);
        TableGeom::computeEdgePolygon(e);
    }

protected:
    std::shared_ptr<qngeom::Box> makeBox(BoxType type) const override {
        makeBoxCalls_.fetch_add(1);
        if (makeBoxDelay.count() > 0) std::this_thread::sleep_for(makeBoxDelay);
        if (failMakeBox) QN_THROW("Internal_geometry_error", "makeBox failed on purpose");
        return TableGeom::makeBox(type);
    }

private:
    [[noreturn]] void fail(int e) const {
        switch (failKind) {
        case FailKind::Key:
            QN_THROW("Edge_index_not_valid", "Edge", e);
        case FailKind::BadAlloc:
            throw std::bad_alloc();
        case FailKind::StdError:
            throw std::runtime_error("edge " + std::to_string(e) + " broke");
        case FailKind::EmptyWhat:
            throw std::runtime_error("");
        case FailKind::Other:
            throw e;
        }
        throw e;
    }

    mutable std::atomic<int> makeBoxCalls_{0};
    mutable std::atomic<int> polygonCalls_{0};
    mutable std::mutex callsLock_;
    mutable std::vector<Call> calls_;
};

// --- Standard tables ---

// 1-D: vertices at x = 0 and x = 1 with one domain between them.
inline GeomTable interval1() {
    GeomTable t;
    t.sdim = 1;
    t.vtx = {DVec3(0, 0, 0), DVec3(1, 0, 0)};
    t.upDown = {{{1, 0}}, {{0, 1}}};
    return t;
}

// 2-D: nothing at all (one domain, no vertex, no edge).
inline GeomTable empty2() {
    GeomTable t;
    t.sdim = 2;
    return t;
}

// 2-D: the axis-parallel rectangle from lo to hi, edges counter-clockwise from lo, one domain.
inline GeomTable rect2(qnvec::DVec2 lo = {0, 0}, qnvec::DVec2 hi = {1, 1}) {
    GeomTable t;
    t.sdim = 2;
    t.vtx = {DVec3(lo.x, lo.y, 0), DVec3(hi.x, lo.y, 0), DVec3(hi.x, hi.y, 0), DVec3(lo.x, hi.y, 0)};
    for (int i = 0; i < 4; ++i) {
        TableEdge e;
        e.start = i;
        e.end = (i + 1) % 4;
        t.edges.push_back(e);
        t.upDown.push_back({{1, 0}});
    }
    return t;
}

// 2-D: n free quarter arcs of the unit circle, arc i about (3i, 0) from (3i + 1, 0) to
// (3i, 1), no domain.
inline GeomTable arcs2(int n) {
    GeomTable t;
    t.sdim = 2;
    t.nDom = 0;
    for (int i = 0; i < n; ++i) {
        TableEdge e;
        e.start = 2 * i;
        e.end = 2 * i + 1;
        e.kind = CurveKind::Arc;
        e.center = DVec3(3.0 * i, 0, 0);
        e.span = M_PI / 2;
        t.vtx.push_back(DVec3(3.0 * i + 1, 0, 0));
        t.vtx.push_back(DVec3(3.0 * i, 1, 0));
        t.edges.push_back(e);
        t.upDown.push_back({{0, 0}});
    }
    return t;
}

// 3-D: the box from lo to hi (vertex v has coordinate i at hi when bit i of v is set), 12
// straight edges from the lower to the higher vertex, 6 planar faces (face 2 axis + side,
// outward normals), one domain.
inline GeomTable box3(DVec3 lo = {0, 0, 0}, DVec3 hi = {1, 1, 1}) {
    adjtest::Topo topo;
    topo.sdim = 3;
    adjtest::addCube(topo, 0, 1);
    GeomTable t;
    t.sdim = 3;
    for (int v = 0; v < 8; ++v)
        t.vtx.push_back(DVec3(v & 1 ? hi.x : lo.x, v & 2 ? hi.y : lo.y, v & 4 ? hi.z : lo.z));
    for (const auto& ev : topo.edgVtx) {
        TableEdge e;
        e.start = ev[0];
        e.end = ev[1];
        t.edges.push_back(e);
    }
    t.faces.resize(6);
    for (int axis = 0; axis < 3; ++axis)
        for (int side = 0; side < 2; ++side) {
            TableFace& f = t.faces[static_cast<std::size_t>(2 * axis + side)];
            f.vertex = side << axis;
            const double s = side ? 1.0 : -1.0;
            f.normal = DVec3(axis == 0 ? s : 0, axis == 1 ? s : 0, axis == 2 ? s : 0);
        }
    for (std::size_t e = 0; e < topo.edgFac.size(); ++e)
        for (const auto& [f, sense] : topo.edgFac[e]) t.faces[static_cast<std::size_t>(f)].edges.emplace_back(static_cast<int>(e), sense);
    t.upDown = topo.upDown;
    return t;
}

inline std::shared_ptr<TableGeom> make(const GeomTable& t) { return std::make_shared<TableGeom>(t); }

// A 3-D vertex at three coordinates, not isolated, without tolerances of its own.
class TableVtx3 : public Geom3Vtx {
public:
    TableVtx3(double x, double y, double z) : c_{x, y, z} {}
    double getCoord(int k) const override { return c_.at(static_cast<std::size_t>(k)); }
    bool isIsolated() const override { return false; }
    int getDomain() const override { return 0; }
    void getIsolatedFaces(std::vector<int>& faces) const override { faces.clear(); }

private:
    std::array<double, 3> c_;
};

}  // namespace modeltest
