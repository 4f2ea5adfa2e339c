# The 2-D table part: its adjacency against sorted pair lists, its edge projection against Open
# CASCADE's Geom2dAPI_ProjectPointOnCurve, its evaluation against the curve's own, and its
# boundary orientation against a Boost.Graph breadth-first search.
target_link_libraries(geom2part_bench PRIVATE tvtavrelgeom tvgeom)
target_include_directories(geom2part_bench PRIVATE ${PROJECT_SOURCE_DIR}/lib/core/geom)
include(${PROJECT_SOURCE_DIR}/cmake/TvOpenCascade.cmake)
tv_use_opencascade(geom2part_bench TKernel TKMath TKG2d TKGeomBase TKGeomAlgo)
