// Tests of the narrow point-pair search of one face.
#include "narrowpairfinder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "detailfixtures.h"
#include "exception.h"

namespace {

using namespace detailtest;
using qngeom::NarrowPointPair;
using qngeom::NarrowPointPairFinder;

std::vector<NarrowPointPair> pairsOf(NarrowPointPairFinder& f) {
    std::vector<NarrowPointPair> out;
    while (auto p = f.popFront()) out.push_back(*p);
    return out;
}

std::vector<NarrowPointPair> findPairs(const PlanarFace& f, const SampledRender& r, double w, int face = 0) {
    NarrowPointPairFinder finder(*f.geom, *r.render, r.points, face, w, r.arcLengths);
    return pairsOf(finder);
}

TEST(NarrowPairFinderClosedForms, StripPairsInnerPointsAcrossItsWidth) {
    const double a = 0.5, w = 1.0;
    const PlanarFace f = stripFace(a, 10.0);
    const SampledRender r = sampleRender(*f.geom, w / 3);
    const auto pairs = findPairs(f, r, w);
    ASSERT_FALSE(pairs.empty());
    for (const auto& p : pairs) {
        SCOPED_TRACE(std::to_string(p.first.edge) + " " + std::to_string(p.second.edge));
        EXPECT_NEAR(std::sqrt(p.dist2), a, 1e-9);
    }
}

} // namespace
