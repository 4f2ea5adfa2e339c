// The test peers that the virtual geometries name as friends: they reach protected and private
// members for the tests. One definition each for the whole test binary, so every test file
// that needs one includes this header.
#pragma once

#include <vector>

#include "edgepolygon.h"
#include "geom3virtual.h"
#include "geomvirtual.h"
#include "dvec.h"

class Geom3VirtualTest {
public:
    // --- Arc lengths ---
    static void arcLen(const EdgePolygon& p, const std::vector<int>& points, const std::vector<qnvec::DVec3>& coords,
                       std::vector<double>& out) {
        std::vector<qnvec::DVec3> sp;
        std::vector<double> sd;
        Geom3Virtual::computeEdgVtxArcLen(p, points, coords, 1e-10, out, sp, sd);
    }
    static void arcLenPar(const Geom3Virtual& g, const std::vector<int>& edges,
                          const std::vector<std::vector<int>>& points, const std::vector<qnvec::DVec3>& coords,
                          std::vector<std::vector<double>>& out) {
        g.computeEdgVtxArcLenPar(edges, points, coords, 1e-10, out);
    }

    // --- Projection onto composite faces ---

    // --- Composite faces and domains ---
    static void compositeDom3D(Geom3Virtual& g, const std::vector<int>& compDom, bool ignoAdj, qngeom::DomAdj& adj,
                               std::vector<int>& ignoVtx, std::vector<int>& ignoEdg, std::vector<int>& ignoFac,
                               std::vector<int>& facOld2New, bool keepForMesh) {
        g.compositeDom3D(compDom, ignoAdj, adj, ignoVtx, ignoEdg, ignoFac, facOld2New, keepForMesh);
    }
    static void determineCompositeFac(const std::vector<int>& edgFlags, const std::vector<int>& facRole,
                                      const qngeom::AdjList& edgFac, const qngeom::AdjList& facEdg,
                                      std::vector<std::vector<std::pair<int, int>>>& facGroups) {
        Geom3Virtual::determineCompositeFac(edgFlags, facRole, edgFac, facEdg, facGroups);
    }
    static bool selfIntersectingFac(const Geom3Virtual& g) { return g.selfIntersectingFac(); }
};

class GeomVirtualTest {
public:
    // --- Composite edges ---
    static void compositeEdg(GeomVirtual& g, const std::vector<int>& compEdg, qngeom::DomAdj& adj,
                             std::vector<int>& ignoVtx, std::vector<int>& edgOld2New, bool keepForMesh) {
        g.compositeEdg(compEdg, adj, ignoVtx, edgOld2New, keepForMesh);
    }

    // --- Composite faces and domains ---
    static void compositeEnt2D(GeomVirtual& g, const std::vector<int>& compEnt, bool ignoAdj, qngeom::DomAdj& adj,
                               std::vector<int>& ignoVtx, std::vector<int>& ignoEdg, std::vector<int>& edgOld2New,
                               bool keepForMesh) {
        g.compositeEnt2D(compEnt, ignoAdj, adj, ignoVtx, ignoEdg, edgOld2New, keepForMesh);
    }

    // --- Selections in the full mesh numbering ---
    static std::shared_ptr<qngeom::DomAdj> mapSelectionToFullMesh(GeomVirtual& g, int d, const std::vector<int>& sel,
                                                                  std::vector<int>& out) {
        return g.mapSelectionToFullMesh(d, sel, out);
    }
    static void mapSelectionToFullMesh(const GeomVirtual& g, int d, qnvec::TvBoolVector& mask,
                                       std::shared_ptr<qngeom::DomAdj>& adj) {
        g.mapSelectionToFullMesh(d, mask, adj);
    }
};
