// The check of a rendered sheet against its face's curves that the kernel's render tests share.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <set>

#include "renderdrawgeom.h"

namespace rendercheck {

// Expects sheet f of rd to number each of its vertices once, and every vertex of the curves of
// edges (pairs of an edge number and its value) to be a vertex of the sheet by number, at the
// same place.
template <class Edges>
void expectCurvesOnSheet(const qndatacarrier::RenderDrawGeom3D& rd, int f, const Edges& edges) {
    const auto& sheet = rd.getSheet(f);
    const auto& numbers = rd.sheetVertexNumbers[static_cast<std::size_t>(f)];
    ASSERT_EQ(numbers.size(), static_cast<std::size_t>(sheet.getNumberOfVertices()));
    EXPECT_EQ(std::set<int>(numbers.begin(), numbers.end()).size(), numbers.size());
    for (const auto& [e, value] : edges) {
        const auto& curve = rd.getCurve(e);
        const auto& curveNumbers = rd.curveVertexNumbers[static_cast<std::size_t>(e)];
        ASSERT_EQ(curveNumbers.size(), static_cast<std::size_t>(curve.getNumberOfVertices())) << "curve " << e;
        for (int i = 0; i < curve.getNumberOfVertices(); ++i) {
            const auto at = std::find(numbers.begin(), numbers.end(), curveNumbers[static_cast<std::size_t>(i)]);
            ASSERT_NE(at, numbers.end()) << "curve " << e << " vertex " << i;
            const auto& p = sheet.getVertex(static_cast<int>(at - numbers.begin()));
            EXPECT_EQ(p.x, curve.getVertex(i).x);
            EXPECT_EQ(p.y, curve.getVertex(i).y);
            EXPECT_EQ(p.z, curve.getVertex(i).z);
        }
    }
}

}  // namespace rendercheck
