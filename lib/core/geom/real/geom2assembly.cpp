// Geom2Assembly: the index maps from parts and from given maps, the queries through the parts,
// the record "Geom2Assembly" with its checks, part extraction and the casts.
#include "geom2assembly.h"

#include <algorithm>

#include "assemblycommon.h"
#include "exception.h"
#include "geom2edg.h"
#include "geom2vtx.h"
#include "tavrelassert.h"

namespace {

const char* const c_file = "geom2assembly";
// Both versions are handed to the record writer. On reading, a version 1 record already brings its
// own maps, while the voids-labeled flag counts only from version 2.
constexpr int c_oldVersion = 1;
constexpr int c_newVersion = 2;

// Gives the helpers one plain function for turning a Geom into a part. The name geom2part_cast is
// overloaded, so on its own it would not settle on a signature. Null and objects of another class
// throw.
std::shared_ptr<Geom2Part> castPart(const std::shared_ptr<Geom>& g) { return geom2part_cast(g); }

}  // namespace

// The map builder runs even without parts, because getEdgVtx and getVtxIsolDomExt index the outer
// level of the maps with no size test of their own.
Geom2Assembly::Geom2Assembly() { initIndexMaps(); }

Geom2Assembly::Geom2Assembly(int type) : Geom2Real(type) { initIndexMaps(); }

// Takes the part-to-assembly numbering from the caller, where initIndexMaps would number the
// entities afresh.
Geom2Assembly::Geom2Assembly(int type, const PartList& parts, const PartMaps& maps) : Geom2Real(type) {
    // The tolerances pass through locals: they start with the values set by the base constructor,
    // and what they hold after the helper call is stored in the assembly.
    double gtol = getGTol(), resTol = getResTol();
    qngeom::assembly::fromGivenMaps(*this, parts, maps, 2, parts_, partNFiniteVoids_, nFiniteVoids_, part2AssIx_,
                                    ass2PartIx_, gtol, resTol, c_file);
    setGTol(gtol);
    setResTol(resTol);
}

// Copies the list of shared pointers, not the parts, so a change made inside a part through one
// assembly, for example by regenerateMfds, reaches the other too. Use duplicate for separate
// parts.
Geom2Assembly::Geom2Assembly(const Geom2Assembly& other)
    : Geom2Real(other),
      GeomAssembly(other),
      parts_(other.parts_),
      partNFiniteVoids_(other.partNFiniteVoids_),
      nFiniteVoids_(other.nFiniteVoids_),
      part2AssIx_(other.part2AssIx_),
      ass2PartIx_(other.ass2PartIx_) {
    // Both assemblies hold the same parts and maps at this point, so adjacency data found for one
    // also fits the other. Methods that change the parts must detach or reset the cache
    // afterwards.
    shareAdjCache(other);
}

Geom2Assembly& Geom2Assembly::operator=(const Geom2Assembly& other) {
    if (this == &other) return *this;
    Geom2Real::operator=(other);
    GeomAssembly::operator=(other);
    parts_ = other.parts_;
    partNFiniteVoids_ = other.partNFiniteVoids_;
    nFiniteVoids_ = other.nFiniteVoids_;
    part2AssIx_ = other.part2AssIx_;
    ass2PartIx_ = other.ass2PartIx_;
    shareAdjCache(other);
    return *this;
}
Geom2Assembly::~Geom2Assembly() = default;

// Fills both directions of the numbering from parts_. part2AssIx_[dim][part][local] gives the
// assembly index and ass2PartIx_[dim][index] gives the pair (part, local). In dimension 2 a
// position is the domain label plus the number of finite voids, so with 2 finite voids label -2
// sits at 0, label 0 at 2 and label 1 at 3. The maps are stored, not computed on demand, so new
// parts with other entity counts need another run.
void Geom2Assembly::initIndexMaps() {
    std::vector<std::vector<int>> counts;
    std::vector<int> voids;
    qngeom::assembly::partCounts(parts_, 2, counts, voids);
    qngeom::buildAssemblyIndexMapsByDim(2, counts, voids, partNFiniteVoids_, nFiniteVoids_, part2AssIx_, ass2PartIx_);
}

