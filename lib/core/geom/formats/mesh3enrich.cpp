// Mesh3Enrich: the face analysis of a caller's mesh with a run of its own.
#include "mesh3enrich.h"

#include "prop.h"
#include "runinfo.h"
#include "runlog.h"

// Construction does all the work here: the long constructor passes the caller's arrays straight to
// analyze, while copying, assignment and destruction are memberwise.
Mesh3Enrich::Mesh3Enrich() = default;
Mesh3Enrich::Mesh3Enrich(const Mesh3Enrich& other) = default;
Mesh3Enrich& Mesh3Enrich::operator=(const Mesh3Enrich& other) = default;
Mesh3Enrich::~Mesh3Enrich() = default;

Mesh3Enrich::Mesh3Enrich(const Array<double, 2>& points, const Array<int, 2>& triangles, const IntVec& triDomains,
                         const DoubleVec2& triParams, const IntVec2& triUpDown, const Array<double, 2>& triCurv,
                         const Array<int, 2>& quads, const IntVec& quadDomains, const DoubleVec2& quadParams,
                         const IntVec2& quadUpDown, const Array<double, 2>& quadCurv, qnvec::TvBoolVector& keepFace,
                         std::map<int, int> faceOrigin, qnbase::Prop& options) {
    // Declared before log, which is built on it, so that log is destroyed first; both end with the
    // constructor, so a caller who needs the run's record can't get it from here.
    qnutil::RunInfo info;
    qnutil::RunLog log(info, std::string(), true, true, false);
    // An exception from analyze leaves no constructed object.
    analyze(points, triangles, triDomains, triParams, triUpDown, triCurv, quads, quadDomains, quadParams, quadUpDown,
            quadCurv, keepFace, faceOrigin, options, info, log, 0.0, 1.0);
}
