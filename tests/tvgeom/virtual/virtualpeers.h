// The test peers that the virtual geometries name as friends: they reach protected and private
// members for the tests. One definition each for the whole test binary, so every test file
// that needs one includes this header (Geom3VirtualTest lives in geom3virtualtest.h).
#pragma once

#include <memory>
#include <vector>

#include "geomvirtual.h"
#include "virtual/geom3virtualtest.h"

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
