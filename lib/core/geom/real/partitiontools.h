// Helpers shared by the 2-D and 3-D builders of partitioning tools: the tool associations, the
// one-parent histories, the removal of duplicate analytic tools and the kernel calls with a
// work plane.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <memory>
#include <numbers>
#include <vector>

#include "array.h"
#include "assochistory.h"
#include "geom.h"
#include "geom2.h"
#include "geom3.h"
#include "geomassoc.h"
#include "hashutil.h"
#include "itavrelgeomutil.h"
#include "prop.h"

namespace partitiontools {

constexpr double kFullTurn = 2 * std::numbers::pi;

// The association of a tool made for an entity of source: per dimension below the space
// dimension either the input entity of every output entity (labels[d], not empty) or no image
// for any input entity and nOut[d] outputs; the exterior and every domain of source go to the
// tool's exterior, its only top-dimension output.
inline std::shared_ptr<qngeom::GeomAssoc> toolAssoc(const Geom& source, const std::vector<int>& nOut,
                                                    const std::vector<std::vector<int>>& labels) {
    const int sdim = source.getSdim();
    std::vector<int> nIn;
    source.getNEnt(nIn);
    auto assoc = std::make_shared<qngeom::GeomAssoc>(sdim);
    for (int d = 0; d < sdim; ++d) {
        const auto k = static_cast<std::size_t>(d);
        if (labels[k].empty())
            assoc->setAssocMap(d, std::vector<int>(static_cast<std::size_t>(nIn[k]), -1), nOut[k]);
        else
            assoc->setAssocMapFromLabels(d, labels[k], nIn[k]);
    }
    assoc->setAssocMap(sdim, std::vector<int>(static_cast<std::size_t>(nIn[static_cast<std::size_t>(sdim)]) + 1, 0), 1);
    return assoc;
}

inline std::shared_ptr<AssocHistory> oneParent(int parent, const std::shared_ptr<qngeom::GeomAssoc>& assoc) {
    return std::make_shared<AssocHistory>(std::vector<AssocHistory::Entry>{{parent, assoc}});
}

// Per candidate key (the first len components of each) whether no earlier candidate has the
// same key within the relative tolerance: one coordinate hash map over the candidates, scaled
// by their largest absolute component.
template <std::size_t N>
std::vector<bool> firstOccurrences(const std::vector<std::array<double, N>>& keys, unsigned len, double relTol,
                                   double margin) {
    std::vector<bool> fresh(keys.size(), false);
    if (keys.empty()) return fresh;
    double scale = 0;
    for (const auto& key : keys)
        for (unsigned i = 0; i < len; ++i) scale = std::max(scale, std::abs(key[i]));
    CoordHashMap seen(len, scale, static_cast<unsigned>(keys.size()), false, relTol, margin);
    for (std::size_t k = 0; k < keys.size(); ++k) fresh[k] = seen.insert(keys[k].data(), static_cast<int>(k), true).second;
    return fresh;
}

// An option list holding a copy of the work plane under "wrkpln".
inline qnbase::Prop workPlaneOpts(const Array<double, 2>& workPlane) {
    qnbase::Prop opts;
    opts.setArray2DDouble("wrkpln", std::make_shared<Array<double, 2>>(workPlane));
    return opts;
}

// The straight curve object through the line that reaches across the box (sdim x 2: corner,
// extent) of the kernel.
inline std::shared_ptr<Geom> lineTool(const Array<double, 2>& box, const LinearEntityData& line) {
    std::shared_ptr<Geom> out;
    tavrelGeomUtil().createLine(out, box, line);
    return out;
}

// The full circle of radius r about the origin of the plane, a curve (objDim 1) or a disc (2).
inline std::shared_ptr<Geom2> circle2(int objDim, double r) {
    std::shared_ptr<Geom2> out;
    tavrelGeomUtil().createEllipse(out, objDim, "analyticmfd", 0, 0, r, r, kFullTurn);
    return out;
}

// geom placed by the kernel in the work plane.
inline std::shared_ptr<Geom3> embedInWorkPlane(const std::shared_ptr<const Geom>& geom,
                                               const Array<double, 2>& workPlane) {
    qnbase::Prop opts = workPlaneOpts(workPlane);
    std::shared_ptr<Geom3> out;
    tavrelGeomUtil().embed(out, geom, opts);
    return out;
}

}  // namespace partitiontools
