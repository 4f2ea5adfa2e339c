# Measured against the kernel's own calls made directly and Open CASCADE's splitter on the same
# shapes; the fixtures are the tests' cube grid.
target_link_libraries(geomcsg_bench PRIVATE tvtavrelgeom tvgeom)
target_include_directories(geomcsg_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests/tvgeom ${PROJECT_SOURCE_DIR}/lib/outside/tvtavrelgeom)
include(${PROJECT_SOURCE_DIR}/cmake/TvOpenCascade.cmake)
tv_use_opencascade(geomcsg_bench TKernel TKMath TKG3d TKGeomBase TKGeomAlgo TKBRep TKTopAlgo TKPrim TKBO)
