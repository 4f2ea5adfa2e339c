// Geom3Assembly: the index maps from parts and from given maps, the queries and 3-D operations
// through the parts, the record "Geom3Assembly" with its checks, part extraction, conversion of
// CAD parts and the casts.
#include "geom3assembly.h"

#include <algorithm>

#include "assemblycommon.h"
#include "dom3adj.h"
#include "domadj.h"
#include "exception.h"
#include "geom3edg.h"
#include "geom3fac.h"
#include "geom3vtx.h"
#include "tavrelassert.h"

namespace {

const char* const c_file = "geom3assembly";
constexpr int c_oldVersion = 0;
constexpr int c_newVersion = 1;

// One plain function with a fixed signature, so it can be handed as the cast step to readRecord
// and duplicateParts.
std::shared_ptr<Geom3Part> castPart(const std::shared_ptr<Geom>& g) { return geom3part_cast(g); }

}  // namespace

// Even an assembly without parts goes through the map builder.
Geom3Assembly::Geom3Assembly() { initIndexMaps(); }

Geom3Assembly::Geom3Assembly(int type) : Geom3Real(type) { initIndexMaps(); }

// Takes a numbering supplied by the caller instead of deriving one from the part order as
// initIndexMaps does. The tolerances travel through locals: they start as the values set by the
// base constructor, and whatever they hold after fromGivenMaps is stored back.
Geom3Assembly::Geom3Assembly(int type, const PartList& parts, const PartMaps& maps) : Geom3Real(type) {
    double gtol = getGTol(), resTol = getResTol();
    qngeom::assembly::fromGivenMaps(*this, parts, maps, 3, parts_, partNFiniteVoids_, nFiniteVoids_, part2AssIx_,
                                    ass2PartIx_, gtol, resTol, c_file);
    setGTol(gtol);
    setResTol(resTol);
}

// Copies the part pointers, not the parts, so both assemblies refer to the same part objects
// afterwards: swapEdgOrient on one also turns the edge in the part the other holds. Use duplicate
// when the parts must be separate. A new data member has to be added here, in operator= and in
// duplicateAssembly.
Geom3Assembly::Geom3Assembly(const Geom3Assembly& other)
    : Geom3Real(other),
      GeomAssembly(other),
      parts_(other.parts_),
      partNFiniteVoids_(other.partNFiniteVoids_),
      nFiniteVoids_(other.nFiniteVoids_),
      part2AssIx_(other.part2AssIx_),
      ass2PartIx_(other.ass2PartIx_) {
    shareAdjCache(other);
}

Geom3Assembly& Geom3Assembly::operator=(const Geom3Assembly& other) {
    // Self-assignment would otherwise run the base assignments and the cache sharing with the
    // object as its own source.
    if (this == &other) return *this;
    Geom3Real::operator=(other);
    GeomAssembly::operator=(other);
    parts_ = other.parts_;
    partNFiniteVoids_ = other.partNFiniteVoids_;
    nFiniteVoids_ = other.nFiniteVoids_;
    part2AssIx_ = other.part2AssIx_;
    ass2PartIx_ = other.ass2PartIx_;
    shareAdjCache(other);
    return *this;
}

Geom3Assembly::~Geom3Assembly() = default;

// For changes made inside the parts, such as a moved geometry or a swapped orientation, where the
// part list and the index maps stay valid. Compare detachCaches, which goes with a changed part
// list.
void Geom3Assembly::dropSharedCaches() {
    resetAdjCache();
    clearAngleMemo();
}

// For places where entries of parts_ are set or replaced: initFromParts, setPart,
// duplicateAssembly and makePartsNative.
void Geom3Assembly::detachCaches() {
    detachAdjCache();
    renewAngleMemo();
}

// Derives all four map members from parts_, so parts_ must be in place before the call.
// part2AssIx_[d][p][k] gives the assembly index of entity k of part p in dimension d, and
// ass2PartIx_[d][i] gives the pair (part, index in part) back. Any numbering held before,
// including one given from outside, is replaced.
void Geom3Assembly::initIndexMaps() {
    std::vector<std::vector<int>> counts;
    std::vector<int> voids;
    qngeom::assembly::partCounts(parts_, 3, counts, voids);
    qngeom::buildAssemblyIndexMapsByDim(3, counts, voids, partNFiniteVoids_, nFiniteVoids_, part2AssIx_, ass2PartIx_);
}

