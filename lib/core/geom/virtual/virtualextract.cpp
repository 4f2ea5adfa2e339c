// Extraction of entities, of sub-geometries of domains and of assembly parts from virtual 2-D
// and 3-D geometries: the shared extraction of the mixin and the class operations on it.
#include "geomvirtual.h"

#include <algorithm>
#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "domadj.h"
#include "exception.h"
#include "geom2assembly.h"
#include "geom2virtual.h"
#include "geom3assembly.h"
#include "geom3virtual.h"
#include "geomreal.h"
#include "tvboolvector.h"
#include "virtualrealcut.h"
#include "virtualtopo.h"

namespace {

std::size_t at(int i) { return static_cast<std::size_t>(i); }

// The arc-length flag of every new edge taken from the source edge it came from; flags beyond
// the source's are clear.
std::vector<char> flagsOf(const Geom2Virtual& source, const std::vector<int>& edgeSources, int numEdges) {
    std::vector<char> flags(at(std::max(numEdges, 0)), 0);
    for (std::size_t i = 0; i < flags.size() && i < edgeSources.size(); ++i)
        flags[i] = source.useArcLengthParameters(edgeSources[i]) ? 1 : 0;
    return flags;
}

} // namespace

// --- The shared extraction (failures name the mixin) ---
#undef QN_SRC
#define QN_SRC (std::string("geomvirtual"))

std::shared_ptr<GeomVirtual> GeomVirtual::extractEntitiesVirtual(int d, const std::vector<int>& ents, bool fullMesh,
                                                                 std::vector<std::vector<int>>& maps) const {
    const Geom& g = geomVirtual();
    const int sdim = g.getSdim();
    if (d < 0 || d > sdim)
        QN_THROW("Internal_geometry_error", "Dimension", d, "No entities of that dimension to extract.");
    // Domains are numbered from 1, the others from 0.
    const int first = d == sdim ? 1 : 0;
    const int count = d == sdim ? g.getNumDom() : g.getNumEnt(d);
    std::vector<int> chosen(ents);
    std::sort(chosen.begin(), chosen.end());
    chosen.erase(std::unique(chosen.begin(), chosen.end()), chosen.end());
    for (int e : chosen)
        if (e < first || e >= first + count) {
            const int number = e - first + 1;
            QN_THROW("Internal_geometry_error", qnbase::IntParams{{"Dimension", d}, {"Entity", number}},
                     "Entity " + std::to_string(number) + " of dimension " + std::to_string(d) +
                         " lies outside the entities of that dimension.");
        }

    const qngeom::VirtualTopo& topo = virtualTopoConstRef();
    std::vector<int> sel;
    std::shared_ptr<qngeom::DomAdj> adj;
    std::shared_ptr<Geom> holder;
    if (fullMesh) {
        const GeomVirtual& mesh = getMeshGeometryVirtual({}, holder);
        adj = mesh.geomVirtual().getDomAdj();
        qngeom::VirtualTopo::IndexMap pieces;
        topo.getFullMeshMap(d, pieces);
        sel.reserve(chosen.size());
        for (int e : chosen) {
            const auto it = pieces.find(e - first);
            if (it == pieces.end())
                sel.push_back(e - first);
            else
                sel.insert(sel.end(), it->second.begin(), it->second.end());
        }
    } else {
        adj = g.getDomAdj();
        sel.reserve(chosen.size());
        for (int e : chosen) sel.push_back(e - first);
    }
    const std::shared_ptr<const GeomReal> real = geomRealConstPtr();
    const std::shared_ptr<qngeom::DomAdj> realAdj = real->geomReal().getDomAdj();
    std::vector<std::vector<int>> out;
    const std::vector<qnvec::TvBoolVector> marked = topo.selectForExtraction(d, sel, fullMesh, *adj, *realAdj, out);
    holder.reset();

    // The extracted geometry owns its real geometry: one cut down to what it uses, whose
    // numbering the clones take as they are made, or a copy.
    std::shared_ptr<GeomReal> fresh;
    std::vector<std::vector<int>> newOf;
    if (fullMesh) {
        const Geom& realGeom = real->geomReal();
        qnvec::Vector<int> counts(at(sdim + 1));
        for (int k = 0; k <= sdim; ++k) counts[at(k)] = realGeom.getNumEnt(k);
        std::vector<qnvec::Vector<int>> used;
        topo.getUsedRealEnt(marked, counts, *realAdj, used);
        qngeom::cutRealGeom(*real, used, fresh, newOf);
    }
    std::shared_ptr<qngeom::VirtualTopo> newTopo = topo.cloneSelected(marked, fullMesh, fresh ? &newOf : nullptr);

    // Laid over an empty part first, so that no identity topology over this real geometry is
    // made only to be replaced.
    std::shared_ptr<GeomVirtual> result = createGeomVirtual(sdim);
    result->setVirtualTopo(newTopo);
    if (fresh) {
        result->setGeomReal(fresh);
        qngeom::finishRealCut(*newTopo, *fresh);
    } else {
        result->setGeomReal(std::const_pointer_cast<GeomReal>(real));
        newTopo->updateNumRealEnt(*real);
        if (fullMesh) result->copyGeomReal();
    }
    newTopo->updatePhysicsEnt(*result);
    Geom& r = result->geomVirtual();
    r.resetAdjCache();
    result->resetEdgePolygons();
    r.setType(d);
    maps.swap(out);
    return result;
}

