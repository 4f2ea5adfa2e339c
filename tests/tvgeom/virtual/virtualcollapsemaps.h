// The brute-force oracle of the entity maps of collapses and merges: a map entry from an old to
// a new entity exactly where the real entities of the old one (merged entities by their kept
// member, collapsed parts left out) all lie in the new one, valued by their relative direction.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <utility>

#include "geomassoc.h"
#include "sparse.h"
#include "virtualentity.h"
#include "virtualtopo.h"

namespace virtualtest {

using Entries = std::map<std::pair<int, int>, double>;

// The entries of a sparse map by (row, column).
inline Entries entries(const Sparse& m) {
    Entries out;
    for (int j = 0; j < m.getN(); ++j)
        for (std::uint64_t k = m.getColPtr()[j]; k < m.getColPtr()[j + 1]; ++k) out[{m.getRow()[k], j}] = m.getDoubleVal()[k];
    return out;
}

// Real entity -> direction of the physics entity e of dimension d.
inline std::map<int, int> realsOf(const qngeom::VirtualTopo& t, int d, std::size_t e) {
    qngeom::RealEntList list;
    t.ent[static_cast<std::size_t>(d)][e]->getRealEnt(false, list);
    std::map<int, int> out;
    for (const auto& [r, dir] : list)
        if (r >= 0) out.emplace(r, dir);
    return out;
}

// The map of dimension d from the entities of before to those of after, by brute force; the
// top dimension carries the exterior at row and column 0.
inline Entries mapFromRealEntities(const qngeom::VirtualTopo& before, const qngeom::VirtualTopo& after, int d) {
    const int shift = d == after.sdim ? 1 : 0;
    Entries out;
    if (shift) out[{0, 0}] = 1.0;
    const std::size_t dim = static_cast<std::size_t>(d);
    for (std::size_t i = 0; i < after.ent[dim].size(); ++i) {
        const std::map<int, int> to = realsOf(after, d, i);
        for (std::size_t j = 0; j < before.ent[dim].size(); ++j) {
            const std::map<int, int> from = realsOf(before, d, j);
            bool inside = !from.empty();
            for (const auto& [r, dir] : from) inside = inside && to.count(r) > 0;
            if (!inside) continue;
            const auto& [r, dir] = *from.begin();
            out[{static_cast<int>(i) + shift, static_cast<int>(j) + shift}] = static_cast<double>(to.at(r) * dir);
        }
    }
    return out;
}

// Every diagonal map of assoc against the brute force, with its shape.
inline void expectMapsFromRealEntities(const qngeom::VirtualTopo& before, const qngeom::VirtualTopo& after,
                                       const qngeom::GeomAssoc& assoc) {
    for (int d = 0; d <= after.sdim; ++d) {
        SCOPED_TRACE(testing::Message() << "map of dimension " << d);
        const std::size_t dim = static_cast<std::size_t>(d);
        const int shift = d == after.sdim ? 1 : 0;
        const Sparse& m = assoc.getAssocMapRef(d);
        EXPECT_EQ(m.getM(), static_cast<int>(after.ent[dim].size()) + shift);
        EXPECT_EQ(m.getN(), static_cast<int>(before.ent[dim].size()) + shift);
        EXPECT_EQ(entries(m), mapFromRealEntities(before, after, d));
    }
}

} // namespace virtualtest
