// Mesh3Enrich, the face analysis of the mesh import run on a surface mesh that a caller holds.
#pragma once

#include <map>

#include "array.h"
#include "geommeshimport.h"
#include "tvboolvector.h"
#include "tvgeom_export.h"

namespace qnbase {
class Prop;
}  // namespace qnbase

// Partitions a triangle and quadrilateral surface mesh into faces on construction, as
// qngeom::GeomMeshImport::analyze does with the same arguments in the same order; the result
// is read through the base's element accessors. Progress and messages go to a run of its
// own and reach no caller; faceOrigin is the constructor's own copy, the caller's map stays
// as it was. The analysis' exceptions pass through. Copies are independent.
class TVGEOM_API Mesh3Enrich : public qngeom::GeomMeshImport {
public:
    Mesh3Enrich();
    Mesh3Enrich(const Array<double, 2>& points, const Array<int, 2>& triangles, const IntVec& triDomains,
                const DoubleVec2& triParams, const IntVec2& triUpDown, const Array<double, 2>& triCurv,
                const Array<int, 2>& quads, const IntVec& quadDomains, const DoubleVec2& quadParams,
                const IntVec2& quadUpDown, const Array<double, 2>& quadCurv, qnvec::TvBoolVector& keepFace,
                std::map<int, int> faceOrigin, qnbase::Prop& options);
    Mesh3Enrich(const Mesh3Enrich& other);
    Mesh3Enrich& operator=(const Mesh3Enrich& other);
    ~Mesh3Enrich() override;

    // True when the analysis parameterized the faces.
    bool hasParameterizedFaces() const { return GeomMeshImport::hasParameterizedFaces(); }
};
