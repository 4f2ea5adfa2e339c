// The end-to-end harness of automatic detail removal: runRemoveDetails drives a virtual 3-D
// geometry as the Java side does (process under "virtopprocess", the kernel's render and the
// virtual render update before each call that needs render data, calls until "VirtOpContinue"
// is 0 or -1) and records every call, rendering through a full detailtest::GeomRenderer that
// also serves as "meshrender"; face measures and loop counts for the oracles. Free of
// GoogleTest.
#pragma once

#include <BRepGProp.hxx>
#include <GProp_GProps.hxx>

#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include "automaticvirtualprocess.h"
#include "domadj.h"
#include "edgepolygon.h"
#include "exception.h"
#include "geom3virtual.h"
#include "geomrenderer.h"
#include "geommesh.h"
#include "occtbridge.h"
#include "prop.h"
#include "renderdrawgeom.h"
#include "runinfo.h"
#include "serialstream.h"
#include "tavrel3part.h"
#include "tavrelmeshsurf.h"

namespace e2etest {

using qnvec::DVec3;

struct Counts {
    int vertices = 0, edges = 0, faces = 0, domains = 0;
    bool operator==(const Counts&) const = default;
};

inline Counts countsOf(const Geom3& g) { return {g.getNumVtx(), g.getNumEdg(), g.getNumFac(), g.getNumDom()}; }

// One call of automaticVirtualProcessing and what surrounded it.
struct Call {
    bool applied = false;
    int cont = 0;
    // The record ("" when the call wrote none).
    std::string name;
    int hasError = 0;
    std::vector<std::vector<int>> selections;
    // The process's detail scale after the call (NaN before the first operation was fetched).
    double scale = 0;
    Counts counts;
    std::uint64_t checksum = 0;
    // The queue before and after the call (level -1 and a null operation when finished).
    int levelBefore = -1, levelAfter = -1;
    const void* opBefore = nullptr;
    const void* opAfter = nullptr;
    // Open logs of the run information after the call.
    int nLogs = 0;
    // Before the call: the real faces behind each face, and the real geometry's identity.
    std::vector<std::vector<int>> realFacesBefore;
    const void* realBefore = nullptr;
};

struct RunRecord {
    Counts start;
    std::uint64_t startChecksum = 0;
    std::vector<Call> calls;
    std::vector<std::vector<std::string>> table;
    bool anyDetailFound = false;
    std::shared_ptr<qngeom::AutomaticVirtualProcess> process;
};

struct Hooks {
    // Runs before call k (0-based) with the run information of the run.
    std::function<void(int k, qnutil::RunInfo& info)> beforeCall;
    // Runs at every render from inside a call (the steps' own renders), with the level.
    std::function<void(int level, qnutil::RunInfo& info)> onRenderInCall;
    int maxCalls = 200;
};

// The real faces behind each face of g (getRealToVirtualMap inverted).
inline std::vector<std::vector<int>> realFacesOf(const Geom3Virtual& g) {
    const int nReal = g.getGeomReal()->getNumFac();
    std::vector<std::vector<int>> virt;
    g.getRealToVirtualMap({}, virt);
    std::vector<std::vector<int>> out(static_cast<std::size_t>(g.getNumFac()));
    for (int r = 0; r < nReal; ++r)
        if (const int v = virt[2][static_cast<std::size_t>(r)]; v >= 0) out[static_cast<std::size_t>(v)].push_back(r);
    return out;
}

inline const void* peek(const qngeom::AutomaticVirtualProcess& p) {
    return p.finished() ? nullptr : static_cast<const void*>(p.peekNextOperation().get());
}

// Drives the removal on geometry with options until "VirtOpContinue" is 0 or -1 (or maxCalls
// calls); the run information is started (initRun) first, so that an earlier cancel is gone.
inline RunRecord runRemoveDetails(const std::shared_ptr<Geom3Virtual>& geometry, qnbase::Prop options,
                            const std::shared_ptr<detailtest::GeomRenderer>& renderer, const Hooks& hooks = {}) {
    qnutil::RunInfo info;
    info.initRun(nullptr, nullptr, false, true);
    RunRecord run;
    run.start = countsOf(*geometry);
    run.startChecksum = geometry->calculateCheckSum();
    run.process = qngeom::AutomaticVirtualProcess::createProcess(*geometry, renderer, options);
    qnbase::Prop in;
    in.init("virtopprocess", run.process);
    bool inCall = false;
    renderer->onRender = [&](int level) {
        if (inCall && hooks.onRenderInCall) hooks.onRenderInCall(level, info);
    };
    for (int k = 0; k < hooks.maxCalls; ++k) {
        Call c;
        c.realFacesBefore = realFacesOf(*geometry);
        c.realBefore = geometry->getGeomReal().get();
        c.levelBefore = run.process->getNextRenderLevel();
        c.opBefore = peek(*run.process);
        if (c.levelBefore != -1) {
            std::shared_ptr<qndatacarrier::RenderDrawGeom3D> rd = renderer->render(*geometry, c.levelBefore);
            run.process->setRenderDrawGeom(rd, c.levelBefore);
        }
        if (hooks.beforeCall) hooks.beforeCall(k, info);
        qnbase::Prop out;
        inCall = true;
        try {
            c.applied = geometry->automaticVirtualProcessing(in, out, info);
        } catch (...) {
            inCall = false;
            renderer->onRender = nullptr;
            throw;
        }
        inCall = false;
        c.cont = out.getInt("VirtOpContinue");
        if (out.isString("VirtOpName")) {
            c.name = out.getString("VirtOpName");
            c.hasError = out.getInt("hasError");
            for (const auto& s : out.getVector2Int("VirtOpSelectionEntities"))
                c.selections.emplace_back(s.begin(), s.end());
        }
        try {
            c.scale = run.process->getDetailScale();
        } catch (const qnbase::Exception&) {
            c.scale = std::numeric_limits<double>::quiet_NaN();
        }
        c.counts = countsOf(*geometry);
        c.checksum = geometry->calculateCheckSum();
        c.levelAfter = run.process->getNextRenderLevel();
        c.opAfter = peek(*run.process);
        c.nLogs = info.getNLogs();
        run.calls.push_back(std::move(c));
        if (!run.calls.back().applied && run.calls.back().cont != 1) break;
    }
    renderer->onRender = nullptr;
    if (const auto t = run.process->getRemovedDetailsInfo()) run.table = *t;
    run.anyDetailFound = run.process->isAnyDetailFound();
    return run;
}

// The bytes of a geometry's record.
inline SerialByteVector recordBytes(const Geom& g) {
    SerialByteVector bytes;
    OSerialBinaryMemoryStream os(bytes);
    qnbase::Prop prop;
    g.serializeRaw(os, prop);
    return bytes;
}

// The boundary loops of a face: its edges joined through shared vertices (a closed edge
// without vertices is a loop of its own).
inline int loopCount(const Geom3& g, int face) {
    const auto adj = g.getDomAdj();
    const auto& faceEdges = adj->getAdjForDimPair(2, 1, qngeom::DropVoids)[static_cast<std::size_t>(face)];
    const auto& edgeVertices = adj->getAdjForDimPair(1, 0, qngeom::DropVoids);
    std::vector<int> edges;
    for (const auto& [e, o] : faceEdges) edges.push_back(e);
    std::vector<int> parent(edges.size());
    std::iota(parent.begin(), parent.end(), 0);
    const auto root = [&](int i) {
        while (parent[static_cast<std::size_t>(i)] != i) i = parent[static_cast<std::size_t>(i)];
        return i;
    };
    std::map<int, int> atVertex;
    for (std::size_t i = 0; i < edges.size(); ++i)
        for (const auto& [v, o] : edgeVertices[static_cast<std::size_t>(edges[i])]) {
            const auto [it, fresh] = atVertex.emplace(v, static_cast<int>(i));
            if (!fresh) parent[static_cast<std::size_t>(root(static_cast<int>(i)))] = root(it->second);
        }
    int loops = 0;
    for (std::size_t i = 0; i < edges.size(); ++i) loops += root(static_cast<int>(i)) == static_cast<int>(i);
    return loops;
}

inline int totalLoops(const Geom3& g) {
    int l = 0;
    for (int f = 0; f < g.getNumFac(); ++f) l += loopCount(g, f);
    return l;
}

// V - E + 2F - L.
inline int eulerOf(const Geom3& g) { return g.getNumVtx() - g.getNumEdg() + 2 * g.getNumFac() - totalLoops(g); }

// Area and perimeter of each face of a virtual geometry from its real faces and edges: areas
// by Open CASCADE (BRepGProp of the faces of tableToShape of the current real geometry) or,
// for mesh faces, from their triangles; lengths by Open CASCADE, or along the polylines.
struct FaceMeasure {
    double area = 0, perimeter = 0;
    int loops = 0;
};

inline std::vector<FaceMeasure> faceMeasures(const Geom3Virtual& g) {
    const auto real = std::dynamic_pointer_cast<qntavrel::Tavrel3Part>(g.getGeomReal());
    if (!real) throw qnbase::Exception("removedetailse2e", __LINE__, "Internal_geometry_error");
    const qntavrel::Part3Table& t = real->table();
    bool mesh = false;
    for (const auto& f : t.faces) mesh = mesh || dynamic_cast<const qntavrel::TavrelMeshSurf*>(f.surface.get());
    std::vector<double> faceArea(t.faces.size()), edgeLength(t.edges.size());
    if (mesh) {
        for (std::size_t f = 0; f < t.faces.size(); ++f) {
            const auto& s = dynamic_cast<const qntavrel::TavrelMeshSurf&>(*t.faces[f].surface);
            for (const auto& c : s.triangles())
                faceArea[f] += 0.5 * cross(s.points()[c[1]] - s.points()[c[0]], s.points()[c[2]] - s.points()[c[0]]).norm();
        }
        for (std::size_t e = 0; e < t.edges.size(); ++e)
            edgeLength[e] = real->getEdgePolygon(static_cast<int>(e), false)->getTotArcLen();
    } else {
        const qntavrel::occt::TableShape shape = qntavrel::occt::tableToShape(t, 1.0);
        for (std::size_t f = 0; f < t.faces.size(); ++f) {
            GProp_GProps props;
            BRepGProp::SurfaceProperties(shape.faces[f], props);
            faceArea[f] = props.Mass();
        }
        for (std::size_t e = 0; e < t.edges.size(); ++e) {
            GProp_GProps props;
            BRepGProp::LinearProperties(shape.edges[e], props);
            edgeLength[e] = props.Mass();
        }
    }
    std::vector<std::vector<int>> virt;
    g.getRealToVirtualMap({}, virt);
    std::vector<FaceMeasure> out(static_cast<std::size_t>(g.getNumFac()));
    std::vector<double> virtEdgeLength(static_cast<std::size_t>(g.getNumEdg()), 0.0);
    for (std::size_t e = 0; e < t.edges.size(); ++e)
        if (virt[1][e] >= 0) virtEdgeLength[static_cast<std::size_t>(virt[1][e])] += edgeLength[e];
    for (std::size_t f = 0; f < t.faces.size(); ++f)
        if (virt[2][f] >= 0) out[static_cast<std::size_t>(virt[2][f])].area += faceArea[f];
    const auto adj = g.getDomAdj();
    const auto& faceEdges = adj->getAdjForDimPair(2, 1, qngeom::DropVoids);
    for (int f = 0; f < g.getNumFac(); ++f) {
        for (const auto& [e, o] : faceEdges[static_cast<std::size_t>(f)])
            out[static_cast<std::size_t>(f)].perimeter += virtEdgeLength[static_cast<std::size_t>(e)];
        out[static_cast<std::size_t>(f)].loops = loopCount(g, f);
    }
    return out;
}

} // namespace e2etest