void Geom2Assembly::initFromParts(int type, bool voidsLabeled, double gtol, double resTol, const PartList& parts) {
    // Stands first so that an unacceptable part list is refused before the type, the tolerances or
    // the parts have changed.
    qngeom::assembly::requireParts(parts, c_file);
    Geom::init(type, gtol, resTol);
    setVoidsLabeled(voidsLabeled);
    parts_ = parts;
    initIndexMaps();
    // Adjacency data gathered for the former parts no longer fits, and the cache may be shared
    // with a copy of this assembly that still holds those parts.
    detachAdjCache();
}

// --- Record ---

void Geom2Assembly::serializeRaw(OSerialStream& os, qnbase::Prop& prop) const {
    qngeom::assembly::writeRecord(os, prop, *this, parts_, partNFiniteVoids_, part2AssIx_, c_oldVersion, c_newVersion);
}

// Reads into a local assembly and assigns it to this object as the last step, so a record that
// fails a check on the way leaves the present geometry as it was.
void Geom2Assembly::deserializeRaw(ISerialStream& is) {
    // Version 0 holds no maps: they are numbered afresh from the parts.
    qngeom::assembly::Record<Geom2Part> r =
        qngeom::assembly::readRecord<Geom2Part>(is, 2, c_newVersion, 2, castPart, c_file, 1);
    Geom2Assembly read;
    read.Geom::init(r.type, r.gtol, r.resTol);
    read.setVoidsLabeled(r.version >= 2 && r.voidsLabeled);
    read.parts_ = std::move(r.parts);
    if (r.version == 0) {
        read.initIndexMaps();
    } else {
        // The order matters: the void counts are derived from the parts first, since checkMaps
        // needs the total and initAss2partIx needs both counts to place the domain labels.
        qngeom::assembly::partVoidCounts(read.parts_, read.partNFiniteVoids_, read.nFiniteVoids_);
        qngeom::assembly::checkMaps(read.parts_, r.maps, 2, r.version >= 2, read.nFiniteVoids_, c_file);
        read.part2AssIx_ = std::move(r.maps);
        qngeom::initAss2partIx(read.partNFiniteVoids_, read.nFiniteVoids_, read.part2AssIx_, read.ass2PartIx_);
        // Needed before the maps are put to use, because locate checks only the assembly index and
        // then takes the stored pair of part and local index as it stands.
        if (!qngeom::checkAss2partIx(read, read.partNFiniteVoids_, read.nFiniteVoids_, read.part2AssIx_,
                                     read.ass2PartIx_))
            QN_THROW("Internal_geometry_error", "Read maps are not one-to-one");
    }
    read.deserializeAttributes(is);
    *this = read;
}

std::uint64_t Geom2Assembly::calculateCheckSum() const { return qngeom::assembly::checkSum(parts_); }

// --- Queries ---

std::shared_ptr<Geom> Geom2Assembly::duplicate() const {
    auto copy = std::make_shared<Geom2Assembly>();
    duplicateAssembly(*copy);
    duplicateGeom(*copy);
    return copy;
}

// Duplicates the parts instead of sharing them, yet copies the maps unchanged, which relies on a
// duplicated part keeping its entity numbering. The target must be a Geom2Assembly, otherwise the
// cast throws.
void Geom2Assembly::duplicateAssembly(GeomAssembly& target) const {
    Geom2Assembly& copy = geom2assembly_cast(target);
    copy.parts_ = qngeom::assembly::duplicateParts(parts_, castPart);
    copy.partNFiniteVoids_ = partNFiniteVoids_;
    copy.nFiniteVoids_ = nFiniteVoids_;
    copy.part2AssIx_ = part2AssIx_;
    copy.ass2PartIx_ = ass2PartIx_;
    copy.detachAdjCache();
}

std::shared_ptr<GeomPart> Geom2Assembly::getPart(int part) const {
    return qngeom::assembly::partAt(parts_, part, c_file);
}

// Replaces one part without rebuilding the index maps, so the maps go on fitting only if the new
// part has the same entity counts and numbering, finite voids included.
void Geom2Assembly::setPart(int part, const std::shared_ptr<Geom>& geom) {
    // Called for its index check alone; the result is dropped.
    qngeom::assembly::partAt(parts_, part, c_file);
    // The cast comes before the assignment, so a null pointer or an object that is no part throws
    // while the old part is still in place.
    std::shared_ptr<Geom2Part> cast = geom2part_cast(geom);
    parts_[static_cast<std::size_t>(part)] = std::move(cast);
    resetBoxes();
    detachAdjCache();
}

void Geom2Assembly::getEntityPartID(int dim, std::vector<int>& v) const { computeEntityPartID(*this, dim, v); }

