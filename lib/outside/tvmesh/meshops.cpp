// The operations of Mesh: the real ones that change a mesh and the recorded ones.
#include "mesh.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "exception.h"
#include "meshdata.h"
#include "renderdrawgeom.h"
#include "rendermeshcollection.h"
#include "runinfo.h"
#include "standinrecorder.h"

namespace {

[[noreturn]] void bad(const std::string& detail) {
    QN_THROW("Internal_error_mesh_processing", detail);
}

::standin::StandInRecorder& rec() {
    static ::standin::StandInRecorder& r = qnmesh::standin::recorder();
    return r;
}

template <class... A>
void record(const char* op, const A&... args) {
    if (!rec().quiet()) rec().call(op, false, false, args...);
}

// Fails with "<CANCEL>" when the run is cancelled at entry; records the call and waits in its
// latch, cancellable.
template <class... A>
void recordRun(const char* op, qnutil::RunInfo& run, const A&... args) {
    if (run.isCancelled()) throw qnbase::CancelException(QN_SRC, __LINE__, "");
    if (!rec().quiet()) rec().callCancellable(op, run.adrCancel(), false, run.hasjRunnable(), &run, args...);
}

}  // namespace

// --- Real operations ---

void Mesh::merge(const Mesh& other) {
    if (other.sdim_ != sdim_) bad("merge of space dimensions " + std::to_string(sdim_) + " and " + std::to_string(other.sdim_));
    if (&other == this) {
        const Mesh copy = other;
        merge(copy);
        return;
    }
    const int shift = static_cast<int>(checkedVertexCount());
    (void)other.checkedVertexCount();
    if (tables_.empty() && !other.tables_.empty()) domains_.clear();
    for (int d = 0; d < sdim_; ++d)
        vertices_[static_cast<std::size_t>(d)].insert(vertices_[static_cast<std::size_t>(d)].end(),
                                                       other.vertices_[static_cast<std::size_t>(d)].begin(),
                                                       other.vertices_[static_cast<std::size_t>(d)].end());
    if (other.tables_.empty() && tables_.empty()) {
        domains_.insert(domains_.end(), other.domains_.begin(), other.domains_.end());
    }
    for (const auto& t : other.tables_) {
        TypeTable* mine = findTable(t.type.getName());
        if (!mine) mine = &addTable(t.type.getName());
        for (int v : t.nodes) mine->nodes.push_back(v + shift);
        mine->incomplete.insert(mine->incomplete.end(), t.incomplete.begin(), t.incomplete.end());
        const IntVec& src = other.domains_[static_cast<std::size_t>(other.tableIndex(t))];
        IntVec& dst = domains_[static_cast<std::size_t>(tableIndex(*mine))];
        dst.insert(dst.end(), src.begin(), src.end());
    }
    if (upDown_.empty()) upDown_ = other.upDown_;
    changed();
}

void Mesh::duplicate(Mesh& target) const {
    target = *this;
}

void Mesh::transform(const qnvec::DVec3& a, const qnvec::DVec3& b, double x, const qnvec::DVec3& f,
                     const qnvec::DVec3& c) {
    const std::size_t n = vertexCount();
    const double fs[3] = {f.x, f.y, f.z}, cs[3] = {c.x, c.y, c.z};
    const double len = std::sqrt(b.x * b.x + b.y * b.y + b.z * b.z);
    const bool rotate = x != 0.0;
    if (rotate && len == 0.0) bad("transform: rotation about a zero axis");
    const double ux = rotate ? b.x / len : 0, uy = rotate ? b.y / len : 0, uz = rotate ? b.z / len : 0;
    const double cs_ = std::cos(x), sn = std::sin(x);
    for (std::size_t v = 0; v < n; ++v) {
        double p[3] = {0, 0, 0};
        for (int d = 0; d < sdim_; ++d) p[d] = vertices_[static_cast<std::size_t>(d)][v] * fs[d];
        if (rotate) {
            // Rodrigues' rotation about the axis through a.
            const double q[3] = {p[0] - a.x, p[1] - a.y, p[2] - a.z};
            const double dt = ux * q[0] + uy * q[1] + uz * q[2];
            const double cr[3] = {uy * q[2] - uz * q[1], uz * q[0] - ux * q[2], ux * q[1] - uy * q[0]};
            const double u[3] = {ux, uy, uz}, o[3] = {a.x, a.y, a.z};
            for (int d = 0; d < 3; ++d) p[d] = o[d] + q[d] * cs_ + cr[d] * sn + u[d] * dt * (1 - cs_);
        }
        for (int d = 0; d < sdim_; ++d) vertices_[static_cast<std::size_t>(d)][v] = p[d] + cs[d];
    }
    changed();
}