void Geom3Assembly::initFromParts(int type, bool voidsLabeled, double gtol, double resTol, const PartList& parts) {
    // Checked before anything is changed, so a rejected list leaves the assembly as it was.
    qngeom::assembly::requireParts(parts, c_file);
    Geom::init(type, gtol, resTol);
    setVoidsLabeled(voidsLabeled);
    parts_ = parts;
    initIndexMaps();
    detachCaches();
}

// --- Record ---

void Geom3Assembly::serializeRaw(OSerialStream& os, qnbase::Prop& prop) const {
    qngeom::assembly::writeRecord(os, prop, *this, parts_, partNFiniteVoids_, part2AssIx_, c_oldVersion, c_newVersion);
}

// Everything is read into a separate assembly and assigned at the end, so a record that is
// rejected part way leaves this object unchanged, though the stream has moved on. Version 0
// records of CAD parts get a fresh numbering; the others keep the maps from the record after these
// have been checked against the parts.
void Geom3Assembly::deserializeRaw(ISerialStream& is) {
    qngeom::assembly::Record<Geom3Part> r =
        qngeom::assembly::readRecord<Geom3Part>(is, 3, c_newVersion, 1, castPart, c_file);
    Geom3Assembly read;
    read.Geom::init(r.type, r.gtol, r.resTol);
    // A version 0 record counts as unlabeled here, whatever the field holds; the CAD branch below
    // then sets the flag to true for its own case.
    read.setVoidsLabeled(r.version >= 1 && r.voidsLabeled);
    read.parts_ = std::move(r.parts);
    // One CAD part is enough to renumber the whole assembly, since the numbering runs across the
    // parts.
    const bool cad = std::any_of(read.parts_.begin(), read.parts_.end(),
                                 [](const std::shared_ptr<Geom3Part>& p) { return p->hasCadRep(); });
    if (r.version == 0 && cad) {
        // Old records of CAD parts are numbered afresh, as the kernel numbers them now.
        read.initIndexMaps();
        read.setVoidsLabeled(true);
    } else {
        // The void counts are not taken from the record but from the parts just read. They must
        // come first, because both the check and the inverse map depend on them.
        qngeom::assembly::partVoidCounts(read.parts_, read.partNFiniteVoids_, read.nFiniteVoids_);
        qngeom::assembly::checkMaps(read.parts_, r.maps, 3, r.version >= 1, read.nFiniteVoids_, c_file);
        // Moved only after checkMaps has accepted the maps; r.maps must not be used below this
        // line.
        read.part2AssIx_ = std::move(r.maps);
        // The inverse is built from the forward maps and then compared with them, which catches
        // maps where two part entities claim one assembly index.
        qngeom::initAss2partIx(read.partNFiniteVoids_, read.nFiniteVoids_, read.part2AssIx_, read.ass2PartIx_);
        if (!qngeom::checkAss2partIx(read, read.partNFiniteVoids_, read.nFiniteVoids_, read.part2AssIx_,
                                     read.ass2PartIx_))
            QN_THROW("Internal_geometry_error", "Read maps are not one-to-one");
    }
    // Done on the temporary as well, so an error in the attributes does not leave a half-read
    // assembly behind.
    read.deserializeAttributes(is);
    *this = read;
}

// Computed from the parts alone; the index maps and void counts are not passed in.
std::uint64_t Geom3Assembly::calculateCheckSum() const { return qngeom::assembly::checkSum(parts_); }

// --- Queries ---

std::shared_ptr<Geom> Geom3Assembly::duplicate() const {
    auto copy = std::make_shared<Geom3Assembly>();
    // Fills the parts, maps and caches; the remaining geometry data follows through duplicateGeom.
    duplicateAssembly(*copy);
    duplicateGeom(*copy);
    return copy;
}

