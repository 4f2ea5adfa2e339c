// Mesh as a GeomMesh (its geometric entities), its adjacency graphs, checksum and record.
#include "mesh.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "checksum.h"
#include "exception.h"
#include "meshdata.h"
#include "serialstream.h"

namespace {

[[noreturn]] void bad(const std::string& detail) {
    QN_THROW("Internal_error_mesh_processing", detail);
}

using qnvec::DVec3;

DVec3 sub(const DVec3& a, const DVec3& b) { return DVec3{a.x - b.x, a.y - b.y, a.z - b.z}; }
using qnvec::cross;
using qnvec::dot;
double norm(const DVec3& a) { return std::sqrt(dot(a, a)); }
DVec3 scaled(const DVec3& a, double s) { return DVec3{a.x * s, a.y * s, a.z * s}; }

constexpr int kRecordVersion = 1;

int readCount(ISerialStream& is, std::uint64_t bytes) {
    const qnserial::CountRead c = qnserial::readCheckedCount(is, bytes);
    if (c.status == qnserial::CountStatus::negative) QN_THROW("Error_reading_file", "Count", c.count);
    if (c.status == qnserial::CountStatus::tooLarge) QN_THROW("End_of_file_reached", "File_block_size", c.bytes);
    return c.count;
}

template <class Rows>
void readRows(ISerialStream& is, Rows& rows) {
    const int n = readCount(is, 4);
    rows.clear();
    for (int i = 0; i < n; ++i) {
        rows.emplace_back();
        is >> rows.back();
    }
}

template <class Rows>
void writeRows(OSerialStream& os, const Rows& rows) {
    os << static_cast<int>(rows.size());
    for (const auto& r : rows) os << r;
}

}  // namespace

// --- Geometric entities ---

int Mesh::getNumEnt(int dim) const {
    if (dim < 0 || dim > sdim_) return 0;
    int n = 0;
    for (const auto& t : tables_) {
        if (t.type.getEDim() != dim) continue;
        for (int e : domains_[static_cast<std::size_t>(tableIndex(t))]) n = std::max(n, dim == sdim_ ? e : e + 1);
    }
    return n;
}

void Mesh::getVtxCoord(Array<double, 2>& coords) const {
    (void)checkedVertexCount();
    const int n = getNumEnt(0);
    coords.resize(sdim_, n);
    for (int d = 0; d < sdim_; ++d)
        for (int v = 0; v < n; ++v) coords(d, v) = 0.0;
    const TypeTable* t = findTable("vtx");
    if (!t || sdim_ == 0) return;
    const IntVec& ents = domains_[static_cast<std::size_t>(tableIndex(*t))];
    for (std::size_t e = 0; e < ents.size(); ++e)
        for (int d = 0; d < sdim_; ++d)
            coords(d, ents[e]) = vertices_[static_cast<std::size_t>(d)][static_cast<std::size_t>(t->nodes[e])];
}

std::vector<int> Mesh::entityCorners(int dim, int ent) const {
    (void)checkedVertexCount();
    if (ent < 0 || ent >= getNumEnt(dim)) bad("entity " + std::to_string(ent) + " of dimension " + std::to_string(dim));
    std::vector<int> corners;
    std::set<int> seen;
    for (const auto& t : tables_) {
        if (t.type.getEDim() != dim) continue;
        const int k = t.type.getNumNodes(), c = t.type.getNumVertices();
        const IntVec& ents = domains_[static_cast<std::size_t>(tableIndex(t))];
        for (std::size_t e = 0; e < ents.size(); ++e) {
            if (ents[e] != ent) continue;
            for (int j = 0; j < c; ++j) {
                const int v = t.nodes[e * static_cast<std::size_t>(k) + static_cast<std::size_t>(j)];
                if (seen.insert(v).second) corners.push_back(v);
            }
        }
    }
    return corners;
}

namespace {

// The line (dim 1) or plane (dim 2) through the points: origin, unit direction or normal;
// false when the points span less than the dimension.
bool fit(const std::vector<DVec3>& pts, int dim, DVec3& origin, DVec3& dir) {
    if (pts.size() < static_cast<std::size_t>(dim + 1)) return false;
    origin = pts[0];
    std::size_t far = 0;
    double best = 0.0;
    for (std::size_t i = 1; i < pts.size(); ++i) {
        const double d = norm(sub(pts[i], origin));
        if (d > best) best = d, far = i;
    }
    if (best == 0.0) return false;
    const DVec3 u = scaled(sub(pts[far], origin), 1.0 / best);
    if (dim == 1) {
        dir = u;
        return true;
    }
    best = 0.0;
    DVec3 n{0, 0, 0};
    for (const auto& p : pts) {
        const DVec3 c = cross(u, sub(p, origin));
        const double d = norm(c);
        if (d > best) best = d, n = c;
    }
    if (best == 0.0) return false;
    dir = scaled(n, 1.0 / best);
    return true;
}

}  // namespace

