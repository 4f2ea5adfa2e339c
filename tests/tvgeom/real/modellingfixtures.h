// Shared tables for the tests of the modelling operations and the kernel operations under them.
#pragma once

#include <cstddef>

#include "real/parttables.h"
#include "tavrel3part.h"

namespace modelling {

// Two unit blocks sharing the face x = 1: [0, 1]^3 is domain 1, [1, 2] x [0, 1]^2 domain 2
// (12 vertices, 20 edges, 11 faces); face 1, the shared one, has normal +x, up 2 and down 1.
inline qntavrel::Part3Table twoBlocksSharingFace() {
    using qnvec::DVec3;
    qntavrel::Part3Table t =
        parttest::merge(qntavrel::makeBlock(DVec3(0, 0, 0), DVec3(1, 1, 1)), qntavrel::makeBlock(DVec3(1, 0, 0), DVec3(2, 1, 1)));
    // Face 6 is the second block's copy of face 1 (its face at x = 1, normal -x).
    t.faces.erase(t.faces.begin() + 6);
    t.faces[1].up = 2;
    return t;
}

}  // namespace modelling