// The target must itself be a Geom3Assembly, otherwise the cast throws. The maps are copied rather
// than rebuilt, because a numbering that was given or read can differ from the one initIndexMaps
// would produce.
void Geom3Assembly::duplicateAssembly(GeomAssembly& target) const {
    Geom3Assembly& copy = geom3assembly_cast(target);
    copy.parts_ = qngeom::assembly::duplicateParts(parts_, castPart);
    copy.partNFiniteVoids_ = partNFiniteVoids_;
    copy.nFiniteVoids_ = nFiniteVoids_;
    copy.part2AssIx_ = part2AssIx_;
    copy.ass2PartIx_ = ass2PartIx_;
    copy.detachCaches();
}

std::shared_ptr<GeomPart> Geom3Assembly::getPart(int part) const {
    return qngeom::assembly::partAt(parts_, part, c_file);
}

// Replaces one part and keeps the index maps. The new part must therefore have the same entity
// counts and number of finite voids as the old one for the assembly numbering to remain valid.
void Geom3Assembly::setPart(int part, const std::shared_ptr<Geom>& geom) {
    // Called for its index check; the result is dropped. It has to precede the unchecked element
    // access below.
    qngeom::assembly::partAt(parts_, part, c_file);
    // The cast comes before the store, so a geometry of the wrong kind is refused while the old
    // part is still in place.
    std::shared_ptr<Geom3Part> cast = geom3part_cast(geom);
    parts_[static_cast<std::size_t>(part)] = std::move(cast);
    resetBoxes();
    detachCaches();
    resetFacTopo();
    resetRenderCaches();
}

void Geom3Assembly::getEntityPartID(int dim, std::vector<int>& v) const { computeEntityPartID(*this, dim, v); }

void Geom3Assembly::getEntityIndicesInPart(int dim, std::vector<int>& v) const {
    computeEntityIndicesInPart(*this, dim, v);
}

bool Geom3Assembly::hasCadRep() const {
    return std::any_of(parts_.begin(), parts_.end(), [](const std::shared_ptr<Geom3Part>& p) { return p->hasCadRep(); });
}

bool Geom3Assembly::isSolid() const { return qngeom::assembly::isSolid(parts_); }

int Geom3Assembly::getNumFreeIsolEnt(int dim) const { return qngeom::assembly::numFreeIsolEnt(parts_, dim); }

// The size tests in these four counters give 0 for maps that lack the dimension, instead of
// reading past the end.
int Geom3Assembly::getNumVtx() const { return ass2PartIx_.empty() ? 0 : static_cast<int>(ass2PartIx_[0].size()); }

int Geom3Assembly::getNumEdg() const { return ass2PartIx_.size() < 2 ? 0 : static_cast<int>(ass2PartIx_[1].size()); }

int Geom3Assembly::getNumFac() const { return ass2PartIx_.size() < 3 ? 0 : static_cast<int>(ass2PartIx_[2].size()); }

int Geom3Assembly::getNumDom() const {
    // The domain list also holds the finite voids and one further void entry, which are not
    // counted as domains. With 8 entries and 2 finite voids the result is 8 - 2 - 1 = 5.
    return ass2PartIx_.size() < 4 ? 0 : static_cast<int>(ass2PartIx_[3].size()) - nFiniteVoids_ - 1;
}

// Turns an assembly index into (part, index in part) for vertices, edges and faces, after a range
// check. Any d other than 0 and 1 is measured against the face count, so domains must not come
// through here. shift affects the error text alone: index 7 is reported as 7 with shift 0 and as 8
// with shift 1.
std::pair<int, int> Geom3Assembly::locate(int d, int i, int shift) const {
    const int n = d == 0 ? getNumVtx() : d == 1 ? getNumEdg() : getNumFac();
    if (i < 0 || i >= n) {
        if (d == 0) QN_THROW("Vertex_index_not_valid", "Vertex", i + shift);
        if (d == 1) QN_THROW("Edge_index_not_valid", "Edge", i + shift);
        QN_THROW("Face_index_not_valid", "Face", i + shift);
    }
    return ass2PartIx_[static_cast<std::size_t>(d)][static_cast<std::size_t>(i)];
}

// The reverse of locate. Only k is checked; d and p must be valid already. For domains the caller
// has to add the part's finite void count to the label first, as isolatedDomains does.
int Geom3Assembly::toAssembly(int d, int p, int k) const {
    const auto& list = part2AssIx_[static_cast<std::size_t>(d)][static_cast<std::size_t>(p)];
    TAVREL_ASSERT(k >= 0 && static_cast<std::size_t>(k) < list.size());
    return list[static_cast<std::size_t>(k)];
}