void Mesh::convertTo3D() {
    const std::size_t n = vertexCount();
    if (sdim_ == 3) return;
    vertices_.resize(3, qnvec::Vector<double>(n, 0.0));
    // Elements that meshed domains now mesh entities of a lower dimension, numbered from 0.
    for (const auto& t : tables_)
        if (t.type.getEDim() == sdim_ && sdim_ > 0)
            for (int& e : domains_[static_cast<std::size_t>(tableIndex(t))]) e -= 1;
    sdim_ = 3;
    changed();
}

void Mesh::makeLinear() {
    (void)checkedVertexCount();
    for (std::size_t i = 0; i < tables_.size(); ++i) {
        TypeTable& t = tables_[i];
        if (t.type.getElemOrder() == 1) continue;
        const BMType lin = t.type.linear();
        const int k = t.type.getNumNodes(), c = lin.getNumNodes();
        IntVec nodes;
        for (int e = 0; e < elemCount(t); ++e) nodes.insert(nodes.end(), t.nodes.begin() + e * k, t.nodes.begin() + e * k + c);
        TypeTable* existing = findTable(lin.getName());
        if (existing) {
            existing->nodes.insert(existing->nodes.end(), nodes.begin(), nodes.end());
            existing->incomplete.insert(existing->incomplete.end(), t.incomplete.begin(), t.incomplete.end());
            IntVec& dst = domains_[static_cast<std::size_t>(tableIndex(*existing))];
            const IntVec src = domains_[i];
            dst.insert(dst.end(), src.begin(), src.end());
            tables_.erase(tables_.begin() + static_cast<std::ptrdiff_t>(i));
            domains_.erase(domains_.begin() + static_cast<std::ptrdiff_t>(i));
            i = static_cast<std::size_t>(-1);  // positions moved: start again
        } else {
            t.type = lin;
            t.nodes = std::move(nodes);
        }
    }
    changed();
}

void Mesh::removeUnusedMeshVtx() {
    const std::size_t n = checkedVertexCount();
    std::vector<int> map(n, -1);
    for (const auto& t : tables_)
        for (int v : t.nodes) map[static_cast<std::size_t>(v)] = 0;
    int next = 0;
    for (auto& m : map)
        if (m == 0) m = next++;
    for (auto& row : vertices_) {
        qnvec::Vector<double> kept;
        for (std::size_t v = 0; v < n; ++v)
            if (map[v] >= 0) kept.push_back(row[v]);
        row = std::move(kept);
    }
    for (auto& t : tables_)
        for (int& v : t.nodes) v = map[static_cast<std::size_t>(v)];
    changed();
}

