// Unions of rendered table parts for the tests and benchmarks of the rendering-mesh assembly:
// the inputs rendered into their caches, the kernel's Boolean union of them and a manager that
// holds the inputs as roots [1] .. [n] and the union as [n + 1] with the union's history.
#pragma once

#include <memory>
#include <vector>

#include "csgopts.h"
#include "geom3real.h"
#include "geommanager.h"
#include "initializegeom.h"
#include "itavrelgeomutil.h"
#include "prop.h"
#include "renderdrawgeom.h"
#include "runinfo.h"
#include "tavrel3part.h"
#include "tvtavrelgeom.h"

namespace renderassembly {

using qntavrel::Part3Table;
using qntavrel::Tavrel3Part;
using qnvec::DVec3;

// The geometry library, its vocabulary and the kernel, once per process.
inline void init() {
    static const bool once = [] {
        qngeom::initializeGeom();
        initializeTavrelGeom();
        return true;
    }();
    (void)once;
}

// The kernel's render of the whole part at level into its cache slot (level, flag false).
inline void renderInto(const Geom3Real& g, int level) {
    std::shared_ptr<qndatacarrier::RenderDrawGeom3D> rd;
    g.generateRenderDrawGeom(rd, false, {}, level);
    g.updateRenderingMeshCache(level, false, *rd, {});
}

// The kernel's Boolean union of parts (one history entry per input, interior faces kept).
inline std::shared_ptr<Geom> unite(const std::vector<std::shared_ptr<Tavrel3Part>>& parts) {
    init();
    std::vector<std::shared_ptr<Geom>> inputs(parts.begin(), parts.end());
    qnbase::Prop in, out;
    in.init("csgopts", std::shared_ptr<qngeom::CsgOpts>(std::make_shared<qngeom::BooleanOpts>()));
    in.check("csgopts", false);
    for (const char* name : {"gtol", "solidify"}) in.check(name, true);
    qnutil::RunInfo info;
    std::shared_ptr<Geom> result;
    tavrelGeomUtil().csg(result, inputs, 3, false, in, out, info);
    return result;
}

// Inputs, their union and the manager of the two versions.
struct RenderedUnion {
    std::vector<std::shared_ptr<Tavrel3Part>> inputs;
    std::shared_ptr<Geom3Real> result;
    GeomManager manager;

    std::vector<std::shared_ptr<const Geom>> inputList() const { return {inputs.begin(), inputs.end()}; }
    GeomManager::ID resultID() const { return {static_cast<int>(inputs.size()) + 1}; }
    // "thisAssocID" [n + 1], "inAssocIDs" [1] .. [n]: the option list of the assembly.
    qnbase::Prop options() const {
        qnbase::Prop p;
        qnbase::Vec2Int ids;
        for (std::size_t i = 0; i < inputs.size(); ++i) ids.push_back({static_cast<int>(i) + 1});
        p.init("inAssocIDs", ids);
        p.init("outAssocIDs", qnbase::Vec2Int{});
        p.init("thisAssocID", resultID());
        return p;
    }
};

inline std::vector<int> countsOf(const Geom& g) {
    std::vector<int> n;
    g.getNEnt(n);
    return n;
}

// The union of the tables, each rendered at level first (a negative level renders nothing),
// registered in the manager.
inline RenderedUnion renderedUnion(const std::vector<Part3Table>& tables, int level) {
    init();
    RenderedUnion u;
    for (const Part3Table& t : tables) {
        u.inputs.push_back(std::make_shared<Tavrel3Part>(t));
        if (level >= 0) renderInto(*u.inputs.back(), level);
    }
    u.result = geom3real_cast(unite(u.inputs));
    GeomManager::IDList ids;
    for (std::size_t i = 0; i < u.inputs.size(); ++i) {
        ids.push_back({static_cast<int>(i) + 1});
        u.manager.addAssocObject(ids.back(), nullptr, {}, 0, countsOf(*u.inputs[i]));
    }
    u.manager.addAssocObject(u.resultID(), u.result->getAssocHistory(), ids, 0, countsOf(*u.result));
    return u;
}

// (0,0,0)-(2,2,2) and (3,0,0)-(5,2,2), rendered at level 0.
inline RenderedUnion disjointBlocks(int level = 0) {
    return renderedUnion({qntavrel::makeBlock(DVec3(0, 0, 0), DVec3(2, 2, 2)),
                          qntavrel::makeBlock(DVec3(3, 0, 0), DVec3(5, 2, 2))},
                         level);
}

// (0,0,0)-(2,2,2) and (1,1,1)-(3,3,3), rendered at level 0.
inline RenderedUnion overlappingBlocks(int level = 0) {
    return renderedUnion({qntavrel::makeBlock(DVec3(0, 0, 0), DVec3(2, 2, 2)),
                          qntavrel::makeBlock(DVec3(1, 1, 1), DVec3(3, 3, 3))},
                         level);
}

// 64 unit spheres on a 4 x 4 x 4 grid of spacing 3, rendered at level.
inline RenderedUnion spheres64(int level = 13) {
    std::vector<Part3Table> tables;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            for (int k = 0; k < 4; ++k) tables.push_back(qntavrel::makeSphere(DVec3(3 * i, 3 * j, 3 * k), 1.0));
    return renderedUnion(tables, level);
}

}  // namespace renderassembly