// The reference points into the part, and indices read from the entity, such as its domain, are in
// the part's numbering. They need toAssembly or the domain shift before use at assembly level. The
// same holds for getEdg and getFac.
const Geom3Vtx& Geom3Assembly::getVtx(int vertex) const {
    const auto [p, j] = locate(0, vertex, 0);
    return parts_[static_cast<std::size_t>(p)]->getVtx(j);
}

const Geom3Edg& Geom3Assembly::getEdg(int edge) const {
    const auto [p, j] = locate(1, edge, 0);
    return parts_[static_cast<std::size_t>(p)]->getEdg(j);
}

const Geom3Fac& Geom3Assembly::getFac(int face) const {
    const auto [p, j] = locate(2, face, 0);
    return parts_[static_cast<std::size_t>(p)]->getFac(j);
}

namespace {

// Per entity of one dimension, (true, assembly domain) when the part's entity lies isolated in
// a domain, else (false, -1); isolated(p, j) gives the entity's (isolated, label) in part p.
template <class Isolated>
void isolatedDomains(const qnvec::Vector<std::pair<int, int>>& entities, const qnvec::Vector<int>& partVoids,
                     const std::vector<qnvec::Vector<int>>& domains, Isolated isolated,
                     std::vector<std::pair<bool, int>>& out) {
    // Built aside and swapped in at the end, so out keeps its old content if a step throws.
    std::vector<std::pair<bool, int>> result(entities.size(), {false, -1});
    for (std::size_t i = 0; i < entities.size(); ++i) {
        const auto [p, j] = entities[i];
        const auto [isol, label] = isolated(p, j);
        if (!isol) continue;
        // Part labels start at minus the number of finite voids, while the list starts at 0. With
        // 2 finite voids in the part, label -2 is slot 0, label 0 is slot 2 and label 3 is slot 5.
        // The sum is taken in 64 bits so that it cannot overflow before the range check.
        const std::int64_t at = static_cast<std::int64_t>(label) + partVoids[static_cast<std::size_t>(p)];
        const auto& list = domains[static_cast<std::size_t>(p)];
        TAVREL_ASSERT(at >= 0 && static_cast<std::uint64_t>(at) < list.size());
        result[i] = {true, list[static_cast<std::size_t>(at)]};
    }
    out.swap(result);
}

}  // namespace

void Geom3Assembly::getVtxIsolDomExt(std::vector<std::pair<bool, int>>& v) const {
    isolatedDomains(
        ass2PartIx_[0], partNFiniteVoids_, part2AssIx_[3],
        [&](int p, int j) {
            const Geom3Vtx& vtx = parts_[static_cast<std::size_t>(p)]->getVtx(j);
            return std::pair<bool, int>{vtx.isIsolated(), vtx.getDomain()};
        },
        v);
}

void Geom3Assembly::getEdgIsolDomExt(std::vector<std::pair<bool, int>>& out) const {
    isolatedDomains(
        ass2PartIx_[1], partNFiniteVoids_, part2AssIx_[3],
        [&](int p, int j) {
            const Geom3Edg& edg = parts_[static_cast<std::size_t>(p)]->getEdg(j);
            return std::pair<bool, int>{edg.isIsolated(), edg.getDomain()};
        },
        out);
}

void Geom3Assembly::getEdgVtx(Array<int, 2>& edgVtx) const {
    // Each part is prepared before the loop reads end vertices from its edges.
    for (const auto& part : parts_) part->prepareEdgVtx();
    const auto& edges = ass2PartIx_[1];
    edgVtx.resize(2, static_cast<int>(edges.size()));
    for (std::size_t i = 0; i < edges.size(); ++i) {
        const auto [p, j] = edges[i];
        const Geom3Edg& edg = parts_[static_cast<std::size_t>(p)]->getEdg(j);
        // A negative end means the edge has no vertex there and is stored as -1. If part 1 owns
        // assembly vertices {4, 5}, an edge with ends (1, -1) gives the column (5, -1).
        const int ends[2] = {edg.getStartVtxIndex(), edg.getEndVtxIndex()};
        for (int row = 0; row < 2; ++row)
            edgVtx(row, static_cast<int>(i)) = ends[row] < 0 ? -1 : toAssembly(0, p, ends[row]);
    }
}

