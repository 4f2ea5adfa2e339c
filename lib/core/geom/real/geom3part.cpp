// Geom3Part: topology answers from the entities, the parallel maximum face angle, entity
// extraction and the casts.
#include "geom3part.h"

#include <algorithm>
#include <exception>
#include <new>

#include "attachthread.h"
#include "dom3adj.h"
#include "domadj.h"
#include "exception.h"
#include "geom3edg.h"
#include "geom3fac.h"
#include "geom3vtx.h"
#include "geomassoc.h"
#include "geomutil.h"
#include "parallel.h"
#include "tavrelassert.h"

namespace {

// Answers topology questions about a single part by looping over its vertices, edges and faces,
// and extracts a selection of entities as a new part. The extraction variants all end in
// extractEntitiesExplicit3D, which closes the selection downwards, works out which old domains
// merge, and hands the masks to buildExtractedPart. They differ in whether interior boundaries are
// kept and in how the old-to-new relation is returned. Maximum face angles are computed over many
// edges at once, in parallel for larger inputs. Operations that need more than this class holds
// throw.
[[noreturn]] void unsupported() { QN_THROW("Unsupported_operation_on_this_type_of_object"); }

[[noreturn]] void partExpected() { QN_THROW("Internal_geometry_error", "Geom3Part object expected"); }

// From this many entries on the angles are computed in parallel.
constexpr std::size_t c_parallelAngles = 16;

}  // namespace

Geom3Part::Geom3Part() = default;
Geom3Part::Geom3Part(int type) : Geom3Real(type) {}
Geom3Part::Geom3Part(int type, double gtol) : Geom3Real(type, gtol) {}
Geom3Part::Geom3Part(const Geom3Part& other) : Geom3Real(other), GeomPart(other) {}
// Moving is copying: the source is passed on as const and keeps its contents, and the cost is that
// of a full copy.
Geom3Part::Geom3Part(Geom3Part&& other) : Geom3Part(static_cast<const Geom3Part&>(other)) {}
Geom3Part& Geom3Part::operator=(const Geom3Part& other) {
    Geom3Real::operator=(other);
    return *this;
}
Geom3Part& Geom3Part::operator=(Geom3Part&& other) { return *this = static_cast<const Geom3Part&>(other); }
Geom3Part::~Geom3Part() = default;

bool Geom3Part::isAssembly() const { return false; }

int Geom3Part::getNumParts() const { return 1; }

// Counts the entities of one dimension that bound nothing and lie in no numbered domain: isolated
// vertices and edges whose domain is below 1, and faces with a label below 1 on both sides. For
// dimension 3 every domain counts, and any other dimension gives 0.
int Geom3Part::getNumFreeIsolEnt(int dim) const {
    int n = 0;
    switch (dim) {
    case 0:
        for (int v = 0; v < getNumVtx(); ++v)
            if (getVtx(v).isIsolated() && getVtx(v).getDomain() < 1) ++n;
        return n;
    case 1:
        for (int e = 0; e < getNumEdg(); ++e)
            if (getEdg(e).isIsolated() && getEdg(e).getDomain() < 1) ++n;
        return n;
    case 2:
        for (int f = 0; f < getNumFac(); ++f)
            if (getFac(f).getUp() < 1 && getFac(f).getDown() < 1) ++n;
        return n;
    case 3:
        return getNumDom();
    default:
        return 0;
    }
}

void Geom3Part::getEdgVtx(Array<int, 2>& edgVtx) const {
    const int n = getNumEdg();
    // A matrix that already has the right shape is reused, since every entry is overwritten below.
    if (edgVtx.extent(0) != 2 || edgVtx.extent(1) != static_cast<std::uint64_t>(n)) edgVtx.resize(2, n);
    prepareEdgVtx();
    for (int e = 0; e < n; ++e) {
        edgVtx(0, e) = getEdg(e).getStartVtxIndex();
        edgVtx(1, e) = getEdg(e).getEndVtxIndex();
    }
}