void Geom2Assembly::getEntityIndicesInPart(int dim, std::vector<int>& v) const {
    computeEntityIndicesInPart(*this, dim, v);
}

bool Geom2Assembly::isSolid() const { return qngeom::assembly::isSolid(parts_); }

int Geom2Assembly::getNumFreeIsolEnt(int dim) const { return qngeom::assembly::numFreeIsolEnt(parts_, dim); }

int Geom2Assembly::getNumVtx() const { return ass2PartIx_.empty() ? 0 : static_cast<int>(ass2PartIx_[0].size()); }

int Geom2Assembly::getNumEdg() const { return ass2PartIx_.size() < 2 ? 0 : static_cast<int>(ass2PartIx_[1].size()); }

// The stored list also holds the finite voids and the label 0, which do not count as domains. With
// 6 entries and 2 finite voids the result is 6 - 2 - 1 = 3.
int Geom2Assembly::getNumDom() const {
    return ass2PartIx_.size() < 3 ? 0 : static_cast<int>(ass2PartIx_[2].size()) - nFiniteVoids_ - 1;
}

// Turns a zero-based assembly index into the pair (part, local index). A d of 0 means vertices and
// other values are checked against the edge count, so callers pass 0 or 1 only; domains have label
// offsets and are looked up elsewhere.
std::pair<int, int> Geom2Assembly::locate(int d, int i) const {
    const int n = d == 0 ? getNumVtx() : getNumEdg();
    if (i < 0 || i >= n) {
        if (d == 0) QN_THROW("Vertex_index_not_valid", "Vertex", i);
        QN_THROW("Edge_index_not_valid", "Edge", i);
    }
    return ass2PartIx_[static_cast<std::size_t>(d)][static_cast<std::size_t>(i)];
}

std::shared_ptr<Geom2Vtx> Geom2Assembly::getVtx(int vertex) const {
    const auto [p, j] = locate(0, vertex);
    return parts_[static_cast<std::size_t>(p)]->getVtx(j);
}

std::shared_ptr<Geom2Edg> Geom2Assembly::getEdg(int edge) const {
    const auto [p, j] = locate(1, edge);
    return parts_[static_cast<std::size_t>(p)]->getEdg(j);
}

// Gives one entry per assembly vertex: {true, domain in assembly numbering} for an isolated
// vertex, and {false, -1} for the rest, including a vertex the part returns as null.
void Geom2Assembly::getVtxIsolDomExt(std::vector<std::pair<bool, int>>& v) const {
    const auto& vertices = ass2PartIx_[0];
    std::vector<std::pair<bool, int>> out(vertices.size(), {false, -1});
    for (std::size_t i = 0; i < vertices.size(); ++i) {
        const auto [p, j] = vertices[i];
        const std::shared_ptr<Geom2Vtx> vtx = parts_[static_cast<std::size_t>(p)]->getVtx(j);
        if (!vtx || !vtx->isIsolated()) continue;
        // Shifts the part's domain label to a list position. In a part with 1 finite void, label
        // -1 becomes 0, label 0 becomes 1 and label 2 becomes 3. The sum is formed in 64 bits so
        // that it cannot overflow before the range test.
        const std::int64_t at = static_cast<std::int64_t>(vtx->getDomain()) + partNFiniteVoids_[static_cast<std::size_t>(p)];
        const auto& domains = part2AssIx_[2][static_cast<std::size_t>(p)];
        TAVREL_ASSERT(at >= 0 && static_cast<std::uint64_t>(at) < domains.size());
        out[i] = {true, domains[static_cast<std::size_t>(at)]};
    }
    // The caller's vector changes only here, once the whole list is complete.
    v.swap(out);
}