void Geom3Assembly::getUpDownExt(Array<int, 2>& upDown) const {
    qngeom::assembly::upDownExtOfParts(parts_, partNFiniteVoids_, part2AssIx_, ass2PartIx_, 3, upDown, c_file);
}

std::shared_ptr<qngeom::Box> Geom3Assembly::getCoordBox(BoxType type) const { return makeBox(type); }

std::shared_ptr<qngeom::Box> Geom3Assembly::makeBox(BoxType type) const {
    return qngeom::assembly::makeBox(parts_, type);
}

void Geom3Assembly::getSubMinMaxCoord(int dom, Array<double, 2>& min, Array<double, 2>& max, BoxType type) const {
    qngeom::assembly::subMinMaxCoord(parts_, ass2PartIx_, *this, dom, min, max, type, c_file);
}

// Coordinates change but numbering and topology do not, so boxes, adjacency, angle and render
// caches go while the index maps and the face topology stay.
void Geom3Assembly::transform(const qngeom::Transform& t, qnbase::Prop& in, qnbase::Prop& out) {
    qngeom::assembly::transform(parts_, t, in, out);
    resetBoxes();
    dropSharedCaches();
    resetRenderCaches();
}

std::shared_ptr<Geom> Geom3Assembly::extractEntities(int dim, const std::vector<int>& ents,
                                                     std::vector<std::vector<int>>& labels) const {
    return extractEntitiesAssembly(dim, ents, labels);
}

std::shared_ptr<Geom> Geom3Assembly::extractEntitiesExplicit(const std::vector<std::vector<int>>& entities,
                                                             std::vector<std::vector<int>>& map,
                                                             std::vector<std::vector<int>>& domainMap) const {
    return extractEntitiesExplicitAssembly(entities, map, domainMap);
}

void Geom3Assembly::checkValidityImpl(double scale) const {
    // The maps are verified before the parts, since a wrong map makes the assembly invalid even
    // when each part is valid by itself.
    if (!qngeom::checkAss2partIx(*this, partNFiniteVoids_, nFiniteVoids_, part2AssIx_, ass2PartIx_))
        QN_THROW("The_checked_geometry_is_invalid");
    for (const auto& part : parts_) part->checkValidityImpl(scale);
}

// --- 3-D operations ---

void Geom3Assembly::getIsolVtxFac(std::vector<std::vector<int>>& out) const {
    // A cached adjacency is used when present; none is built for this query. Its answer is already
    // in assembly numbering, while the path below translates part by part.
    if (const std::shared_ptr<qngeom::DomAdj> cached = getCachedDomAdj()) {
        out = qngeom::dom3adj_cast(*cached).getIsolVtxFac();
        return;
    }
    const auto& vertices = ass2PartIx_[0];
    // Resized just on a size mismatch, so inner vectors keep their memory between calls. They may
    // still hold an earlier answer, and getIsolatedFaces is relied on to replace it.
    if (out.size() != vertices.size()) out.resize(vertices.size());
    for (std::size_t i = 0; i < vertices.size(); ++i) {
        const auto [p, j] = vertices[i];
        std::vector<int>& faces = out[i];
        parts_[static_cast<std::size_t>(p)]->getVtx(j).getIsolatedFaces(faces);
        for (int& f : faces) f = toAssembly(2, p, f);
    }
}

void Geom3Assembly::getEdgAdjFac(int edge, EdgAdjFac& out) const {
    // Located before the cache is tried, so that a bad edge index gives the same error on both
    // paths.
    const auto [p, j] = locate(1, edge, 1);
    if (const std::shared_ptr<qngeom::DomAdj> cached = getCachedDomAdj()) {
        out = cached->getAdjForDimPair(1, 2, qngeom::MergeVoids)[edge];
        return;
    }
    EdgAdjFac faces;
    parts_[static_cast<std::size_t>(p)]->getEdgAdjFac(j, faces);
    // The face index in first is translated; the second member of each entry is passed on as the
    // part gave it.
    for (int k = 0; k < faces.size(); ++k) faces[k].first = toAssembly(2, p, faces[k].first);
    out = std::move(faces);
}