void Mesh::createFromRenderDrawGeom(const qndatacarrier::RenderDrawGeom& data) {
    const auto* g = dynamic_cast<const qndatacarrier::RenderDrawGeom3D*>(&data);
    if (!g || (!dynamic_cast<const qndatacarrier::RenderDraw3D*>(g) && !dynamic_cast<const qndatacarrier::RenderGeom3D*>(g)))
        bad("createFromRenderDrawGeom: a RenderDraw3D or RenderGeom3D expected, not " + data.getClassID());
    const std::vector<qnvec::DVec3> all = g->getAllVertices();
    Mesh m(3);
    for (const auto& p : all) {
        m.vertices_[0].push_back(p.x);
        m.vertices_[1].push_back(p.y);
        m.vertices_[2].push_back(p.z);
    }
    const int nv = static_cast<int>(all.size());
    auto number = [&](int v) {
        if (v < 0 || v >= nv) bad("createFromRenderDrawGeom: vertex number " + std::to_string(v));
        return v;
    };
    auto add = [&](const char* type, const IntVec& nodes, const IntVec& ents) {
        if (ents.empty()) return;
        TypeTable& t = m.addTable(type);
        t.nodes = nodes;
        t.incomplete.assign(ents.size(), 0);
        m.domains_[static_cast<std::size_t>(m.tableIndex(t))] = ents;
    };
    IntVec nodes, ents;
    for (int i = 0; i < g->getNumberOfPoints() && i < static_cast<int>(g->pointVertexNumbers.size()); ++i) {
        nodes.push_back(number(g->pointVertexNumbers[static_cast<std::size_t>(i)]));
        ents.push_back(i);
    }
    add("vtx", nodes, ents);
    nodes.clear();
    ents.clear();
    for (int i = 0; i < g->getNumberOfCurves() && i < static_cast<int>(g->curveVertexNumbers.size()); ++i) {
        const auto& nums = g->curveVertexNumbers[static_cast<std::size_t>(i)];
        const int count = std::min<int>(g->getCurve(i).getNumberOfVertices(), static_cast<int>(nums.size()));
        for (int j = 0; j + 1 < count; ++j) {
            nodes.push_back(number(nums[static_cast<std::size_t>(j)]));
            nodes.push_back(number(nums[static_cast<std::size_t>(j) + 1]));
            ents.push_back(i);
        }
    }
    add("edg", nodes, ents);
    nodes.clear();
    ents.clear();
    for (int i = 0; i < g->getNumberOfSheets() && i < static_cast<int>(g->sheetVertexNumbers.size()); ++i) {
        const auto& s = g->getSheet(i);
        const auto& nums = g->sheetVertexNumbers[static_cast<std::size_t>(i)];
        const int* tri = s.getTriangleArray();
        for (int j = 0; j < s.getNumberOfTriangles(); ++j) {
            for (int c = 0; c < 3; ++c) {
                const int local = tri[3 * j + c];
                if (local < 0 || local >= static_cast<int>(nums.size())) bad("createFromRenderDrawGeom: sheet corner");
                nodes.push_back(number(nums[static_cast<std::size_t>(local)]));
            }
            ents.push_back(i);
        }
    }
    add("tri", nodes, ents);
    *this = m;
}