// Makes one column per assembly edge, with the start vertex in row 0 and the end vertex in row 1,
// both in assembly numbering.
void Geom2Assembly::getEdgVtx(Array<int, 2>& edgVtx) const {
    // Must precede the loop below, which reads the start and end vertices from the edges of these
    // parts.
    for (const auto& part : parts_) part->prepareEdgVtx();
    const auto& edges = ass2PartIx_[1];
    edgVtx.resize(2, static_cast<int>(edges.size()));
    for (std::size_t i = 0; i < edges.size(); ++i) {
        const auto [p, j] = edges[i];
        const std::shared_ptr<Geom2Edg> edg = parts_[static_cast<std::size_t>(p)]->getEdg(j);
        const auto& vertices = part2AssIx_[0][static_cast<std::size_t>(p)];
        // A missing edge is treated like an edge without end vertices: both ends become -1.
        const int ends[2] = {edg ? edg->getStartVtx() : -1, edg ? edg->getEndVtx() : -1};
        for (int row = 0; row < 2; ++row) {
            const int k = ends[row];
            if (k >= 0 && static_cast<std::size_t>(k) >= vertices.size())
                QN_THROW("Internal_geometry_error", "Edge", static_cast<int>(i), "Edge vertex outside its part");
            // A negative end stays -1 and skips the map. If the part's vertex list is {4, 5}, an
            // edge from local vertex 0 to local vertex 1 gets the column (4, 5).
            edgVtx(row, static_cast<int>(i)) = k < 0 ? -1 : vertices[static_cast<std::size_t>(k)];
        }
    }
}

void Geom2Assembly::getUpDownExt(Array<int, 2>& upDown) const {
    qngeom::assembly::upDownExtOfParts(parts_, partNFiniteVoids_, part2AssIx_, ass2PartIx_, 2, upDown, c_file);
}

std::shared_ptr<qngeom::Box> Geom2Assembly::getCoordBox(BoxType type) const { return makeBox(type); }

std::shared_ptr<qngeom::Box> Geom2Assembly::makeBox(BoxType type) const {
    return qngeom::assembly::makeBox(parts_, type);
}

void Geom2Assembly::getSubMinMaxCoord(int dom, Array<double, 2>& min, Array<double, 2>& max, BoxType type) const {
    qngeom::assembly::subMinMaxCoord(parts_, ass2PartIx_, *this, dom, min, max, type, c_file);
}

void Geom2Assembly::transform(const qngeom::Transform& t, qnbase::Prop& in, qnbase::Prop& out) {
    qngeom::assembly::transform(parts_, t, in, out);
    // Boxes and adjacency data go back to the parts as they were before the transform, so both are
    // dropped; the index maps are kept.
    resetBoxes();
    resetAdjCache();
}

std::shared_ptr<Geom> Geom2Assembly::extractEntities(int dim, const std::vector<int>& ents,
                                                     std::vector<std::vector<int>>& labels) const {
    return extractEntitiesAssembly(dim, ents, labels);
}

std::shared_ptr<Geom> Geom2Assembly::extractEntitiesExplicit(const std::vector<std::vector<int>>& entities,
                                                             std::vector<std::vector<int>>& map,
                                                             std::vector<std::vector<int>>& domainMap) const {
    return extractEntitiesExplicitAssembly(entities, map, domainMap);
}

// Tests the maps between parts and assembly first, then leaves the geometry to the parts; the
// scale matters only to them.
void Geom2Assembly::checkValidityImpl(double scale) const {
    if (!qngeom::checkAss2partIx(*this, partNFiniteVoids_, nFiniteVoids_, part2AssIx_, ass2PartIx_))
        QN_THROW("The_checked_geometry_is_invalid");
    for (const auto& part : parts_) part->checkValidityImpl(scale);
}

// Hands the work to the one part that holds the requested domains, then translates the edges and
// vertices it reports into assembly numbering. The list must not be empty, and domains from two
// parts are refused because a single part has to answer.
void Geom2Assembly::getSubReps(const std::vector<int>& doms, std::shared_ptr<Geom2>& out, std::vector<int>& edges,
                               std::vector<int>& vertices) const {
    if (doms.empty()) QN_THROW("Internal_geometry_error", "Invalid domain index.");
    int p = -1;
    std::vector<int> local;
    local.reserve(doms.size());
    for (int dom : doms) {
        // Domains count from 1 here, so label 0 and the negative labels of finite voids are
        // refused.
        if (dom < 1 || dom > getNumDom()) QN_THROW("Internal_geometry_error", "Domain", dom, "Invalid domain index.");
        // Adds the void offset: with 2 finite voids, domain 1 is read from position 3.
        const auto [part, label] = ass2PartIx_[2][static_cast<std::size_t>(nFiniteVoids_ + dom)];
        // The first domain decides the part; -1 means none has been chosen yet.
        if (p < 0) p = part;
        if (part != p) QN_THROW("Internal_geometry_error", "Domains belong to different parts.");
        local.push_back(label);
    }
    std::shared_ptr<Geom2> sub;
    std::vector<int> partEdges, partVertices;
    parts_[static_cast<std::size_t>(p)]->getSubReps(local, sub, partEdges, partVertices);
    // Rewrites a list in place from the part's numbering to the assembly's. With a part list of
    // {7, 8, 9}, local index 2 becomes 9.
    const auto map = [&](int d, std::vector<int>& list) {
        const auto& toAssembly = part2AssIx_[static_cast<std::size_t>(d)][static_cast<std::size_t>(p)];
        for (int& k : list) {
            if (k < 0 || static_cast<std::size_t>(k) >= toAssembly.size())
                QN_THROW("Internal_geometry_error", "Part", p, "Sub-representation entity outside the part");
            k = toAssembly[static_cast<std::size_t>(k)];
        }
    };
    map(1, partEdges);
    map(0, partVertices);
    // The results are handed over only after both translations have succeeded, so a throw above
    // leaves the caller's arguments untouched.
    out = std::move(sub);
    edges.swap(partEdges);
    vertices.swap(partVertices);
}

