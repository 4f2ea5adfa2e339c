# Measured against closed forms in the same file and Open CASCADE's point projection.
target_link_libraries(geomcurveutil_bench PRIVATE tvgeom tvtavrelgeom)
include(${PROJECT_SOURCE_DIR}/cmake/TvOpenCascade.cmake)
tv_use_opencascade(geomcurveutil_bench TKernel TKMath TKG3d TKGeomBase TKGeomAlgo)