namespace {

// The render carrier of the "vtx", "edg" and "tri" elements of a 3-D mesh whose entities pass
// keep (dimension, entity): one point, curve or sheet per entity number, vertices numbered as
// the mesh's.
std::shared_ptr<qndatacarrier::RenderDraw3D> drawOf(const Mesh& m, const std::vector<std::set<int>>* keep) {
    if (m.getSdim() != 3) QN_THROW("Internal_error_mesh_processing", "render data of a mesh of space dimension " + std::to_string(m.getSdim()));
    m.checkValidMesh();
    auto out = std::make_shared<qndatacarrier::RenderDraw3D>();
    Mesh::DoubleRows xyz;
    m.getVtxCoord(xyz);
    auto wanted = [&](int d, int e) { return !keep || (*keep)[static_cast<std::size_t>(d)].count(e) > 0; };
    const char* types[3] = {"vtx", "edg", "tri"};
    std::vector<std::map<int, std::vector<std::vector<int>>>> byEnt(3);
    for (int d = 0; d < 3; ++d) {
        const int ti = m.getTypeInd(types[d]);
        if (ti < 0) continue;
        const int k = m.getNumNodes(ti), n = m.getNumElem(ti);
        std::vector<int> nodes(static_cast<std::size_t>(k) * static_cast<std::size_t>(n));
        std::vector<JArray<int>> rows;
        std::vector<std::vector<int>> cols(static_cast<std::size_t>(k), std::vector<int>(static_cast<std::size_t>(n)));
        for (auto& c : cols) rows.emplace_back(c.data(), n);
        m.getElemBlk(types[d], 0, JArray<JArray<int>>(rows.data(), k));
        const auto& ents = m.getGeomDom(ti);
        for (int e = 0; e < n; ++e) {
            if (!wanted(d, ents[static_cast<std::size_t>(e)])) continue;
            std::vector<int> el;
            for (int j = 0; j < k; ++j) el.push_back(cols[static_cast<std::size_t>(j)][static_cast<std::size_t>(e)]);
            byEnt[static_cast<std::size_t>(d)][ents[static_cast<std::size_t>(e)]].push_back(el);
        }
    }
    auto count = [&](int d) { return byEnt[static_cast<std::size_t>(d)].empty() ? 0 : byEnt[static_cast<std::size_t>(d)].rbegin()->first + 1; };
    out->allocate(0, count(2), count(1), count(0));
    out->pointVertexNumbers.assign(static_cast<std::size_t>(count(0)), 0);
    out->curveVertexNumbers.assign(static_cast<std::size_t>(count(1)), {});
    out->sheetVertexNumbers.assign(static_cast<std::size_t>(count(2)), {});
    auto at = [&](int v) { return qnvec::DVec3{xyz[0][static_cast<std::size_t>(v)], xyz[1][static_cast<std::size_t>(v)], xyz[2][static_cast<std::size_t>(v)]}; };
    for (const auto& [e, els] : byEnt[0]) {
        const qnvec::DVec3 p = at(els[0][0]);
        out->point(e) = qndatacarrier::Point3D{p.x, p.y, p.z};
        out->pointVertexNumbers[static_cast<std::size_t>(e)] = els[0][0];
    }
    for (const auto& [e, els] : byEnt[1]) {
        // Each element as its own pair of curve vertices, so that any chain round-trips.
        auto& nums = out->curveVertexNumbers[static_cast<std::size_t>(e)];
        auto& curve = out->curve(e);
        for (const auto& el : els) {
            if (!nums.empty() && nums.back() == el[0]) {
                nums.push_back(el[1]);
            } else {
                nums.push_back(el[0]);
                nums.push_back(el[1]);
            }
        }
        for (int v : nums) {
            const qnvec::DVec3 p = at(v);
            curve.appendVertex(static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z));
        }
        curve.setValid(true);
    }
    for (const auto& [e, els] : byEnt[2]) {
        auto& nums = out->sheetVertexNumbers[static_cast<std::size_t>(e)];
        std::map<int, int> local;
        for (const auto& el : els)
            for (int v : el)
                if (local.emplace(v, static_cast<int>(local.size())).second) nums.push_back(v);
        auto& sheet = out->sheet(e);
        sheet.allocate(static_cast<int>(nums.size()), static_cast<int>(els.size()));
        for (std::size_t i = 0; i < nums.size(); ++i) {
            const qnvec::DVec3 p = at(nums[i]);
            sheet.setVertex(static_cast<int>(i), static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z), 0, 0, 0);
        }
        for (std::size_t j = 0; j < els.size(); ++j)
            sheet.setTriangle(static_cast<int>(j), local[els[j][0]], local[els[j][1]], local[els[j][2]]);
        sheet.setValid(true);
        sheet.setComplete(true);
    }
    return out;
}

}  // namespace

// --- Recorded operations ---

void Mesh::copy(const GeomPtr& geom, Prop& first, Prop& second, RunInfo& run) {
    recordRun("copy", run, geom, &first, &second);
}

void Mesh::copy(const std::shared_ptr<GeomMesh>& view, const std::shared_ptr<Mesh>& source, const GeomPtr& geom,
                Prop& first, Prop& second, RunInfo& run) {
    recordRun("copy", run, view, source, geom, &first, &second);
}

