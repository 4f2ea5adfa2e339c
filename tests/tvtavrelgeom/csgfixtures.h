// Fixtures of the tests of the kernel's csg slots: option lists completed as the dispatch's
// option check completes them, and the images of an input entity in a result's history.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "assochistory.h"
#include "csgopts.h"
#include "geom.h"
#include "geomassoc.h"
#include "prop.h"
#include "sparse.h"

namespace csgtest {

using Opts = std::shared_ptr<qngeom::CsgOpts>;
using Images = std::vector<std::pair<int, int>>;

inline Opts booleanOpts() { return std::make_shared<qngeom::BooleanOpts>(); }
inline Opts canonizationOpts() { return std::make_shared<qngeom::CanonizationOpts>(); }

// The options as the option check leaves them: the given values checked, the defaults of
// "gtol", "solidify" and, for grouping, of the pair options stored; "repairtol" and "csgopts"
// only when given.
inline qnbase::Prop options(const Opts& csgopts, const std::vector<std::pair<std::string, std::string>>& strings = {},
                            bool grouping = false) {
    qnbase::Prop p;
    if (csgopts) {
        p.init("csgopts", csgopts);
        p.check("csgopts", false);
    }
    for (const auto& [name, value] : strings) {
        p.initString(name, value);
        p.check(name, false);
    }
    for (const char* name : {"gtol", "solidify"}) p.check(name, true);
    if (grouping)
        for (const char* name : {"paircand", "createpairs", "splitpairs", "imprint"}) p.check(name, true);
    return p;
}

// The images of input entity e of dimension d in parent p of g's history: (output, value),
// sorted, zero values left out.
inline Images imagesOf(const Geom& g, int parent, int d, int e) {
    const Sparse& m = g.getAssocHistory()->getParentMap(parent)->getAssocMapRef(d);
    Images out;
    const double* vals = m.getDoubleVal();
    for (std::uint64_t k = m.getColPtr()[e]; k < m.getColPtr()[e + 1]; ++k)
        if (vals[k] != 0) out.emplace_back(m.getRow()[k], static_cast<int>(vals[k]));
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace csgtest
