// Geom3Part: topology answers from the entities, the parallel maximum face angle and the casts.
#include "geom3part.h"

#include <exception>
#include <new>
#include <set>

#include "attachthread.h"
#include "dom3adj.h"
#include "domadj.h"
#include "exception.h"
#include "geom3edg.h"
#include "geom3fac.h"
#include "geom3vtx.h"
#include "parallel.h"

namespace {

[[noreturn]] void unsupported() { QN_THROW("Unsupported_operation_on_this_type_of_object"); }

[[noreturn]] void partExpected() { QN_THROW("Internal_geometry_error", "Geom3Part object expected"); }

// From this many entries on the angles are computed in parallel.
constexpr std::size_t c_parallelAngles = 16;

}  // namespace

Geom3Part::Geom3Part() = default;
Geom3Part::Geom3Part(int type) : Geom3Real(type) {}
Geom3Part::Geom3Part(int type, double gtol) : Geom3Real(type, gtol) {}
Geom3Part::Geom3Part(const Geom3Part& other) : Geom3Real(other), GeomPart(other) {}
Geom3Part::Geom3Part(Geom3Part&& other) : Geom3Part(static_cast<const Geom3Part&>(other)) {}
Geom3Part& Geom3Part::operator=(const Geom3Part& other) {
    Geom3Real::operator=(other);
    return *this;
}
Geom3Part& Geom3Part::operator=(Geom3Part&& other) { return *this = static_cast<const Geom3Part&>(other); }
Geom3Part::~Geom3Part() = default;

bool Geom3Part::isAssembly() const { return false; }

int Geom3Part::getNumParts() const { return 1; }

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

std::shared_ptr<Geom> Geom3Part::extractEntities(int, const std::vector<int>&, std::vector<std::vector<int>>&) const {
    unsupported();
}

void Geom3Part::getIsolVtxFac(std::vector<std::vector<int>>& out) const {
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

void Geom3Part::edgeMaxFaceAngle(const std::vector<int>& edges, const std::vector<int>& faces1,
                                 const std::vector<int>& faces2, std::vector<double>& angles, bool flag) const {
    const std::size_t n = edges.size();
    if (faces1.size() != n || faces2.size() != n) QN_THROW("Input_vectors_must_have_the_same_length");
    angles.assign(n, 0.0);
    const std::shared_ptr<qngeom::DomAdj> adjacency = getDomAdj();
    const qngeom::AdjList& edgFac = adjacency->getAdjForDimPair(1, 2, qngeom::MergeVoids);
    const int nEdg = getNumEdg(), nFac = getNumFac();
    for (std::size_t i = 0; i < n; ++i) {
        if (edges[i] < 0 || edges[i] >= nEdg) QN_THROW("Edge_index_not_valid", "Edge", edges[i] + 1);
        if (faces1[i] < 0 || faces1[i] >= nFac) QN_THROW("Face_index_not_valid", "Face", faces1[i] + 1);
        if (faces2[i] < 0 || faces2[i] >= nFac) QN_THROW("Face_index_not_valid", "Face", faces2[i] + 1);
    }
    // The polygons are built here, so that the workers only read them.
    std::set<int> distinct(edges.begin(), edges.end());
    for (int e : distinct) getEdgePolygon(e, false);
    auto one = [&](std::size_t i) {
        try {
            angles[i] = edgeMaxFaceAngleSingleCached(edges[i], faces1[i], edges[i], faces2[i], flag, qngeom::Forward,
                                                     edgFac);
        } catch (const qnbase::Exception&) {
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
    if (n < c_parallelAngles) {
        for (std::size_t i = 0; i < n; ++i) one(i);
        return;
    }
    qnbase::parallelFor(n, 10000, [&](std::uint64_t begin, std::uint64_t end) {
        for (std::uint64_t i = begin; i < end; ++i) one(static_cast<std::size_t>(i));
    });
}

void Geom3Part::partitionEdges(const std::vector<int>& edges, qnbase::Prop& prop) { partitionEdgesPart(edges, prop); }

void Geom3Part::preSwapOrient() {}

void Geom3Part::postSwapOrient(bool) {}

std::shared_ptr<Geom> Geom3Part::extractEntitiesExplicit(const std::vector<std::vector<int>>&,
                                                         std::vector<std::vector<int>>&,
                                                         std::vector<std::vector<int>>&) const {
    unsupported();
}

void Geom3Part::getNameAttributes(std::vector<std::vector<std::u16string>>&) const { unsupported(); }
std::u16string Geom3Part::getNameAttribute() const { return {}; }
double Geom3Part::getScaleFactorVal() const { unsupported(); }
int Geom3Part::getBodyID() const { unsupported(); }
void Geom3Part::getEntityIDs(std::vector<std::vector<int>>&) const { unsupported(); }
void Geom3Part::getCadSelectionData(std::u16string&, qnbase::Prop&) const { unsupported(); }
void Geom3Part::removeCadGroups() { unsupported(); }
void Geom3Part::buildExtractedPart(std::shared_ptr<Geom3Part>&, const std::vector<std::vector<int>>&, bool,
                                   std::vector<int>&) const {
    unsupported();
}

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