void Geom3Part::getUpDownExt(Array<int, 2>& upDown) const {
    const int n = getNumFac();
    upDown.resize(2, n);
    for (int f = 0; f < n; ++f) {
        upDown(0, f) = getFac(f).getUp();
        upDown(1, f) = getFac(f).getDown();
    }
}

std::shared_ptr<Geom> Geom3Part::extractEntities(int dim, const std::vector<int>& ents,
                                                 std::vector<std::vector<int>>& labels) const {
    if (dim < 0 || dim > 3) QN_THROW("Internal_geometry_error", "Invalid dimension of entity to extract.");
    std::vector<std::vector<int>> selection(static_cast<std::size_t>(dim) + 1), lists, domains;
    // Only the list of the requested dimension is filled. The lower ones stay empty and are
    // completed by the closure, so dim 2 brings in the edges and vertices of the faces as well.
    selection[static_cast<std::size_t>(dim)] = ents;
    std::shared_ptr<Geom3Part> out = extractEntitiesExplicit3D(selection, true, true, lists, domains);
    std::vector<int> domainLabels;
    domainLabels.reserve(domains.size());
    for (const std::vector<int>& d : domains) {
        // The label list has room for one old domain per new one, so a merged or empty entry
        // cannot be expressed here. Entry 0 is the void and passes, as it holds just 0.
        TAVREL_ASSERT(d.size() == 1);
        domainLabels.push_back(d[0]);
    }
    // The result has four lists, for vertices, edges, faces and domains, each giving the old
    // number at the new index.
    lists.push_back(std::move(domainLabels));
    labels.swap(lists);
    return out;
}

void Geom3Part::getIsolVtxFac(std::vector<std::vector<int>>& out) const {
    // An adjacency that already exists supplies the answer directly. Without one the vertices are
    // asked one by one, which avoids building the adjacency for this query alone.
    if (std::shared_ptr<qngeom::DomAdj> cached = getCachedDomAdj()) {
        out = qngeom::dom3adj_cast(*cached).getIsolVtxFac();
        return;
    }
    const int n = getNumVtx();
    out.assign(static_cast<std::size_t>(n), {});
    for (int v = 0; v < n; ++v) getVtx(v).getIsolatedFaces(out[static_cast<std::size_t>(v)]);
}

void Geom3Part::getEdgIsolDomExt(std::vector<std::pair<bool, int>>& out) const {
    const int n = getNumEdg();
    if (static_cast<int>(out.size()) != n) out.resize(static_cast<std::size_t>(n));
    for (int e = 0; e < n; ++e) out[static_cast<std::size_t>(e)] = {getEdg(e).isIsolated(), getEdg(e).getDomain()};
}