void Geom3Assembly::getVtxParFac(int face, int vertex, qnvec::DVec2& out) const {
    const auto [pf, f] = locate(2, face, 1);
    const auto [pv, v] = locate(0, vertex, 1);
    // Parts share no entities, so a vertex of another part has no parameters on this face.
    if (pf != pv) QN_THROW("Internal_geometry_error", "Entities must belong to the same part.");
    parts_[static_cast<std::size_t>(pf)]->getVtxParFac(f, v, out);
}

// Splits the request by part, asks each part in its own numbering and puts the answers back at the
// input positions. For edges lying in parts 0, 0, 1, 1 the counts are {2, 2} and the range path is
// taken. For parts 0, 1, 0 the third entry breaks the ascending order, the counts are {2, 1} and
// the list path is taken.
void Geom3Assembly::edgeMaxFaceAngle(const std::vector<int>& edges, const std::vector<int>& faces1,
                                     const std::vector<int>& faces2, std::vector<double>& angles, bool flag) const {
    const std::size_t n = edges.size();
    if (faces1.size() != n || faces2.size() != n) QN_THROW("Input_vectors_must_have_the_same_length");
    // Every position is checked before any part is asked. Lists that give the parts one after
    // another (as the whole assembly's edges do) go to the parts by ranges through one set of
    // lists; otherwise each part gets lists of its own, its entries standing in input order.
    std::vector<std::size_t> counts(parts_.size(), 0);
    const int nEdg = getNumEdg(), nFac = getNumFac();
    // Plain pointers: the maps are read at every entry and would otherwise be reloaded there.
    const std::pair<int, int>* const edgeParts = ass2PartIx_[1].data();
    const std::pair<int, int>* const faceParts = ass2PartIx_[2].data();
    // Counted by runs of one part, so that the count is not read back from memory at every entry.
    bool inRuns = true;
    // Starting at part 0 is harmless when the first edge lies in a later part: a run of 0 is added
    // to counts[0], and the step upward keeps inRuns true.
    int last = 0;
    std::size_t run = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const int e = edges[i], a = faces1[i], b = faces2[i];
        if (e < 0 || e >= nEdg) QN_THROW("Edge_index_not_valid", "Edge", e + 1);
        if (a < 0 || a >= nFac) QN_THROW("Face_index_not_valid", "Face", a + 1);
        if (b < 0 || b >= nFac) QN_THROW("Face_index_not_valid", "Face", b + 1);
        const int pe = edgeParts[e].first;
        // Tests that edge and face lie in the same part, which the split below depends on. Whether
        // they really touch is not examined here.
        if (faceParts[a].first != pe)
            QN_THROW("Face_not_adjacent_to_edge", qnbase::IntParams{{"Face", a + 1}, {"Edge", e + 1}});
        if (faceParts[b].first != pe)
            QN_THROW("Face_not_adjacent_to_edge", qnbase::IntParams{{"Face", b + 1}, {"Edge", e + 1}});
        if (pe != last) {
            counts[static_cast<std::size_t>(last)] += run;
            // Parts may be skipped but not revisited: a step to a lower part means some part's
            // entries are no longer contiguous.
            inRuns = inRuns && pe > last;
            last = pe;
            run = 0;
        }
        ++run;
    }
    // Adds the last run, which no change of part has closed. The guard matters for empty input to
    // an assembly without parts, where counts has no element 0.
    if (run > 0) counts[static_cast<std::size_t>(last)] += run;
    // Sized after all checks, so input rejected above leaves angles untouched.
    angles.resize(n);
    if (inRuns) {
        std::vector<int> partEdges, partFaces1, partFaces2;
        std::vector<double> partAngles;
        // i is the input position where part p begins. It advances by counts[p] before p itself is
        // increased, and also after a continue, when it adds 0.
        for (std::size_t p = 0, i = 0; p < parts_.size(); i += counts[p], ++p) {
            const std::size_t count = counts[p];
            if (count == 0) continue;
            partEdges.resize(count);
            partFaces1.resize(count);
            partFaces2.resize(count);
            for (std::size_t k = 0; k < count; ++k) {
                partEdges[k] = edgeParts[edges[i + k]].second;
                partFaces1[k] = faceParts[faces1[i + k]].second;
                partFaces2[k] = faceParts[faces2[i + k]].second;
            }
            parts_[p]->edgeMaxFaceAngle(partEdges, partFaces1, partFaces2, partAngles, flag);
            TAVREL_ASSERT(partAngles.size() == count);
            std::copy(partAngles.begin(), partAngles.end(), angles.begin() + static_cast<std::ptrdiff_t>(i));
        }
        return;
    }
    // The lists of one part, in that part's own indices, with its answers in the same order.
    struct Lists {
        std::vector<int> edges, faces1, faces2;
        std::vector<double> angles;
    };
    std::vector<Lists> perPart(parts_.size());
    for (std::size_t p = 0; p < perPart.size(); ++p) {
        if (counts[p] == 0) continue;
        perPart[p].edges.reserve(counts[p]);
        perPart[p].faces1.reserve(counts[p]);
        perPart[p].faces2.reserve(counts[p]);
    }
    for (std::size_t i = 0; i < n; ++i) {
        // Entries are appended in input order; the cursor loop at the end relies on this to match
        // answers to positions.
        const auto [p, e] = edgeParts[edges[i]];
        Lists& lists = perPart[static_cast<std::size_t>(p)];
        lists.edges.push_back(e);
        lists.faces1.push_back(faceParts[faces1[i]].second);
        lists.faces2.push_back(faceParts[faces2[i]].second);
    }
    for (std::size_t p = 0; p < perPart.size(); ++p) {
        Lists& lists = perPart[p];
        if (lists.edges.empty()) continue;
        parts_[p]->edgeMaxFaceAngle(lists.edges, lists.faces1, lists.faces2, lists.angles, flag);
        TAVREL_ASSERT(lists.angles.size() == lists.edges.size());
    }
    // counts serves as each part's cursor into its answers.
    std::fill(counts.begin(), counts.end(), 0);
    for (std::size_t i = 0; i < n; ++i) {
        const auto p = static_cast<std::size_t>(edgeParts[edges[i]].first);
        // For parts 0, 1, 0 this reads part 0's first answer, part 1's first and then part 0's
        // second.
        angles[i] = perPart[p].angles[counts[p]++];
    }
}

