// qngeom::Direction, the orientation of an edge or a curve within a chain.
#pragma once

namespace qngeom {
// Forward (+1) from an edge's start to its end vertex, along an entity's own parameter;
// Reverse (-1) against it.
enum Direction : int { Reverse = -1, Forward = 1 };
} // namespace qngeom