bool Mesh::isEntityLinear(int dim, int ent) const {
    if (dim < 1 || dim > 2 || dim >= std::max(sdim_, 1)) return false;
    std::vector<DVec3> pts;
    for (int v : entityCorners(dim, ent)) pts.push_back(vertex(v));
    DVec3 o, d;
    if (!fit(pts, dim, o, d)) return false;
    const double tol = getResTol() * getGScale(BOX0);
    for (const auto& p : pts) {
        const DVec3 r = sub(p, o);
        const double dist = dim == 1 ? norm(cross(d, r)) : std::fabs(dot(d, r));
        if (dist > tol) return false;
    }
    return true;
}

void Mesh::getLinearEntityData(int dim, int ent, LinearEntityData& data) const {
    if (dim < 1 || dim > 2 || !isEntityLinear(dim, ent)) bad("entity " + std::to_string(ent) + " of dimension " + std::to_string(dim) + " is not linear");
    // Oriented by the entity's first element.
    for (const auto& t : tables_) {
        if (t.type.getEDim() != dim) continue;
        const IntVec& ents = domains_[static_cast<std::size_t>(tableIndex(t))];
        const auto it = std::find(ents.begin(), ents.end(), ent);
        if (it == ents.end()) continue;
        const int* nd = t.nodes.data() + (it - ents.begin()) * t.type.getNumNodes();
        const DVec3 p0 = vertex(nd[0]);
        DVec3 dir = sub(vertex(nd[1]), p0);
        if (dim == 2) {
            const int last = t.type.linear().getName() == "quad" ? 3 : 2;
            dir = cross(sub(vertex(nd[1]), p0), sub(vertex(nd[last]), p0));
        }
        data.point = p0;
        data.direction = scaled(dir, 1.0 / norm(dir));
        return;
    }
    bad("entity without elements");
}

void Mesh::getCurvaturePropertiesStartGuess(int, int, double, bool, Array<double, 2>&, Array<double, 1>&) const {
    QN_THROW("Unsupported_mesh_operation", "Mesh::getCurvaturePropertiesStartGuess");
}

// --- Adjacency ---

void Mesh::adj(const IntRows& pairs, AdjGraphs& graphs) const {
    if (pairs.size() != 2 || pairs[0].size() != pairs[1].size()) bad("adjacency pairs: two rows of one length");
    (void)checkedVertexCount();
    graphs.clear();
    // The entities of dimension d: mesh vertices for 0, else the elements of dimension d in
    // type order, each by its corners.
    auto entities = [&](int d) {
        std::vector<std::vector<int>> out;
        if (d == 0) {
            out.resize(vertexCount());
            for (std::size_t v = 0; v < out.size(); ++v) out[v] = {static_cast<int>(v)};
            return out;
        }
        for (const auto& t : tables_) {
            if (t.type.getEDim() != d) continue;
            const int k = t.type.getNumNodes(), c = t.type.getNumVertices();
            for (int e = 0; e < elemCount(t); ++e)
                out.emplace_back(t.nodes.begin() + e * k, t.nodes.begin() + e * k + c);
        }
        return out;
    };
    for (std::size_t i = 0; i < pairs[0].size(); ++i) {
        const int d1 = pairs[0][i], d2 = pairs[1][i];
        if (d1 < 0 || d1 > sdim_ || d2 < 0 || d2 > sdim_) bad("adjacency pair (" + std::to_string(d1) + ", " + std::to_string(d2) + ")");
        auto g = std::make_shared<AdjacencyGraph<int>>();
        const auto a = entities(d1);
        const auto b = entities(d2);
        if (d1 == d2) {
            // Entities of one dimension sharing a facet (vertices: an element of dimension 1).
            std::map<std::pair<int, int>, int> seen;
            if (d1 == 0) {
                for (const auto& e : entities(1))
                    for (std::size_t x = 0; x + 1 < e.size(); ++x) {
                        const int u = e[x], v = e[x + 1];
                        if (seen.emplace(std::make_pair(u, v), 1).second) g->records.push_back({u, v, 1});
                        if (seen.emplace(std::make_pair(v, u), 1).second) g->records.push_back({v, u, 1});
                    }
            } else {
                std::vector<std::vector<int>> incident(vertexCount());
                for (std::size_t e = 0; e < a.size(); ++e)
                    for (int v : a[e]) incident[static_cast<std::size_t>(v)].push_back(static_cast<int>(e));
                for (std::size_t e = 0; e < a.size(); ++e) {
                    std::map<int, int> shared;
                    for (int v : a[e])
                        for (int f : incident[static_cast<std::size_t>(v)])
                            if (f != static_cast<int>(e)) ++shared[f];
                    for (const auto& [f, n] : shared)
                        if (n >= d1) g->records.push_back({static_cast<int>(e), f, 1});
                }
            }
        } else {
            // (high, low) when the low entity's corners are all corners of the high one.
            const bool down = d1 > d2;
            const auto& high = down ? a : b;
            const auto& low = down ? b : a;
            std::vector<std::vector<int>> incident(vertexCount());
            for (std::size_t e = 0; e < high.size(); ++e)
                for (int v : high[e]) incident[static_cast<std::size_t>(v)].push_back(static_cast<int>(e));
            for (std::size_t l = 0; l < low.size(); ++l) {
                std::map<int, int> count;
                for (int v : low[l])
                    for (int h : incident[static_cast<std::size_t>(v)]) ++count[h];
                for (const auto& [h, n] : count) {
                    if (n != static_cast<int>(low[l].size())) continue;
                    int value = 1;
                    // An edge's ends, as a geometry's: 1 at its start, -1 at its end.
                    if (std::max(d1, d2) == 1 && std::min(d1, d2) == 0)
                        value = high[static_cast<std::size_t>(h)][0] == low[l][0] ? 1 : -1;
                    if (down)
                        g->records.push_back({h, static_cast<int>(l), value});
                    else
                        g->records.push_back({static_cast<int>(l), h, value});
                }
            }
        }
        graphs.push_back(std::move(g));
    }
}