// All four entities must lie in one part, which then does the work. The adjacency argument is left
// unnamed and unused; the part receives its own adjacency, whose indices agree with the translated
// ones.
double Geom3Assembly::edgeMaxFaceAngleSingle(int edge1, int face1, int edge2, int face2, bool flag,
                                             qngeom::Direction dir, const EdgFacAdj&) const {
    const auto [p, e1] = locate(1, edge1, 1);
    const auto [pf1, f1] = locate(2, face1, 1);
    const auto [pe2, e2] = locate(1, edge2, 1);
    const auto [pf2, f2] = locate(2, face2, 1);
    if (pf1 != p || pe2 != p || pf2 != p) QN_THROW("Internal_geometry_error", "Entities must belong to the same part.");
    const Geom3Part& part = *parts_[static_cast<std::size_t>(p)];
    // Held in a local so that the adjacency object outlives the call that uses a table taken from
    // it.
    const std::shared_ptr<qngeom::DomAdj> adjacency = part.getDomAdj();
    return part.edgeMaxFaceAngleSingle(e1, f1, e2, f2, flag, dir, adjacency->getAdjForDimPair(1, 2, qngeom::MergeVoids));
}

// Replaces the CAD parts and leaves the others as they are. The index maps are kept, so a
// converted part must number its entities as before.
void Geom3Assembly::makePartsNative() {
    for (auto& part : parts_) {
        if (!part->hasCadRep()) continue;
        std::shared_ptr<Geom3Part> native = std::dynamic_pointer_cast<Geom3Part>(part->convertToTavrel());
        if (!native) QN_THROW("Internal_geometry_error", "Geom3Part object expected");
        part = std::move(native);
        // Done after each replacement rather than once at the end, so that the caches are already
        // detached if a later part fails to convert.
        detachCaches();
    }
}