// --- Geom2Virtual ---
#undef QN_SRC
#define QN_SRC (std::string("geom2virtual"))

std::shared_ptr<Geom> Geom2Virtual::extractEntities(int dim, const std::vector<int>& ents,
                                                    std::vector<std::vector<int>>& labels) const {
    std::vector<std::vector<int>> maps;
    std::shared_ptr<Geom2Virtual> out = geom2virtual_cast(geom_cast(extractEntitiesVirtual(dim, ents, true, maps)));
    out->arcLengthParam_ = flagsOf(*this, maps[1], out->virtTopo_->getNEntMesh(1));
    out->setupArcLengthParameters();
    labels.swap(maps);
    return out;
}

void Geom2Virtual::getSubReps(const std::vector<int>& doms, std::shared_ptr<Geom2>& out, std::vector<int>& edges,
                              std::vector<int>& vertices) const {
    std::vector<std::vector<int>> maps;
    std::shared_ptr<Geom2Virtual> sub = geom2virtual_cast(geom_cast(extractEntitiesVirtual(2, doms, false, maps)));
    sub->arcLengthParam_ = flagsOf(*this, maps[1], sub->virtTopo_->getNEntMesh(1));
    sub->setupArcLengthParameters();
    vertices.swap(maps[0]);
    edges.swap(maps[1]);
    out = sub;
}

std::shared_ptr<Geom> Geom2Virtual::extractPart(int part, std::vector<std::vector<int>>& maps) const {
    if (!realGeom_->isAssembly()) QN_THROW("Internal_geometry_error", "Assembly object expected.");
    const Geom2Assembly& assembly = geom2assembly_cast(static_cast<const Geom&>(*realGeom_));
    std::vector<std::vector<int>> realMaps;
    const std::shared_ptr<Geom2Part> real = assembly.extractPart(part, realMaps);
    std::vector<std::vector<int>> out;
    std::shared_ptr<qngeom::VirtualTopo> topo =
        virtTopo_->extractPart(part, assembly.getNumFiniteVoids(), assembly.getAss2PartIx(), out);
    auto result = std::make_shared<Geom2Virtual>(-1);
    result->setGeomReal(real);
    result->setVirtualTopo(topo);
    result->useFullMeshGeometry(false);
    result->updateType();
    // Each edge of the part keeps the flag of the edge it was.
    result->arcLengthParam_.assign(at(std::max(topo->getNEntMesh(1), 0)), 0);
    for (std::size_t i = 0; i < out[1].size(); ++i)
        if (out[1][i] >= 0 && at(out[1][i]) < result->arcLengthParam_.size() &&
            useArcLengthParameters(static_cast<int>(i)))
            result->arcLengthParam_[at(out[1][i])] = 1;
    result->setupArcLengthParameters();
    maps.swap(out);
    return result;
}

// --- Geom3Virtual ---
#undef QN_SRC
#define QN_SRC (std::string("geom3virtual"))

std::shared_ptr<Geom> Geom3Virtual::extractEntities(int dim, const std::vector<int>& ents,
                                                    std::vector<std::vector<int>>& labels) const {
    std::vector<std::vector<int>> maps;
    std::shared_ptr<Geom> out = geom3virtual_cast(geom_cast(extractEntitiesVirtual(dim, ents, true, maps)));
    labels.swap(maps);
    return out;
}

void Geom3Virtual::getSubReps(const std::vector<int>& domains, std::shared_ptr<Geom3>& sub, std::vector<int>& faceMap,
                              std::vector<int>& edgeMap, std::vector<int>& vertexMap) const {
    std::vector<std::vector<int>> maps;
    sub = geom3virtual_cast(geom_cast(extractEntitiesVirtual(3, domains, false, maps)));
    faceMap.swap(maps[2]);
    edgeMap.swap(maps[1]);
    vertexMap.swap(maps[0]);
}

std::shared_ptr<Geom> Geom3Virtual::extractPart(int part, std::vector<std::vector<int>>& maps) const {
    if (!realGeom_->isAssembly()) QN_THROW("Internal_geometry_error", "Assembly object expected.");
    const Geom3Assembly& assembly = geom3assembly_cast(static_cast<const Geom&>(*realGeom_));
    std::vector<std::vector<int>> realMaps;
    const std::shared_ptr<Geom3Part> real = assembly.extractPart(part, realMaps);
    std::vector<std::vector<int>> out;
    std::shared_ptr<qngeom::VirtualTopo> topo =
        virtTopo_->extractPart(part, assembly.getNumFiniteVoids(), assembly.getAss2PartIx(), out);
    auto result = std::make_shared<Geom3Virtual>(-1);
    result->setGeomReal(real);
    result->setVirtualTopo(topo);
    result->useFullMeshGeometry(false);
    result->updateType();
    result->resetAdjCache();
    maps.swap(out);
    return result;
}