void Mesh::smooth(Prop& first, Prop& second, const GeomPtr& geom) {
    record("smooth", &first, &second, geom);
}

void Mesh::enrich(Prop& first, Prop& second, RunInfo& run) {
    recordRun("enrich", run, &first, &second);
}

void Mesh::improveParameterization(std::shared_ptr<Mesh>& box, Prop& prop, RunInfo& run) {
    recordRun("improveParameterization", run, box, &prop);
    auto scripted = rec().result<std::shared_ptr<Mesh>>("improveParameterization", nullptr);
    if (scripted) box = scripted;
}

void Mesh::adjSparse(const IntRows& pairs, std::shared_ptr<Prop>& box) {
    record("adjSparse", pairs, box);
    auto scripted = rec().result<std::shared_ptr<Prop>>("adjSparse", nullptr);
    if (scripted) box = scripted;
}

Mesh::IntVec Mesh::partitionClosedEdges(int n) {
    record("partitionClosedEdges", n);
    return rec().result<IntVec>("partitionClosedEdges", IntVec());
}

void Mesh::initOriginIndices() { record("initOriginIndices"); }
void Mesh::del(Prop& first, Prop& second) { record("del", &first, &second); }

void Mesh::canonize(std::string a, std::string b, const std::shared_ptr<Mesh>& other, IntRows& out) {
    record("canonize", a, b, other);
    out = rec().result<IntRows>("canonize", IntRows());
}

void Mesh::updateTriMeshCollEdg(int n, const IntVec& list) { record("updateTriMeshCollEdg", n, list); }
void Mesh::renumberElem(bool flag) { record("renumberElem", flag, renumberElemVersion.load()); }
void Mesh::checkValid() { record("checkValid"); }
void Mesh::checkValid(const GeomPtr& geom) { record("checkValid", geom); }
void Mesh::checkAgainstGeom(const GeomPtr& geom, bool flag) { record("checkAgainstGeom", geom, flag); }
void Mesh::checkInvertedElem(Prop& first, Prop& second) { record("checkInvertedElem", &first, &second); }

void Mesh::checkSelections(const std::vector<std::shared_ptr<SelectionSerializable>>& selections, IntVec& out,
                           bool flag) {
    record("checkSelections", selections, flag);
    out = rec().result<IntVec>("checkSelections", IntVec());
}

void Mesh::buildMeshOperation(const GeomPtr& geom, Prop& first, Prop& second, RunInfo& run) {
    recordRun("buildMeshOperation", run, geom, &first, &second);
}

void Mesh::buildMeshImportOperation(Prop& first, Prop& second, RunInfo& run) {
    recordRun("buildMeshImportOperation", run, &first, &second);
}

void Mesh::getOperationDefaults(const GeomPtr& geom, Prop& first, Prop& second) {
    record("getOperationDefaults", geom, &first, &second);
}

void Mesh::getControlEntitiesToKeep(const GeomPtr& geom, IntRows& out) {
    record("getControlEntitiesToKeep", geom);
    out = rec().result<IntRows>("getControlEntitiesToKeep", IntRows());
}

void Mesh::getCopyMapping(Prop& first, Prop& second) { record("getCopyMapping", &first, &second); }

Mesh::GeomPtr Mesh::toGeom(Prop& prop, RunInfo& run) {
    recordRun("toGeom", run, &prop);
    return rec().result<GeomPtr>("toGeom", nullptr);
}

void Mesh::generateRenderDraw(const std::vector<GeomPtr>& geoms, const qnvec::Vector<unsigned char>& flags, int n,
                              const std::string& text,
                              const std::vector<std::shared_ptr<qndatacarrier::RenderDrawGeom>>& renderData,
                              RunInfo& run) {
    std::vector<int> bits(flags.begin(), flags.end());
    recordRun("generateRenderDraw", run, geoms, bits, n, text, renderData);
}