// Fills angles[i] with the maximum angle between faces1[i] and faces2[i] along edges[i]. The three
// inputs run in parallel and may repeat an edge. All numbers are checked before any angle is
// computed, and an exception later on can leave angles partly filled.
void Geom3Part::edgeMaxFaceAngle(const std::vector<int>& edges, const std::vector<int>& faces1,
                                 const std::vector<int>& faces2, std::vector<double>& angles, bool flag) const {
    const std::size_t n = edges.size();
    if (faces1.size() != n || faces2.size() != n) QN_THROW("Input_vectors_must_have_the_same_length");
    angles.assign(n, 0.0);
    // This pointer must stay in scope for the whole call, because edgFac refers into the adjacency
    // and the workers read it.
    const std::shared_ptr<qngeom::DomAdj> adjacency = getDomAdj();
    const qngeom::AdjList& edgFac = adjacency->getAdjForDimPair(1, 2, qngeom::MergeVoids);
    const int nEdg = getNumEdg(), nFac = getNumFac();
    for (std::size_t i = 0; i < n; ++i) {
        // Indices are 0-based here but reported 1-based: a bad index 7 appears as 8 in the
        // message.
        if (edges[i] < 0 || edges[i] >= nEdg) QN_THROW("Edge_index_not_valid", "Edge", edges[i] + 1);
        if (faces1[i] < 0 || faces1[i] >= nFac) QN_THROW("Face_index_not_valid", "Face", faces1[i] + 1);
        if (faces2[i] < 0 || faces2[i] >= nFac) QN_THROW("Face_index_not_valid", "Face", faces2[i] + 1);
    }
    // The polygons are built here, so that the workers only read them.
    // The distinct edges in one sorted buffer (a node set would scatter small blocks for the
    // allocator to gather again on the caller's next large request).
    std::vector<int> distinct(edges);
    std::sort(distinct.begin(), distinct.end());
    distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
    for (int e : distinct) getEdgePolygon(e, false);
    auto one = [&](std::size_t i) {
        try {
            angles[i] = edgeMaxFaceAngleSingleCached(edges[i], faces1[i], edges[i], faces2[i], flag, qngeom::Forward,
                                                     edgFac);
        } catch (const qnbase::Exception&) {
            // Each handler clears the thread's attached state before the exception leaves. The
            // handlers below also turn foreign exceptions into the library's own type, so callers
            // have one type to catch.
            qnutil::AttachThread::clear();
            throw;
        } catch (const std::bad_alloc&) {
            qnutil::AttachThread::clear();
            QN_THROW("Out_of_memory_geometry_processing");
        } catch (const std::exception& e) {
            qnutil::AttachThread::clear();
            const std::string what = e.what();
            QN_THROW("Internal_error_geometry_processing", what.empty() ? std::string("Unknown exception") : what);
        } catch (...) {
            qnutil::AttachThread::clear();
            QN_THROW("Internal_error_geometry_processing");
        }
    };
    // With 15 entries the loop runs on the calling thread, with 16 it goes to parallelFor.
    if (n < c_parallelAngles) {
        for (std::size_t i = 0; i < n; ++i) one(i);
        return;
    }
    qnbase::parallelFor(n, 10000, [&](std::uint64_t begin, std::uint64_t end) {
        // Each index writes its own element of angles, which was sized beforehand, so the workers
        // need no lock.
        for (std::uint64_t i = begin; i < end; ++i) one(static_cast<std::size_t>(i));
    });
}

void Geom3Part::partitionEdges(const std::vector<int>& edges, qnbase::Prop& prop) { partitionEdgesPart(edges, prop); }

void Geom3Part::preSwapOrient() {}

void Geom3Part::postSwapOrient(bool) {}

std::shared_ptr<Geom> Geom3Part::extractEntitiesExplicit(const std::vector<std::vector<int>>& entities,
                                                         std::vector<std::vector<int>>& map,
                                                         std::vector<std::vector<int>>& domainMap) const {
    // Unlike extractEntities, this passes false for keepInterior, so boundaries between selected
    // domains vanish and the domains can merge. That is why domainMap holds a list per new domain.
    return extractEntitiesExplicit3D(entities, true, false, map, domainMap);
}

