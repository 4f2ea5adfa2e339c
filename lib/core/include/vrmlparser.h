// readVrmlFile, the scanner and parser of VRML 1.0 files that collects the world-space points
// of their Coordinate3 nodes and the indices of their IndexedFaceSet nodes.
#pragma once

#include <cstdio>

#include "tvgeom_export.h"

namespace qngeom {

// Parses the ASCII VRML 1.0 file open on file, walking the scene as a browser does: an
// IndexedFaceSet indexes the Coordinate3 in force, whose points enter the coordinate list
// transformed by the matrix in force at the face set (Separator, TransformSeparator, Switch,
// LOD, USE and the transform nodes as VRML 1.0 defines them), and its indices are offset into
// that block of the list (-1 terminators stay; with no coordinates in force they go on as
// written). On success returns nonzero and hands out two
// blocks allocated with malloc, which the caller releases with free: *coords with *nCoords
// doubles (three per point, single-precision values) and *indices with *nIndices ints. On
// failure (a syntax error, nodes nested deeper than 1000, an unbound USE name, an index
// outside its block or the int range, a coordinate that is not finite as a float, instancing
// beyond 64 times the file size, a read error, exhausted memory) returns 0 and hands out
// nothing. All state belongs to the call: parses in several threads do not meet.
TVGEOM_API int readVrmlFile(FILE* file, double** coords, int* nCoords, int** indices, int* nIndices);

}  // namespace qngeom