void Mesh::generateRenderDrawGeom(const GeomPtr& geom, const IntRows& lists, int a, int b, int c,
                                  const std::string& text, std::shared_ptr<qndatacarrier::RenderDrawGeom>& box,
                                  RunInfo& run) const {
    recordRun("generateRenderDrawGeom", run, geom, lists, a, b, c, text, box);
    auto scripted = rec().result<std::shared_ptr<qndatacarrier::RenderDrawGeom>>("generateRenderDrawGeom", nullptr);
    box = scripted ? scripted : drawOf(*this, nullptr);
}

void Mesh::generateMeshCollection(const GeomPtr& geom, const IntRows& lists,
                                  qndatacarrier::RenderMeshCollection& collection) const {
    record("generateMeshCollection", geom, lists, &collection);
    for (std::size_t d = 0; d < lists.size() && d < 3; ++d) {
        if (lists[d].empty() || static_cast<int>(d) > collection.getSDim()) continue;
        std::vector<std::set<int>> keep(3);
        keep[d].insert(lists[d].begin(), lists[d].end());
        collection.addMesh(static_cast<int>(d), drawOf(*this, &keep));
    }
}

void Mesh::calcQual(const JArray<double>& out, int n, Prop& prop) const {
    if (n < 0 || n > out.size()) bad("calcQual: n " + std::to_string(n) + " beyond the view's count " + std::to_string(out.size()));
    record("calcQual", n, &prop);
}

void Mesh::getQualityDistribution(int a, const IntVec& list, int b, IntVec& out, Prop& prop) const {
    record("getQualityDistribution", a, list, b, &prop);
    out = rec().result<IntVec>("getQualityDistribution", IntVec());
}

void Mesh::getStatistics(int a, const IntVec& list, qnvec::Vector<double>& out, Prop& prop) const {
    record("getStatistics", a, list, &prop);
    out = rec().result<qnvec::Vector<double>>("getStatistics", qnvec::Vector<double>());
}

void Mesh::getHGradMax(const GeomPtr& geom, int n, const IntVec& list, qnvec::Vector<double>& out) const {
    record("getHGradMax", geom, n, list);
    out = rec().result<qnvec::Vector<double>>("getHGradMax", qnvec::Vector<double>());
}

void Mesh::edgeMaxFaceAngle(const IntVec& a, const IntVec& b, const IntVec& c, qnvec::Vector<double>& out,
                            bool flag) const {
    record("edgeMaxFaceAngle", a, b, c, flag);
    out = rec().result<qnvec::Vector<double>>("edgeMaxFaceAngle", qnvec::Vector<double>());
}

void Mesh::getEdgTangentAtVtx(const IntVec& a, const IntVec& b, int n, qnvec::Vector<qnvec::DVec3>& out) const {
    record("getEdgTangentAtVtx", a, b, n);
    out = rec().result<qnvec::Vector<qnvec::DVec3>>("getEdgTangentAtVtx", qnvec::Vector<qnvec::DVec3>());
}

void Mesh::getEntityRank(int n, IntVec& out) const {
    record("getEntityRank", n);
    out = rec().result<IntVec>("getEntityRank", IntVec());
}

void Mesh::getEdgParam(DoubleRows& out) const {
    record("getEdgParam");
    out = rec().result<DoubleRows>("getEdgParam", DoubleRows());
}

double Mesh::getMeanElemSize(const IntRows& lists) const {
    record("getMeanElemSize", lists);
    return rec().result<double>("getMeanElemSize", 0.0);
}

bool Mesh::hasUpdatedHighOrderData() const {
    record("hasUpdatedHighOrderData");
    return rec().result<bool>("hasUpdatedHighOrderData", false);
}

Mesh::IntVec Mesh::storedHighOrderDataOrders() const {
    record("storedHighOrderDataOrders");
    return rec().result<IntVec>("storedHighOrderDataOrders", IntVec());
}
