# The peer is Open CASCADE's Geom_BSplineCurve; the projections are measured against closed forms.
target_link_libraries(tavrelmanifolds_bench PRIVATE tvtavrelgeom tvgeom)
include(${PROJECT_SOURCE_DIR}/cmake/TvOpenCascade.cmake)
tv_use_opencascade(tavrelmanifolds_bench TKernel TKMath TKG3d)
