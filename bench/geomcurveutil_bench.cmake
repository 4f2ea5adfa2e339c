# Measured against closed forms in the same file and Open CASCADE's point projection.
target_link_libraries(geomcurveutil_bench PRIVATE tvgeom tvtavrelgeom TKernel TKMath TKG3d TKGeomBase TKGeomAlgo)
find_path(TV_OCCT_BENCH_INCLUDE GeomAPI_ProjectPointOnCurve.hxx PATH_SUFFIXES opencascade REQUIRED)
target_include_directories(geomcurveutil_bench SYSTEM PRIVATE ${TV_OCCT_BENCH_INCLUDE})
