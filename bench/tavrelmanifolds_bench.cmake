# The peers are Open CASCADE's Geom_BSplineCurve, its toroidal and conical surfaces and its point
# projection; the Newton projections are measured against closed forms.
target_link_libraries(tavrelmanifolds_bench PRIVATE tvtavrelgeom tvgeom)
include(${PROJECT_SOURCE_DIR}/cmake/TvOpenCascade.cmake)
tv_use_opencascade(tavrelmanifolds_bench TKernel TKMath TKG3d TKGeomBase TKGeomAlgo)
