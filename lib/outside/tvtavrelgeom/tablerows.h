// Small builders of the kernel's table rows, shared by the primitives and the body builders.
// Private to the kernel. Nothing here throws: a failure names the unit that raises it.
#pragma once

#include "dvec.h"
#include "tavrel2part.h"
#include "tavrel3part.h"

namespace qntavrel {

// A vertex at p, on an edge (not isolated).
inline Part2Table::Vertex vertexAt(const qnvec::DVec2& p) {
    Part2Table::Vertex v;
    v.point = p;
    return v;
}
inline Part3Table::Vertex vertexAt(const qnvec::DVec3& p) {
    Part3Table::Vertex v;
    v.point = p;
    return v;
}

// The labels of a closed body of type objDim: domain 1 below every face for a solid (3), none
// for its surface (2).
inline void setBodyLabels(Part3Table& t, int objDim) {
    t.type = objDim;
    t.numDomains = objDim == 3 ? 1 : 0;
    for (Part3Table::Face& f : t.faces) {
        f.up = 0;
        f.down = objDim == 3 ? 1 : 0;
    }
}

}  // namespace qntavrel