std::shared_ptr<Geom3> Geom3Assembly::convertToTavrel() const {
    // The conversion runs on a duplicate, because makePartsNative replaces parts in place and this
    // method is const.
    std::shared_ptr<Geom3Assembly> copy = geom3assembly_cast(duplicate());
    copy->makePartsNative();
    copy->setIdentityAssocHistory(false);
    return copy;
}

void Geom3Assembly::preSwapOrient() {
    for (const auto& part : parts_) part->preSwapOrient();
}

void Geom3Assembly::postSwapOrient(bool flag) {
    for (const auto& part : parts_) part->postSwapOrient(flag);
}

void Geom3Assembly::setUseSurfaceNormal(bool use) {
    for (const auto& part : parts_) part->setUseSurfaceNormal(use);
}

// Swapping changes neither numbering nor coordinates, so the index maps and boxes stay; adjacency,
// angles, face topology and render data depend on orientation and are dropped.
void Geom3Assembly::swapEdgOrient(int edge) {
    const auto [p, j] = locate(1, edge, 1);
    parts_[static_cast<std::size_t>(p)]->swapEdgOrient(j);
    dropSharedCaches();
    resetFacTopo();
    resetRenderCaches();
}

void Geom3Assembly::swapFacOrient(int face) {
    const auto [p, j] = locate(2, face, 1);
    parts_[static_cast<std::size_t>(p)]->swapFacOrient(j);
    dropSharedCaches();
    resetFacTopo();
    resetRenderCaches();
}

void Geom3Assembly::partitionEdges(const std::vector<int>& edges, qnbase::Prop& prop) {
    resetRenderCaches();
    partitionEdgesAssembly(edges, prop);
}

void Geom3Assembly::partitionEdgeFromParam(int edge, const std::vector<double>& parameters, bool flag,
                                           std::vector<int>& newVertices, std::vector<int>& newEdges) {
    // Dropped before the split, so that no adjacency with the old edge count is consulted or kept.
    resetAdjCache();
    resetRenderCaches();
    partitionEdgeFromParamAssembly(edge, parameters, flag, newVertices, newEdges);
}

// Not available for an assembly: every call throws, whatever the arguments.
void Geom3Assembly::partitionEdgeFromCoord(int, const std::vector<double>&, bool, std::vector<int>&,
                                           std::vector<int>&) {
    QN_THROW("Internal_geometry_error");
}

// Returns a duplicate of the part, so the caller can change it without touching the assembly. maps
// receives the link between the part's entities and the assembly's. The index is checked first,
// before maps is filled.
std::shared_ptr<Geom3Part> Geom3Assembly::extractPart(int part, std::vector<std::vector<int>>& maps) const {
    const std::shared_ptr<Geom3Part>& p = qngeom::assembly::partAt(parts_, part, c_file);
    extractAss2PartIxMapping(part, maps);
    return castPart(p->duplicate());
}

// --- Casts ---

namespace {

// Shared by the three casts. Being noreturn, it tells the compiler that the pointer is not null
// after the check.
[[noreturn]] void assemblyExpected() { QN_THROW("Internal_geometry_error", "Geom3Assembly object expected"); }

}  // namespace

// A null pointer also ends in the error, since the dynamic cast of null is null.
std::shared_ptr<Geom3Assembly> geom3assembly_cast(const std::shared_ptr<Geom>& g) {
    std::shared_ptr<Geom3Assembly> out = std::dynamic_pointer_cast<Geom3Assembly>(g);
    if (!out) assemblyExpected();
    return out;
}

Geom3Assembly& geom3assembly_cast(GeomAssembly& g) {
    // An assembly of another space dimension is turned away before the dynamic cast is tried.
    auto* assembly = g.geomAssembly().getSdim() == 3 ? dynamic_cast<Geom3Assembly*>(&g) : nullptr;
    if (!assembly) assemblyExpected();
    return *assembly;
}

const Geom3Assembly& geom3assembly_cast(const Geom& g) {
    // The pointer form yields null on a mismatch, so the library's own error is raised instead of
    // std::bad_cast.
    const auto* assembly = dynamic_cast<const Geom3Assembly*>(&g);
    if (!assembly) assemblyExpected();
    return *assembly;
}
