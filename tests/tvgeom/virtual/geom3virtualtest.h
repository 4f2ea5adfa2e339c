// Geom3VirtualTest, the test peer that Geom3Virtual names as friend: it reaches protected and
// private members for the tests. One definition for the whole test binary, so every test file
// that needs it includes this header and adds what it needs here.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "domadj.h"
#include "dvec.h"
#include "edgepolygon.h"
#include "facparrep.h"
#include "geom3virtual.h"
#include "geom3virtualrendercache.h"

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

    // --- Narrow regions ---
    static std::vector<double> thinEdgePositions(const std::vector<double>& positions, double total, double tol) {
        std::shared_ptr<CoordHashMap> map;
        return Geom3Virtual::thinEdgePositions(positions, total, tol, map);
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

    // --- Render cache ---
    static std::shared_ptr<qngeom::Geom3VirtualRenderCache>& renderCache(Geom3Virtual& g) { return g.renderCache_; }

    // --- Face topology records ---
    // Replaces the records by n empty ones, as a list left from other entities would be.
    static void setFacTopoRecords(const Geom3Virtual& g, std::size_t n) {
        g.virtFacTopo_.clear();
        for (std::size_t i = 0; i < n; ++i) g.virtFacTopo_.push_back(std::make_shared<VirtualFacTopo>());
    }
};