// Builds a part from the selection, where selection[d] lists the entities of dimension d and may
// stop at any dimension up to 3. oldOfNew receives the old numbers of the kept vertices, edges and
// faces in ascending order, and domainsOfNew the old domains behind each new one. Both are written
// only after the build has succeeded, so a throw leaves them as they were.
std::shared_ptr<Geom3Part> Geom3Part::extractEntitiesExplicit3D(const std::vector<std::vector<int>>& selection,
                                                                bool kernelFlag, bool keepInterior,
                                                                std::vector<std::vector<int>>& oldOfNew,
                                                                std::vector<std::vector<int>>& domainsOfNew) const {
    // Selections come from outside: every number is checked before the adjacency is read.
    if (selection.size() > 4) QN_THROW("Internal_geometry_error", "Invalid dimension of entity to extract.");
    const int N = getNumDom(), V = getNumFiniteVoids();
    // Domains have one more valid number than there are domains, because 0 stands for the void.
    // With N = 3 the numbers 0 to 3 are accepted.
    const int count[4] = {getNumVtx(), getNumEdg(), getNumFac(), N + 1};
    static const char* const kind[4] = {"Vertex", "Edge", "Face", "Domain"};
    for (std::size_t d = 0; d < selection.size(); ++d)
        for (int x : selection[d])
            if (x < 0 || x >= count[d]) QN_THROW("Internal_geometry_error", kind[d], x, "Selected entity outside the part.");

    // The closure from the highest dimension given down. Domains are indexed by label, the
    // void region (every label below 1) at 0.
    const std::shared_ptr<qngeom::DomAdj> adjacency = getDomAdj();
    const qngeom::AdjList& facDom = adjacency->getAdjForDimPair(2, 3, qngeom::MergeVoids);
    std::vector<qnvec::TvBoolVector> masks;
    masks.reserve(4);
    for (int d = 0; d < 4; ++d) masks.emplace_back(static_cast<std::size_t>(count[d]));
    // A face is interior when it separates two different selected domains, neither of them void.
    // With domains 1 and 2 selected, their common face is interior, while a face between 1 and the
    // void is not.
    auto interiorFace = [&](int face) {
        const qngeom::AdjSet& sides = facDom[static_cast<std::size_t>(face)];
        if (sides.size() != 2) return false;
        for (const qngeom::AdjItem& side : sides)
            if (side.first < 1 || !masks[3](static_cast<std::size_t>(side.first))) return false;
        return true;
    };
    // Going from high to low matters: interiorFace reads the domain mask, which must be complete
    // before faces are reached from domains, and entities added from above must be marked before
    // their own boundary is followed.
    for (int e = static_cast<int>(selection.size()) - 1; e >= 0; --e) {
        qnvec::TvBoolVector& members = masks[static_cast<std::size_t>(e)];
        // Explicitly selected entities are set without the interior test, so an interior face
        // named in the selection survives even when keepInterior is false.
        for (int x : selection[static_cast<std::size_t>(e)]) members.set(static_cast<std::size_t>(x));
        for (int f = e - 1; f >= 0; --f) {
            const qngeom::AdjList& down = adjacency->getAdjForDimPair(e, f, qngeom::MergeVoids);
            qnvec::TvBoolVector& lower = masks[static_cast<std::size_t>(f)];
            for (std::size_t m = 0; m < members.size(); ++m) {
                if (!members(m)) continue;
                for (const qngeom::AdjItem& item : down[m]) {
                    if (!keepInterior && (f == 2 ? interiorFace(item.first) : item.second == 2)) continue;
                    lower.set(static_cast<std::size_t>(item.first));
                }
            }
        }
    }

    std::vector<std::vector<int>> lists(3);
    for (std::size_t d = 0; d < 3; ++d) {
        lists[d].reserve(masks[d].count());
        for (std::size_t i = 0; i < masks[d].size(); ++i)
            if (masks[d](i)) lists[d].push_back(static_cast<int>(i));
    }

    // The old domains joined through the faces left out.
    Array<int, 2> upDown;
    getUpDownExt(upDown);
    qnvec::Vector<std::pair<int, int>> pairs;
    pairs.reserve(static_cast<std::size_t>(count[2]) - lists[2].size());
    // Each omitted face links the regions on its two sides. If the face between domains 1 and 2 is
    // left out, the pair (1, 2) tells findDomainMapping that they are now connected.
    for (int f = 0; f < count[2]; ++f)
        if (!masks[2](static_cast<std::size_t>(f))) pairs.emplace_back(upDown(0, f), upDown(1, f));
    std::vector<bool> unselected(static_cast<std::size_t>(N) + 1);
    for (int k = 0; k <= N; ++k) unselected[static_cast<std::size_t>(k)] = !masks[3](static_cast<std::size_t>(k));
    qnvec::Vector<int> found;
    qngeom::findDomainMapping(pairs, unselected, V, N, found);
    std::vector<int> mapping(found.begin(), found.end());

    // Turns the old-to-new mapping into lists of old domains per new one, with the void fixed at
    // index 0. If domains 1 and 2 map to 1 and domain 3 maps to 0, the result is {{0}, {1, 2}}.
    std::vector<std::vector<int>> domains(1, std::vector<int>{0});
    for (int k = 1; k <= N; ++k) {
        // The mapping is offset by the number of finite voids, which come first: with V = 2,
        // domain 3 is found at index 5.
        const int j = mapping[static_cast<std::size_t>(V + k)];
        if (j <= 0) continue;
        if (domains.size() <= static_cast<std::size_t>(j)) domains.resize(static_cast<std::size_t>(j) + 1);
        domains[static_cast<std::size_t>(j)].push_back(k);
    }

    std::shared_ptr<Geom3Part> out;
    // The mapping goes in by non-const reference, so the domain lists are derived from it
    // beforehand and do not depend on what the builder does to it.
    buildExtractedPart(out, masks, kernelFlag, mapping);
    TAVREL_ASSERT(out);
    oldOfNew.swap(lists);
    domainsOfNew.swap(domains);
    return out;
}