// --- Checksum and record ---

std::uint64_t Mesh::calculateCheckSum() const {
    const auto sdim = static_cast<std::uint32_t>(sdim_);
    std::uint64_t hash = qnutil::processHash(0, &sdim, 4);
    hash = tvmesh::hashRows(hash, vertices_);
    hash = tvmesh::hashRows(hash, domains_);
    if (tables_.empty()) return hash;
    for (const auto& t : tables_) {
        const std::string& name = t.type.getName();
        hash = tvmesh::hashCount(hash, name.size());
        hash = tvmesh::hashBytes(hash, name.data(), name.size());
        hash = tvmesh::hashCount(hash, t.nodes.size());
        hash = tvmesh::hashBytes(hash, t.nodes.data(), t.nodes.size() * sizeof(int));
        hash = tvmesh::hashCount(hash, t.incomplete.size());
        hash = tvmesh::hashBytes(hash, t.incomplete.data(), t.incomplete.size() * sizeof(int));
    }
    return tvmesh::hashRows(hash, upDown_);
}

void Mesh::serializeRaw(OSerialStream& os, qnbase::Prop&) const {
    os << kRecordVersion << sdim_;
    writeRows(os, vertices_);
    writeRows(os, domains_);
    os << static_cast<int>(tables_.size());
    for (const auto& t : tables_) os << t.type.getName() << t.nodes << t.incomplete;
    writeRows(os, upDown_);
}

void Mesh::deserializeRaw(ISerialStream& is) {
    int version = 0;
    is >> version;
    if (version != kRecordVersion) QN_THROW("Incompatible_native_file_version", "TvMesh version " + std::to_string(version));
    auto inconsistent = [](const std::string& detail) { QN_THROW("Internal_geometry_error", "TvMesh: " + detail); };
    Mesh m;
    is >> m.sdim_;
    if (m.sdim_ < 0 || m.sdim_ > 3) inconsistent("space dimension " + std::to_string(m.sdim_));
    readRows(is, m.vertices_);
    readRows(is, m.domains_);
    const int ntypes = readCount(is, 12);
    int lastIndex = -1;
    for (int i = 0; i < ntypes; ++i) {
        std::string name;
        is >> name;
        int index = -1;
        for (int k = 0; k < BMType::numKnown(); ++k)
            if (BMType::known(k).getName() == name) index = k;
        if (index < 0) inconsistent("element type " + name);
        if (index <= lastIndex) inconsistent("element types out of order at " + name);
        lastIndex = index;
        TypeTable t{BMType::known(index), {}, {}};
        is >> t.nodes >> t.incomplete;
        m.tables_.push_back(std::move(t));
    }
    readRows(is, m.upDown_);
    if (m.vertices_.size() != static_cast<std::size_t>(m.sdim_)) inconsistent("vertex rows");
    if (!m.tables_.empty()) {
        if (m.domains_.size() != m.tables_.size()) inconsistent("entity rows");
        for (const auto& t : m.tables_) {
            for (int f : t.incomplete)
                if (f != 0 && f != 1) inconsistent("incomplete flag " + std::to_string(f));
        }
        for (const auto& r : m.upDown_)
            for (int d : r)
                if (d < 0) inconsistent("up/down domain " + std::to_string(d));
    }
    try {
        m.checkValidMesh();
    } catch (const qnbase::Exception& e) {
        inconsistent(e.getDetail(0));
    }
    *this = m;
}