void Geom2Assembly::partitionEdges(const std::vector<int>& edges, qnbase::Prop& prop) {
    partitionEdgesAssembly(edges, prop);
}

void Geom2Assembly::regenerateMfds() {
    for (const auto& part : parts_) part->regenerateMfds();
}

// The base class does the swap; the cache is dropped afterwards because adjacency data may depend
// on the direction of the edge.
void Geom2Assembly::swapEdgOrient(int edge) {
    Geom2Real::swapEdgOrient(edge);
    resetAdjCache();
}

void Geom2Assembly::partitionEdgeFromParam(int edge, const std::vector<double>& parameters, bool flag,
                                           std::vector<int>& newVertices, std::vector<int>& newEdges) {
    partitionEdgeFromParamAssembly(edge, parameters, flag, newVertices, newEdges);
}

// Not offered for an assembly: a call throws whatever the arguments.
void Geom2Assembly::partitionEdgeFromCoord(int, const std::vector<double>&, bool, std::vector<int>&,
                                           std::vector<int>&) {
    QN_THROW("Internal_geometry_error");
}

// Returns a duplicate, so changes to the result do not reach the assembly. The part index is
// checked before the maps are filled.
std::shared_ptr<Geom2Part> Geom2Assembly::extractPart(int part, std::vector<std::vector<int>>& maps) const {
    const std::shared_ptr<Geom2Part>& p = qngeom::assembly::partAt(parts_, part, c_file);
    extractAss2PartIxMapping(part, maps);
    return castPart(p->duplicate());
}

// --- Casts ---

namespace {

// Being noreturn, it lets the casts below carry on after a failed test without a return value for
// that branch.
[[noreturn]] void assemblyExpected() { QN_THROW("Internal_geometry_error", "Geom2Assembly object expected"); }

}  // namespace

// The class ID test is what makes the static cast valid, so it must come first; null is refused
// along with other classes.
std::shared_ptr<Geom2Assembly> geom2assembly_cast(const std::shared_ptr<Geom>& g) {
    if (!g || !Geom2Assembly::isStaticClassID(g->getClassID())) assemblyExpected();
    return std::static_pointer_cast<Geom2Assembly>(g);
}

std::shared_ptr<Geom2Assembly> geom2assembly_cast(const std::shared_ptr<GeomAssembly>& g) {
    if (!g || g->geomAssembly().getSdim() != 2) assemblyExpected();
    auto* assembly = dynamic_cast<Geom2Assembly*>(g.get());
    if (!assembly) assemblyExpected();
    // Shares ownership with g while pointing at the derived object, so the assembly lives as long
    // as either pointer does.
    return std::shared_ptr<Geom2Assembly>(g, assembly);
}

Geom2Assembly& geom2assembly_cast(Geom& g) {
    if (!Geom2Assembly::isStaticClassID(g.getClassID())) assemblyExpected();
    return static_cast<Geom2Assembly&>(g);
}

const Geom2Assembly& geom2assembly_cast(const Geom& g) {
    if (!Geom2Assembly::isStaticClassID(g.getClassID())) assemblyExpected();
    return static_cast<const Geom2Assembly&>(g);
}

Geom2Assembly& geom2assembly_cast(GeomAssembly& g) {
    // A wrong space dimension and a failed cast both end as null, so one test below covers them.
    auto* assembly = g.geomAssembly().getSdim() == 2 ? dynamic_cast<Geom2Assembly*>(&g) : nullptr;
    if (!assembly) assemblyExpected();
    return *assembly;
}