// Extracts entities of one dimension and returns the relation to the new part as an association.
// assoc is replaced only at the end, so it is unchanged if anything throws.
std::shared_ptr<Geom3Part> Geom3Part::extractEntities3D(int dim, const std::vector<int>& ents, bool kernelFlag,
                                                        std::shared_ptr<qngeom::GeomAssoc>& assoc) const {
    if (dim < 0 || dim > 3) QN_THROW("Internal_geometry_error", "Invalid dimension of entity to extract.");
    std::vector<std::vector<int>> selection(static_cast<std::size_t>(dim) + 1), lists, domains;
    selection[static_cast<std::size_t>(dim)] = ents;
    std::shared_ptr<Geom3Part> out = extractEntitiesExplicit3D(selection, kernelFlag, true, lists, domains);
    auto made = std::make_shared<qngeom::GeomAssoc>(3);
    for (int d = 0; d < 3; ++d)
        made->setAssocMapFromLabels(d, lists[static_cast<std::size_t>(d)], getNumEnt(d), out->getNumEnt(d));
    // Domains need a map from old to new, the inverse of the returned lists. Those absent from the
    // new part stay at 0, the void: {{0}, {1, 3}} with three old domains gives {0, 1, 0, 1}.
    std::vector<int> labels(static_cast<std::size_t>(getNumDom()) + 1, 0);
    for (std::size_t j = 1; j < domains.size(); ++j)
        for (int k : domains[j]) labels[static_cast<std::size_t>(k)] = static_cast<int>(j);
    made->setAssocMap(3, labels, out->getNumDom() + 1);
    assoc = std::move(made);
    return out;
}

void Geom3Part::getNameAttributes(std::vector<std::vector<std::u16string>>&) const { unsupported(); }
std::u16string Geom3Part::getNameAttribute() const { return {}; }
double Geom3Part::getScaleFactorVal() const { unsupported(); }
std::u16string Geom3Part::getBodyID() const { unsupported(); }
void Geom3Part::getEntityIDs(std::vector<std::vector<int>>&) const { unsupported(); }
void Geom3Part::getCadSelectionData(std::u16string&, qnbase::Prop&) const { unsupported(); }
void Geom3Part::removeCadGroups() { unsupported(); }
// This version only throws, so an extraction can succeed only where a derived class supplies the
// builder.
void Geom3Part::buildExtractedPart(std::shared_ptr<Geom3Part>&, const std::vector<qnvec::TvBoolVector>&, bool,
                                   std::vector<int>&) const {
    unsupported();
}

// A null pointer fails the cast too and throws, so the result is never null. It shares ownership
// with the argument.
std::shared_ptr<Geom3Part> geom3part_cast(const std::shared_ptr<Geom>& g) {
    auto out = std::dynamic_pointer_cast<Geom3Part>(g);
    if (!out) partExpected();
    return out;
}

Geom3Part& geom3part_cast(Geom& g) {
    if (g.getSdim() != 3 || g.isVirtual() || g.isAssembly()) partExpected();
    auto* out = dynamic_cast<Geom3Part*>(&g);
    if (!out) partExpected();
    return *out;
}
